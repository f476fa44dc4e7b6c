// SPDX-License-Identifier: GPL-3.0-or-later
#include "NativePath.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace NativePath
{

namespace
{

bool isEscape(QChar c)
{
    return c.unicode() >= 0xdc80 && c.unicode() <= 0xdcff;
}

// Length of the valid UTF-8 sequence at data[i], or 0 when none starts there.
qsizetype validSequence(const unsigned char *data, qsizetype i, qsizetype size)
{
    // Unsigned bytes matter here: as plain char, bytes from 0x80 up could be negative and would
    // pass the next comparison.
    const unsigned char lead = data[i];
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // The smallest value that needs a sequence of this length; anything below it is an overlong
    // form.
    char32_t minimum = 0;
    char32_t value = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        // Continuation bytes (0x80 to 0xbf) and 0xf8 upwards cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the data is invalid, and this check keeps the loop below
    // from reading past it.
    if (i + length > size)
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((data[i + k] & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9. C0 AF comes to 0x2F, below the minimum of 0x80, and is refused.
        value = (value << 6) | (data[i + k] & 0x3f);
    }
    // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return length;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString path;
    appendDecoded(path, bytes);
    return path;
}

void appendDecoded(QString &path, QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype plainEnd = 0;
    // Names wholly in ASCII are appended in one go, without the work per sequence below.
    while (plainEnd < size && data[plainEnd] < 0x80)
        ++plainEnd;
    if (plainEnd == size) {
        path.append(QLatin1StringView(bytes.data(), size));
        return;
    }
    // One unit per byte is enough: a sequence of two or three bytes becomes one UTF-16 unit, one
    // of four becomes two.
    path.reserve(path.size() + size);
    qsizetype i = 0;
    while (i < size) {
        const qsizetype length = validSequence(data, i, size);
        if (length == 0) {
            // Only bytes of 0x80 and above can be invalid; they map to U+DC80..U+DCFF.
            path.append(QChar(char16_t(0xdc00 + data[i])));
            // Only the one byte is passed over, so a valid sequence right after it is still found:
            // C3 41 gives U+DCC3 and then "A".
            ++i;
        } else {
            path.append(QString::fromUtf8(bytes.data() + i, length));
            i += length;
        }
    }
}

QStringList arguments(int argc, const char *const *argv)
{
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << decode(QByteArray(argv[i]));
    return words;
}

QByteArray encode(const QString &path)
{
    if (isPlain(path))
        return path.toUtf8();
    QByteArray bytes;
    // A UTF-16 unit takes at most three bytes of UTF-8; a surrogate pair takes four for its two
    // units.
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    // The loop goes one step past the end so that the last run of text is written too.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isEscape(path.at(i)))
            continue;
        // The run since the last single byte is converted as a whole; it is empty where two such
        // bytes stand side by side.
        bytes.append(QStringView(path).mid(runStart, i - runStart).toUtf8());
        if (i < path.size())
            bytes.append(char(path.at(i).unicode() - 0xdc00));
        runStart = i + 1;
    }
    return bytes;
}

bool isPlain(const QString &path)
{
    for (const QChar c : path)
        if (isEscape(c))
            return false;
    return true;
}

QString display(const QString &path)
{
    if (isPlain(path))
        return path;
    QString shown = path;
    for (QChar &c : shown)
        if (isEscape(c))
            c = QChar::ReplacementCharacter;
    return shown;
}

bool exists(const QString &path)
{
    struct stat info;
    // lstat does not follow links, so a link that leads nowhere still counts as existing.
    return lstat(encode(path).constData(), &info) == 0;
}

bool isDirectory(const QString &path)
{
    struct stat info;
    // stat follows links, so a link to a folder counts as one.
    return stat(encode(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return stat(encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<FileId> fileId(const QString &path, qint64 *size, bool *regular)
{
    struct stat info;
    // On failure size and regular keep whatever the caller had in them.
    if (stat(encode(path).constData(), &info) != 0)
        return std::nullopt;
    if (size)
        *size = qint64(info.st_size);
    if (regular)
        *regular = S_ISREG(info.st_mode);
    // Inode numbers are unique only within one device, so both are needed to tell files apart.
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

QString tidy(const QString &path)
{
    QStringList kept;
    // "/a//./b/" splits into "", "a", "", ".", "b", ""; what is kept is "", "a", "b", "", joined
    // as "/a/b/".
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // The first empty part is the root; a trailing "/" says "a folder" and stays.
        if ((part.isEmpty() && i > 0 && i < parts.size() - 1) ||
            (part == QLatin1String(".") && parts.size() > 1))
            continue;
        kept << part;
    }
    if (kept.size() == 1 && kept.constFirst().isEmpty())
        return QStringLiteral("/");
    return kept.join(QLatin1Char('/'));
}

QString escaped(const QString &path)
{
    // A control character would break the line a name is shown on, or drive the terminal.
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    if (isPlain(path) && std::none_of(path.cbegin(), path.cend(), isControl))
        return path;
    QString shown;
    shown.reserve(path.size() + 8);
    // Always two hexadecimal digits: U+DCE9 becomes "\xe9" and a tab "\x09".
    for (const QChar c : path) {
        if (isEscape(c))
            shown += QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'));
        else if (isControl(c))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

qsizetype extensionDot(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder's name does not count: in "/a.b/song" the dot is at 2 and the slash at 4,
    // so the answer is -1. A name's leading dot does count.
    return dot > slash ? dot : -1;
}

QString numbered(const QString &path, int n)
{
    const qsizetype dot = extensionDot(path);
    const QString number = QString::number(n);
    // Without an extension the number goes at the end: "/a.b/song" with 2 gives "/a.b/song2".
    return dot >= 0 ? path.left(dot) + number + path.mid(dot) : path + number;
}

namespace
{

// Only what is missing is made, from the top down.
void makePath(const QByteArray &path)
{
    // Mostly it is there already. A look takes no lock, whereas a mkdir that finds it locks the
    // folder above, which every conversion of a batch into one folder would wait on.
    struct stat info;
    if (::stat(path.constData(), &info) == 0)
        return;
    // Only ENOENT, a missing folder above, is worth going on for. Any other failure ends here
    // unreported, including EEXIST when another thread or process made the folder first.
    if (::mkdir(path.constData(), 0777) == 0 || errno != ENOENT)
        return;
    const qsizetype slash = path.lastIndexOf('/');
    // Nothing is left to make above a folder at the top or a relative name without "/"; this ends
    // the recursion.
    if (slash <= 0)
        return;
    // The folders above come first, then the mkdir that failed is tried again; its result is not
    // checked either.
    makePath(path.left(slash));
    ::mkdir(path.constData(), 0777);
}

} // namespace

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // 0 is a name directly under the root, -1 a path without any "/"; both give "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QByteArray folderOf(const QByteArray &path)
{
    // Searching bytes is sound, as the byte of "/" never occurs inside a longer UTF-8 sequence.
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

void makeFolders(const QString &folder)
{
    // No failure is reported, so a caller learns of one only by looking at the folder or using it.
    makePath(encode(folder));
}

} // namespace NativePath
