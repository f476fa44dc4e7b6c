// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include "NativePath.h"
#include "NaturalOrder.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace AudioFiles
{

namespace
{

// The original 48, then every type the installed sox reads (sox -h, with libsox-fmt-all) that
// they lacked, "oga", Ogg audio, which sox reads by its content, and the types a decoder reads
// for sox (m4a and mp4 are among the first; "mp1", MPEG audio sox knows by no name).
constexpr std::array<std::string_view, 110> extensionTable{
    "8svx",   "al",   "aiff",    "aif",  "aiffc", "aifc",   "au",    "avr", "cdr",  "cvs",
    "cvsd",   "dat",  "dvms",    "flac", "gsm",   "hcom",   "la",    "lpc", "lu",   "mat",
    "mat4",   "mat5", "maud",    "mp3",  "mp4",   "m4a",    "nul",   "ogg", "prc",  "raw",
    "sb",     "sf",   "sl",      "sph",  "smp",   "snd",    "sndt",  "sox", "sw",   "txw",
    "vms",    "voc",  "vorbis",  "wav",  "wve",   "ub",     "ul",    "uw",  "amb",  "amr-nb",
    "amr-wb", "anb",  "awb",     "caf",  "cdda",  "cvu",    "f32",   "f4",  "f64",  "f8",
    "fap",    "fssd", "gsrt",    "htk",  "ima",   "ircam",  "lpc10", "mp2", "nist", "paf",
    "pvf",    "s1",   "s16",     "s2",   "s24",   "s3",     "s32",   "s4",  "s8",   "sd2",
    "sds",    "sln",  "sndfile", "sndr", "sou",   "u1",     "u16",   "u2",  "u24",  "u3",
    "u32",    "u4",   "u8",      "vox",  "w64",   "wavpcm", "wv",    "xa",  "xi",   "oga",
    "m4b",    "aac",  "opus",    "wma",  "ape",   "mka",    "webm",  "mpc", "tta",  "mp1"};

bool isAudioExtension(std::string_view extension)
{
    static const std::unordered_set<std::string_view> set(extensionTable.cbegin(),
                                                          extensionTable.cend());
    return set.count(extension) != 0;
}

// The extensions are ASCII and in lower case, so an extension is compared by its bytes made
// lower case (".WAV" is a WAV file, as sox and the file managers take it); anything longer than
// the longest entry or not ASCII cannot match. Nothing is allocated.
template <typename Unit> bool isAudioExtension(const Unit *extension, size_t size)
{
    char bytes[8];
    if (size > sizeof bytes)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const auto unit = static_cast<std::make_unsigned_t<Unit>>(extension[i]);
        if (unit >= 0x80)
            return false;
        bytes[i] = char(std::tolower(int(unit)));
    }
    return isAudioExtension(std::string_view(bytes, size));
}

bool isAudioExtension(QStringView extension)
{
    return isAudioExtension(extension.utf16(), size_t(extension.size()));
}

// The same test on a file name as the file system gives it.
bool nativeNameIsAudio(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    return dot && isAudioExtension(dot + 1, std::strlen(dot + 1));
}

using FolderId = std::pair<dev_t, ino_t>;

template <typename Set, typename Key> bool insert(Set &set, const Key &key)
{
    const auto before = set.size();
    set.insert(key);
    return set.size() != before;
}

struct Entry {
    // The name as the file system gives it, and the path it is reached by, decoded.
    std::string native;
    QString path;
    bool isFolder = false;
    // Set for folders and for the files looked at.
    std::optional<FolderId> id;
    qint64 size = -1;
    bool regular = false;
    // A file that its folder's listing says is regular, looked at after the walk.
    bool later = false;
};

// A file the walk takes, in the walk's order.
struct Found {
    QString path;
    // Its folder, as an index into the folders walked, and its name there.
    size_t folder = 0;
    std::string native;
    std::optional<FolderId> id;
    qint64 size = -1;
    bool regular = false;
    bool later = false;
};

void lookAt(Found &file, const std::vector<QByteArray> &folders)
{
    // The walk leaves out every path too long for this.
    char path[PATH_MAX + 1];
    const QByteArray &folder = folders.at(file.folder);
    std::memcpy(path, folder.constData(), size_t(folder.size()));
    path[folder.size()] = '/';
    std::memcpy(path + folder.size() + 1, file.native.c_str(), file.native.size() + 1);
    struct stat info;
    if (stat(path, &info) != 0)
        return;
    file.regular = S_ISREG(info.st_mode);
    file.id = FolderId{info.st_dev, info.st_ino};
    file.size = qint64(info.st_size);
}

// A look is mostly the kernel's lookup of a path, which other cores can do meanwhile: thousands
// of files are looked at by a few threads at once.
void lookAtAll(std::vector<Found> &files, const std::vector<QByteArray> &folders)
{
    constexpr size_t batch = 256;
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        for (size_t first = next.fetch_add(batch); first < files.size();
             first = next.fetch_add(batch)) {
            for (size_t i = first; i < std::min(first + batch, files.size()); ++i)
                if (files[i].later)
                    lookAt(files[i], folders);
        }
    };
    const size_t helpers =
        std::min({files.size() / 4096, size_t(3),
                  size_t(std::max(1U, std::thread::hardware_concurrency()) - 1)});
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
}

