// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableModel.h"

#include "InputListEditor.h"
#include "PlainReason.h"
#include "core/InputFileList.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QMimeData>
#include <QStyle>
#include <utility>

namespace
{

// Looked up once: the style builds a new icon, pixmaps and all, on every call. Each state has
// an icon of its own, so that converted and skipped, or failed and cancelled, are told apart at a
// glance.
QIcon resultIcon(FileResult::State state)
{
    const auto standard = [](QStyle::StandardPixmap pixmap) {
        return QApplication::style()->standardIcon(pixmap);
    };
    // The statics are filled at the first call, which therefore needs a running QApplication. A
    // style set later does not change them.
    static const QIcon converting = standard(QStyle::SP_MediaPlay);
    static const QIcon converted = standard(QStyle::SP_DialogApplyButton);
    static const QIcon failed = standard(QStyle::SP_MessageBoxCritical);
    static const QIcon cancelled = standard(QStyle::SP_MediaStop);
    static const QIcon notStarted = standard(QStyle::SP_BrowserStop);
    static const QIcon warned = standard(QStyle::SP_MessageBoxWarning);
    static const QIcon skipped = standard(QStyle::SP_MediaSkipForward);
    static const QIcon unchanged = standard(QStyle::SP_DialogYesButton);
    switch (state) {
    case FileResult::State::Converting:
    case FileResult::State::Checking:
        return converting;
    case FileResult::State::Converted:
        return converted;
    case FileResult::State::Failed:
    case FileResult::State::Refused:
    case FileResult::State::LeftOut:
        return failed;
    case FileResult::State::Cancelled:
        return cancelled;
    case FileResult::State::NotStarted:
        return notStarted;
    case FileResult::State::ConvertedWithWarnings:
        return warned;
    case FileResult::State::Skipped:
        return skipped;
    case FileResult::State::Unchanged:
    case FileResult::State::Kept:
        return unchanged;
    case FileResult::State::Removed:
        return cancelled;
    case FileResult::State::None:
    case FileResult::State::Waiting:
    case FileResult::State::Planned:
        break;
    }
    // States with nothing to report yet get a null icon, which draws nothing.
    return {};
}

// The states whose detail is searched for a plain reason, for the status text and for
// PlainReasonRole. Cancelled and Skipped are not among them, though isProblem() counts both.
bool failedOrRefused(FileResult::State state)
{
    return state == FileResult::State::Failed || state == FileResult::State::NotStarted ||
           state == FileResult::State::Refused || state == FileResult::State::LeftOut;
}

// A row's state in one word, as its status column shows it.
QString stateWord(const FileResult &result)
{
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a new state that has no word.
    switch (result.state) {
    case FileResult::State::None:
        return {};
    case FileResult::State::Waiting:
        return FileTableModel::tr("Waiting");
    case FileResult::State::Checking:
        return FileTableModel::tr("Checking");
    case FileResult::State::Planned:
        return FileTableModel::tr("Planned");
    case FileResult::State::Refused:
        return FileTableModel::tr("Refused");
    case FileResult::State::LeftOut:
        return FileTableModel::tr("Left out");
    case FileResult::State::Converting:
        return FileTableModel::tr("Converting");
    case FileResult::State::Converted:
        return FileTableModel::tr("Converted");
    case FileResult::State::ConvertedWithWarnings:
        return FileTableModel::tr("Warnings");
    case FileResult::State::Failed:
        return FileTableModel::tr("Failed");
    case FileResult::State::Cancelled:
        return FileTableModel::tr("Cancelled");
    case FileResult::State::NotStarted:
        return FileTableModel::tr("Not started");
    case FileResult::State::Skipped:
        return FileTableModel::tr("Skipped");
    case FileResult::State::Unchanged:
        return FileTableModel::tr("Unchanged");
    case FileResult::State::Removed:
        return FileTableModel::tr("Removed");
    case FileResult::State::Kept:
        return FileTableModel::tr("Kept");
    }
    return {};
}

// What a screen reader says of a row's result: the same as its icon and tooltip.
QString spokenResult(const FileResult &result)
{
    QString state;
    switch (result.state) {
    case FileResult::State::None:
        // Without a result nothing is spoken, even if a detail is set.
        return {};
    case FileResult::State::Waiting:
    case FileResult::State::Checking:
    case FileResult::State::Planned:
    case FileResult::State::Unchanged:
    case FileResult::State::Removed:
    case FileResult::State::Kept:
        state = stateWord(result);
        break;
    case FileResult::State::Converting:
        // A negative percent means that there is no figure to tell; 0 is a figure and is spoken as
        // "Converting, 0%".
        state = result.percent >= 0 ? FileTableModel::tr("Converting, %1%").arg(result.percent)
                                    : FileTableModel::tr("Converting");
        break;
    case FileResult::State::Converted:
        state = FileTableModel::tr("Converted");
        break;
    case FileResult::State::ConvertedWithWarnings:
        state = FileTableModel::tr("Converted with warnings");
        break;
    case FileResult::State::Failed:
    case FileResult::State::Refused:
    case FileResult::State::LeftOut:
        state = stateWord(result);
        // The plain reason comes between the state and the full detail: a failure with reason R
        // and detail D is spoken as "Failed, R: D". Without a plain reason it is "Failed: D".
        if (const QString plain = PlainReason::of(result.detail); !plain.isEmpty())
            state += QStringLiteral(", ") + plain;
        break;
    case FileResult::State::Cancelled:
    case FileResult::State::NotStarted:
    case FileResult::State::Skipped:
        // Their detail says it all.
        return NativePath::display(result.detail);
    }
    return result.detail.isEmpty()
               ? state
               : state + QStringLiteral(": ") + NativePath::display(result.detail);
}

// Failures in red and warnings in amber, dark enough to read on a light or a dark row; the rest
// in the table's own colour.
QVariant stateColour(FileResult::State state)
{
    switch (state) {
    case FileResult::State::Failed:
    case FileResult::State::NotStarted:
    case FileResult::State::Refused:
    case FileResult::State::LeftOut:
        return QColor(0xc0, 0x1c, 0x28);
    case FileResult::State::ConvertedWithWarnings:
        return QColor(0xb5, 0x83, 0x5a);
    default:
        return {};
    }
}

// The name of the output a row's file made, or that a sync keeps for it.
QString outputName(const FileResult &result)
{
    // Section -1 is what follows the last slash: "/out/a.flac" gives "a.flac". An empty output
    // gives an empty name.
    return NativePath::display(result.output.section(QLatin1Char('/'), -1));
}

// The roles whose values data() derives from a row's result, named in dataChanged when results
// change. A role newly derived from the result belongs here too, or a view that heeds the roles
// may keep showing its old value.
const QList<int> resultRoles{Qt::DisplayRole,
                             Qt::DecorationRole,
                             Qt::ToolTipRole,
                             FileTableModel::ResultStateRole,
                             Qt::AccessibleDescriptionRole,
                             Qt::ForegroundRole,
                             FileTableModel::PlainReasonRole};

} // namespace

