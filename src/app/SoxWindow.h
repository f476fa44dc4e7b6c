// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <memory>

namespace Ui
{
class SoxWindow;
}
class Console;
class Dialogs;
class FileTableFilter;
class FileTableModel;
class LoudnessControls;
class Platform;
class QKeyEvent;
class SoxView;

// The main window: loads the window description, creates the controller, the console and the
// file table's model, wires the controls to the controller's actions and passes the Delete key
// on. Closing it during a batch asks first; stopping cancels the batch and closes once the batch
// has ended.
class SoxWindow : public QMainWindow
{
    Q_OBJECT

public:
    SoxWindow(Platform &platform, Dialogs &dialogs, QWidget *parent = nullptr);
    ~SoxWindow() override;

    SoxView *soxView() const { return m_soxView; }

    // Closes as Quit does, without asking: for a signal to quit, where nobody may be there to
    // answer. A running batch is stopped first.
    void closeWithoutAsking();

    // The Delete character (127) removes the selected files; other keys are not handled.
    bool keyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Files and folders may be dropped anywhere on the window, not only on the table.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillPopups();
    void addNamePattern();
    void showOutputFolderAsADisplay();
    void addLoudnessControls();
    void connectActions();
    void syncActions();

    std::unique_ptr<Ui::SoxWindow> m_ui;
    std::unique_ptr<Console> m_console;
    SoxView *m_soxView = nullptr;
    FileTableModel *m_tableModel = nullptr;
    FileTableFilter *m_tableFilter = nullptr;
    bool m_closeWhenIdle = false;
    bool m_closeWithoutAsking = false;
    Dialogs &m_dialogs;
    Platform &m_platform;
    // What installing a missing decoder or encoder would add, for the status bar.
    QString m_missingPrograms;
    LoudnessControls *m_loudness = nullptr;
};