class Walker
{
public:
    Walker(const Visit &visit, WalkReport &report, std::optional<FolderId> excluded)
        : m_visit(visit), m_report(report), m_excluded(excluded)
    {
    }

    void run(const QString &folder, const QByteArray &nativeFolder, FolderId id)
    {
        walk(folder, nativeFolder, id);
        lookAtAll(m_found, m_folders);
        for (const Found &file : m_found)
            m_visit(file.path,
                    file.id ? std::optional<NativePath::FileId>(
                                  {quint64(file.id->first), quint64(file.id->second)})
                            : std::nullopt,
                    file.size, file.regular);
    }

private:
    void walk(const QString &folder, const QByteArray &nativeFolder, FolderId id)
    {
        // The folder is read whole and closed before its subfolders are walked, so the walk
        // holds one descriptor at a time however deep the tree is.
        std::vector<Entry> entries;
        if (!read(folder, nativeFolder, entries))
            return;
        m_walked.insert(id);
        const size_t index = m_folders.size();
        m_folders.push_back(nativeFolder);
        for (const size_t at : naturalOrder(entries, folder.size() + 1)) {
            Entry &entry = entries.at(at);
            if (!entry.isFolder) {
                m_found.push_back({std::move(entry.path), index, std::move(entry.native), entry.id,
                                   entry.size, entry.regular, entry.later});
            } else if (entry.id == m_excluded) {
                m_report.excludedMet = true;
            } else if (!m_walked.contains(*entry.id)) {
                walk(entry.path, nativeFolder + '/' + entry.native.c_str(), *entry.id);
            }
        }
    }

    // The entries' positions in natural order of their names, which start at nameStart in
    // their paths.
    std::vector<size_t> naturalOrder(const std::vector<Entry> &entries, qsizetype nameStart) const
    {
        if (entries.size() < 2)
            return std::vector<size_t>(entries.size(), 0);
        std::vector<QString> folderNames;
        folderNames.reserve(entries.size());
        std::vector<QStringView> names;
        names.reserve(entries.size());
        for (const Entry &entry : entries) {
            const QStringView name = QStringView(entry.path).sliced(nameStart);
            if (entry.isFolder)
                names.push_back(folderNames.emplace_back(name.toString() + QLatin1Char('/')));
            else
                names.push_back(name);
        }
        return m_order.sorted(names);
    }

