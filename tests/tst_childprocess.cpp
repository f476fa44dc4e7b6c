// Children started from threads of their own, many at once, as a batch starts them.
#include "core/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// A child that prints that many zero bytes, as fast as a pipe takes them.
ChildProcess::Invocation zeros(qint64 bytes)
{
    return {QStandardPaths::findExecutable(QStringLiteral("head")),
            {QStringLiteral("-c"), QString::number(bytes), QStringLiteral("/dev/zero")},
            QProcessEnvironment::systemEnvironment().toStringList(),
            0};
}

// A child that runs the named tool with these words.
ChildProcess::Invocation tool(const QString &name, const QStringList &arguments)
{
    return {QStandardPaths::findExecutable(name), arguments,
            QProcessEnvironment::systemEnvironment().toStringList(), 0};
}

// Writes down, in order, the name of every signal of process that tells how a child went.
void listen(ChildProcess &process, QStringList &heard)
{
    QObject::connect(&process, &ChildProcess::finished, [&heard] { heard << "finished"; });
    QObject::connect(&process, &ChildProcess::failedToStart,
                     [&heard] { heard << "failedToStart"; });
    QObject::connect(&process, &ChildProcess::queuedStarted,
                     [&heard] { heard << "queuedStarted"; });
    QObject::connect(&process, &ChildProcess::withdrawn, [&heard] { heard << "withdrawn"; });
}

} // namespace

class ChildProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void childrenStartedAtOnceEachGetTheWholeEnvironment();
    void childPrintingFasterThanItsOwnerReadsWaitsForIt_data();
    void childPrintingFasterThanItsOwnerReadsWaitsForIt();
    void floodingChildIsStillEndedByAKill();
    void queuedChildStartsWhileTheOwnerIsBusy();
    void childIdIsKnownWhileTheOwnerIsBusy();
    void afterExitRunsWhileTheQueuedChildRunsAndBeforeTheEndIsHeard();
    void afterExitRunsOnlyForAChildThatExitedZero_data();
    void afterExitRunsOnlyForAChildThatExitedZero();
    void queuedChildThatFailsToStartIsHeardOfAfterTheEndBeforeIt();
    void queuedChildThatMustNotRunNeverStarts_data();
    void queuedChildThatMustNotRunNeverStarts();
};

void ChildProcessTest::initTestCase()
{
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("env")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("head")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("touch")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("sleep")).isEmpty());
}

void ChildProcessTest::childrenStartedAtOnceEachGetTheWholeEnvironment()
{
    // A fresh environment for every round, given to every child at once: the way each batch
    // hands its one environment to all its slots. Values set as text are the ones a shared
    // environment converts lazily, and so the ones that raced.
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    constexpr int children = 16;
    constexpr int rounds = 30;
    constexpr int added = 20;
    std::vector<std::unique_ptr<ChildProcess>> processes;
    std::vector<QByteArray> printed(children);
    int finished = 0;
    for (int i = 0; i < children; ++i) {
        processes.push_back(std::make_unique<ChildProcess>());
        connect(processes.back().get(), &ChildProcess::output, this,
                [&printed, i](const QByteArray &bytes) { printed[i] += bytes; });
        connect(processes.back().get(), &ChildProcess::finished, this, [&finished] { ++finished; });
    }
    for (int round = 1; round <= rounds; ++round) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (int i = 0; i < added; ++i)
            environment.insert(QStringLiteral("ROUND_VALUE_%1").arg(i),
                               QStringLiteral("round %1 value %2").arg(round).arg(i));
        const ChildProcess::Invocation invocation{env, {}, environment.toStringList(), 1};
        for (const auto &process : processes)
            process->start(invocation);
        QVERIFY(QTest::qWaitFor([&] { return finished == round * children; }, 20000));
        for (QByteArray &bytes : printed) {
            for (int i = 0; i < added; ++i) {
                const QByteArray line =
                    QStringLiteral("ROUND_VALUE_%1=round %2 value %1\n").arg(i).arg(round).toUtf8();
                QVERIFY2(bytes.contains(line), bytes.constData());
            }
            bytes.clear();
        }
    }
}

void ChildProcessTest::childPrintingFasterThanItsOwnerReadsWaitsForIt_data()
{
    QTest::addColumn<bool>("ownerStays");
    QTest::newRow("owner takes it all") << true;
    QTest::newRow("owner goes while the child waits") << false;
}

