// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxTools.h"

#include <QProcess>

namespace SoxTools
{

// Runs sox, soxi, ffprobe and ffmpeg as child processes found through PATH and blocks until each
// ends. An exit code of 0 counts as success; the readers turn the output into a string or a number
// and report failure as an empty string or -1. decodedSamples() needs probe() for the channel
// count, while the others stand alone.
bool makeTone(const QString &path, const QStringList &formatOptions, double seconds)
{
    QStringList arguments{QStringLiteral("-n")};
    arguments << formatOptions << QStringLiteral("--no-glob") << path << QStringLiteral("synth")
              << QString::number(seconds) << QStringLiteral("sine") << QStringLiteral("440");
    return QProcess::execute(QStringLiteral("sox"), arguments) == 0;
}

QString soxi(const QString &path, char flag)
{
    QProcess process;
    process.start(QStringLiteral("soxi"), {QStringLiteral("-") + QLatin1Char(flag), path});
    // A program that cannot be started also makes waitForFinished() false, so it gives the same
    // empty result as a failed one.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

double decodedSeconds(const QString &path)
{
    QProcess process;
    // The stat effect writes its figures to stderr, so the channels are merged for readAll() to
    // see them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("sox"), {QStringLiteral("--no-glob"), path, QStringLiteral("-n"),
                                          QStringLiteral("stat")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    // The label is 17 characters long, so mid(17) leaves the number: "Length (seconds):  0.200000"
    // gives 0.2.
    for (const QByteArray &line : process.readAll().split('\n'))
        if (line.startsWith("Length (seconds):"))
            return line.mid(17).trimmed().toDouble();
    return -1;
}

QString probe(const QString &path, const QString &field)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=") + field, QStringLiteral("-of"),
                   QStringLiteral("default=nw=1:nk=1"), QStringLiteral("file:") + path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

qint64 decodedSamples(const QString &path)
{
    const QString channels = probe(path, QStringLiteral("channels"));
    // An empty answer from a failed probe reads as 0 and ends here, which also keeps the division
    // below from a zero divisor.
    if (channels.toInt() <= 0)
        return -1;
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                   QStringLiteral("-i"), QStringLiteral("file:") + path, QStringLiteral("-f"),
                   QStringLiteral("s16le"), QStringLiteral("pipe:1")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    // s16le holds 2 bytes per sample and channel: 35280 bytes of stereo are 35280 / (2 * 2) = 8820
    // samples.
    return process.readAllStandardOutput().size() / (2 * channels.toInt());
}

bool transcode(const QString &from, const QString &to, const QStringList &codecOptions)
{
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                         QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-i"), QStringLiteral("file:") + from} +
                                 codecOptions + QStringList{QStringLiteral("file:") + to}) == 0;
}

} // namespace SoxTools
