// SPDX-License-Identifier: GPL-3.0-or-later
// The sox wrapper against a fake sox that can fail, hang, flood or misbehave on demand.
#include "FakeSox.h"
#include "ScriptedPlatform.h"
#include "TextConsole.h"
#include "VerboseSwitch.h"
#include "core/TaskClient.h"
#include "core/TaskWrap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace
{

using Outcome = TaskWrap::Outcome;

// Linux shows each open descriptor of the process as an entry here. The count includes the one
// opened to read the folder itself, so it is good for comparing two moments and not as an exact
// figure.
int openFileDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

// Runs conversions through TaskWrap with a fake sox whose mode decides how the child behaves, and
// checks what the wrapper reports. init() builds a new set of objects for each test and row, and
// cleanup() takes it down. start() sets the mode, prepares the wrapper and hands it an order; the
// end comes later through the done signal, which is collected in m_done. Tests therefore wait with
// qWaitFor or qWait, which keep the event loop running, and then compare the whole list, so that a
// missing or a second end is noticed.
class TaskWrapTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void childGetsTheEnvironmentMergedStreamsAndAnOpenSilentStdin();
    void everyOutcomeEndsInOneDone_data();
    void everyOutcomeEndsInOneDone();
    void verboseShowsChunksWithoutTheSoxPrefix();
    void verboseOffShowsEverythingAtTheDrain();
    void megabyteWithVerboseOffNeverBlocksTheChild();
    void characterSplitBetweenReadsShowsWhole();
    void stopWhileIdleDoesNothing();
    void terminateReturnsAtOnceAndEndsAsKilled();
    void childIgnoringTerminateEndsOnlyWhenKilled();
    void stopAskedAsTheChildStartsStillEndsIt_data();
    void stopAskedAsTheChildStartsStillEndsIt();
    void queuedConversionAskedNeverToStartEndsEitherWay_data();
    void queuedConversionAskedNeverToStartEndsEitherWay();
    void queuedConversionIsMadeReadyWhileTheRunningOneRuns_data();
    void queuedConversionIsMadeReadyWhileTheRunningOneRuns();
    void wrapperGoneWithItsChildRunningLeavesNoProcess();
    void missingSoxIsReportedOnceWithAClearMessage();
    void soxIsLookedUpForEveryConversion();
    void failedConversionsKeepNoPipes();
    void soxSeesOnlyItsStandardDescriptors();

private:
    WorkerProtocol::JobOrder order(const QString &output) const;
    void start(const QString &mode, const QString &output = "out.wav");
    void runToEnd(const QString &mode);

    // The order matters: later members are built from earlier ones, and members are destroyed from
    // the last to the first, so the wrapper goes before what it refers to.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<FakeSox> m_fake;
    std::unique_ptr<TextConsole> m_console;
    std::unique_ptr<VerboseSwitch> m_client;
    std::unique_ptr<TaskWrap> m_wrap;
    // Every end reported since init(), in order.
    QList<Outcome> m_done;
    // Mutable because order() is const. init() does not reset it, so ids keep rising through the
    // whole run and two orders made in a row have neighbouring ids.
    mutable quint64 m_orders = 0;
};

void TaskWrapTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_platform = std::make_unique<ScriptedPlatform>();
    m_fake = std::make_unique<FakeSox>(*m_platform, *m_dir);
    m_console = std::make_unique<TextConsole>();
    m_client = std::make_unique<VerboseSwitch>();
    // Output is shown as it arrives unless a test turns this off before its run.
    m_client->verbose = true;
    m_wrap = std::make_unique<TaskWrap>(*m_platform, *m_console);
    m_wrap->setSoxView(m_client.get());
    m_done.clear();
    connect(m_wrap.get(), &TaskWrap::done, this, [this](Outcome outcome) { m_done << outcome; });
}

// The wrapper goes first, as it was given the platform, the console and the client, and the folder
// goes last, after everything that may still use files in it.
void TaskWrapTest::cleanup()
{
    m_wrap.reset();
    m_client.reset();
    m_console.reset();
    m_fake.reset();
    m_platform.reset();
    m_dir.reset();
}

// Makes an order with a new id at each call. Paths are turned into the file system's own bytes.
// The input is only named, not created, so a test that needs it on disk writes it itself.
WorkerProtocol::JobOrder TaskWrapTest::order(const QString &output) const
{
    WorkerProtocol::JobOrder job;
    job.id = ++m_orders;
    job.input = QFile::encodeName(m_dir->filePath("in.wav"));
    job.output = QFile::encodeName(m_dir->filePath(output));
    job.outputOptions = {"-t", "wav"};
    return job;
}

