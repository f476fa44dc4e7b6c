// The sox wrapper against a fake sox that can fail, hang, flood or misbehave on demand.
#include "ScriptedPlatform.h"
#include "task/Console.h"
#include "task/TaskClient.h"
#include "task/TaskWrap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

namespace
{

class RecordingClient : public TaskClient
{
public:
    bool verbose = true;
    int continued = 0;
    int finished = 0;
    bool isVerbose() const override { return verbose; }
    void continueTask() override { ++continued; }
    void finishTask() override { ++finished; }
};

int openFileDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

class TaskWrapTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void childGetsTheEnvironmentMergedStreamsAndAnOpenSilentStdin();
    void successIsCleanedAndContinues();
    void failureIsLoggedBeepedAndStillContinues();
    void childEndedByASignalIsAFailure();
    void verboseShowsChunksWithoutTheSoxPrefix();
    void verboseOffShowsEverythingAtTheDrain();
    void megabyteWithVerboseOffNeverBlocksTheChild();
    void characterSplitBetweenReadsShowsWhole();
    void killWhileIdleDoesNothing();
    void killStopsTheChildAndOnlyFinishes();
    void childIgnoringTerminateIsKilledAfterTheGraceTime();
    void missingSoxEndsTheBatchWithAClearMessage();
    void soxIsLookedUpForEveryConversion();
    void failedConversionsKeepNoPipes();

private:
    void runToEnd(const QString &mode, const QStringList &arguments = {"in", "out"});

    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<QPlainTextEdit> m_view;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<RecordingClient> m_client;
    std::unique_ptr<TaskWrap> m_wrap;
};

void TaskWrapTest::init()
{
    m_platform = std::make_unique<ScriptedPlatform>();
    m_platform->soxPath = QStringLiteral(FAKE_SOX);
    m_view = std::make_unique<QPlainTextEdit>();
    m_console = std::make_unique<Console>(m_view.get());
    m_client = std::make_unique<RecordingClient>();
    m_wrap = std::make_unique<TaskWrap>(*m_platform, *m_console);
    m_wrap->setSoxView(m_client.get());
}

void TaskWrapTest::cleanup()
{
    m_wrap.reset();
    m_client.reset();
    m_console.reset();
    m_view.reset();
    m_platform.reset();
    qunsetenv("FAKE_SOX_MODE");
}

void TaskWrapTest::runToEnd(const QString &mode, const QStringList &arguments)
{
    qputenv("FAKE_SOX_MODE", mode.toUtf8());
    const int endsBefore = m_client->continued + m_client->finished;
    m_wrap->initializeTask();
    QVERIFY(m_wrap->taskIsValid());
    m_wrap->runTask(arguments);
    QVERIFY(QTest::qWaitFor([&] { return m_client->continued + m_client->finished > endsBefore; },
                            20000));
}

void TaskWrapTest::childGetsTheEnvironmentMergedStreamsAndAnOpenSilentStdin()
{
    // With verbose off the whole output arrives in one drain, in the order it was written.
    m_client->verbose = false;
    qputenv("NSUnbufferedIO", "NO");
    qputenv("FAKE_SOX_MARK", "inherited");
    runToEnd("env");
    qunsetenv("NSUnbufferedIO");
    qunsetenv("FAKE_SOX_MARK");
    const QString text = m_console->text();
    QVERIFY2(text.contains("NSUnbufferedIO=YES\n"), qPrintable(text));
    QVERIFY(text.contains("FAKE_SOX_MARK=inherited\n"));
    QVERIFY(text.contains("out 1\nerr 2\nout 3\nerr 4\n"));
    QVERIFY(text.contains("stdin open and silent"));
}

void TaskWrapTest::successIsCleanedAndContinues()
{
    runToEnd("prefix");
    QCOMPARE(m_client->continued, 1);
    QCOMPARE(m_client->finished, 0);
    QVERIFY(!m_wrap->taskIsValid());
    QCOMPARE(m_platform->diagnostics, (QStringList{"Cleanup task", "Task cleaned"}));
    QVERIFY(m_platform->logLines.isEmpty());
    QCOMPARE(m_platform->beeps, 0);
}

void TaskWrapTest::failureIsLoggedBeepedAndStillContinues()
{
    runToEnd("exit");
    QCOMPARE(m_client->continued, 1);
    QCOMPARE(m_platform->logLines, QStringList{"Error: Task exited with code 2"});
    QCOMPARE(m_platform->beeps, 1);
    QVERIFY(!m_platform->diagnostics.contains("Task cleaned"));
    QVERIFY(m_console->text().contains("fake sox: failing on purpose"));
}

