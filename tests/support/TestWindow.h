// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptedPlatform.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <memory>

// A main window launched the way the program launches it, on a scripted platform.
class TestWindow
{
public:
    explicit TestWindow(ScriptedPlatform &platform);

    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *combo(const char *name) const { return child<QComboBox>(name); }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QCheckBox *checkBox(const char *name) const { return child<QCheckBox>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QTableView *table() const { return child<QTableView>("inputTable"); }
    // Mnemonics that the window's menus and controls share, or two items of one menu: one line
    // per clash ("Alt+E: &Edit, &Encoding:"), none when each is unique.
    QStringList mnemonicClashes() const;
    // What the window's labels, buttons and menus say, as a person reads them: without their
    // mnemonic's "&" and a closing colon.
    QStringList shownNames() const;
    // The pop-ups and fields in view whose text (or placeholder) does not show whole, by name.
    QStringList cutTexts() const;
    // What the status bar says of the last add or batch.
    QString statusText() const;
    QString consoleText() const { return child<QPlainTextEdit>("textBox")->toPlainText(); }
    bool isIdle() const;
    // Runs the event loop until the batch is back in the idle state; false on time-out.
    bool waitForIdle(int timeoutMs = 60000) const;
    // Clicks Run and waits for the batch to end.
    bool run(int timeoutMs = 60000) const;
    // Conversions at once; the control is opened past a small machine's core count, so that
    // the engine can be tested with more slots than it has cores.
    void setJobs(int jobs) const;
    // A row's result as the table shows it: its state and its tooltip.
    FileResult::State stateOfRow(int row) const;
    QString tipOfRow(int row) const;

    std::unique_ptr<SoxWindow> window;
    SoxView *soxView = nullptr;
};