    bool read(const QString &folder, const QByteArray &nativeFolder, std::vector<Entry> &entries)
    {
        DIR *dir = opendir(nativeFolder.constData());
        if (!dir) {
            note(errno == ENAMETOOLONG ? m_report.tooLong : m_report.unreadable, folder);
            return false;
        }
        while (const dirent *entry = readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            Entry found;
            const bool audio = nativeNameIsAudio(name);
            struct stat info;
            if (entry->d_type == DT_REG) {
                found.later = audio;
            } else if (fstatat(dirfd(dir), name, &info, 0) == 0) {
                found.isFolder = S_ISDIR(info.st_mode);
                found.regular = S_ISREG(info.st_mode);
                found.id = FolderId{info.st_dev, info.st_ino};
                found.size = qint64(info.st_size);
            }
            if (!found.isFolder && !audio)
                continue;
            found.native = name;
            found.path.reserve(folder.size() + 1 + qsizetype(found.native.size()));
            found.path += folder;
            found.path += QLatin1Char('/');
            NativePath::appendDecoded(found.path, found.native);
            // Nothing can open a path this long, sox included.
            if (qsizetype(nativeFolder.size() + 1 + found.native.size()) >= PATH_MAX) {
                note(m_report.tooLong, found.path);
                continue;
            }
            entries.push_back(std::move(found));
        }
        closedir(dir);
        return true;
    }

    void note(int &count, const QString &path)
    {
        m_report.leftOut << path;
        if (count++ == 0 && m_report.example.isEmpty())
            m_report.example = path;
    }

    const Visit &m_visit;
    WalkReport &m_report;
    const std::optional<FolderId> m_excluded;
    const NaturalOrder m_order;
    // The folders walked, and the files taken in them.
    std::vector<QByteArray> m_folders;
    std::vector<Found> m_found;
    // Every folder is walked once, however many links lead to it: links that lead back up
    // would walk for ever, and two links to each next folder would walk it 2^depth times.
    std::set<FolderId> m_walked;
};

// The folder as its files are named below it: "Music/" as "Music", and "Music/A/.." as the
// folder it leads to, so that the structure kept below an output folder never climbs out of it.
QString walkedFolder(const QString &path)
{
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return folder;
    char *resolved = realpath(NativePath::encode(folder).constData(), nullptr);
    if (!resolved)
        return folder;
    const QString real = NativePath::decode(QByteArray(resolved));
    std::free(resolved);
    return real;
}

// Puts files[first, end) in natural order, unless they are in it already (as a walk leaves
// them).
void sortRun(const NaturalOrder &order, QList<CollectedFile> &files, qsizetype first, qsizetype end)
{
    const auto begin = files.begin() + first;
    const auto last = files.begin() + end;
    if (std::is_sorted(begin, last, [&order](const CollectedFile &a, const CollectedFile &b) {
            return order.less(a.path, b.path);
        }))
        return;
    // Every name that stands in the paths is ranked once; a path is then the list of its names'
    // ranks, a folder's name with its "/".
    QHash<QStringView, qsizetype> known;
    std::vector<QStringView> names;
    std::vector<std::vector<qsizetype>> paths;
    paths.reserve(size_t(end - first));
    for (auto file = begin; file != last; ++file) {
        const QStringView path = file->path;
        std::vector<qsizetype> &ofPath = paths.emplace_back();
        for (qsizetype start = 0; start < path.size();) {
            const qsizetype slash = path.indexOf(QLatin1Char('/'), start);
            const qsizetype stop = slash < 0 ? path.size() : slash + 1;
            const QStringView name = path.sliced(start, stop - start);
            auto found = known.constFind(name);
            if (found == known.constEnd()) {
                found = known.insert(name, qsizetype(names.size()));
                names.push_back(name);
            }
            ofPath.push_back(*found);
            start = stop;
        }
    }
    std::vector<qsizetype> rank(names.size());
    const std::vector<size_t> ranked = order.sorted(names);
    for (size_t place = 0; place < ranked.size(); ++place)
        rank[ranked[place]] = qsizetype(place);
    for (std::vector<qsizetype> &path : paths)
        for (qsizetype &name : path)
            name = rank[size_t(name)];
    std::vector<size_t> positions(paths.size());
    std::iota(positions.begin(), positions.end(), size_t(0));
    std::sort(positions.begin(), positions.end(),
              [&paths](size_t a, size_t b) { return paths.at(a) < paths.at(b); });
    QList<CollectedFile> sorted;
    sorted.reserve(end - first);
    for (const size_t position : positions)
        sorted.append(*(begin + qsizetype(position)));
    std::move(sorted.begin(), sorted.end(), begin);
}

} // namespace

