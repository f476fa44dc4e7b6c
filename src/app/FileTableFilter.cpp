// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableFilter.h"

#include "FileTableModel.h"

#include <QLocale>

namespace
{

// Failures first, then what was not converted, then warnings; converted and unrun rows last.
int urgency(FileResult::State state)
{
    // The lower number sorts first in ascending order. A state for which no case returns a number
    // gets 7, as Waiting does.
    switch (state) {
    case FileResult::State::Failed:
    case FileResult::State::Refused:
    case FileResult::State::LeftOut:
        return 0;
    case FileResult::State::NotStarted:
        return 1;
    case FileResult::State::Cancelled:
        return 2;
    case FileResult::State::ConvertedWithWarnings:
        return 3;
    case FileResult::State::Skipped:
        return 4;
    case FileResult::State::Converting:
    case FileResult::State::Checking:
        return 5;
    case FileResult::State::Converted:
        return 6;
    case FileResult::State::None:
    case FileResult::State::Waiting:
    case FileResult::State::Planned:
        break;
    }
    return 7;
}

} // namespace

FileTableFilter::FileTableFilter(QObject *parent)
    : QSortFilterProxyModel(parent),
      // The C locale's collator compares code points only, numbers and case included.
      m_collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale())
{
    // Runs of digits compare as numbers, so "track2" comes before "track10"; compared character by
    // character it would come after.
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

void FileTableFilter::setProblemsOnly(bool only)
{
    if (only == m_problemsOnly)
        return;
    m_problemsOnly = only;
    // Runs filterAcceptsRow() again for the rows without sorting anew, since the switch does not
    // touch the order.
    invalidateRowsFilter();
}

bool FileTableFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The status column compares urgency, not the words shown, which depend on the language.
    // Failed (0) thus comes before Skipped (4), while Failed and Refused, both 0, count as equal.
    if (left.column() == FileTableModel::StatusColumn) {
        const auto state = [](const QModelIndex &index) {
            return FileResult::State(index.data(FileTableModel::ResultStateRole).toInt());
        };
        return urgency(state(left)) < urgency(state(right));
    }
    // Equal names keep the list's order, as the sort is stable.
    return m_collator.compare(left.data().toString(), right.data().toString()) < 0;
}

bool FileTableFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // sourceRow counts in the unfiltered list, so the state is read from the source model and not
    // through this proxy, where the row may be hidden or stand elsewhere.
    if (!m_problemsOnly)
        return true;
    const QModelIndex status =
        sourceModel()->index(sourceRow, FileTableModel::StatusColumn, sourceParent);
    return FileTableModel::isProblem(
        FileResult::State(status.data(FileTableModel::ResultStateRole).toInt()));
}
