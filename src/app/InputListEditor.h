// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AudioFiles.h"

#include <QObject>
#include <QStringList>
#include <functional>

class Dialogs;
class InputFileList;
class QMimeData;
class QTableView;
class QWidget;

// The person's edits of the input list: files and folders added by the dialogs or a drop
// (folders walked at any depth), a row's path edited, rows removed, the next failure found.
class InputListEditor : public QObject
{
    Q_OBJECT

public:
    // What the editor asks of the window.
    struct Hooks {
        // The folder never walked for inputs (the output folder); empty for none.
        std::function<QString()> excludedFolder;
        // Says something in the status line.
        std::function<void(const QString &)> status;
        // Whether the row's file is one the running batch converts or will convert.
        std::function<bool(qsizetype row)> inBatch;
    };

    InputListEditor(InputFileList &list, Dialogs &dialogs, Hooks hooks, QObject *parent = nullptr);

    void setWindow(QWidget *window, QTableView *table);

    void addFile();
    void addFolder();
    // Files on their own and folders walked, added in one step, each file once.
    void addPaths(const QStringList &paths);
    // Files and folders named from outside the window (a file manager's "Open With", a shell),
    // added as addPaths adds them; a path that leads nowhere is refused, as the dialogs refuse it.
    void addGivenPaths(const QStringList &paths);
    // The output folder, when the last add was refused it as an input; empty otherwise.
    const QString &refusedOutputFolder() const { return m_refusedOutputFolder; }
    bool validateDrop(const QMimeData *data) const;
    bool acceptDrop(const QMimeData *data);
    // A row's path, edited.
    void editPath(int row, const QString &path);
    // Takes the selected rows off the list, but not one the running batch still converts.
    void removeSelected();
    // Selects the next row, after the current one, that failed or converted with warnings.
    void selectNextFailure();
    // Takes every file off the list.
    void clear();

signals:
    // Rows were added, edited or removed.
    void listChanged();

private:
    void add(const QStringList &paths, AudioFiles::Absent absent);

    InputFileList &m_list;
    Dialogs &m_dialogs;
    const Hooks m_hooks;
    QWidget *m_window = nullptr;
    QTableView *m_table = nullptr;
    QString m_refusedOutputFolder;
};
