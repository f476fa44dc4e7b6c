#include "AudioFiles.h"

#include <QFile>
#include <QSet>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace AudioFiles
{

namespace
{

const QSet<QString> &extensionSet()
{
    static const QSet<QString> set(audioFileExtensions().cbegin(), audioFileExtensions().cend());
    return set;
}

bool nameIsAudio(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return extensionSet().contains(name.mid(dot + 1).toString());
}

using FolderId = std::pair<dev_t, ino_t>;

class Walker
{
public:
    explicit Walker(const std::function<void(const QString &)> &visit) : m_visit(visit) {}

    void walk(const QString &folder, const QByteArray &nativeFolder, FolderId id)
    {
        DIR *dir = opendir(nativeFolder.constData());
        if (!dir)
            return;
        m_inside.push_back(id);
        const QString prefix = folder + QLatin1Char('/');
        const QByteArray nativePrefix = nativeFolder + '/';
        while (const dirent *entry = readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            const QString nameText = QFile::decodeName(name);
            const QString path = prefix + nameText;
            if (entry->d_type != DT_REG) {
                struct stat info;
                if (fstatat(dirfd(dir), name, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
                    const FolderId child{info.st_dev, info.st_ino};
                    if (!isInside(child))
                        walk(path, nativePrefix + name, child);
                }
            }
            if (nameIsAudio(nameText))
                m_visit(path);
        }
        closedir(dir);
        m_inside.pop_back();
    }

private:
    bool isInside(FolderId id) const
    {
        for (const FolderId &open : m_inside)
            if (open == id)
                return true;
        return false;
    }

    const std::function<void(const QString &)> &m_visit;
    std::vector<FolderId> m_inside;
};

} // namespace

const QStringList &audioFileExtensions()
{
    static const QStringList extensions{
        "8svx", "al",   "aiff",   "aif",  "aiffc", "aifc", "au",   "avr", "cdr", "cvs",
        "cvsd", "dat",  "dvms",   "flac", "gsm",   "hcom", "la",   "lpc", "lu",  "mat",
        "mat4", "mat5", "maud",   "mp3",  "mp4",   "m4a",  "nul",  "ogg", "prc", "raw",
        "sb",   "sf",   "sl",     "sph",  "smp",   "snd",  "sndt", "sox", "sw",  "txw",
        "vms",  "voc",  "vorbis", "wav",  "wve",   "ub",   "ul",   "uw"};
    return extensions;
}

QString pathExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1) : QString();
}

bool isAudioFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return nameIsAudio(QStringView(path).mid(slash + 1));
}

void walkFolder(const QString &folder, const std::function<void(const QString &)> &visit)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info;
    if (stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    Walker(visit).walk(folder, native, {info.st_dev, info.st_ino});
}

} // namespace AudioFiles
