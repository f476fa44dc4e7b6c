#pragma once

#include <QHash>
#include <QStringList>

// The ordered list of input paths with a count of each string beside it, so that "is this path
// listed already?" costs the same for the ten-thousandth path as for the first.
class InputFileList
{
public:
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QString &at(qsizetype row) const { return m_entries.at(row); }
    const QStringList &entries() const { return m_entries; }
    bool contains(const QString &path) const { return m_counts.contains(path); }

    // Appends unless an equal string is listed already; true when appended.
    bool appendUnique(const QString &path);
    void replace(qsizetype row, const QString &path);
    void removeAt(qsizetype row);

private:
    void forget(const QString &path);

    QStringList m_entries;
    QHash<QString, int> m_counts;
};
