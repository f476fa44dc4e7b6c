// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers of the benchmarks that need no window.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

// Seconds one run of program takes, fed input on its standard input; says so where it fails.
inline double timed(const QString &program, const QStringList &arguments,
                    const QByteArray &input = {})
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return double(timer.nsecsElapsed()) / 1e9;
}

// Words as xargs -0 reads them.
inline QByteArray nulSeparated(const QStringList &words)
{
    QByteArray joined;
    for (const QString &word : words)
        joined += word.toUtf8() + '\0';
    return joined;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// count stereo FLAC tones of `seconds` named "take NNNN.flac" in folder, made `parallel` at a
// time by sox through xargs, without a shell; returns their paths.
inline QStringList makeTones(const QString &folder, int count, int parallel,
                             const QString &seconds = QStringLiteral("0.5"))
{
    QStringList paths;
    QByteArray words;
    for (int i = 0; i < count; ++i) {
        paths << QStringLiteral("%1/take %2.flac").arg(folder).arg(i, 4, 10, QChar('0'));
        words += nulSeparated({"-n", "-r", "44100", "-c", "2", paths.last(), "synth", seconds,
                               "sine", QString::number(300 + i % 500)});
    }
    QProcess make;
    make.start("xargs", {"-0", "-P", QString::number(parallel), "-n", "10", "sox"});
    make.write(words);
    make.closeWriteChannel();
    make.waitForFinished(-1);
    return paths;
}