void TaskWrapTest::childEndedByASignalIsAFailure()
{
    runToEnd("crash");
    QCOMPARE(m_client->continued, 1);
    QCOMPARE(m_platform->logLines, QStringList{"Error: Task exited with code 139"});
    QCOMPARE(m_platform->beeps, 1);
}

void TaskWrapTest::verboseShowsChunksWithoutTheSoxPrefix()
{
    // Left over from an earlier drain: goes with the next chunk shown.
    m_console->append(QStringLiteral(FAKE_SOX) + ": old\n");
    runToEnd("prefix");
    QCOMPARE(m_console->text(),
             QStringLiteral(" old first  second\n" FAKE_SOX " INFO not a prefix\n\n"));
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
    m_client->verbose = false;
    runToEnd("flood");
    QCOMPARE(m_client->continued, 1);
    QVERIFY(m_console->text().size() > 1048576);
    QVERIFY(m_console->text().contains("fake sox: flood done"));
}

void TaskWrapTest::characterSplitBetweenReadsShowsWhole()
{
    runToEnd("split");
    // "caf" first; the rest goes in front of its last character, by the append rule.
    QCOMPARE(m_console->text(), QStringLiteral("ca\u00e9\nf"));
}

void TaskWrapTest::killWhileIdleDoesNothing()
{
    m_wrap->killTask();
    QCOMPARE(m_client->finished, 0);
    QVERIFY(m_platform->diagnostics.isEmpty());
}

void TaskWrapTest::killStopsTheChildAndOnlyFinishes()
{
    qputenv("FAKE_SOX_MODE", "slow");
    m_wrap->initializeTask();
    m_wrap->runTask({"in", "/dev/null"});
    QVERIFY(QTest::qWaitFor([this] { return m_console->text().contains("started"); }, 10000));
    QElapsedTimer timer;
    timer.start();
    m_wrap->killTask();
    QVERIFY(timer.elapsed() < TaskWrap::terminateGraceMs);
    QCOMPARE(m_client->finished, 1);
    QVERIFY(!m_wrap->taskIsValid());
    QCOMPARE(m_platform->diagnostics, (QStringList{"Cleanup task", "Task cleaned"}));
    QTest::qWait(300);
    QCOMPARE(m_client->continued, 0);
    QVERIFY(m_platform->logLines.isEmpty());
}

void TaskWrapTest::childIgnoringTerminateIsKilledAfterTheGraceTime()
{
    qputenv("FAKE_SOX_MODE", "stubborn");
    m_wrap->initializeTask();
    m_wrap->runTask({"in", "/dev/null"});
    QVERIFY(QTest::qWaitFor([this] { return m_console->text().contains("ignoring"); }, 10000));
    QElapsedTimer timer;
    timer.start();
    m_wrap->killTask();
    QVERIFY(timer.elapsed() < 2 * TaskWrap::terminateGraceMs);
    QCOMPARE(m_client->finished, 1);
    QTest::qWait(200);
    QCOMPARE(m_client->continued, 0);
}

void TaskWrapTest::missingSoxEndsTheBatchWithAClearMessage()
{
    m_platform->soxPath = QStringLiteral("/nonexistent/bin/sox");
    runToEnd("exit");
    QCOMPARE(m_client->finished, 1);
    QCOMPARE(m_client->continued, 0);
    QVERIFY(!m_wrap->taskIsValid());
    QVERIFY2(m_console->text().contains("/nonexistent/bin/sox"), qPrintable(m_console->text()));
    QVERIFY(m_console->text().contains("SoX must be installed"));
    QCOMPARE(m_platform->logLines.size(), 1);
    QCOMPARE(m_platform->beeps, 1);
}

void TaskWrapTest::soxIsLookedUpForEveryConversion()
{
    runToEnd("prefix");
    runToEnd("prefix");
    QCOMPARE(m_platform->soxLookups, 2);
}

void TaskWrapTest::failedConversionsKeepNoPipes()
{
    runToEnd("exit");
    QTest::qWait(50);
    const int before = openFileDescriptors();
    for (int i = 0; i < 15; ++i)
        runToEnd("exit");
    QTest::qWait(50);
    QVERIFY2(openFileDescriptors() <= before + 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(openFileDescriptors())));
}

QTEST_MAIN(TaskWrapTest)
#include "tst_taskwrap.moc"