void ChildProcessTest::childPrintingFasterThanItsOwnerReadsWaitsForIt()
{
    // While the owner's thread is busy, what the child prints must not pile up in memory: the
    // child waits on its full pipe, as it would for a slow reader.
    QFETCH(bool, ownerStays);
    auto process = std::make_unique<ChildProcess>();
    qint64 received = 0;
    bool finished = false;
    connect(process.get(), &ChildProcess::output, this,
            [&received](const QByteArray &bytes) { received += bytes.size(); });
    connect(process.get(), &ChildProcess::finished, this, [&finished] { finished = true; });
    constexpr qint64 printed = 100'000'000;
    process->start(zeros(printed));
    QVERIFY(QTest::qWaitFor([&] { return process->processId() > 0; }, 5000));
    const auto pid = pid_t(process->processId());
    QThread::msleep(500);
    QFile counters(QStringLiteral("/proc/%1/io").arg(pid));
    QVERIFY2(counters.open(QIODevice::ReadOnly), "the child ended while nobody read it");
    const QByteArray text = counters.readAll();
    const qsizetype at = text.indexOf("wchar: ");
    QVERIFY(at >= 0);
    const qint64 written = text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
    QVERIFY2(written < 16'000'000, QByteArray::number(written).constData());
    if (ownerStays) {
        QVERIFY(QTest::qWaitFor([&] { return finished; }, 60000));
        QCOMPARE(received, printed);
    } else {
        // Output posted and never taken must not keep the child's thread from ending it.
        process.reset();
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
    }
}

void ChildProcessTest::floodingChildIsStillEndedByAKill()
{
    // The child's thread waits while output is in flight; a kill asked meanwhile must still get
    // through, long before the child could have printed everything.
    ChildProcess process;
    qint64 received = 0;
    std::optional<QProcess::ExitStatus> ended;
    connect(&process, &ChildProcess::output, this,
            [&received](const QByteArray &bytes) { received += bytes.size(); });
    connect(&process, &ChildProcess::finished, this,
            [&ended](int, QProcess::ExitStatus status) { ended = status; });
    constexpr qint64 printed = 1'000'000'000'000;
    process.start(zeros(printed));
    QVERIFY(QTest::qWaitFor([&] { return received > 4 * ChildProcess::outputInFlight; }, 10000));
    process.kill();
    QVERIFY(QTest::qWaitFor([&] { return ended.has_value(); }, 10000));
    QCOMPARE(*ended, QProcess::CrashExit);
    QVERIFY(received < printed);
}

void ChildProcessTest::queuedChildStartsWhileTheOwnerIsBusy()
{
    // The point of a queue: the next child must not wait for the owner's thread to come back.
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("second ran"));
    ChildProcess process;
    QStringList heard;
    listen(process, heard);
    process.start(tool(QStringLiteral("sleep"), {QStringLiteral("0.1")}));
    process.queue(tool(QStringLiteral("touch"), {marker}));
    QElapsedTimer busy;
    busy.start();
    while (!QFile::exists(marker) && busy.elapsed() < 10000)
        QThread::msleep(10);
    QVERIFY(QFile::exists(marker));
    QVERIFY(heard.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return heard.size() == 3; }, 10000));
    QCOMPARE(heard, (QStringList{"finished", "queuedStarted", "finished"}));
}

void ChildProcessTest::childIdIsKnownWhileTheOwnerIsBusy()
{
    // How far a child has read is looked up by its id: the id of each child, queued ones too,
    // must be there without a turn of the owner's loop.
    ChildProcess process;
    QStringList heard;
    listen(process, heard);
    const auto commandOf = [](qint64 pid) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return pid > 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    process.start(tool(QStringLiteral("sleep"), {QStringLiteral("0.21")}));
    process.queue(tool(QStringLiteral("sleep"), {QStringLiteral("0.42")}));
    for (const QByteArray &word : {QByteArray("0.21"), QByteArray("0.42")}) {
        QElapsedTimer busy;
        busy.start();
        while (!commandOf(process.processId()).contains(word) && busy.elapsed() < 10000)
            QThread::msleep(5);
        QVERIFY2(commandOf(process.processId()).contains(word), word.constData());
    }
    QVERIFY(heard.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return heard.size() == 3; }, 10000));
    QCOMPARE(heard, (QStringList{"finished", "queuedStarted", "finished"}));
    QCOMPARE(process.processId(), 0);
}

void ChildProcessTest::queuedChildThatMustNotRunNeverStarts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("withdraw");
    QTest::addColumn<QStringList>("expected");
    // The first "finished" is the holding child's.
    QTest::newRow("withdrawn while the running one runs")
        << "sleep" << true << QStringList{"withdrawn", "finished", "finished"};
    QTest::newRow("the running one failed to start")
        << "no-such-program" << false << QStringList{"finished", "failedToStart", "withdrawn"};
}

