// SPDX-License-Identifier: GPL-3.0-or-later
#include "LossyTypes.h"

#include "AudioFiles.h"

#include <QStringList>

namespace LossyTypes
{

// Tells lossy inputs and outputs apart by looking names up in fixed lists; no file is opened, so
// an .m4a counts as lossy whatever it holds, and a name not listed counts as not lossy.
bool isLossyInput(const QString &path)
{
    static const QStringList lossy{
        QStringLiteral("mp3"), QStringLiteral("mp2"),  QStringLiteral("ogg"),
        QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("m4a"),
        QStringLiteral("m4b"), QStringLiteral("mp4"),  QStringLiteral("aac"),
        QStringLiteral("wma"), QStringLiteral("mpc"),  QStringLiteral("webm")};
    return lossy.contains(AudioFiles::pathExtension(path));
}

bool isLossyOutput(const QString &typeTitle)
{
    // Titles carry their dot, unlike the extensions above, and must match in case too.
    static const QStringList lossy{QStringLiteral(".mp3"), QStringLiteral(".ogg"),
                                   QStringLiteral(".opus"), QStringLiteral(".aac")};
    return lossy.contains(typeTitle);
}

} // namespace LossyTypes
