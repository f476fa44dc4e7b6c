// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <optional>
#include <sys/types.h>

// How far a running child has read one file, from what the kernel says of the child's open
// files (/proc/<pid>/fdinfo): the offset of the descriptor open on that file against its size.
// sox reads its input front to back, so this is how far the conversion is, without asking sox
// to print progress lines into its output.
class ReadProgress
{
public:
    // The file is named by its bytes; it is looked up once, so that each reading is one read of
    // a small /proc file.
    ReadProgress(qint64 pid, const QByteArray &file);

    // 0 to 1; nothing while the child has not opened the file (yet, or any more).
    std::optional<double> fraction();

private:
    int findDescriptor() const;

    qint64 m_pid;
    QByteArray m_file;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    int m_descriptor = -1;
};