void ChildProcessTest::afterExitRunsWhileTheQueuedChildRunsAndBeforeTheEndIsHeard()
{
    // What follows a child's end (its output's check) must neither hold back the next child nor
    // be heard of before it is done.
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("second ran"));
    // Read and written in the child's thread: they outlive the process.
    std::atomic_bool endHeard = false;
    std::atomic_bool queuedRanFirst = false;
    std::atomic_bool endHeardFirst = false;
    ChildProcess process;
    QStringList heard;
    listen(process, heard);
    connect(&process, &ChildProcess::finished, this, [&endHeard] { endHeard = true; });
    ChildProcess::Invocation first = tool(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    first.afterExit = [&] {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(marker) && waited.elapsed() < 5000)
            QThread::msleep(5);
        queuedRanFirst = QFile::exists(marker);
        endHeardFirst = endHeard.load();
    };
    process.start(first);
    process.queue(tool(QStringLiteral("touch"), {marker}));
    QVERIFY(QTest::qWaitFor([&] { return heard.size() == 3; }, 10000));
    QCOMPARE(heard, (QStringList{"finished", "queuedStarted", "finished"}));
    QVERIFY(queuedRanFirst);
    QVERIFY(!endHeardFirst);
}

void ChildProcessTest::afterExitRunsOnlyForAChildThatExitedZero_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("runs");
    QTest::newRow("exited 0") << "true" << false << true;
    QTest::newRow("exited 1") << "false" << false << false;
    QTest::newRow("killed") << "sleep" << true << false;
}

void ChildProcessTest::afterExitRunsOnlyForAChildThatExitedZero()
{
    QFETCH(QString, program);
    QFETCH(bool, killed);
    QFETCH(bool, runs);
    std::atomic_bool ran = false;
    ChildProcess process;
    QStringList heard;
    listen(process, heard);
    ChildProcess::Invocation invocation =
        tool(program, killed ? QStringList{QStringLiteral("10")} : QStringList{});
    invocation.afterExit = [&ran] { ran = true; };
    process.start(invocation);
    if (killed) {
        QVERIFY(QTest::qWaitFor([&] { return process.processId() > 0; }, 5000));
        process.kill();
    }
    QVERIFY(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    QCOMPARE(heard, QStringList{"finished"});
    QCOMPARE(ran.load(), runs);
}

void ChildProcessTest::queuedChildThatMustNotRunNeverStarts()
{
    QFETCH(QString, first);
    QFETCH(bool, withdraw);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("second ran"));
    // The child's thread is held in a first child's afterExit until all below has been asked:
    // a start that fails at once could otherwise be over before the queue call comes, and what
    // is queued then would simply start. The flags outlive the process, whose thread reads them.
    std::atomic_bool held = false;
    std::atomic_bool release = false;
    ChildProcess process;
    QStringList heard;
    listen(process, heard);
    ChildProcess::Invocation holding = tool(QStringLiteral("true"), {});
    holding.afterExit = [&] {
        held = true;
        while (!release)
            QThread::msleep(1);
    };
    const auto freed = qScopeGuard([&release] { release = true; });
    process.start(holding);
    QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 10000));
    ChildProcess::Invocation running = tool(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    if (first != QLatin1String("sleep"))
        running.program = dir.filePath(first);
    process.start(running);
    process.queue(tool(QStringLiteral("touch"), {marker}));
    if (withdraw)
        process.withdraw();
    release = true;
    QVERIFY(QTest::qWaitFor([&] { return heard.size() == expected.size(); }, 10000));
    QTest::qWait(300);
    QCOMPARE(heard, expected);
    QVERIFY(!QFile::exists(marker));
}

void ChildProcessTest::queuedChildThatFailsToStartIsHeardOfAfterTheEndBeforeIt()
{
    // No program: QProcess refuses it inside start(), before the end of the child before it has
    // been told.
    ChildProcess process;
    QStringList heard;
    listen(process, heard);
    process.start(tool(QStringLiteral("sleep"), {QStringLiteral("0.1")}));
    ChildProcess::Invocation nothing = tool(QStringLiteral("true"), {});
    nothing.program.clear();
    process.queue(nothing);
    QVERIFY(QTest::qWaitFor([&] { return heard.size() == 3; }, 10000));
    QCOMPARE(heard, (QStringList{"finished", "queuedStarted", "failedToStart"}));
}

QTEST_GUILESS_MAIN(ChildProcessTest)
#include "tst_childprocess.moc"