// The model keeps references and copies no rows, so the list and the editor must outlive it. Its
// rows change through the list's signals: the list has to announce an insertion or a removal
// before it makes it and confirm it afterwards, as the begin and end calls here are tied to those
// signals.
FileTableModel::FileTableModel(const InputFileList &list, InputListEditor &editor, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_editor(editor)
{
    // One shot per batch of changes: rowChanged() starts the timer, and emitPendingRows() reports
    // what gathered in the meantime.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(refreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &FileTableModel::emitPendingRows);
    // beginInsertRows() has to run while rowCount() still gives the old number, which is read
    // straight from the list.
    connect(&list, &InputFileList::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&list, &InputFileList::rowsInserted, this, [this] { endInsertRows(); });
    connect(&list, &InputFileList::rowsAboutToBeRemoved, this, [this](int first, int last) {
        // Pending rows would point at other entries once these are gone.
        emitPendingRows();
        beginRemoveRows({}, first, last);
    });
    connect(&list, &InputFileList::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&list, &InputFileList::entryChanged, this, [this](int row) {
        // The signal below names no roles, which means all of them, so it covers a result change
        // still waiting for this row.
        m_pendingRows.remove(row);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(&list, &InputFileList::resultChanged, this, &FileTableModel::rowChanged);
    connect(&list, &InputFileList::resultsCleared, this, &FileTableModel::resultsCleared);
}

const QStringList &FileTableModel::columnIdentifiers()
{
    // The length of this list is the column count. A column added here also needs its cases in
    // data() and headerData(), or it stays blank.
    static const QStringList identifiers{statusColumn, filesColumn, folderColumn, outputColumn};
    return identifiers;
}

// Decides which rows FileTableFilter keeps when it shows problems only. It is wider than
// failedOrRefused(): cancelled, skipped and converted with warnings count as well.
bool FileTableModel::isProblem(FileResult::State state)
{
    switch (state) {
    case FileResult::State::Failed:
    case FileResult::State::NotStarted:
    case FileResult::State::Refused:
    case FileResult::State::LeftOut:
    case FileResult::State::Cancelled:
    case FileResult::State::Skipped:
    case FileResult::State::ConvertedWithWarnings:
        return true;
    default:
        return false;
    }
}

void FileTableModel::rowChanged(int row)
{
    // The rows are a set, so a file that reports its progress twenty times within one interval is
    // redrawn once.
    m_pendingRows.insert(row);
    // A running timer is left alone. Starting it again at each change would put the redraw off for
    // as long as changes keep coming faster than the interval.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void FileTableModel::emitPendingRows()
{
    // Needed when the call comes from a removal and not from the timer, which would otherwise
    // still fire for rows already reported.
    m_refresh.stop();
    // The set is emptied before any signal goes out, so a change reported by a slot meanwhile
    // gathers in the new set and does not disturb this loop.
    const QSet<int> rows = std::exchange(m_pendingRows, {});
    for (const int row : rows) {
        // A row number may have outlived its row; index() would give an invalid index for it.
        if (row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), resultRoles);
    }
}

// One signal over the whole table takes the place of the rows still waiting, so those are dropped
// first.
void FileTableModel::resultsCleared()
{
    m_pendingRows.clear();
    m_refresh.stop();
    // An empty table has no last row: rowCount() - 1 would be -1 and give an invalid index.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), resultRoles);
}

int FileTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below its cells, so a valid parent has none; without this a view could
    // take every cell for a parent of the whole list.
    return parent.isValid() ? 0 : int(m_list.size());
}

int FileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the list itself, since an index kept by a view or a proxy may
    // point past its end after rows are gone.
    if (!index.isValid() || index.row() >= m_list.size())
        return {};
    const FileResult &result = m_list.result(index.row());
    switch (index.column()) {
    case StatusColumn:
        switch (role) {
        case Qt::DisplayRole:
            // With percent at 42 the cell reads "Converting — 42%"; a negative percent falls
            // through to the word alone.
            if (result.state == FileResult::State::Converting && result.percent >= 0)
                return tr("%1 — %2%").arg(stateWord(result)).arg(result.percent);
            // A detail for which there is no plain reason leaves the bare word in the cell. The
            // full detail is still in the tooltip.
            if (failedOrRefused(result.state))
                if (const QString plain = PlainReason::of(result.detail); !plain.isEmpty())
                    return tr("%1 — %2").arg(stateWord(result), plain);
            return stateWord(result);
        case Qt::DecorationRole:
            // None gives no value at all, so the view sees no decoration rather than an empty
            // icon.
            return result.state == FileResult::State::None ? QVariant()
                                                           : QVariant(resultIcon(result.state));
        case Qt::ForegroundRole:
            return stateColour(result.state);
        case Qt::ToolTipRole:
            return result.detail.isEmpty() ? QVariant()
                                           : QVariant(NativePath::display(result.detail));
        case PlainReasonRole:
            return failedOrRefused(result.state) ? PlainReason::of(result.detail) : QString();
        case ResultStateRole:
            // Passed as a plain number, which FileTableFilter turns back into a state for sorting
            // and filtering. It does not depend on the language, unlike the displayed word.
            return int(result.state);
        case Qt::AccessibleDescriptionRole:
            return spokenResult(result);
        default:
            return {};
        }
    case NameColumn: {
        const QString &path = m_list.at(index.row());
        // A name that is not valid UTF-8 is shown with U+FFFD; editing keeps its bytes.
        if (role == Qt::EditRole)
            return path;
        // A track of an album is shown by its number and title, then its album's file.
        const std::optional<CueTrack> &track = m_list.entry(index.row()).track;
        // The part after the last slash is the file's name: "/music/a.flac" shows as "a.flac", and
        // a track of that file as its label followed by "(a.flac)".
        if (role == Qt::DisplayRole)
            return track
                       ? tr("%1 (%2)").arg(track->label(),
                                           NativePath::display(path.section(QLatin1Char('/'), -1)))
                       : NativePath::display(path.section(QLatin1Char('/'), -1));
        // The cell shows the name alone, so the tooltip gives the whole path, which tells files of
        // the same name apart.
        if (role == Qt::ToolTipRole)
            return track ? tr("Track %1 of %2").arg(track->number).arg(NativePath::display(path))
                         : NativePath::display(path);
        return {};
    }
    case FolderColumn:
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        // The cell takes the folder as the list chooses to show it, the tooltip the full one.
        // Sections 0 to -2 are all but the name: "/music/cd/a.wav" gives "/music/cd".
        return NativePath::display(role == Qt::DisplayRole
                                       ? m_list.shownFolder(index.row())
                                       : m_list.at(index.row()).section(QLatin1Char('/'), 0, -2));
    case OutputColumn:
        return role == Qt::DisplayRole ? QVariant(outputName(result)) : QVariant();
    default:
        return {};
    }
}

bool FileTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Matches flags(), which makes just this column editable; a call for another column is turned
    // down without reaching the editor.
    if (index.column() != NameColumn)
        return false;
    // No dataChanged is emitted here: that happens when the list reports entryChanged. The return
    // value says that the edit was handed on, not what the editor made of it.
    m_editor.editPath(index.row(), value.toString());
    return true;
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The status column's header explains the icons.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && section == StatusColumn)
        return tr("The result of each file's last conversion. The icon: a triangle while it "
                  "converts, a tick once converted, a warning sign when "
                  "converted with warnings, a red sign when it failed, a square when cancelled, "
                  "a stop sign when not started, a skip arrow when skipped.");
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 for the reader, while the model counts from 0.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case StatusColumn:
        return tr("Status");
    case NameColumn:
        return tr("Name");
    case FolderColumn:
        return tr("Folder");
    case OutputColumn:
        return tr("Output");
    default:
        return {};
    }
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const
{
    // Only the table as a whole takes drops, never a single row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // The cells lack ItemIsDropEnabled, so a drop over one is not aimed at that cell. An editable
    // column would need its branch in setData() as well.
    if (index.column() != NameColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QStringList FileTableModel::mimeTypes() const
{
    // The standard format in which file managers hand over dragged files.
    return {QStringLiteral("text/uri-list")};
}

Qt::DropActions FileTableModel::supportedDropActions() const
{
    // Copy and not move: after a move the program the files came from may delete them, while the
    // list still refers to them by path.
    return Qt::CopyAction;
}

// Asked while a drag is over the table. The action and the position go unused, so the answer
// depends on the data alone.
bool FileTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                     const QModelIndex &) const
{
    return m_editor.validateDrop(data);
}

// No row is inserted here. New rows show up when the list emits rowsAboutToBeInserted and
// rowsInserted; a second pair of begin and end calls in this method would count them twice.
bool FileTableModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                  const QModelIndex &)
{
    // Dropped files always go to the end of the list, whatever row they were dropped on.
    return m_editor.acceptDrop(data);
}
