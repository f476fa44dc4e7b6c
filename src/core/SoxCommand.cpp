// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxCommand.h"

namespace SoxCommand
{

QStringList argumentVector(bool verbose, const QStringList &inputOptions, const QString &input,
                           const QStringList &outputOptions, const QString &output,
                           const QStringList &effects)
{
    QStringList arguments;
    if (verbose)
        arguments << QStringLiteral("-V");
    // --no-glob: sox would otherwise expand wildcards in a file name and read or overwrite
    // some other file.
    arguments << inputOptions << QStringLiteral("--no-glob") << input << outputOptions
              << QStringLiteral("--no-glob") << output << effects;
    return arguments;
}

QString typeWord(const QStringList &options)
{
    const qsizetype flag = options.indexOf(QStringLiteral("-t"));
    return flag >= 0 ? options.value(flag + 1) : QString();
}

} // namespace SoxCommand