// The wrapper counts as valid from initializeTask() on, before anything runs. A failing QVERIFY
// here leaves only this helper, and the calling test goes on.
void TaskWrapTest::start(const QString &mode, const QString &output)
{
    m_fake->setMode(mode);
    m_wrap->initializeTask();
    QVERIFY(m_wrap->taskIsValid());
    m_wrap->runTask(order(output));
}

void TaskWrapTest::runToEnd(const QString &mode)
{
    // Waiting for one end more than before, and not just for any end, lets a test call this
    // several times: the second call starts with one end in the list and waits for two.
    const qsizetype endsBefore = m_done.size();
    start(mode);
    QVERIFY(QTest::qWaitFor([&] { return m_done.size() > endsBefore; }, 20000));
}

void TaskWrapTest::childGetsTheEnvironmentMergedStreamsAndAnOpenSilentStdin()
{
    // With verbose off the whole output arrives in one drain, in the order it was written.
    m_client->verbose = false;
    // The test's own environment says NO and the child must still see YES, so the wrapper's value
    // has to win over an inherited one. MARK shows that other variables pass through unchanged.
    qputenv("NSUnbufferedIO", "NO");
    m_fake->set("MARK", "inherited");
    runToEnd("env");
    // The variable belongs to the whole test process and would otherwise reach the children of
    // later tests.
    qunsetenv("NSUnbufferedIO");
    const QString text = m_console->text();
    QVERIFY2(text.contains("NSUnbufferedIO=YES\n"), qPrintable(text));
    QVERIFY(text.contains("FAKE_SOX_MARK=inherited\n"));
    // The lines alternate between the two streams, so this order can only be kept if both go
    // through the same pipe.
    QVERIFY(text.contains("out 1\nerr 2\nout 3\nerr 4\n"));
    QVERIFY(text.contains("stdin open and silent"));
}

void TaskWrapTest::everyOutcomeEndsInOneDone_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("success") << "prefix" << Outcome::Succeeded << 0 << QStringList{};
    QTest::newRow("failure") << "exit" << Outcome::Failed << 2
                             << QStringList{"Error: Task exited with code 2"};
    // 139 is 128 + 11, the shell's way of telling that signal 11 ended a process. Nobody asked for
    // this stop, so the outcome is Failed and not Killed.
    QTest::newRow("ended by a signal")
        << "crash" << Outcome::Failed << 139 << QStringList{"Error: Task exited with code 139"};
}

void TaskWrapTest::everyOutcomeEndsInOneDone()
{
    QFETCH(QString, mode);
    QFETCH(Outcome, outcome);
    QFETCH(int, status);
    QFETCH(QStringList, logged);
    runToEnd(mode);
    // Gives a wrong second done the time to arrive before the list is compared.
    QTest::qWait(100);
    QCOMPARE(m_done, QList<Outcome>{outcome});
    QCOMPARE(m_wrap->outcome(), outcome);
    QCOMPARE(m_wrap->exitStatus(), status);
    QVERIFY(!m_wrap->taskIsValid());
    QCOMPARE(m_platform->logLines, logged);
    QStringList diagnostics{"Cleanup task"};
    if (status == 0)
        diagnostics << "Task cleaned";
    QCOMPARE(m_platform->diagnostics, diagnostics);
    // The beep is the window's: the wrapper only reports.
    QCOMPARE(m_platform->beeps, 0);
}

void TaskWrapTest::verboseShowsChunksWithoutTheSoxPrefix()
{
    // Left over from an earlier drain: goes with the next chunk shown.
    m_console->append(QStringLiteral(FAKE_SOX) + ": old\n");
    // The fake writes its path and a colon before "first" and before "second". Both are cut, which
    // leaves two spaces between the words; the path before " INFO" has no colon after it and
    // stays.
    runToEnd("prefix");
    QCOMPARE(m_console->text(),
             QStringLiteral(" old\n first  second\n" FAKE_SOX " INFO not a prefix\n"));
}

void TaskWrapTest::verboseOffShowsEverythingAtTheDrain()
{
    m_client->verbose = false;
    runToEnd("prefix");
    // Nothing is dropped and, shown by the drain, the prefix stays.
    QCOMPARE(m_console->text(), QStringLiteral(FAKE_SOX ": first " FAKE_SOX ": second\n" FAKE_SOX
                                                        " INFO not a prefix\n"));
}

