// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A FLAC file decoded in full by libFLAC: every frame in sync, as many samples as its
// STREAMINFO states and the MD5 of the decoded audio equal to the one stored there.
namespace FlacCheck
{

// Empty when whole, else what is wrong.
QString problem(const QByteArray &path);

} // namespace FlacCheck
