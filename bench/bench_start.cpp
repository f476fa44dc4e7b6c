// SPDX-License-Identifier: GPL-3.0-or-later
// How long Run takes to start the first sox for 20,000 short tagged files, with the time left
// (the lengths read in a worker) and Keep tags on, against both off. Run is clicked, and the
// first child marks the moment it runs; interleaved, medians of 5.
#include "BenchSupport.h"
#include "BenchTools.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"
#include "core/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace
{

constexpr int files = 20000;
constexpr int runs = 5;

// Milliseconds from the click to the first child's mark.
double timeToFirstSox(ScriptSoxPlatform &platform, const QStringList &paths, const QString &mark,
                      bool extras)
{
    platform.setSetting(Settings::keepTagsKey, extras);
    platform.setSetting(Settings::timeLeftKey, extras);
    QFile::remove(mark);
    SoxWindow window(platform, platform);
    launchAndSettle(window);
    window.soxView()->addFilesToArray(paths);
    auto *runButton = window.findChild<QPushButton *>("runButton");
    QElapsedTimer clock;
    clock.start();
    runButton->click();
    const QByteArray markPath = QFile::encodeName(mark);
    while (access(markPath.constData(), F_OK) != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = clock.nsecsElapsed() / 1e6;
    window.soxView()->cancelTask();
    waitForIdle(runButton);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    // One tagged tone, linked 20,000 times: every header is real and read in full.
    const QString tone = dir.filePath("tone.flac");
    QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "--comment", "Title=Take", tone,
                              "synth", "0.5", "sine", "440"});
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths << QStringLiteral("%1/take %2.flac").arg(inputs).arg(i, 5, 10, QChar('0'));
        if (link(QFile::encodeName(tone).constData(), QFile::encodeName(paths.last()).constData()))
            return 1;
    }
    const QString mark = dir.filePath("first-sox");
    ScriptSoxPlatform platform(dir.filePath("sox"), "#!/bin/sh\n: > '" + QFile::encodeName(mark) +
                                                        "'\nexec sox \"$@\"\n");
    if (!platform.isReady())
        return 1;
    QDir().mkpath(dir.filePath("out"));
    platform.setSetting("path", dir.filePath("out"));

    std::vector<double> on, off;
    for (int run = 0; run < runs; ++run) {
        off.push_back(timeToFirstSox(platform, paths, mark, false));
        on.push_back(timeToFirstSox(platform, paths, mark, true));
    }
    platform.setSetting(Settings::keepTagsKey, true);
    platform.setSetting(Settings::timeLeftKey, true);
    std::printf("files: %d tagged 0.5 s FLAC\n", files);
    std::printf("Run to first sox, tags and time left off: %.1f ms (median of %d)\n", median(off),
                runs);
    std::printf("Run to first sox, tags and time left on:  %.1f ms (median of %d)\n", median(on),
                runs);
    std::printf("ratio: %.2f\n", median(on) / median(off));
    return 0;
}
