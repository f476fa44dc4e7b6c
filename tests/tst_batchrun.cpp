// SPDX-License-Identifier: GPL-3.0-or-later
// The batch engine on its own, without a window: the same rules for one slot and for several.
#include "FakeSox.h"
#include "ScriptedPlatform.h"
#include "TextConsole.h"
#include "VerboseSwitch.h"
#include "core/BatchRun.h"
#include "core/SoxCommand.h"
#include "core/TaskClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace
{

using Outcome = TaskWrap::Outcome;

} // namespace

// Runs BatchRun against a ScriptedPlatform and a FakeSox, in a temporary folder made anew for each
// test. makeRun() builds the jobs and connects the run's signals to the lists below. A test then
// calls start(), lets qWaitFor() turn the event loop until the finished handler has counted, and
// compares what the lists hold. The handlers write to this object, so each run is local to its
// test and is gone before cleanup() takes the fixture apart.
class BatchRunTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void progressSeriesIsTheSameForEveryNumberOfSlots_data();
    void progressSeriesIsTheSameForEveryNumberOfSlots();
    void oneSlotShowsOutputLiveAndSeveralShowWholeBlocks();
    void longestStartFirstWhenSeveralConvertAtOnce_data();
    void longestStartFirstWhenSeveralConvertAtOnce();
    void jobsStartedWhenTheFirstEndIsHeard_data();
    void jobsStartedWhenTheFirstEndIsHeard();
    void stoppedMidwayStartsNothingMoreAndLeavesNothing_data();
    void stoppedMidwayStartsNothingMoreAndLeavesNothing();
    void missingSoxStopsTheBatchAtTheFirstFailure_data();
    void missingSoxStopsTheBatchAtTheFirstFailure();
    void playlistInputNeverReachesSox();
    void soxIsLookedUpOncePerBatch();
    void childrenRunAsNiceAsAsked_data();
    void childrenRunAsNiceAsAsked();
    void argumentVectorOrder_data();
    void argumentVectorOrder();

private:
    // Jobs without an entry in sizes get -1, so the default empty list gives a batch whose sizes
    // are all unknown.
    std::unique_ptr<BatchRun> makeRun(int files, int slotCount, const QList<qint64> &sizes = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<FakeSox> m_fake;
    TextConsole m_console;
    VerboseSwitch m_verbose;
    QList<double> m_progress;
    QList<int> m_started;
    // Job number and result in the order the ends were heard, which with several slots need not be
    // the order of the list.
    QList<QPair<int, BatchRun::Result>> m_ended;
    // How many jobs had started as each one's end was reported.
    QList<int> m_startedAtEnd;
    // A count and not a flag, so that a batch that reports its end twice is caught.
    int m_finished = 0;
};

// Qt Test uses one object for all tests and calls this before each data row, so whatever a row
// recorded has to be emptied here or the next row would count it too.
void BatchRunTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_platform = std::make_unique<ScriptedPlatform>();
    // Built on the platform and the folder, so both have to exist by now.
    m_fake = std::make_unique<FakeSox>(*m_platform, *m_dir);
    QDir().mkpath(m_dir->filePath("out"));
    m_console.clear();
    m_verbose.verbose = false;
    m_progress.clear();
    m_started.clear();
    m_ended.clear();
    m_startedAtEnd.clear();
    m_finished = 0;
}

void BatchRunTest::cleanup()
{
    // Taken down in the reverse order of init(): the fake was built on the other two and goes
    // first.
    m_fake.reset();
    m_platform.reset();
    m_dir.reset();
}

std::unique_ptr<BatchRun> BatchRunTest::makeRun(int files, int slotCount,
                                                const QList<qint64> &sizes)
{
    QList<BatchJob> jobs;
    // With files = 2 and no sizes the jobs are in0.wav to out/out0.wav and in1.wav to
    // out/out1.wav, both with size -1. This loop only names the inputs; it creates no file.
    for (int i = 0; i < files; ++i)
        jobs.append({m_dir->filePath(QStringLiteral("in%1.wav").arg(i)),
                     m_dir->filePath(QStringLiteral("out/out%1.wav").arg(i)), false,
                     sizes.value(i, -1)});
    auto run = std::make_unique<BatchRun>(*m_platform, m_console, m_verbose, jobs,
                                          BatchRun::Command{{}, {"-t", ".wav"}}, slotCount);
    // Connected before the caller can call start(), so even the first value, 5.0, is recorded.
    connect(run.get(), &BatchRun::progressChanged, this, [this](double v) { m_progress << v; });
    connect(run.get(), &BatchRun::jobStarted, this, [this](int job) { m_started << job; });
    connect(run.get(), &BatchRun::jobEnded, this, [this](int job, const BatchRun::JobEnd &end) {
        m_ended.append({job, end.result});
        // Entry n belongs to entry n of m_ended: the number of starts heard by the time that end
        // was reported.
        m_startedAtEnd << int(m_started.size());
    });
    connect(run.get(), &BatchRun::finished, this, [this] { ++m_finished; });
    return run;
}

