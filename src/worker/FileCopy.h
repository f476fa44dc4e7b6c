// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

// Bytes of one file into another, as they are, and the content hash of a file: what a copy job
// and a sync's --checksum read.
namespace FileCopy
{

struct Copied {
    qint64 bytes = 0;
    // Why it stopped short; empty when everything was copied.
    QString error;
    // The hash (hex) of what was read, where asked for.
    QByteArray hash;
    // Stopped because stop was set.
    bool stopped = false;
};

// Copies from the start of from to the end of to, looking at stop between pieces.
Copied copy(int from, int to, bool hash, const std::atomic_bool &stop);

// The content hash (hex) of what fd holds, read from its start; empty when it cannot be read.
// reading is called between pieces.
QByteArray hash(int fd, const std::function<void()> &reading = {});

} // namespace FileCopy
