#include "InputFileList.h"

#include <algorithm>

QStringList InputFileList::paths() const
{
    QStringList paths;
    paths.reserve(m_entries.size());
    for (const InputEntry &entry : m_entries)
        paths << entry.path;
    return paths;
}

void InputFileList::appendUnique(const QStringList &paths, const QStringList &roots)
{
    QList<InputEntry> fresh;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (m_counts.contains(path))
            continue;
        m_counts.insert(path, 1);
        fresh.append({path, roots.value(i), 0, {}});
    }
    if (fresh.isEmpty())
        return;
    const auto first = int(m_entries.size());
    emit rowsAboutToBeInserted(first, first + int(fresh.size()) - 1);
    for (InputEntry &entry : fresh)
        entry.id = m_nextId++;
    m_entries.append(std::move(fresh));
    emit rowsInserted();
}

void InputFileList::replace(qsizetype row, const QString &path)
{
    forget(m_entries.at(row).path);
    m_entries[row] = {path, {}, m_nextId++, {}};
    ++m_counts[path];
    emit entryChanged(int(row));
}

void InputFileList::removeRows(qsizetype first, qsizetype last)
{
    emit rowsAboutToBeRemoved(int(first), int(last));
    for (qsizetype row = first; row <= last; ++row)
        forget(m_entries.at(row).path);
    m_entries.remove(first, last - first + 1);
    emit rowsRemoved();
}

void InputFileList::setResult(qsizetype row, const FileResult &result)
{
    m_entries[row].result = result;
    emit resultChanged(int(row));
}

void InputFileList::clearResults()
{
    for (InputEntry &entry : m_entries)
        entry.result = {};
    emit resultsCleared();
}

qsizetype InputFileList::rowOf(quint64 id, qsizetype hint) const
{
    for (qsizetype row = std::min(hint, size() - 1); row >= 0; --row) {
        if (m_entries.at(row).id == id)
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
