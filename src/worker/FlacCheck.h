// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A FLAC file read by libFLAC: decoded in full, every frame in sync, as many samples as its
// STREAMINFO states and the MD5 of the decoded audio equal to the one stored there; or its
// STREAMINFO alone.
namespace FlacCheck
{

// Empty when whole, else what is wrong.
QString problem(const QByteArray &path);
// The length its STREAMINFO states; nothing where it is no FLAC file or the length is unknown.
std::optional<double> statedSeconds(const QByteArray &path);

} // namespace FlacCheck