void BatchRunTest::progressSeriesIsTheSameForEveryNumberOfSlots_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<QList<double>>("expected");
    // The series opens with 5, then gives 100 * k / n after each end but the last: 25, 50 and 75
    // for four files. The last end adds no value, so a single file shows 5 alone.
    const QList<double> four{5.0, 25.0, 50.0, 75.0};
    // Thirds worked out in single precision and then widened: 33.333336f is about 33.3333359 as a
    // double, and 100.0 / 3 would not compare equal to it.
    const QList<double> three{5.0, double(33.333336f), double(66.66667f)};
    QTest::newRow("one file, one slot") << 1 << 1 << QList<double>{5.0};
    QTest::newRow("one file, four slots") << 1 << 4 << QList<double>{5.0};
    QTest::newRow("three files, one slot") << 3 << 1 << three;
    QTest::newRow("three files, two slots") << 3 << 2 << three;
    QTest::newRow("four files, one slot") << 4 << 1 << four;
    QTest::newRow("four files, four slots") << 4 << 4 << four;
    QTest::newRow("four files, eight slots") << 4 << 8 << four;
}

void BatchRunTest::progressSeriesIsTheSameForEveryNumberOfSlots()
{
    QFETCH(int, files);
    QFETCH(int, slotCount);
    QFETCH(QList<double>, expected);
    auto run = makeRun(files, slotCount);
    run->start();
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    // A little longer in the event loop, so that a second finished signal or a late progress value
    // would still arrive and spoil the counts below.
    QTest::qWait(50);
    QCOMPARE(m_progress, expected);
    QCOMPARE(m_finished, 1);
    QCOMPARE(m_started.size(), files);
    QCOMPARE(m_ended.size(), files);
    // as_const keeps the loop from detaching the shared list.
    for (const auto &end : std::as_const(m_ended))
        QCOMPARE(end.second, BatchRun::Result::Converted);
    QCOMPARE(run->started(), files);
    QVERIFY(!run->isRunning());
}

void BatchRunTest::oneSlotShowsOutputLiveAndSeveralShowWholeBlocks()
{
    m_verbose.verbose = true;
    // Makes in0.wav, the first job, the one that takes its time; the other two files are done long
    // before it.
    m_fake->set("SLOW_MATCH", "in0.wav");
    m_fake->set("SLOW_SECONDS", "1");
    {
        // The inner block destroys this run before the second is made, so none of its signals can
        // reach the lists once they have been emptied.
        auto run = makeRun(3, 1);
        run->start();
        // Shown while the first conversion still runs.
        QVERIFY(QTest::qWaitFor([this] { return m_console.text().contains("slow one"); }, 20000));
        // No job has ended yet, so the text can only have come from a conversion still under way.
        QVERIFY(m_ended.isEmpty());
        QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    }
    // init() runs once per test, so the second half has to empty by hand what it is going to read.
    // m_started and m_progress keep their old entries, and nothing below looks at them.
    m_console.clear();
    m_ended.clear();
    m_startedAtEnd.clear();
    m_finished = 0;
    auto run = makeRun(3, 3);
    run->start();
    // Two ends out of three jobs leave just the slow one running. Its text must be held back at
    // this moment, though it has been written for a while with one slot.
    QVERIFY(QTest::qWaitFor([this] { return m_ended.size() == 2; }, 20000));
    QVERIFY(!m_console.text().contains("slow one"));
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    // The slow first file ended last: its block comes whole, after the others.
    const QString text = m_console.text();
    const qsizetype first = text.indexOf("arg:" + m_dir->filePath("in0.wav"));
    // indexOf() gives -1 for text that is not there, so a missing block for in0.wav fails here
    // too.
    QVERIFY(first > text.indexOf("arg:" + m_dir->filePath("in2.wav")));
    // Within the block the arguments come first and the program's own output after them.
    QVERIFY(text.indexOf("slow one started") > first);
    // FAKE_SOX is a string literal, joined to the colon when compiling: the program's path must
    // not show up as the prefix of a message.
    QVERIFY(!text.contains(FAKE_SOX ":"));
}

