// SPDX-License-Identifier: GPL-3.0-or-later
// How far each file is and how long the batch has left: the estimate weighs files by their audio,
// rows show their percentage, and the status bar the count and the time left.
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"
#include "core/BatchProgress.h"
#include "core/InputDurations.h"
#include "core/TimeLeft.h"
#include "worker/ReadProgress.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// A batch's progress, step by step: a job and how far it is (1: it ended).
using ProgressSteps = QList<std::pair<int, double>>;

class ProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void theEstimateWeighsFilesByTheirAudio_data();
    void theEstimateWeighsFilesByTheirAudio();
    void theBarMovesWithinFilesByTheirAudio_data();
    void theBarMovesWithinFilesByTheirAudio();
    void theTimeLeftReadsAsAPersonSaysIt_data();
    void theTimeLeftReadsAsAPersonSaysIt();
    void durationsComeFromTheHeaders();
    void howFarSoxHasReadAgreesWithItsOwnReport();
    void aSlowFileShowsHowFarItIsAndTheBatchItsTimeLeft();
};

void ProgressTest::theEstimateWeighsFilesByTheirAudio_data()
{
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<int>("longOne");
    const QList<double> longFirst{600, 30, 30, 30, 30, 30};
    const QList<double> longLast{30, 30, 30, 30, 30, 600};
    const QList<double> longAmid{30, 30, 600, 30, 30, 30};
    QTest::newRow("long one first") << longFirst << 0;
    QTest::newRow("long one last") << longLast << 5;
    QTest::newRow("long one amid short ones") << longAmid << 2;
}

// One file after the other at a fixed speed (10 s of audio a second); when the long one is half
// done, the estimate is held against the truth.
void ProgressTest::theEstimateWeighsFilesByTheirAudio()
{
    QFETCH(QList<double>, seconds);
    QFETCH(int, longOne);
    constexpr double speed = 10.0;
    TimeLeft estimate(seconds.size());
    estimate.setDurations(seconds);
    double clock = 0;
    for (int job = 0; job < longOne; ++job) {
        clock += seconds.at(job) / speed;
        estimate.setEnded(job, true);
    }
    clock += seconds.at(longOne) / speed / 2;
    estimate.setProgress(longOne, 0.5);
    double truth = seconds.at(longOne) / speed / 2;
    for (int job = longOne + 1; job < seconds.size(); ++job)
        truth += seconds.at(job) / speed;

    const std::optional<double> left = estimate.secondsLeft(clock);
    QVERIFY(left);
    QVERIFY2(qAbs(*left - truth) <= 0.25 * truth,
             qPrintable(QString("%1 s estimated, %2 s true").arg(*left).arg(truth)));
}

// Steps: job, fraction (1 for its end); the bar after each.
void ProgressTest::theBarMovesWithinFilesByTheirAudio_data()
{
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<ProgressSteps>("steps");
    QTest::addColumn<QList<double>>("bar");
    using Steps = ProgressSteps;
    // Equal files one at a time: at each end exactly where counting files puts it, in single
    // precision; 5 only until anything is known, then what the rows say.
    QTest::newRow("three equal files")
        << QList<double>{60, 60, 60} << Steps{{0, 0.1}, {0, 1}, {1, 0.5}, {1, 1}, {2, 1}}
        << QList<double>{double(float(0.1) / 3.0f * 100.0f), double(33.333336f), 50.0,
                           double(66.66667f), 100.0};
    QTest::newRow("forty unknown lengths")
        << QList<double>{} << Steps{{0, 1}, {1, 1}} << QList<double>{2.5, 5.0};
    // One 30-minute file: the bar follows it through.
    QTest::newRow("one long file") << QList<double>{1800} << Steps{{0, 0.02}, {0, 0.4}, {0, 0.95}}
                                   << QList<double>{double(0.02f * 100.0f), 40.0, 95.0};
    // A long file among short ones weighs as much as its audio; a skipped one is done at once.
    QTest::newRow("long among short")
        << QList<double>{900, 50, 50} << Steps{{1, 1}, {2, 1}, {0, 0.5}}
        << QList<double>{5.0, 10.0, 55.0};
}

void ProgressTest::theBarMovesWithinFilesByTheirAudio()
{
    QFETCH(QList<double>, seconds);
    QFETCH(ProgressSteps, steps);
    QFETCH(QList<double>, bar);
    BatchProgress progress(seconds.isEmpty() ? 40 : seconds.size());
    QCOMPARE(progress.percent(), 5.0);
    progress.setDurations(seconds);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const auto [job, fraction] = steps.at(i);
        if (fraction >= 1)
            progress.setEnded(job);
        else
            progress.setFraction(job, fraction);
        QVERIFY2(qAbs(progress.percent() - bar.at(i)) < 1e-4,
                 qPrintable(QString("step %1: %2").arg(i).arg(progress.percent())));
    }
}

void ProgressTest::theTimeLeftReadsAsAPersonSaysIt_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("a few seconds") << 2.0 << "about 5 s left";
    QTest::newRow("to five seconds") << 41.0 << "about 45 s left";
    QTest::newRow("just under a minute") << 58.0 << "about 1 min left";
    QTest::newRow("minutes, rounded up") << 150.0 << "about 3 min left";
    QTest::newRow("hours") << 3900.0 << "about 1 h 5 min left";
}

void ProgressTest::theTimeLeftReadsAsAPersonSaysIt()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimeLeft::describe(seconds), text);
}

