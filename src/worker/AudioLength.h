// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How long a file's audio is, read from its header through libsox, the library sox is built on,
// and whether the file holds what its header states. Not made for threads: the worker that
// asks has one.
namespace AudioLength
{

struct Header {
    // Seconds, or nothing when the header does not tell (an unknown length, a headerless file,
    // an unreadable one).
    std::optional<double> seconds;
    // Why the file cannot hold what the header states (uncompressed data cut short); empty
    // when it can or it was not a question.
    QString damage;
    // Compressed: only decoding it tells whether its data is whole.
    bool compressed = false;
    // As the header states them; 0 where it cannot be read.
    int channels = 0;
    double rate = 0;
    // Samples of each channel, where the length is known.
    qint64 frames = 0;
};

// type is a sox type word ("wav", ".flac"); the path may name no type itself (/proc/self/fd/N).
// fileSize is the file's size, for the check of uncompressed data. The first call loads
// libsox's format handlers, once per process.
Header read(const QByteArray &path, const QString &type, qint64 fileSize);

// Decodes the whole file: empty when it decodes without error to the length its header states,
// else what is wrong.
QString decodeProblem(const QByteArray &path, const QString &type,
                      std::optional<double> headerSeconds);

// The word without a leading ".", in lower case.
QString bareType(const QString &type);

// The type a file is read as: the one sox is told, else its name's extension.
QString typeOf(const QString &told, const QByteArray &path);

} // namespace AudioLength
