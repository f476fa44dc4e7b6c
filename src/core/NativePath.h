// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>

// File names as the file system gives them: bytes, not always valid UTF-8. A path is held as a
// QString in which every byte that is not part of valid UTF-8 stands as the lone surrogate
// U+DC80 + byte, so that decoding and encoding give back the same bytes, two names compare
// equal exactly when their bytes do, and nothing is ever converted in place of another file.
namespace NativePath
{

QString decode(QByteArrayView bytes);
// The same, appended to path.
void appendDecoded(QString &path, QByteArrayView bytes);
QByteArray encode(const QString &path);
// A program's words, each decoded as a path is: a word that names a file by bytes that are not
// UTF-8 still names that file.
QStringList arguments(int argc, const char *const *argv);
// True when the path holds no such stand-in, so that other programs get its bytes as UTF-8.
bool isPlain(const QString &path);
// For people: every stand-in shown as U+FFFD.
QString display(const QString &path);
// For a terminal and a script: every stand-in and every control character shown as "\xXX", the
// byte it stands for.
QString escaped(const QString &path);

// What lstat/stat report, by the path's own bytes.
bool exists(const QString &path);
bool isDirectory(const QString &path);
// A regular file after following links; false when it does not exist.
bool isRegularFile(const QString &path);

// What a path leads to after following links: the same file however it is named.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileId &a, const FileId &b)
    {
        return a.device == b.device && a.inode == b.inode;
    }
    friend size_t qHash(const FileId &id, size_t seed = 0)
    {
        return ::qHash(id.device, seed) ^ ::qHash(id.inode, seed + 1);
    }
};
// Nothing when nothing is there (or a link leads nowhere); size and regular, when given, get its
// size and whether it is a regular file.
std::optional<FileId> fileId(const QString &path, qint64 *size = nullptr, bool *regular = nullptr);

// The path with "." components and repeated "/" left out, which name the same place; ".." is
// kept, since through a link it does not.
QString tidy(const QString &path);

// Position of the "." that starts the extension (the last "." of the last component), or -1.
qsizetype extensionDot(const QString &path);
// The path with n put in front of its extension: "song.wav", 2 gives "song2.wav".
QString numbered(const QString &path, int n);

// The folder that holds path: all before its last "/", or "/" for a name at the top.
QString folderOf(const QString &path);
QByteArray folderOf(const QByteArray &path);

// Makes folder and the folders above it that are missing.
void makeFolders(const QString &folder);

} // namespace NativePath
