#include "InputFileList.h"

bool InputFileList::appendUnique(const QString &path)
{
    if (contains(path))
        return false;
    m_entries.append(path);
    m_counts.insert(path, 1);
    return true;
}

void InputFileList::replace(qsizetype row, const QString &path)
{
    forget(m_entries.at(row));
    m_entries[row] = path;
    ++m_counts[path];
}

void InputFileList::removeAt(qsizetype row)
{
    forget(m_entries.at(row));
    m_entries.removeAt(row);
}

void InputFileList::forget(const QString &path)
{
    const auto it = m_counts.find(path);
    if (it != m_counts.end() && --it.value() == 0)
        m_counts.erase(it);
}
