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
// What its STREAMINFO states, its metadata read as libsox's FLAC reader reads it; nothing where
// that fails. totalSamples is 0 where the length is not known.
struct StreamInfo {
    quint64 totalSamples = 0;
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;
};
std::optional<StreamInfo> streamInfo(const QByteArray &path);

} // namespace FlacCheck