void ProgressTest::durationsComeFromTheHeaders()
{
    QTemporaryDir dir;
    const QString flac = dir.filePath("a.flac");
    const QString mp3 = dir.filePath("b.mp3");
    QVERIFY(SoxTools::makeTone(flac, {}, 2.5));
    QVERIFY(SoxTools::makeTone(mp3, {}, 1.0));
    QFile junk(dir.filePath("c.wav"));
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not audio") > 0);
    junk.close();

    ScriptedPlatform platform;
    InputDurations durations(platform, {flac, mp3, junk.fileName()}, {});
    QSignalSpy read(&durations, &InputDurations::read);
    QVERIFY(read.wait(10000));
    const auto seconds = read.at(0).at(0).value<QList<double>>();
    QCOMPARE(seconds.size(), 3);
    QVERIFY(qAbs(seconds.at(0) - 2.5) < 0.05);
    QVERIFY(qAbs(seconds.at(1) - 1.0) < 0.1);
    QVERIFY(seconds.at(2) < 0);
}

// sox's own progress report (-S) against what the kernel says of its input descriptor, read at
// the same moments of one real conversion.
void ProgressTest::howFarSoxHasReadAgreesWithItsOwnReport()
{
    QTemporaryDir dir;
    const QString input = dir.filePath("long.flac");
    QVERIFY(SoxTools::makeTone(input, {"-r", "44100", "-c", "2"}, 60));
    QProcess sox;
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start("sox", {"-S", "--no-glob", input, dir.filePath("long.mp3")});
    QVERIFY(sox.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    ReadProgress reading(sox.processId(), QFile::encodeName(input));
    static const QRegularExpression report(QStringLiteral("In:(\\d+(\\.\\d+)?)%"));
    QByteArray printed;
    int compared = 0;
    int agreed = 0;
    QStringList stale;
    while (sox.state() == QProcess::Running) {
        QTest::qWait(100);
        // Read on both sides of taking what sox printed: on a busy machine this test may wait
        // for a core between any two of the three, and sox converts on meanwhile.
        const std::optional<double> before = reading.fraction();
        const QByteArray fresh = sox.readAll();
        printed += fresh;
        const std::optional<double> after = reading.fraction();
        // A report printed before a wait for a core is older than both readings.
        if (!fresh.contains("In:"))
            continue;
        // The last report sox printed so far, as it printed it.
        const qsizetype from = printed.lastIndexOf("In:");
        if (!before || !after || from < 0)
            continue;
        const QRegularExpressionMatch match = report.match(QString::fromLatin1(printed.mid(from)));
        const double reported = match.hasMatch() ? match.captured(1).toDouble() : -1;
        if (reported < 10 || reported > 90)
            continue;
        // sox reports every tenth of a second or so, and the test looks every tenth: the two
        // agree within what a third of a second of converting covers. A report is never ahead
        // of what the kernel says was read; it may be older than both readings on a busy
        // machine, which may hold the test or sox off a core for longer than that, so only most
        // reports must be as recent.
        const double percentPerSecond = reported / (clock.elapsed() / 1000.0);
        const double tolerance = std::max(2.0, percentPerSecond / 3);
        QVERIFY2(reported < *after * 100 + tolerance,
                 qPrintable(QString("read %1%, sox says %2% after %3 ms")
                                .arg(*after * 100)
                                .arg(reported)
                                .arg(clock.elapsed())));
        if (reported > *before * 100 - tolerance)
            ++agreed;
        else
            stale << QString("read %1%, sox said %2% after %3 ms")
                         .arg(*before * 100)
                         .arg(reported)
                         .arg(clock.elapsed());
        ++compared;
    }
    QVERIFY2(compared > 0, "the conversion ended before it could be compared");
    QVERIFY2(agreed * 2 > compared, qPrintable(stale.join("; ")));
}

void ProgressTest::aSlowFileShowsHowFarItIsAndTheBatchItsTimeLeft()
{
    QTemporaryDir dir;
    const QString input = dir.filePath("slow.wav");
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(40 * 4096, 'x'));
    file.close();
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.path() + "/out");
    QDir().mkpath(dir.filePath("out"));
    FakeSox fake(platform, dir, "paced");
    fake.set("PACE", "0.1");
    TestWindow window(platform);
    window.soxView->addFilesToArray({input});
    window.button("runButton")->click();

    const QModelIndex row = window.table()->model()->index(0, 0);
    // The row's status reads "Converting — N%" part way through.
    QTRY_VERIFY_WITH_TIMEOUT(
        row.data().toString().contains(QRegularExpression(" \u2014 [1-9]\\d?%$")), 10000);
    QVERIFY(row.data(Qt::AccessibleDescriptionRole).toString().startsWith("Converting, "));
    QTRY_VERIFY_WITH_TIMEOUT(window.statusText().startsWith("0 of 1 file"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window.statusText().contains(" left"), 5000);
    // The bar moves within the one file, not only at its end.
    const auto *bar = window.child<QProgressBar>("progressBar");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 10 && bar->value() < 100, 10000);
    QVERIFY(window.waitForIdle());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Converted);
    QCOMPARE(row.data().toString(), QStringLiteral("Converted"));
    // Progress is read beside sox, never from what it prints.
    QVERIFY(!window.consoleText().contains('%'));
}

QTEST_MAIN(ProgressTest)
#include "tst_progress.moc"