void BatchRunTest::longestStartFirstWhenSeveralConvertAtOnce_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<QList<double>>("lengths");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<int>>("order");
    const QList<double> none;
    // Jobs 0 to 2 of the "by length" row hold 450 bytes in 33 s together, about 13.6 bytes per
    // second. At that rate the 4000 bytes of job 3 last some 293 s, well ahead of the 30 s of job
    // 2, so job 3 starts first.
    const QList<qint64> sizes{10, 400, 40, 4000};
    // The smallest is 100000 / 180000 = 0.56 of the largest, more than half, so no pair here is
    // far enough apart to be reordered.
    const QList<qint64> nearlyEqual{100000, 180000, 120000, 150000};
    // One at a time keeps the list's order whatever the sizes.
    QTest::newRow("one slot") << 1 << none << sizes << QList<int>{0, 1, 2, 3};
    // From large to small the sizes are 4000, 400, 40 and 10, which are jobs 3, 1, 2 and 0.
    QTest::newRow("by size") << 2 << none << sizes << QList<int>{3, 1, 2, 0};
    // Sizes within half of each other (files of one length that compress differently) are one.
    QTest::newRow("sizes within half") << 2 << none << nearlyEqual << QList<int>{0, 1, 2, 3};
    // The unknown length of job 3 is guessed from its size at the others' bytes per second.
    QTest::newRow("by length") << 2 << QList<double>{1, 2, 30, -1} << sizes
                               << QList<int>{3, 2, 1, 0};
    // Lengths a few samples apart are one length: the list's order holds, not the sizes'.
    QTest::newRow("lengths within 1%")
        << 2 << QList<double>{10.01, 10.03, 10.02, 10.04} << sizes << QList<int>{0, 1, 2, 3};
}

void BatchRunTest::longestStartFirstWhenSeveralConvertAtOnce()
{
    QFETCH(int, slotCount);
    QFETCH(QList<double>, lengths);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<int>, order);
    m_fake->setMode("args");
    auto run = makeRun(4, slotCount, sizes);
    // A row without lengths leaves setLengths() uncalled, so that the sizes alone decide. The
    // lengths have to be known before start(), which settles who goes first.
    if (!lengths.isEmpty())
        run->setLengths(lengths);
    run->start();
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    // With two slots the two queued behind the first start as either slot frees up.
    if (slotCount > 1) {
        // The first two must match exactly. A run that started fewer than two jobs fails here and
        // returns, so begin() + 2 below stays within the list.
        QCOMPARE(m_started.mid(0, 2), order.mid(0, 2));
        // Sorting both tails makes their order irrelevant: for "by size" the expected 3, 1, 2, 0
        // becomes 3, 1, 0, 2, and so does a run that started job 0 before job 2.
        std::sort(m_started.begin() + 2, m_started.end());
        std::sort(order.begin() + 2, order.end());
    }
    QCOMPARE(m_started, order);
}

void BatchRunTest::jobsStartedWhenTheFirstEndIsHeard_data()
{
    QTest::addColumn<int>("slotCount");
    // How many starts precede the first end depends on timing, so each row gives a range. The
    // upper bound is 4, the whole batch.
    QTest::addColumn<int>("leastStartedAtFirstEnd");
    QTest::addColumn<int>("mostStartedAtFirstEnd");
    // One slot: the next job is handed over as the last one's sox exits, while that one's output
    // is checked and placed (with those after it, when they come soon). Two: both slots convert
    // at once, each with a job queued behind it, which starts as the one before exits, before
    // that one's end is heard.
    QTest::newRow("one slot") << 1 << 2 << 4;
    // Two jobs convert from the beginning, and the one queued behind whichever exits first makes
    // three.
    QTest::newRow("two slots") << 2 << 3 << 4;
}

void BatchRunTest::jobsStartedWhenTheFirstEndIsHeard()
{
    QFETCH(int, slotCount);
    QFETCH(int, leastStartedAtFirstEnd);
    QFETCH(int, mostStartedAtFirstEnd);
    m_fake->setMode("args");
    auto run = makeRun(4, slotCount);
    run->start();
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    // The message carries the count itself, since a failure that hangs on timing may not come back
    // on the next run.
    QVERIFY2(m_startedAtEnd.first() >= leastStartedAtFirstEnd &&
                 m_startedAtEnd.first() <= mostStartedAtFirstEnd,
             qPrintable(QString::number(m_startedAtEnd.first())));
    QCOMPARE(m_ended.size(), 4);
    for (const auto &end : std::as_const(m_ended))
        QCOMPARE(end.second, BatchRun::Result::Converted);
}

