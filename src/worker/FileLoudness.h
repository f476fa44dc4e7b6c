// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <QString>

// The loudness of a written file, decoded in full (see LoudnessMeter): MP3 by libmpg123, which
// decodes it in half the time libsox takes and drops the encoder's delay and padding as players
// do, every other type through libsox. measured is false, with the reason, where it could not be
// decoded to its end.
namespace FileLoudness
{

WorkerProtocol::LoudnessRecord measure(const QByteArray &path, const QString &type, bool truePeak);

} // namespace FileLoudness
