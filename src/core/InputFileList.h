// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"
#include "CueTrack.h"
#include "FileResult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// One entry of the input list: its path, the folder it was found under, an id new with every
// addition and edit, and the result of its last conversion.
struct InputEntry {
    QString path;
    // The parent of a folder that was added; empty for a file added on its own or an edited
    // entry.
    QString root;
    quint64 id = 0;
    FileResult result;
    // The path resolved when it was listed (empty for a path to nothing), and the file's size
    // then.
    QString real;
    qint64 size = -1;
    // The track of the file it is, where a CUE sheet cut an album into tracks.
    std::optional<CueTrack> track = {};
};

// The ordered list of input entries with a count of each path and of each resolved path beside
// it, so that "is this path, or the file it leads to, listed already?" costs the same for the
// ten-thousandth path as for the first. Every change is
// announced, so that a view can follow it row by row.
class InputFileList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const InputEntry &entry(qsizetype row) const { return m_entries.at(row); }
    const QString &at(qsizetype row) const { return m_entries.at(row).path; }
    // Every entry's path, in order.
    QStringList paths() const;
    bool contains(const QString &path) const { return m_counts.contains(path); }
    quint64 id(qsizetype row) const { return m_entries.at(row).id; }
    const FileResult &result(qsizetype row) const { return m_entries.at(row).result; }
    const QString &root(qsizetype row) const { return m_entries.at(row).root; }
    // A file's folder below the parent of the folder it was added from, so that it starts with
    // that folder's name; for a file added on its own or edited, its whole folder.
    QString shownFolder(qsizetype row) const;
    void setResult(qsizetype row, const FileResult &result);
    void clearResults();
    // Row of the entry with this id, which stood at row hint or below when the id was taken
    // (entries only move up, when rows above them are removed); -1 when it is gone.
    qsizetype rowOf(quint64 id, qsizetype hint) const;

    // Appends, in order and in one step, every file whose path and whatever it leads to are not
    // listed already.
    void appendUnique(const QList<AudioFiles::CollectedFile> &files);
    void replace(qsizetype row, const QString &path);
    // The entry at row gives way to an entry per track of it, in order, each with an id of its
    // own; their ids.
    QList<quint64> split(qsizetype row, const QList<CueTrack> &tracks);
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
    void forget(const InputEntry &entry);

    QList<InputEntry> m_entries;
    QHash<QString, int> m_counts;
    QHash<QString, int> m_reals;
    quint64 m_nextId = 1;
};