void BatchRunTest::stoppedMidwayStartsNothingMoreAndLeavesNothing_data()
{
    QTest::addColumn<int>("slotCount");
    // Cancelled, or torn down as a closing program tears it down.
    QTest::addColumn<bool>("tornDown");
    QTest::newRow("one slot, cancelled") << 1 << false;
    // Three running and three queued behind them.
    QTest::newRow("three slots, cancelled") << 3 << false;
    QTest::newRow("one slot, torn down") << 1 << true;
    QTest::newRow("three slots, torn down") << 3 << true;
}

void BatchRunTest::stoppedMidwayStartsNothingMoreAndLeavesNothing()
{
    QFETCH(int, slotCount);
    QFETCH(bool, tornDown);
    // The conversions have to be still running when the batch is stopped.
    m_fake->setMode("slow");
    auto run = makeRun(6, slotCount);
    run->start();
    // As many files as slots means that each slot's conversion has begun to write: with three
    // slots, three of the six jobs run and the others have left no trace.
    QVERIFY(QTest::qWaitFor(
        [&] { return FakeSox::filesWritten(m_dir->filePath("out")) == slotCount; }, 20000));
    if (tornDown) {
        QElapsedTimer timer;
        timer.start();
        // Destroyed without cancel(), so only the destructor's own time is measured. No signal is
        // waited for after this; the rest is judged by the files and the number of runs.
        run.reset();
        // Torn down at once; the workers remove what they staged right after.
        QVERIFY(timer.elapsed() < 100);
        QTRY_COMPARE_WITH_TIMEOUT(FakeSox::allFiles(m_dir->filePath("out")), QStringList{}, 2000);
        // Time for a job that was wrongly started after the teardown to show up in runs().
        QTest::qWait(200);
        QCOMPARE(m_fake->runs(), slotCount);
        return;
    }
    run->cancel();
    QVERIFY(run->isStopping());
    // cancel() only asks: finished must arrive later through the event loop and not from within
    // the call.
    QCOMPARE(m_finished, 0);
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 2 * BatchRun::stopGraceMs));
    QTest::qWait(100);
    QCOMPARE(m_finished, 1);
    // Jobs that were still queued are reported neither as started nor as ended.
    QCOMPARE(m_started.size(), slotCount);
    QCOMPARE(m_ended.size(), slotCount);
    for (const auto &end : std::as_const(m_ended))
        QCOMPARE(end.second, BatchRun::Result::Cancelled);
    QVERIFY(FakeSox::allFiles(m_dir->filePath("out")).isEmpty());
    // A cancelled job does not move the progress, so only the opening value is there.
    QCOMPARE(m_progress, QList<double>{5.0});
    QCOMPARE(m_fake->runs(), slotCount);
}

void BatchRunTest::missingSoxStopsTheBatchAtTheFirstFailure_data()
{
    QTest::addColumn<bool>("worker");
    QTest::newRow("sox") << false;
    QTest::newRow("the worker") << true;
}

void BatchRunTest::missingSoxStopsTheBatchAtTheFirstFailure()
{
    QFETCH(bool, worker);
    // The folder "no" is never created, so the path leads nowhere. Only one of the two programs is
    // missing in each row.
    if (worker)
        m_platform->workerPath = m_dir->filePath("no/batch-converter-worker");
    else
        m_platform->soxPath = m_dir->filePath("no/sox");
    // One slot, so that no other job can be under way when the first one fails.
    auto run = makeRun(5, 1);
    run->start();
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    QTest::qWait(100);
    QCOMPARE(m_finished, 1);
    // Jobs 1 to 4 get no end of their own: what is missing for one is missing for all, and the
    // batch stops after job 0.
    QCOMPARE(m_ended, (QList<QPair<int, BatchRun::Result>>{{0, BatchRun::Result::NotStarted}}));
    QCOMPARE(run->started(), 1);
    QCOMPARE(run->soxMissing(), !worker);
    QCOMPARE(run->workerMissing(), worker);
    QVERIFY2(m_console.text().contains(worker ? "no/batch-converter-worker" : "no/sox"),
             qPrintable(m_console.text()));
}

