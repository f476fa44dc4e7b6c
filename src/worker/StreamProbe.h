// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Pipeline.h"

#include <QByteArray>
#include <optional>

// What ffprobe tells of the first audio stream of a file libsox does not read: its samples, so
// that the decoder writes as many bits as the stream holds, and its length.
namespace StreamProbe
{

struct Stream {
    bool found = false;
    // Lossy streams decode to 16-bit samples, as they always have.
    Pipeline::Samples samples;
    // Bits per sample of a stream that keeps every one (FLAC, ALAC, PCM...); 0 for lossy ones.
    int losslessBits = 0;
    std::optional<double> seconds;
};

// program is ffprobe; type the file's, by which its container is told. Waits at most
// milliseconds.
Stream describe(const QByteArray &program, const QByteArray &path, const QString &type,
                int milliseconds);

// The same from ffprobe's JSON, for the rules alone.
Stream fromJson(const QByteArray &json);

} // namespace StreamProbe
