// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputListEditor.h"

#include "Dialogs.h"
#include "TableRows.h"
#include "core/AddReport.h"
#include "core/AudioFiles.h"
#include "core/InputFileList.h"
#include "core/NativePath.h"

#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <algorithm>

InputListEditor::InputListEditor(InputFileList &list, Dialogs &dialogs, Hooks hooks,
                                 QObject *parent)
    : QObject(parent), m_list(list), m_dialogs(dialogs), m_hooks(std::move(hooks))
{
}

void InputListEditor::setWindow(QWidget *window, QTableView *table)
{
    m_window = window;
    m_table = table;
}

void InputListEditor::addFile()
{
    if (const auto chosen = m_dialogs.chooseFiles(m_window, AudioFiles::audioFileExtensions()))
        addPaths(*chosen);
}

void InputListEditor::addFolder()
{
    if (const auto chosen = m_dialogs.chooseFolder(m_window, tr("Add Folder")))
        addPaths({*chosen});
}

void InputListEditor::addPaths(const QStringList &paths)
{
    add(paths, AudioFiles::Absent::Take);
}

void InputListEditor::addGivenPaths(const QStringList &paths)
{
    add(paths, AudioFiles::Absent::Refuse);
}

void InputListEditor::add(const QStringList &paths, AudioFiles::Absent absent)
{
    // Gathered first and added in one step, so that the table takes a walk of thousands of files
    // as one insertion. The outputs of earlier runs are not inputs.
    const AudioFiles::Collected collected = AudioFiles::collect(
        paths, [this](const QString &path) { return m_list.contains(path); },
        m_hooks.excludedFolder(), absent);
    m_refusedOutputFolder = collected.outputFolders.value(0);
    const qsizetype before = m_list.size();
    m_list.appendUnique(collected.files);
    m_hooks.status(AddReport::text(int(m_list.size() - before), collected));
    emit listChanged();
}

bool InputListEditor::validateDrop(const QMimeData *data) const
{
    return data && data->hasUrls();
}

bool InputListEditor::acceptDrop(const QMimeData *data)
{
    if (!validateDrop(data))
        return false;
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return false;
        paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return false;
    // Folders are walked as Add Folder walks them; a file must be one the program converts.
    if (!std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) {
            return AudioFiles::isAudioFile(path) || NativePath::isDirectory(path);
        }))
        return false;
    addPaths(paths);
    return true;
}

void InputListEditor::editPath(int row, const QString &path)
{
    if (row < 0 || row >= m_list.size())
        return;
    if (AudioFiles::isPlaylistName(path)) {
        m_hooks.status(AddReport::playlistRefusal(path, 1));
        return;
    }
    m_list.replace(row, path);
    emit listChanged();
}

void InputListEditor::removeSelected()
{
    QList<int> rows;
    int firstShown = -1;
    int kept = 0;
    if (const QItemSelectionModel *selection = m_table ? m_table->selectionModel() : nullptr)
        for (const QModelIndex &index : selection->selectedIndexes()) {
            const int row = TableRows::listRow(index);
            // Gone from the list, it would go on converting out of sight.
            if (m_hooks.inBatch(row)) {
                ++kept;
                continue;
            }
            rows << row;
            firstShown = firstShown < 0 ? index.row() : std::min(firstShown, index.row());
        }
    if (kept > 0)
        m_hooks.status(tr("A file of the running batch stays in the list until it has ended; "
                          "Cancel stops the batch"));
    if (rows.isEmpty()) {
        m_dialogs.beep();
        return;
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Highest first, one removal for every run of adjacent rows.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        while (end + 1 < rows.size() && rows.at(end + 1) == rows.at(end) - 1)
            ++end;
        m_list.removeRows(rows.at(end), rows.at(i));
        i = end + 1;
    }
    emit listChanged();
    // The keyboard cursor goes to the row that followed the first removed one, as the table
    // shows them, so that Down and Delete go on from there.
    if (!m_table->model() || m_table->model()->rowCount() == 0)
        return;
    const int row = std::min(firstShown, m_table->model()->rowCount() - 1);
    m_table->selectionModel()->setCurrentIndex(m_table->model()->index(row, 0),
                                               QItemSelectionModel::NoUpdate);
}

void InputListEditor::selectNextFailure()
{
    if (!m_table || !m_table->model() || m_table->model()->rowCount() == 0) {
        m_dialogs.beep();
        m_hooks.status(tr("No file failed or converted with warnings"));
        return;
    }
    const auto failed = [this](qsizetype row) {
        const FileState state = m_list.result(row).state;
        return state == FileState::Failed || state == FileState::NotStarted ||
               state == FileState::ConvertedWithWarnings;
    };
    // In the order the table shows the rows.
    const int count = m_table->model()->rowCount();
    const int from = std::max(m_table->currentIndex().row(), -1);
    for (int step = 1; step <= count; ++step) {
        const QModelIndex index = m_table->model()->index((from + step) % count, 0);
        const int row = TableRows::listRow(index);
        if (row >= 0 && failed(row)) {
            m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
            m_table->scrollTo(index);
            return;
        }
    }
    m_dialogs.beep();
    m_hooks.status(tr("No file failed or converted with warnings"));
}

void InputListEditor::clear()
{
    // The files of a running batch stay, as Remove keeps them.
    for (qsizetype row = m_list.size() - 1; row >= 0;) {
        if (m_hooks.inBatch(row)) {
            --row;
            continue;
        }
        qsizetype first = row;
        while (first > 0 && !m_hooks.inBatch(first - 1))
            --first;
        m_list.removeRows(first, row);
        row = first - 1;
    }
    emit listChanged();
}