void TaskWrapTest::megabyteWithVerboseOffNeverBlocksTheChild()
{
    // A process that writes to a full pipe stops until someone reads, so the wrapper has to go on
    // reading even while it shows nothing. Otherwise the child would never end and runToEnd()
    // would time out.
    m_client->verbose = false;
    runToEnd("flood");
    QCOMPARE(m_done, QList<Outcome>{Outcome::Succeeded});
    // Only the start and the end of a flood are kept, with a line saying what was left out.
    const QString text = m_console->text();
    // Room for the budget twice, for the start and the end of the flood, and 200 characters for
    // the line about what was left out.
    QVERIFY2(text.size() <= 2 * WorkerProtocol::outputBudget + 200,
             qPrintable(QString::number(text.size())));
    QVERIFY(text.startsWith(QString(1000, 'x')));
    QVERIFY(text.contains("bytes of output left out"));
    QVERIFY(text.contains("fake sox: flood done"));
}

void TaskWrapTest::characterSplitBetweenReadsShowsWhole()
{
    // The é is two bytes in UTF-8. Decoding each read by itself would give replacement characters
    // in its place, so an unfinished character has to wait for the next read.
    runToEnd("split");
    QCOMPARE(m_console->text(), QStringLiteral("caf\u00e9\n"));
}

void TaskWrapTest::stopWhileIdleDoesNothing()
{
    m_wrap->terminateTask();
    m_wrap->killTask();
    // An end reported through the event loop would only arrive now.
    QTest::qWait(50);
    QVERIFY(m_done.isEmpty());
    QVERIFY(m_platform->diagnostics.isEmpty());
}

void TaskWrapTest::terminateReturnsAtOnceAndEndsAsKilled()
{
    start("slow");
    // The child must be running before it is stopped; a stop during the start is tested in
    // stopAskedAsTheChildStartsStillEndsIt().
    QVERIFY(QTest::qWaitFor([this] { return m_console->text().contains("started"); }, 10000));
    QElapsedTimer timer;
    timer.start();
    m_wrap->terminateTask();
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    // The end must not be reported from within terminateTask(); it comes through the event loop
    // once the child is gone.
    QVERIFY(m_done.isEmpty());
    QVERIFY(QTest::qWaitFor([this] { return !m_done.isEmpty(); }, 3000));
    QTest::qWait(100);
    QCOMPARE(m_done, QList<Outcome>{Outcome::Killed});
    QVERIFY(!m_wrap->taskIsValid());
    QCOMPARE(m_platform->diagnostics, (QStringList{"Cleanup task", "Task cleaned"}));
    // A stop that was asked for is no error, so nothing is logged.
    QVERIFY(m_platform->logLines.isEmpty());
}

void TaskWrapTest::childIgnoringTerminateEndsOnlyWhenKilled()
{
    start("stubborn");
    // Only after this line does the child ignore the request; a signal sent earlier could simply
    // end it.
    QVERIFY(QTest::qWaitFor([this] { return m_console->text().contains("ignoring"); }, 10000));
    m_wrap->terminateTask();
    // The wrapper must not turn to killing by itself: after half a second the child still runs, no
    // end is reported and the task is still valid.
    QTest::qWait(500);
    QVERIFY(m_done.isEmpty());
    QVERIFY(m_wrap->taskIsValid());
    QElapsedTimer timer;
    timer.start();
    m_wrap->killTask();
    QVERIFY(timer.elapsed() < 100);
    QVERIFY(QTest::qWaitFor([this] { return !m_done.isEmpty(); }, 5000));
    QCOMPARE(m_done, QList<Outcome>{Outcome::Killed});
}

void TaskWrapTest::queuedConversionAskedNeverToStartEndsEitherWay_data()
{
    QTest::addColumn<bool>("late");
    QTest::addColumn<QList<Outcome>>("ends");
    QTest::addColumn<int>("withdrawn");
    // In time, it never runs; too late, its child has started and is stopped like any other.
    QTest::newRow("before the running one ends") << false << QList<Outcome>{Outcome::Killed} << 1;
    QTest::newRow("after its child has started")
        << true << QList<Outcome>{Outcome::Succeeded, Outcome::Killed} << 0;
}

