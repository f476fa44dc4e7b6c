// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include "FolderListing.h"
#include "NativePath.h"
#include "NaturalOrder.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <numeric>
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

using FolderListing::FolderId;

template <typename Set, typename Key> bool insert(Set &set, const Key &key)
{
    const auto before = set.size();
    set.insert(key);
    return set.size() != before;
}

// The walk over the listings, in one thread and in the order the file system lists each folder,
// so that which path a folder reached twice gets, and what is reported, does not depend on
// which thread listed what first.
class Walker
{
public:
    Walker(const Visit &visit, WalkReport &report, std::optional<FolderId> excluded,
           const FolderListing::Tree &tree)
        : m_visit(visit), m_report(report), m_excluded(excluded), m_tree(tree)
    {
    }

    void walk(const QString &folder, const QByteArray &nativeFolder, FolderId id)
    {
        const auto found = m_tree.find(id);
        if (found == m_tree.end())
            return;
        const FolderListing::Listing &listing = found->second;
        if (listing.error != 0) {
            note(listing.error == ENAMETOOLONG ? m_report.tooLong : m_report.unreadable, folder);
            return;
        }
        m_walked.insert(id);
        const QString prefix = folder + QLatin1Char('/');
        const QByteArray nativePrefix = nativeFolder + '/';
        const QString realPrefix =
            NativePath::decode(QByteArray::fromStdString(listing.real)) + QLatin1Char('/');
        std::vector<QString> names;
        names.reserve(listing.entries.size());
        for (const FolderListing::Entry &entry : listing.entries)
            names.push_back(NativePath::decode(QByteArray::fromStdString(entry.name)));
        for (const size_t at : naturalOrder(listing.entries, names)) {
            const FolderListing::Entry &entry = listing.entries.at(at);
            const QString &name = names.at(at);
            // Nothing can open a path this long, sox included.
            if (qsizetype(nativePrefix.size() + entry.name.size()) >= PATH_MAX) {
                note(m_report.tooLong, prefix + name);
                continue;
            }
            if (!entry.isFolder) {
                WalkedFile file;
                file.path = prefix + name;
                if (entry.id)
                    file.id =
                        NativePath::FileId{quint64(entry.id->first), quint64(entry.id->second)};
                file.size = entry.size;
                file.modified = entry.modified;
                file.real = entry.linkTarget.empty()
                                ? realPrefix + name
                                : NativePath::decode(QByteArray::fromStdString(entry.linkTarget));
                file.linkTarget = !entry.linkTarget.empty();
                file.regular = entry.regular;
                m_visit(file);
            } else if (entry.id == m_excluded) {
                m_report.excludedMet = true;
            } else if (!m_walked.contains(*entry.id)) {
                walk(prefix + name, nativePrefix + entry.name.c_str(), *entry.id);
            }
        }
    }

private:
    // The entries' positions in natural order of their names.
    std::vector<size_t> naturalOrder(const std::vector<FolderListing::Entry> &entries,
                                     const std::vector<QString> &names) const
    {
        if (entries.size() < 2)
            return std::vector<size_t>(entries.size(), 0);
        std::vector<QString> folderNames;
        folderNames.reserve(entries.size());
        std::vector<QStringView> views;
        views.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].isFolder)
                views.push_back(folderNames.emplace_back(names[i] + QLatin1Char('/')));
            else
                views.push_back(names[i]);
        }
        return m_order.sorted(views);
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
    const FolderListing::Tree &m_tree;
    const NaturalOrder m_order;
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

NamePatterns::NamePatterns(const QStringList &patterns)
{
    for (const QString &pattern : patterns)
        if (!pattern.isEmpty())
            m_patterns.push_back(NativePath::encode(pattern));
}

bool NamePatterns::matches(const char *name) const
{
    return std::any_of(m_patterns.cbegin(), m_patterns.cend(), [name](const QByteArray &pattern) {
        return fnmatch(pattern.constData(), name, FNM_PERIOD | FNM_CASEFOLD) == 0;
    });
}

QStringList NamePatterns::split(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString NamePatterns::problem(const QString &pattern)
{
    if (pattern.isEmpty())
        return QCoreApplication::translate("AudioFiles", "an empty name pattern");
    if (pattern.contains(QLatin1Char('/')))
        return QCoreApplication::translate("AudioFiles",
                                           "%1: a pattern matches names within a folder, without /")
            .arg(pattern);
    return {};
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
    const FolderId id{info.st_dev, info.st_ino};
    if (skipped == id) {
        report.excludedMet = true;
        return report;
    }
    FolderListing::Names names;
    names.looked = nativeNameIsAudio;
    const FolderListing::Tree tree = FolderListing::list(native.toStdString(), id, skipped, names);
    Walker(visit, report, skipped, tree).walk(folder, native, id);
    return report;
}

Collected collect(const QStringList &paths, const std::function<bool(const QString &)> &skip,
                  const QString &outputFolder, Absent absent)
{
    Collected collected;
    WalkReport &missed = collected.missed;
    const std::optional<NativePath::FileId> excluded =
        outputFolder.isEmpty() ? std::nullopt : NativePath::fileId(outputFolder);
    // What is there is known by its resolved path, so that a link is the file it leads to and a
    // hard link is a file of its own; a path to nothing only by its string.
    QSet<QString> seen;
    QSet<QString> seenAbsent;
    // One folder walked alone, where no link led anywhere, meets each file once: every file met
    // is taken as it comes, and the others are only compared where more came.
    bool compare = paths.size() > 1;
    const auto take = [&](const WalkedFile &file, const QString &root) {
        if (!compare && file.linkTarget) {
            compare = true;
            for (const CollectedFile &taken : std::as_const(collected.files))
                seen.insert(taken.real);
        }
        if (compare &&
            (!file.real.isEmpty() ? !insert(seen, file.real) : !insert(seenAbsent, file.path)))
            return;
        collected.files.append(
            {file.path, root, file.id, file.size, file.modified, file.real, file.regular});
        if (!file.id && root.isEmpty())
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
                folder, [&](const WalkedFile &file) { take(file, root); }, excluded);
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
            WalkedFile file;
            file.path = path;
            if (const std::optional<NativePath::FileStatus> status = NativePath::status(path)) {
                file.id = status->id;
                file.size = status->size;
                file.modified = status->modified;
                file.regular = status->regular;
                file.real = NativePath::resolved(path);
            }
            if (!file.id && absent == Absent::Refuse)
                collected.absent << path;
            else
                take(file, QString());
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
