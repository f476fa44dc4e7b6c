#pragma once

#include "FileResult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// The ordered list of input paths with a count of each string beside it, so that "is this path
// listed already?" costs the same for the ten-thousandth path as for the first. Each entry also
// carries an id, new with every addition and edit, and the result of its last conversion.
// Every change is announced, so that a view can follow it row by row.
class InputFileList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QString &at(qsizetype row) const { return m_entries.at(row); }
    const QStringList &entries() const { return m_entries; }
    bool contains(const QString &path) const { return m_counts.contains(path); }
    quint64 id(qsizetype row) const { return m_ids.at(row); }
    const FileResult &result(qsizetype row) const { return m_results.at(row); }
    // The folder the entry was found under (the parent of a folder that was added); empty for a
    // file added on its own or an edited entry.
    const QString &root(qsizetype row) const { return m_roots.at(row); }
    void setResult(qsizetype row, const FileResult &result);
    void clearResults();
    // Row of the entry with this id, which stood at row hint or below when the id was taken
    // (entries only move up, when rows above them are removed); -1 when it is gone.
    qsizetype rowOf(quint64 id, qsizetype hint) const;

    // Appends, in order and in one step, every path not listed already (nor earlier in paths),
    // each with the root at the same position of roots (none where roots is shorter).
    void appendUnique(const QStringList &paths, const QStringList &roots = {});
    void replace(qsizetype row, const QString &path);
    // Removes rows first to last (inclusive).
    void removeRows(qsizetype first, qsizetype last);

signals:
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted();
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved();
    // The entry's path changed, and with it its id and result.
    void entryChanged(int row);
    void resultChanged(int row);
    void resultsCleared();

private:
    void forget(const QString &path);

    QStringList m_entries;
    QList<quint64> m_ids;
    QList<FileResult> m_results;
    QStringList m_roots;
    QHash<QString, int> m_counts;
    quint64 m_nextId = 1;
};