void BatchRunTest::playlistInputNeverReachesSox()
{
    // The extension is in capitals, so the check for playlists has to ignore case.
    QList<BatchJob> jobs{{m_dir->filePath("list.M3U"), m_dir->filePath("out/list.wav")},
                         {m_dir->filePath("in.wav"), m_dir->filePath("out/in.wav")}};
    // Built by hand because makeRun() fixes the input names and keeps only the result of an end,
    // while this test needs its detail as well.
    BatchRun run(*m_platform, m_console, m_verbose, jobs, {{}, {"-t", ".wav"}}, 1);
    QList<BatchRun::JobEnd> ends;
    connect(&run, &BatchRun::jobEnded, this,
            [&](int, const BatchRun::JobEnd &end) { ends << end; });
    run.start();
    QVERIFY(QTest::qWaitFor([&] { return !run.isRunning(); }, 20000));
    QCOMPARE(ends.size(), 2);
    QCOMPARE(ends.at(0).result, BatchRun::Result::Failed);
    QVERIFY2(ends.at(0).detail.contains("playlist"), qPrintable(ends.at(0).detail));
    // A refused playlist costs only its own file; the batch goes on, unlike with a missing sox.
    QCOMPARE(ends.at(1).result, BatchRun::Result::Converted);
    QCOMPARE(m_fake->runs(), 1);
    // With no input options the vector begins with "--no-glob" and the input follows at index 1.
    // That it is in.wav shows that the single run was not the playlist's.
    QCOMPARE(m_fake->vectors().at(0).at(1), m_dir->filePath("in.wav"));
}

// Five jobs on two slots give five runs of sox but one lookup of its path.
void BatchRunTest::soxIsLookedUpOncePerBatch()
{
    auto run = makeRun(5, 2);
    run->start();
    QVERIFY(QTest::qWaitFor([this] { return m_finished > 0; }, 20000));
    QCOMPARE(m_fake->runs(), 5);
    QCOMPARE(m_platform->soxLookups, 1);
}

void BatchRunTest::childrenRunAsNiceAsAsked_data()
{
    QTest::addColumn<int>("increment");
    QTest::newRow("as the window") << 0;
    QTest::newRow("one step nicer") << 1;
    QTest::newRow("five steps nicer") << 5;
}

void BatchRunTest::childrenRunAsNiceAsAsked()
{
    QFETCH(int, increment);
    m_fake->setMode("nice");
    // The fake reports its niceness as output, which is read from the console below and so has to
    // be shown.
    m_verbose.verbose = true;
    BatchRun run(*m_platform, m_console, m_verbose,
                 {{m_dir->filePath("in.wav"), m_dir->filePath("out/in.wav")}},
                 {{}, {"-t", ".wav"}, increment}, 1);
    run.start();
    QVERIFY(QTest::qWaitFor([&] { return !run.isRunning(); }, 20000));
    // PRIO_PROCESS with 0 asks for this test's own niceness, from which the children's is counted.
    // At 0 with an increment of 5 the line is "niceness=5"; the newline in the pattern keeps 1
    // from matching 10. The sum has to stay within 19, where Linux stops.
    const int own = getpriority(PRIO_PROCESS, 0);
    QVERIFY2(m_console.text().contains(QStringLiteral("niceness=%1\n").arg(own + increment)),
             qPrintable(m_console.text()));
}

// The options of a file come before it, with "--no-glob" right in front of each path, and "-V"
// leads everything. A path with a space stays one argument and needs no quotes, since no shell
// reads the vector.
void BatchRunTest::argumentVectorOrder_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quiet") << false
                           << QStringList{"-t",   "raw", "--no-glob", "/i/a b.raw", "-t",
                                          ".wav", "-c",  "1",         "--no-glob",  "/o/a b.wav"};
    QTest::newRow("verbose") << true
                             << QStringList{"-V",   "-t", "raw", "--no-glob", "/i/a b.raw", "-t",
                                            ".wav", "-c", "1",   "--no-glob", "/o/a b.wav"};
}

void BatchRunTest::argumentVectorOrder()
{
    QFETCH(bool, verbose);
    QFETCH(QStringList, expected);
    QCOMPARE(SoxCommand::argumentVector(verbose, {"-t", "raw"}, "/i/a b.raw",
                                        {"-t", ".wav", "-c", "1"}, "/o/a b.wav"),
             expected);
}

// Supplies main(). The class is declared in a .cpp file, so the generated .moc has to be included
// after it.
QTEST_MAIN(BatchRunTest)
#include "tst_batchrun.moc"