void TaskWrapTest::queuedConversionAskedNeverToStartEndsEitherWay()
{
    QFETCH(bool, late);
    QFETCH(QList<Outcome>, ends);
    QFETCH(int, withdrawn);
    int started = 0;
    int gone = 0;
    connect(m_wrap.get(), &TaskWrap::queuedTaskStarted, this, [&started] { ++started; });
    connect(m_wrap.get(), &TaskWrap::queuedTaskWithdrawn, this, [&gone] { ++gone; });
    // The first child either ends soon, so that the queued one gets its turn, or runs far longer
    // than the test waits, so that the stop surely finds it running.
    m_fake->set("SECONDS", late ? "0.3" : "30");
    start("slow", "first.wav");
    QVERIFY(QTest::qWaitFor([this] { return m_fake->runs() == 1; }, 10000));
    m_wrap->queueTask(order("second.wav"));
    if (late) {
        // The worker ends the first and starts the second on its own.
        QVERIFY(QTest::qWaitFor([this] { return m_fake->runs() == 2; }, 10000));
        // runs() tells what the fake has done, not what the wrapper has heard, so the wrapper gets
        // a moment to learn of the start. The stop must still come before the second child ends,
        // or that would count as Succeeded.
        QTest::qWait(100);
    }
    m_wrap->terminateTask();
    QVERIFY(QTest::qWaitFor([&] { return m_done.size() == ends.size(); }, 20000));
    QTest::qWait(200);
    // A withdrawn conversion has no done of its own: in the early row one stop gives a single
    // Killed, for the running child, and one queuedTaskWithdrawn.
    QCOMPARE(m_done, ends);
    // The first conversion was started by runTask() and is not announced as a queued one, hence
    // one less than the number of ends.
    QCOMPARE(started, ends.size() - 1);
    QCOMPARE(gone, withdrawn);
    QCOMPARE(m_fake->runs(), int(ends.size()));
    QVERIFY(!m_wrap->taskIsValid());
    // Neither a stopped nor a withdrawn conversion may leave its staging file behind.
    QCOMPARE(FakeSox::allFiles(m_dir->path()).filter(".part"), QStringList());
}

void TaskWrapTest::queuedConversionIsMadeReadyWhileTheRunningOneRuns_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QList<Outcome>>("ends");
    QTest::newRow("it starts the moment the running one ends")
        << "ready" << QList<Outcome>{Outcome::Succeeded, Outcome::Succeeded};
    // What stops it is known early and told in its turn, after the running one's end.
    QTest::newRow("its input is a folder")
        << "folder" << QList<Outcome>{Outcome::Succeeded, Outcome::Failed};
    // The file under the input's name when it starts is the one converted and checked.
    QTest::newRow("its input is replaced while it waits")
        << "replaced" << QList<Outcome>{Outcome::Succeeded, Outcome::Succeeded};
}

void TaskWrapTest::queuedConversionIsMadeReadyWhileTheRunningOneRuns()
{
    QFETCH(QString, input);
    QFETCH(QList<Outcome>, ends);
    QList<WorkerProtocol::JobRecord> placed;
    connect(m_wrap.get(), &TaskWrap::placed, this,
            [&placed](const WorkerProtocol::JobRecord &record) { placed << record; });
    // Long enough for the second order to be queued and made ready while the first child still
    // runs.
    m_fake->set("SECONDS", "1");
    start("slow", "first.wav");
    QVERIFY(QTest::qWaitFor([this] { return m_fake->runs() == 1; }, 10000));
    WorkerProtocol::JobOrder queued = order("second.wav");
    const auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
    };
    // The file has to be there before the order is queued, as it is looked at while the first
    // conversion runs.
    if (input == "replaced")
        QVERIFY(write(QFile::decodeName(queued.input)));
    if (input == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("folder.wav"));
        queued.input = QFile::encodeName(m_dir->filePath("folder.wav"));
    }
    m_wrap->queueTask(queued);
    // Two staging files with one run so far mean that the second is ready but not started. The
    // folder row has no such state to wait for.
    if (input != "folder") {
        // Its staging file is made while the first still runs.
        QVERIFY(QTest::qWaitFor(
            [this] { return FakeSox::allFiles(m_dir->path()).filter(".part").size() == 2; }, 5000));
        QCOMPARE(m_fake->runs(), 1);
    }
    if (input == "replaced") {
        QVERIFY(write(m_dir->filePath("other.wav")));
        // rename() puts another file under the input's name in one step, so there is no moment
        // without an input. The record must not call this a change, as the new file is the one
        // converted.
        QVERIFY(::rename(QFile::encodeName(m_dir->filePath("other.wav")).constData(),
                         queued.input.constData()) == 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return placed.size() == 2; }, 20000));
    // Both ends must have been reported by the time both records are here. A record comes for the
    // failed conversion too.
    QCOMPARE(m_done, ends);
    QList<quint64> ids;
    for (const WorkerProtocol::JobRecord &record : std::as_const(placed)) {
        ids << record.id;
        QVERIFY(!record.inputChanged);
    }
    // The test does not ask in which order the records come. start() made its order just before
    // the queued one, so the two ids are neighbours, for example 7 and 8.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<quint64>{queued.id - 1, queued.id}));
    // A folder as input is refused without sox being run for it.
    QCOMPARE(m_fake->runs(), input == "folder" ? 1 : 2);
    QCOMPARE(FakeSox::allFiles(m_dir->path()).filter(".part"), QStringList());
}

