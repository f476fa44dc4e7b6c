// SPDX-License-Identifier: GPL-3.0-or-later
// 200 generated 0.5 s FLAC files converted to WAV by the real controller (verbose on) against a
// shell loop running the same sox commands one after another.
#include "BenchSupport.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"
#include "core/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

// Generates sine tones with sox, then in each round runs them through a fresh window and
// afterwards through bash, keeping the best time of either. The window goes first because the
// shell script is built from its choices and output names, which are read once the batch is over.
// One platform object serves all rounds, so its settings and collected log lines carry over. A
// timeout or a missing output ends the program with 1 before any figure is printed.
constexpr int files = 200;
constexpr int rounds = 2;

QString shellQuoted(const QString &word)
{
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + QString(word).replace("'", "'\\''") + QLatin1Char('\'');
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path =
            QStringLiteral("%1/track %2.flac").arg(inputs).arg(i, 3, 10, QChar('0'));
        QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", path, "synth", "0.5", "sine",
                                  QString::number(200 + i)});
        paths << path;
    }

    BenchPlatform platform;
    // Tags are copied unless asked otherwise, to tell what copying them costs.
    const bool keepTags = !QCoreApplication::arguments().contains("--no-tags");
    platform.setSetting(Settings::keepTagsKey, keepTags);
    double oursBest = 1e9, loopBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const QString ours = dir.filePath(QStringLiteral("ours%1").arg(round));
        const QString loop = dir.filePath(QStringLiteral("loop%1").arg(round));
        QDir().mkpath(ours);
        QDir().mkpath(loop);
        platform.setSetting("path", ours);

        SoxWindow window(platform, platform);
        SoxView *view = window.soxView();
        launchAndSettle(window);
        view->addFilesToArray(paths);
        window.findChild<QCheckBox *>("verboseSwitch")->setChecked(true);
        auto *runButton = window.findChild<QPushButton *>("runButton");

        QElapsedTimer timer;
        timer.start();
        runButton->click();
        if (!waitForIdle(runButton))
            return 1;
        oursBest = std::min(oursBest, timer.nsecsElapsed() / 1e9);

        // The same commands, one after another, from a shell.
        QString script;
        // Replacing the round's folder name keeps the file names the program chose:
        // .../ours0/track 007.wav becomes .../loop0/track 007.wav.
        for (int i = 0; i < files; ++i) {
            QStringList words{"sox", "-V"};
            words << view->choices().inputFormatOptions() << "--no-glob" << paths.at(i)
                  << view->choices().outputFormatOptions() << "--no-glob"
                  << QString(view->outputFiles().at(i)).replace(ours, loop);
            for (QString &word : words)
                word = shellQuoted(word);
            // The order of the redirections matters: stderr is pointed at the pipe first, then
            // stdout is dropped, so cat drains just the verbose messages.
            script += words.join(' ') + QStringLiteral(" 2>&1 >/dev/null | cat >/dev/null\n");
        }
        // Restarted here so that building the script is not charged to the loop.
        timer.restart();
        QProcess shell;
        shell.start("bash", {"-c", script});
        shell.waitForFinished(-1);
        loopBest = std::min(loopBest, timer.nsecsElapsed() / 1e9);

        const auto converted = QDir(ours).entryList(QDir::Files).size();
        const auto looped = QDir(loop).entryList(QDir::Files).size();
        // A time counts only if both sides wrote all 200 files and nothing was logged, in this
        // round or an earlier one.
        if (converted != files || looped != files || !platform.logLines.isEmpty()) {
            std::fprintf(stderr, "conversions missing: ours %lld, loop %lld\n",
                         static_cast<long long>(converted), static_cast<long long>(looped));
            return 1;
        }
    }
    std::printf("files: %d FLAC, 0.5 s stereo, to WAV, verbose on, tags %s\n", files,
                keepTags ? "copied" : "not copied");
    std::printf("program: %.3f s (best of %d), %.1f ms per file\n", oursBest, rounds,
                oursBest / files * 1000);
    std::printf("shell loop: %.3f s (best of %d), %.1f ms per file\n", loopBest, rounds,
                loopBest / files * 1000);
    std::printf("ratio: %.2f\n", oursBest / loopBest);
    return 0;
}