const QStringList &audioFileExtensions()
{
    static const QStringList extensions = [] {
        QStringList list;
        for (const std::string_view extension : extensionTable)
            list << QString::fromLatin1(extension.data(), qsizetype(extension.size()));
        return list;
    }();
    return extensions;
}

QString pathExtension(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot >= 0 ? path.mid(dot + 1) : QString();
}

bool isAudioFile(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot >= 0 && isAudioExtension(QStringView(path).mid(dot + 1));
}

WalkReport walkFolder(const QString &folder, const Visit &visit,
                      const std::optional<NativePath::FileId> &excluded)
{
    WalkReport report;
    const QByteArray native = NativePath::encode(folder);
    struct stat info;
    if (stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return report;
    std::optional<FolderId> skipped;
    if (excluded)
        skipped = FolderId{dev_t(excluded->device), ino_t(excluded->inode)};
    if (skipped == FolderId{info.st_dev, info.st_ino}) {
        report.excludedMet = true;
        return report;
    }
    Walker(visit, report, skipped).run(folder, native, {info.st_dev, info.st_ino});
    return report;
}

Collected collect(const QStringList &paths, const std::function<bool(const QString &)> &skip,
                  const QString &outputFolder, Absent absent)
{
    Collected collected;
    WalkReport &missed = collected.missed;
    const std::optional<NativePath::FileId> excluded =
        outputFolder.isEmpty() ? std::nullopt : NativePath::fileId(outputFolder);
    // What is there is known by what it leads to; a path to nothing only by its string.
    QSet<NativePath::FileId> seen;
    QSet<QString> seenAbsent;
    const auto take = [&](const QString &path, const QString &root,
                          const std::optional<NativePath::FileId> &id, qint64 size, bool regular) {
        if (id ? !insert(seen, *id) : !insert(seenAbsent, path))
            return;
        collected.files.append({path, root, id, size, regular});
        if (!id && root.isEmpty())
            ++collected.missing;
    };
    // Each walk is in natural order; folders given one after the other with one parent make one
    // run, to be put in order as a whole.
    bool runsJoined = false;
    for (const QString &path : paths) {
        if (skip(path))
            continue;
        if (NativePath::isDirectory(path)) {
            const QString folder = walkedFolder(path);
            if (excluded && NativePath::fileId(folder) == excluded) {
                collected.outputFolders << folder;
                continue;
            }
            collected.folders << folder;
            const QString root = folder.left(std::max<qsizetype>(folder.lastIndexOf('/'), 0));
            const qsizetype before = collected.files.size();
            const WalkReport report = walkFolder(
                folder,
                [&](const QString &file, const std::optional<NativePath::FileId> &id, qint64 size,
                    bool regular) { take(file, root, id, size, regular); },
                excluded);
            if (before > 0 && collected.files.size() > before &&
                collected.files.at(before - 1).root == root)
                runsJoined = true;
            missed.unreadable += report.unreadable;
            missed.tooLong += report.tooLong;
            missed.leftOut << report.leftOut;
            missed.excludedMet = missed.excludedMet || report.excludedMet;
            if (missed.example.isEmpty())
                missed.example = report.example;
        } else if (isPlaylistName(path)) {
            collected.playlists << path;
        } else {
            qint64 size = -1;
            bool regular = false;
            const std::optional<NativePath::FileId> id = NativePath::fileId(path, &size, &regular);
            if (!id && absent == Absent::Refuse)
                collected.absent << path;
            else
                take(path, QString(), id, size, regular);
        }
    }
    if (runsJoined)
        sortNaturally(collected);
    return collected;
}

bool isPlaylistName(const QString &path)
{
    return path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pls"), Qt::CaseInsensitive);
}

void sortNaturally(Collected &collected)
{
    const NaturalOrder order;
    QList<CollectedFile> &files = collected.files;
    // Each run of files found under one root is sorted; files given on their own stay where
    // they were given.
    for (qsizetype first = 0; first < files.size();) {
        qsizetype end = first + 1;
        while (end < files.size() && files.at(end).root == files.at(first).root)
            ++end;
        if (!files.at(first).root.isEmpty())
            sortRun(order, files, first, end);
        first = end;
    }
}

} // namespace AudioFiles
