// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/GainRules.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Reads and writes the gain tags of a file as its type keeps them, through TagLib: Vorbis
// comments in FLAC, Ogg Vorbis and Opus, ID3v2 TXXX frames in MP3, AIFF and WAV, the
// "----:com.apple.iTunes:replaygain_*" items of MP4 (in lower case, as players look them up), the
// APEv2 tag of WavPack. Nothing else of the file is changed: its other tags stay as they are, an
// ID3v2 tag keeps its version, and a file whose gains stay the same is not written at all.
namespace GainTags
{

struct Written {
    bool wrote = false;
    // Why the gains were not written; the file is as it was.
    QString problem;
    // A write failed part-way (a full disk): the file is broken.
    QString writeError;
};

// Sets the gains of the file at path, opened as type (a bare sox type word), to what wanted
// makes of those it holds (see GainRules::read for preferR128).
Written rewrite(const QByteArray &path, const QString &type, bool preferR128,
                const std::function<GainRules::Gains(const GainRules::Gains &held)> &wanted);

// Whether a type's files hold gain tags at all.
bool holdsGains(const QString &type);

} // namespace GainTags
