// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Which files hold audio that a lossy encoder made, and which output types are made by one: an
// input of the first kind encoded again into the second loses quality for nothing, so that it
// may be copied as it is instead.
namespace LossyTypes
{

// By the extension: MP3 (and MP2), Ogg Vorbis, Opus, AAC in MP4 (.m4a, .m4b, .mp4, .aac), WMA,
// Musepack, WebM.
bool isLossyInput(const QString &path);
// By the output type's title: MP3, Ogg Vorbis, Opus, AAC.
bool isLossyOutput(const QString &typeTitle);

} // namespace LossyTypes
