#include "InputFileList.h"

#include <algorithm>

void InputFileList::appendUnique(const QStringList &paths, const QStringList &roots)
{
    QStringList fresh;
    QStringList freshRoots;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (m_counts.contains(path))
            continue;
        m_counts.insert(path, 1);
        fresh.append(path);
        freshRoots.append(roots.value(i));
    }
    if (fresh.isEmpty())
        return;
    const auto first = int(m_entries.size());
    emit rowsAboutToBeInserted(first, first + int(fresh.size()) - 1);
    m_entries.append(fresh);
    m_roots.append(freshRoots);
    m_ids.reserve(m_entries.size());
    for (qsizetype i = 0; i < fresh.size(); ++i)
        m_ids.append(m_nextId++);
    m_results.resize(m_entries.size());
    emit rowsInserted();
}

void InputFileList::replace(qsizetype row, const QString &path)
{
    forget(m_entries.at(row));
    m_entries[row] = path;
    m_roots[row].clear();
    m_ids[row] = m_nextId++;
    m_results[row] = {};
    ++m_counts[path];
    emit entryChanged(int(row));
}

void InputFileList::removeRows(qsizetype first, qsizetype last)
{
    emit rowsAboutToBeRemoved(int(first), int(last));
    for (qsizetype row = first; row <= last; ++row)
        forget(m_entries.at(row));
    const qsizetype count = last - first + 1;
    m_entries.remove(first, count);
    m_roots.remove(first, count);
    m_ids.remove(first, count);
    m_results.remove(first, count);
    emit rowsRemoved();
}

void InputFileList::setResult(qsizetype row, const FileResult &result)
{
    m_results[row] = result;
    emit resultChanged(int(row));
}

void InputFileList::clearResults()
{
    for (FileResult &result : m_results)
        result = {};
    emit resultsCleared();
}

qsizetype InputFileList::rowOf(quint64 id, qsizetype hint) const
{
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
