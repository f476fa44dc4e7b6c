// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFileList.h"

#include <algorithm>

// Keeps the entries in order together with counts of their paths and resolved paths, which every
// change to the rows has to keep in step. Additions raise the counts, and forget() lowers them
// before an entry is removed or overwritten. Row insertions and removals stand between a pair of
// signals. Ids come from a counter that only rises, so rowOf() can tell an entry that is gone from
// a newer one in its row.
QStringList InputFileList::paths() const
{
    QStringList paths;
    paths.reserve(m_entries.size());
    for (const InputEntry &entry : m_entries)
        paths << entry.path;
    return paths;
}

QString InputFileList::shownFolder(qsizetype row) const
{
    const QString &path = at(row);
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    const QString &top = root(row);
    // The separator check keeps a root of "/mus" from matching "/music/rock". With "/music" as
    // root that folder is shown as "rock"; a root such as "/" ends in its own separator, so no
    // further character is cut.
    if (!top.isEmpty() && folder.startsWith(top) && folder.size() > top.size() &&
        (top.endsWith(QLatin1Char('/')) || folder.at(top.size()) == QLatin1Char('/')))
        return folder.mid(top.size() + (top.endsWith(QLatin1Char('/')) ? 0 : 1));
    return folder.isEmpty() && path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : folder;
}

void InputFileList::appendUnique(const QList<AudioFiles::CollectedFile> &files)
{
    QList<InputEntry> fresh;
    fresh.reserve(files.size());
    m_counts.reserve(m_counts.size() + files.size());
    m_reals.reserve(m_reals.size() + files.size());
    for (const AudioFiles::CollectedFile &file : files) {
        if (!file.real.isEmpty() && m_reals.contains(file.real))
            continue;
        // One look at the path both tells whether it is listed and lists it.
        const qsizetype before = m_counts.size();
        int &count = m_counts[file.path];
        // operator[] adds a missing key, so an unchanged size means that the path was there
        // already, from the list or from earlier in files.
        if (m_counts.size() == before)
            continue;
        count = 1;
        if (!file.real.isEmpty())
            m_reals.insert(file.real, 1);
        fresh.append({file.path, file.root, 0, {}, file.real, file.size});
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
    forget(m_entries.at(row));
    qint64 size = -1;
    const QString real = NativePath::fileId(path, &size) ? NativePath::resolved(path) : QString();
    m_entries[row] = {path, {}, m_nextId++, {}, real, size};
    // Counted up rather than set to 1, since nothing here stops an edit from naming a path listed
    // already.
    ++m_counts[path];
    if (!real.isEmpty())
        ++m_reals[real];
    emit entryChanged(int(row));
}

QList<quint64> InputFileList::split(qsizetype row, const QList<CueTrack> &tracks)
{
    // A copy, since removeRows() destroys the entry. Each part keeps its path, so an album cut
    // into three tracks counts that path three times.
    const InputEntry album = m_entries.at(row);
    removeRows(row, row);
    emit rowsAboutToBeInserted(int(row), int(row + tracks.size()) - 1);
    QList<quint64> ids;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        InputEntry part = album;
        part.id = m_nextId++;
        part.result = {};
        part.track = tracks.at(i);
        ++m_counts[part.path];
        if (!part.real.isEmpty())
            ++m_reals[part.real];
        m_entries.insert(row + i, part);
        ids << part.id;
    }
    emit rowsInserted();
    return ids;
}

void InputFileList::removeRows(qsizetype first, qsizetype last)
{
    emit rowsAboutToBeRemoved(int(first), int(last));
    for (qsizetype row = first; row <= last; ++row)
        forget(m_entries.at(row));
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

void InputFileList::forget(const InputEntry &entry)
{
    const auto drop = [](auto &counts, const auto &key) {
        const auto it = counts.find(key);
        // A count that reaches zero must be erased, because contains() asks whether the key is
        // there and not for its number.
        if (it != counts.end() && --it.value() == 0)
            counts.erase(it);
    };
    drop(m_counts, entry.path);
    if (!entry.real.isEmpty())
        drop(m_reals, entry.real);
}
