// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Whether an encoder (opusenc, lame) can read an input file itself, as sox would have read it
// for it: told from the file's first bytes, for the types Pipeline::directInputTypes() names.
// Only what both read alike passes: FLAC of up to 24 bits, WAV of 8- to 24-bit PCM or 32-bit
// float, AIFF of 8- to 24-bit PCM (not AIFF-C). Anything else, or anything odd, goes through sox.
namespace DirectInput
{

struct Shape {
    bool readable = false;
    // The channels the header states; 0 where it was not read.
    int channels = 0;
};

// path: the held input; type: the bare type word it is read as ("flac").
Shape inspect(const QByteArray &path, const QString &type);

} // namespace DirectInput
