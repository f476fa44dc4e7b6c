// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include "NativePath.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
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
    std::string name;
    bool isFolder = false;
    // Set for folders and for the files taken.
    std::optional<FolderId> id;
    qint64 size = -1;
};

class Walker
{
public:
    Walker(const Visit &visit, WalkReport &report, std::optional<FolderId> excluded)
        : m_visit(visit), m_report(report), m_excluded(excluded)
    {
    }

    void walk(const QString &folder, const QByteArray &nativeFolder, FolderId id)
    {
        // The folder is read whole and closed before its subfolders are walked, so the walk
        // holds one descriptor at a time however deep the tree is.
        std::vector<Entry> entries;
        if (!read(folder, nativeFolder, entries))
            return;
        m_walked.insert(id);
        const QString prefix = folder + QLatin1Char('/');
        const QByteArray nativePrefix = nativeFolder + '/';
        for (const Entry &entry : entries) {
            const QString path = prefix + NativePath::decode(QByteArray::fromStdString(entry.name));
            if (!entry.isFolder) {
                m_visit(path,
                        entry.id ? std::optional<NativePath::FileId>(
                                       {quint64(entry.id->first), quint64(entry.id->second)})
                                 : std::nullopt,
                        entry.size);
            } else if (entry.id == m_excluded) {
                m_report.excludedMet = true;
            } else if (!m_walked.contains(*entry.id)) {
                walk(path, nativePrefix + entry.name.c_str(), *entry.id);
            }
        }
    }

private:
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
            Entry found{name, false, std::nullopt, -1};
            const bool audio = nativeNameIsAudio(name);
            struct stat info;
            if ((audio || entry->d_type != DT_REG) && fstatat(dirfd(dir), name, &info, 0) == 0) {
                found.isFolder = S_ISDIR(info.st_mode);
                found.id = FolderId{info.st_dev, info.st_ino};
                found.size = qint64(info.st_size);
            }
            if (!found.isFolder && !audio)
                continue;
            // Nothing can open a path this long, sox included.
            if (qsizetype(nativeFolder.size() + 1 + found.name.size()) >= PATH_MAX) {
                note(m_report.tooLong,
                     folder + QLatin1Char('/') + NativePath::decode(QByteArray(name)));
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
    Walker(visit, report, skipped).walk(folder, native, {info.st_dev, info.st_ino});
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
                          const std::optional<NativePath::FileId> &id, qint64 size) {
        if (id ? !insert(seen, *id) : !insert(seenAbsent, path))
            return;
        collected.files.append({path, root, id, size});
        if (!id && root.isEmpty())
            ++collected.missing;
    };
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
            const WalkReport report = walkFolder(
                folder,
                [&](const QString &file, const std::optional<NativePath::FileId> &id, qint64 size) {
                    take(file, root, id, size);
                },
                excluded);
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
            const std::optional<NativePath::FileId> id = NativePath::fileId(path, &size);
            if (!id && absent == Absent::Refuse)
                collected.absent << path;
            else
                take(path, QString(), id, size);
        }
    }
    return collected;
}

bool isPlaylistName(const QString &path)
{
    return path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pls"), Qt::CaseInsensitive);
}

void sortNaturally(Collected &collected)
{
    // The C locale's collator compares code points only, numbers and case included.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<CollectedFile> &files = collected.files;
    // Each run of files found under one root is sorted; files given on their own stay where
    // they were given.
    for (qsizetype first = 0; first < files.size();) {
        qsizetype end = first + 1;
        while (end < files.size() && files.at(end).root == files.at(first).root)
            ++end;
        if (!files.at(first).root.isEmpty())
            std::stable_sort(files.begin() + first, files.begin() + end,
                             [&](const CollectedFile &a, const CollectedFile &b) {
                                 return collator.compare(a.path, b.path) < 0;
                             });
        first = end;
    }
}

} // namespace AudioFiles
