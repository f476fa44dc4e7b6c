/*
 * Keeps paths, ids and results in parallel lists, which every change must update together, with a
 * count per path for quick lookup.
 */
#include "InputFileList.h"

#include <algorithm>

bool InputFileList::appendUnique(const QString &path)
{
    if (contains(path))
        return false;
    m_entries.append(path);
    m_ids.append(m_nextId++);
    m_results.append(FileResult{});
    m_counts.insert(path, 1);
    return true;
}

void InputFileList::replace(qsizetype row, const QString &path)
{
    forget(m_entries.at(row));
    m_entries[row] = path;
    // A new id, so a result meant for the old path no longer finds this row.
    m_ids[row] = m_nextId++;
    m_results[row] = {};
    ++m_counts[path];
}

void InputFileList::removeAt(qsizetype row)
{
    forget(m_entries.at(row));
    m_entries.removeAt(row);
    m_ids.removeAt(row);
    m_results.removeAt(row);
}

void InputFileList::clearResults()
{
    for (FileResult &result : m_results)
        result = {};
}

qsizetype InputFileList::rowOf(quint64 id, qsizetype hint) const
{
    // Searches downwards from hint: removals move rows up, so an entry once at 5 is never below
    // it.
    for (qsizetype row = std::min(hint, size() - 1); row >= 0; --row) {
        if (m_ids.at(row) == id)
            return row;
    }
    return -1;
}

void InputFileList::forget(const QString &path)
{
    const auto it = m_counts.find(path);
    if (it != m_counts.end() && --it.value() == 0)
        m_counts.erase(it);
}
