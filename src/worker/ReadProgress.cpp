// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadProgress.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray procPath(qint64 pid, const char *entry)
{
    return "/proc/" + QByteArray::number(pid) + '/' + entry;
}

} // namespace

ReadProgress::ReadProgress(qint64 pid, const QByteArray &file) : m_pid(pid), m_file(file)
{
    struct stat info;
    // For anything but a regular file m_size stays 0, and fraction() then returns nothing.
    if (stat(file.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_size = info.st_size;
    }
}

// Returns -1 when the child's descriptor folder cannot be opened or nothing in it matches; of
// several matches the first listed is taken.
int ReadProgress::findDescriptor() const
{
    // The descriptor is the one open on the same file (device and inode), which also finds it
    // when the child opened it through a link.
    DIR *folder = opendir(procPath(m_pid, "fd").constData());
    if (!folder)
        return -1;
    int found = -1;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat info;
        const QByteArray path = procPath(m_pid, "fd/") + entry->d_name;
        // stat follows the /proc entry to the open file itself, so this compares files, not names.
        if (stat(path.constData(), &info) == 0 && info.st_dev == m_device &&
            info.st_ino == m_inode) {
            found = atoi(entry->d_name);
            break;
        }
    }
    closedir(folder);
    return found;
}

std::optional<double> ReadProgress::fraction()
{
    if (m_pid <= 0 || m_size <= 0)
        return std::nullopt;
    // A descriptor closed and opened again on another file is looked for anew.
    struct stat open;
    // While the remembered number still leads to the same file, the folder need not be searched
    // again.
    if (m_descriptor >= 0 &&
        (::stat((procPath(m_pid, "fd/") + QByteArray::number(m_descriptor)).constData(), &open) !=
             0 ||
         open.st_dev != m_device || open.st_ino != m_inode))
        m_descriptor = -1;
    if (m_descriptor < 0)
        m_descriptor = findDescriptor();
    if (m_descriptor < 0)
        return std::nullopt;
    const QByteArray path = procPath(m_pid, "fdinfo/") + QByteArray::number(m_descriptor);
    const int info = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (info < 0) {
        m_descriptor = -1;
        return std::nullopt;
    }
    // One byte is held back for the terminator. A longer text is cut off, which does no harm as
    // only its first line is used.
    char text[256];
    const ssize_t length = read(info, text, sizeof text - 1);
    close(info);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    // The first line is "pos:\t<offset>".
    const QByteArray first = QByteArray(text, int(length)).split('\n').value(0);
    if (!first.startsWith("pos:"))
        return std::nullopt;
    bool number = false;
    const qint64 offset = first.mid(4).trimmed().toLongLong(&number);
    if (!number)
        return std::nullopt;
    // Offset 250000 in a file of 1000000 bytes gives 0.25. The size dates from the constructor, so
    // a file that has grown since could exceed 1 without the clamp.
    return std::clamp(double(offset) / double(m_size), 0.0, 1.0);
}