void TaskWrapTest::stopAskedAsTheChildStartsStillEndsIt_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("terminate") << false;
    QTest::newRow("kill") << true;
}

void TaskWrapTest::stopAskedAsTheChildStartsStillEndsIt()
{
    // Asked in the same breath as the start, before the child can have been started: the stop
    // must not be lost, or the child would sleep its 30 s.
    QFETCH(bool, kill);
    start("slow");
    if (kill)
        m_wrap->killTask();
    else
        m_wrap->terminateTask();
    // Shorter than the child's sleep, so a lost stop fails here and cannot pass by the child
    // ending on its own.
    QVERIFY(QTest::qWaitFor([this] { return !m_done.isEmpty(); }, 10000));
    QTest::qWait(50);
    // Killed and not NotStarted, whether or not the child had been started when the stop came.
    QCOMPARE(m_done, QList<Outcome>{Outcome::Killed});
}

void TaskWrapTest::wrapperGoneWithItsChildRunningLeavesNoProcess()
{
    start("slow");
    // The id is known only once the child has started, and it has to be copied before the wrapper
    // is gone.
    QVERIFY(QTest::qWaitFor([this] { return m_wrap->processId() > 0; }, 10000));
    const auto pid = pid_t(m_wrap->processId());
    QElapsedTimer timer;
    timer.start();
    m_wrap.reset();
    // Destroying the wrapper must not wait for the child. Signal 0 in the check below sends
    // nothing and only asks whether the id exists; a zombie would still be found, so ESRCH means
    // that the child was reaped as well.
    QVERIFY(timer.elapsed() < 100);
    // Its worker kills and reaps it: not even a zombie is left under that id.
    QVERIFY(QTest::qWaitFor([pid] { return ::kill(pid, 0) == -1 && errno == ESRCH; }, 2000));
    QCOMPARE(FakeSox::allFiles(m_dir->path()).filter(".part"), QStringList());
}

void TaskWrapTest::missingSoxIsReportedOnceWithAClearMessage()
{
    // Replaces the path to the fake, so no child runs and the mode given below has no effect.
    m_platform->soxPath = QStringLiteral("/nonexistent/bin/sox");
    runToEnd("exit");
    QTest::qWait(100);
    QCOMPARE(m_done, QList<Outcome>{Outcome::NotStarted});
    QVERIFY(!m_wrap->taskIsValid());
    QVERIFY2(m_console->text().contains("/nonexistent/bin/sox"), qPrintable(m_console->text()));
    QVERIFY(m_console->text().contains("SoX must be installed"));
    // The message is the only thing on the console, and it is also what the wrapper gives as its
    // last line.
    QCOMPARE(m_wrap->lastLine(), m_console->text().trimmed());
    QCOMPARE(m_platform->logLines.size(), 1);
}

void TaskWrapTest::soxIsLookedUpForEveryConversion()
{
    runToEnd("prefix");
    runToEnd("prefix");
    // One lookup for each run: the path is not kept from one conversion to the next.
    QCOMPARE(m_platform->soxLookups, 2);
}

void TaskWrapTest::failedConversionsKeepNoPipes()
{
    // One run comes before the count, so that descriptors opened once and then kept do not look
    // like a leak. After that, a single one lost per run would add 15, well above the 2 allowed.
    runToEnd("exit");
    QTest::qWait(50);
    const int before = openFileDescriptors();
    for (int i = 0; i < 15; ++i)
        runToEnd("exit");
    QTest::qWait(50);
    QVERIFY2(openFileDescriptors() <= before + 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(openFileDescriptors())));
}

void TaskWrapTest::soxSeesOnlyItsStandardDescriptors()
{
    // One the program was handed without close-on-exec, as a careless parent hands them on.
    const int inherited = ::dup(STDERR_FILENO);
    // dup() gives the lowest free number, without close-on-exec. Above 2 it is no standard stream,
    // so it would show up in the child's list if the wrapper let it through.
    QVERIFY(inherited > 2);
    runToEnd("fds");
    ::close(inherited);
    QVERIFY2(m_console->text().contains("fds: 0 1 2 255 \n"), qPrintable(m_console->text()));
}

// The application object this creates is needed for the event loop that delivers the wrapper's
// signals.
QTEST_MAIN(TaskWrapTest)
#include "tst_taskwrap.moc"
