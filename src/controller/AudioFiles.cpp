/*
 * Decides by the extension whether a path is an audio file, and walks folders for entries that
 * pass that test. One table feeds the public extension list and the lookup set behind both the
 * decoded and the native-name test. The walk carries each folder twice, decoded for the visitor
 * and as raw bytes for the system calls, and keeps a stack of the folders it is inside so that
 * links cannot lead it round in circles.
 */
#include "AudioFiles.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace AudioFiles
{

namespace
{

constexpr std::array<std::string_view, 48> extensionTable{
    "8svx", "al",   "aiff", "aif",  "aiffc", "aifc", "au",     "avr", "cdr",  "cvs",  "cvsd", "dat",
    "dvms", "flac", "gsm",  "hcom", "la",    "lpc",  "lu",     "mat", "mat4", "mat5", "maud", "mp3",
    "mp4",  "m4a",  "nul",  "ogg",  "prc",   "raw",  "sb",     "sf",  "sl",   "sph",  "smp",  "snd",
    "sndt", "sox",  "sw",   "txw",  "vms",   "voc",  "vorbis", "wav", "wve",  "ub",   "ul",   "uw"};

bool isAudioExtension(std::string_view extension)
{
    // Built once on the first call; the views point into extensionTable, which lives as long as
    // the program.
    static const std::unordered_set<std::string_view> set(extensionTable.cbegin(),
                                                          extensionTable.cend());
    return set.count(extension) != 0;
}

// The extensions are ASCII, so a decoded extension is compared by its bytes; anything longer
// than the longest entry or not ASCII cannot match.
bool isAudioExtension(QStringView extension)
{
    // Room for the longest entry, "vorbis" with 6 characters; a longer table entry than 8 needs a
    // larger buffer here.
    char bytes[8];
    if (extension.size() > qsizetype(sizeof bytes))
        return false;
    for (qsizetype i = 0; i < extension.size(); ++i) {
        if (extension.at(i).unicode() >= 0x80)
            return false;
        bytes[i] = char(extension.at(i).unicode());
    }
    return isAudioExtension(std::string_view(bytes, size_t(extension.size())));
}

// The same test on a file name as the file system gives it, with nothing allocated.
bool nativeNameIsAudio(const char *name)
{
    // The last dot counts, so "a.tar.wav" gives "wav", and ".wav" alone passes too. "song." gives
    // an empty extension, which is not in the table.
    const char *dot = std::strrchr(name, '.');
    return dot && isAudioExtension(std::string_view(dot + 1));
}

// prefix + the decoded name in one allocation where the name is plain ASCII, as most are.
QString joined(const QString &prefix, const char *name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    const bool ascii = std::all_of(name, name + length,
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return prefix + QFile::decodeName(name);
    QString path;
    path.reserve(prefix.size() + length);
    path.append(prefix);
    path.append(QLatin1StringView(name, length));
    return path;
}

using FolderId = std::pair<dev_t, ino_t>;

class Walker
{
public:
    explicit Walker(const std::function<void(const QString &)> &visit) : m_visit(visit) {}

    void walk(const QString &folder, const QByteArray &nativeFolder, FolderId id)
    {
        // An unreadable folder returns before the push below, which keeps pushes and pops on
        // m_inside paired.
        DIR *dir = opendir(nativeFolder.constData());
        if (!dir)
            return;
        m_inside.push_back(id);
        const QString prefix = folder + QLatin1Char('/');
        // Subfolders are opened by the bytes the file system gave, so a name that does not survive
        // decoding can still be entered.
        const QByteArray nativePrefix = nativeFolder + '/';
        while (const dirent *entry = readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            bool isFolder = false;
            struct stat info;
            // A regular file needs no further system call. Links and entries of unknown type are
            // looked up, with flags 0 so that links are followed; a lookup that fails counts as no
            // folder.
            if (entry->d_type != DT_REG)
                isFolder = fstatat(dirfd(dir), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
            const bool isAudio = nativeNameIsAudio(name);
            if (!isFolder && !isAudio)
                continue;
            const QString path = joined(prefix, name);
            if (isFolder) {
                // info was filled by fstatat, as isFolder is true only after that call succeeded.
                const FolderId child{info.st_dev, info.st_ino};
                if (!isInside(child))
                    walk(path, nativePrefix + name, child);
            }
            // Not an else: a folder named "live.wav" is walked first and then passed to visit
            // itself.
            if (isAudio)
                m_visit(path);
        }
        closedir(dir);
        m_inside.pop_back();
    }

private:
    bool isInside(FolderId id) const
    {
        // Device and inode identify a folder whatever path led to it. The stack holds just the
        // open ancestors, so a folder reached by two separate links is walked twice, while a link
        // back to a parent is skipped.
        for (const FolderId &open : m_inside)
            if (open == id)
                return true;
        return false;
    }

    // A reference, so the function passed in must outlive the walker.
    const std::function<void(const QString &)> &m_visit;
    std::vector<FolderId> m_inside;
};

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

qsizetype extensionDot(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "/a.b/c" has its dot at 2 and its slash at
    // 4, which gives -1. With neither present both are -1, which gives -1 too.
    return dot > slash ? dot : -1;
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

void walkFolder(const QString &folder, const std::function<void(const QString &)> &visit)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info;
    if (stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // The starting folder's own identity goes in first, so a link back to it is not entered.
    Walker(visit).walk(folder, native, {info.st_dev, info.st_ino});
}

} // namespace AudioFiles
