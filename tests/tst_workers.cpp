// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions in worker processes with real sox, against the faults a worker exists for: a crash
// or a kill costs one file, a broken file costs its own conversion only, a full disk or a cut
// write never leaves a broken file under a final name, and nothing outlives the program.
#include "ScriptedPlatform.h"
#include "SoxTools.h"
#include "TextConsole.h"
#include "VerboseSwitch.h"
#include "core/BatchRun.h"
#include "core/InputDurations.h"
#include "core/TaskWrap.h"
#include "core/Verdict.h"
#include "core/WorkerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Result = BatchRun::Result;

// Staging files left anywhere below folder.
QStringList stagedFiles(const QString &folder)
{
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            found << stagedFiles(entry.filePath());
        else if (entry.fileName().endsWith(".part"))
            found << entry.filePath();
    }
    return found;
}

// The processes whose command line holds every one of words.
QList<pid_t> processesWith(const QStringList &words)
{
    QList<pid_t> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = cmdline.readAll();
        if (std::all_of(words.cbegin(), words.cend(),
                        [&line](const QString &word) { return line.contains(word.toUtf8()); }))
            found << pid;
    }
    return found;
}

// A staging file there holds sox's first bytes: sox has opened its input.
bool soxHasWritten(const QString &folder)
{
    const QStringList staged = stagedFiles(folder);
    return std::any_of(staged.cbegin(), staged.cend(),
                       [](const QString &path) { return QFileInfo(path).size() > 0; });
}

// The resident memory of a process, in KiB.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool alive(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A zombie is gone for every purpose here; only its parent has not looked yet.
    return status.open(QIODevice::ReadOnly) && !status.readAll().contains("State:\tZ");
}

} // namespace

class WorkersTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void workerDyingMidJobFailsOnlyThatFile_data();
    void workerDyingMidJobFailsOnlyThatFile();
    void crashWhileCheckingCostsOnlyThatFile();
    void crashWhileLookingAtAQueuedInputCostsOnlyThatFile();
    void fileThatBreaksParsersFailsAlone();
    void inputSwappedForAFifoMidConversionFailsAndTheBatchGoesOn();
    void tagWriteCutShortFailsAndLeavesNothing();
    void leftoverStagingFilesAreRemovedButHeldOnesKept_data();
    void leftoverStagingFilesAreRemovedButHeldOnesKept();
    void fullDiskNeverLeavesABrokenFileUnderItsName();
    void killedProgramLeavesNoSoxAndNoStagedFile();
    void checkPastItsTimeFailsTheFile();
    void workerOfAnotherVersionIsNotTalkedTo();
    void workerLeadsAProcessGroupOfItsOwn();
    void workerThatNeverAnswersFailsItsFile();
    void workerMemoryStaysFlatOverManyFiles();

private:
    QString in(const QString &name) const { return m_dir->filePath("in/" + name); }
    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }
    // Runs the jobs to the end; each job's end, by job.
    QList<BatchRun::JobEnd> run(const QList<BatchJob> &jobs, int slotCount = 1,
                                const BatchRun::Command &command = {{}, {}, 0, false, false},
                                const std::function<void(BatchRun &)> &whileRunning = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPlatform m_platform;
    TextConsole m_console;
    VerboseSwitch m_verbose;
};

void WorkersTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_dir->filePath("in"));
    QDir().mkpath(m_dir->filePath("out"));
    m_console.clear();
}

void WorkersTest::cleanup()
{
    m_dir.reset();
}

QList<BatchRun::JobEnd> WorkersTest::run(const QList<BatchJob> &jobs, int slotCount,
                                         const BatchRun::Command &command,
                                         const std::function<void(BatchRun &)> &whileRunning)
{
    QList<BatchRun::JobEnd> ends(jobs.size());
    BatchRun batch(m_platform, m_console, m_verbose, jobs, command, slotCount);
    connect(&batch, &BatchRun::jobEnded, this,
            [&ends](int job, const BatchRun::JobEnd &end) { ends[job] = end; });
    batch.start();
    if (whileRunning)
        whileRunning(batch);
    if (!QTest::qWaitFor([&batch] { return !batch.isRunning(); }, 60000))
        qWarning("the batch did not end");
    return ends;
}

void WorkersTest::workerDyingMidJobFailsOnlyThatFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("killed") << int(SIGKILL) << "signal 9";
    QTest::newRow("crashed") << int(SIGSEGV) << "signal 11";
}

void WorkersTest::workerDyingMidJobFailsOnlyThatFile()
{
    QFETCH(int, signal);
    QFETCH(QString, reason);
    QVERIFY(SoxTools::makeTone(in("long.flac"), {"-r", "48000", "-c", "2"}, 240));
    QVERIFY(SoxTools::makeTone(in("a.wav"), {}, 1));
    QVERIFY(SoxTools::makeTone(in("b.wav"), {}, 1));
    const QList<BatchJob> jobs{{in("long.flac"), out("long.ogg")},
                               {in("a.wav"), out("a.ogg")},
                               {in("b.wav"), out("b.ogg")}};
    QList<pid_t> sox;
    const auto ends = run(jobs, 1, {{}, {"-t", "ogg"}, 0, false, false}, [&](BatchRun &batch) {
        QVERIFY(QTest::qWaitFor([&] { return soxHasWritten(out("")); }, 20000));
        sox = processesWith({"sox", in("long.flac")});
        QCOMPARE(batch.workerIds().size(), 1);
        ::kill(pid_t(batch.workerIds().constFirst()), signal);
    });
    QCOMPARE(ends.at(0).result, Result::Failed);
    QVERIFY2(ends.at(0).detail.contains(reason), qPrintable(ends.at(0).detail));
    QCOMPARE(ends.at(1).result, Result::Converted);
    QCOMPARE(ends.at(2).result, Result::Converted);
    QVERIFY(!QFile::exists(out("long.ogg")));
    QCOMPARE(stagedFiles(out("")), QStringList{});
    QVERIFY(!sox.isEmpty());
    for (const pid_t pid : std::as_const(sox))
        QVERIFY(!alive(pid));
}

void WorkersTest::crashWhileCheckingCostsOnlyThatFile()
{
    // Decoding five minutes of MP3 in full, its check takes a while; the files after it convert
    // meanwhile and wait for their own checks in the same worker.
    QVERIFY(SoxTools::makeTone(in("long.wav"), {"-r", "44100", "-c", "2"}, 300));
    QList<BatchJob> jobs{{in("long.wav"), out("long.mp3")}};
    for (const QString name : {"b", "c", "d", "e"}) {
        QVERIFY(SoxTools::makeTone(in(name + ".wav"), {}, 0.2));
        jobs.append({in(name + ".wav"), out(name + ".mp3")});
    }
    const auto ends = run(jobs, 1, {{}, {"-t", "mp3"}, 0, false, true}, [&](BatchRun &batch) {
        QVERIFY(QTest::qWaitFor([&] { return batch.workerIds().size() == 1; }, 20000));
        const qint64 worker = batch.workerIds().constFirst();
        // Its check has begun once the worker has its staged output open a second time, to
        // decode it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                int open = 0;
                for (const QFileInfo &fd : QDir(QStringLiteral("/proc/%1/fd").arg(worker))
                                               .entryInfoList(QDir::System | QDir::Files))
                    if (fd.symLinkTarget().endsWith(".part") &&
                        QFileInfo(fd.symLinkTarget()).size() > 1024 * 1024)
                        ++open;
                return open >= 2;
            },
            30000));
        ::kill(pid_t(worker), SIGSEGV);
    });
    QCOMPARE(ends.at(0).result, Result::Failed);
    QVERIFY2(ends.at(0).detail.contains("signal 11"), qPrintable(ends.at(0).detail));
    for (int innocent = 1; innocent < jobs.size(); ++innocent)
        QVERIFY2(ends.at(innocent).result == Result::Converted,
                 qPrintable(jobs.at(innocent).input + ": " + ends.at(innocent).detail));
    QVERIFY(!QFile::exists(out("long.mp3")));
    QCOMPARE(stagedFiles(out("")), QStringList{});
}

void WorkersTest::crashWhileLookingAtAQueuedInputCostsOnlyThatFile()
{
    // The worker looks at a job's input as it arrives, behind the running one: here through an
    // ffprobe that takes its time, so that the crash comes while it looks.
    QVERIFY(SoxTools::makeTone(in("long.wav"), {"-r", "44100", "-c", "2"}, 120));
    QVERIFY(SoxTools::makeTone(in("song.flac"), {}, 1));
    QVERIFY(SoxTools::transcode(in("song.flac"), in("song.m4a"), {"-c:a", "aac"}));
    const QString probe = m_dir->filePath("ffprobe");
    {
        QFile file(probe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexec sleep 4.75\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    TaskWrap wrap(m_platform, m_console);
    wrap.setSoxView(&m_verbose);
    QList<WorkerProtocol::JobRecord> placed;
    QList<WorkerProtocol::JobRecord> lost;
    connect(&wrap, &TaskWrap::placed, this,
            [&placed](const WorkerProtocol::JobRecord &record) { placed << record; });
    connect(&wrap, &TaskWrap::queuedTaskLost, this,
            [&lost](const WorkerProtocol::JobRecord &record) { lost << record; });
    WorkerProtocol::JobOrder running;
    running.id = 1;
    running.input = QFile::encodeName(in("long.wav"));
    running.output = QFile::encodeName(out("long.mp3"));
    running.outputOptions = {"-t", "mp3"};
    WorkerProtocol::JobOrder queued;
    queued.id = 2;
    queued.input = QFile::encodeName(in("song.m4a"));
    queued.output = QFile::encodeName(out("song.flac"));
    queued.outputOptions = {"-t", "flac"};
    queued.decoderProgram = "/usr/bin/ffmpeg";
    queued.probeProgram = QFile::encodeName(probe);
    wrap.initializeTask();
    wrap.runTask(running);
    QVERIFY(QTest::qWaitFor([&] { return soxHasWritten(out("")); }, 20000));
    wrap.queueTask(queued);
    QVERIFY(QTest::qWaitFor([&] { return !processesWith({"sleep", "4.75"}).isEmpty(); }, 10000));
    ::kill(pid_t(wrap.workerId()), SIGSEGV);
    QVERIFY(QTest::qWaitFor([&] { return !placed.isEmpty() && !lost.isEmpty(); }, 10000));
    // The one converting did nothing wrong: it runs again; the one looked at ends with the crash.
    QCOMPARE(placed.size(), 1);
    QCOMPARE(placed.constFirst().id, quint64(1));
    QVERIFY(placed.constFirst().runAgain);
    QCOMPARE(lost.constFirst().id, quint64(2));
    QVERIFY(!lost.constFirst().runAgain);
    QCOMPARE(Verdict::decide(lost.constFirst()).result, Verdict::Result::Failed);
    QVERIFY2(Verdict::decide(lost.constFirst()).detail.contains("signal 11"),
             qPrintable(Verdict::decide(lost.constFirst()).detail));
}

void WorkersTest::fileThatBreaksParsersFailsAlone()
{
    // MP4 atoms in a sparse 4 GiB file named .ogg: a parser picked by content would take it for
    // MP4 and size a buffer by its atom's length.
    QFile crafted(in("zz.ogg"));
    QVERIFY(crafted.open(QIODevice::WriteOnly));
    crafted.write(QByteArray::fromHex("00000018667479704d344120000000004d34412069736f6d"));
    crafted.write(QByteArray::fromHex("fffffff86d6f6f76"));
    QVERIFY(crafted.resize(4LL * 1024 * 1024 * 1024 + 4096));
    crafted.close();
    for (const char *name : {"a.flac", "b.flac", "c.flac"})
        QVERIFY(SoxTools::makeTone(in(name), {}, 1));
    const QStringList inputs{in("a.flac"), in("zz.ogg"), in("b.flac"), in("c.flac")};

    InputDurations durations(m_platform, inputs, {});
    QSignalSpy read(&durations, &InputDurations::read);
    QVERIFY(read.wait(20000));
    const auto seconds = read.at(0).at(0).value<QList<double>>();
    QCOMPARE(seconds.size(), 4);
    QVERIFY(seconds.at(1) < 0);
    QVERIFY(qAbs(seconds.at(3) - 1.0) < 0.05);

    QList<BatchJob> jobs;
    for (const QString &input : inputs)
        jobs.append({input, out(QFileInfo(input).completeBaseName() + ".wav")});
    const auto ends = run(jobs, 2, {{}, {"-t", "wav"}, 0, true, false});
    QCOMPARE(ends.at(1).result, Result::Failed);
    QVERIFY(!ends.at(1).detail.isEmpty());
    for (const int good : {0, 2, 3})
        QCOMPARE(ends.at(good).result, Result::Converted);
}

void WorkersTest::inputSwappedForAFifoMidConversionFailsAndTheBatchGoesOn()
{
    QVERIFY(SoxTools::makeTone(in("long.flac"), {"-r", "48000", "-c", "2"}, 240));
    QVERIFY(SoxTools::makeTone(in("next.wav"), {}, 1));
    const QList<BatchJob> jobs{{in("long.flac"), out("long.mp3")},
                               {in("next.wav"), out("next.mp3")}};
    const auto ends = run(jobs, 1, {{}, {"-t", "mp3"}, 0, true, false}, [&](BatchRun &) {
        QVERIFY(QTest::qWaitFor([&] { return soxHasWritten(out("")); }, 20000));
        QVERIFY(QFile::rename(in("long.flac"), in("moved.flac")));
        QCOMPARE(mkfifo(QFile::encodeName(in("long.flac")).constData(), 0600), 0);
    });
    QCOMPARE(ends.at(0).result, Result::Failed);
    QVERIFY2(ends.at(0).detail.contains("changed"), qPrintable(ends.at(0).detail));
    QCOMPARE(ends.at(1).result, Result::Converted);
    QCOMPARE(stagedFiles(out("")), QStringList{});
}

void WorkersTest::tagWriteCutShortFailsAndLeavesNothing()
{
    QVERIFY(SoxTools::makeTone(in("song.flac"), {"-r", "8000", "-c", "1"}, 1));
    // A cover far bigger than the limit below; the audio alone fits under it.
    QFile cover(m_dir->filePath("cover.png"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(QByteArray::fromHex("89504e470d0a1a0a"));
    cover.write(QByteArray(400 * 1024, 'p'));
    cover.close();
    QCOMPARE(QProcess::execute(TAG_TOOL, {"write", in("song.flac"), cover.fileName()}), 0);

    // The worker inherits both: its writes past the limit fail with EFBIG instead of a signal.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit before = limit;
    limit.rlim_cur = 128 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto ends =
        run({{in("song.flac"), out("song.flac")}}, 1, {{}, {"-t", "flac"}, 0, true, false});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(ends.at(0).result, Result::Failed);
    QVERIFY2(ends.at(0).detail.contains("writing the tags failed"), qPrintable(ends.at(0).detail));
    QVERIFY(!QFile::exists(out("song.flac")));
    QCOMPARE(stagedFiles(out("")), QStringList{});
}

void WorkersTest::leftoverStagingFilesAreRemovedButHeldOnesKept_data()
{
    QTest::addColumn<bool>("beingMade");
    QTest::newRow("none being made") << false;
    // Another run (a shard) between making its file and locking it: that file is no leftover,
    // and the folder waits for the next sweep.
    QTest::newRow("one being made") << true;
}

void WorkersTest::leftoverStagingFilesAreRemovedButHeldOnesKept()
{
    QFETCH(bool, beingMade);
    QVERIFY(SoxTools::makeTone(in("a.wav"), {}, 0.5));
    const QString left = out(".batch-converter-AbC123.part");
    const QString held = out(".batch-converter-XyZ789.part");
    for (const QString &path : {left, held}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("partial") > 0);
    }
    // Another run, alive, still writing its file.
    QProcess holder;
    holder.start("flock", {"--exclusive", held, "sleep", "30"});
    QVERIFY(holder.waitForStarted());
    QProcess maker;
    if (beingMade) {
        maker.start("flock", {"--shared", out(""), "sleep", "30"});
        QVERIFY(maker.waitForStarted());
    }
    QTest::qWait(300);

    int removed = -1;
    BatchRun batch(m_platform, m_console, m_verbose, {{in("a.wav"), out("a.wav")}},
                   {{}, {"-t", "wav"}, 0, false, false}, 1);
    connect(&batch, &BatchRun::leftoversRemoved, this, [&removed](int count) { removed = count; });
    batch.start();
    QVERIFY(QTest::qWaitFor([&batch] { return !batch.isRunning(); }, 20000));
    QCOMPARE(removed, beingMade ? -1 : 1);
    QCOMPARE(QFile::exists(left), beingMade);
    QVERIFY(QFile::exists(held));
    QVERIFY(QFile::exists(out("a.wav")));
    for (QProcess *process : {&holder, &maker}) {
        process->kill();
        process->waitForFinished();
    }
}

void WorkersTest::fullDiskNeverLeavesABrokenFileUnderItsName()
{
    const QString small = m_dir->filePath("small");
    QDir().mkpath(small);
    if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=2m") != 0)
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    const std::unique_ptr<const QString, void (*)(const QString *)> unmount(
        &small,
        [](const QString *path) { umount2(QFile::encodeName(*path).constData(), MNT_DETACH); });
    QList<BatchJob> jobs;
    for (int i = 0; i < 16; ++i) {
        const QString input = in(QStringLiteral("t%1.flac").arg(i));
        // Noise, which FLAC cannot shrink: sixteen of them are four times the disk.
        QCOMPARE(QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", input,
                                           "synth", "3", "whitenoise"}),
                 0);
        jobs.append({input, small + QStringLiteral("/t%1.flac").arg(i)});
    }
    for (int round = 0; round < 4; ++round) {
        for (const QString &name : QDir(small).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(small + "/" + name);
        const auto ends = run(jobs, 8, {{}, {"-t", "flac"}, 0, false, false});
        int converted = 0;
        for (int i = 0; i < jobs.size(); ++i) {
            if (ends.at(i).result != Result::Converted) {
                QVERIFY(!QFile::exists(jobs.at(i).output));
                continue;
            }
            ++converted;
            QProcess check;
            check.setProcessChannelMode(QProcess::MergedChannels);
            check.start("flac", {"-t", "-s", ends.at(i).output});
            QVERIFY(check.waitForFinished(30000));
            QVERIFY2(check.exitCode() == 0, qPrintable(ends.at(i).output + ": " + check.readAll()));
        }
        // The disk holds only some of them; the rest failed for want of room.
        QVERIFY2(
            converted > 0 && converted < jobs.size(),
            qPrintable(QStringLiteral("%1 converted; %2").arg(converted).arg(ends.at(0).detail)));
        QCOMPARE(stagedFiles(small), QStringList{});
    }
}

void WorkersTest::killedProgramLeavesNoSoxAndNoStagedFile()
{
    for (const char *name : {"a.flac", "b.flac", "c.flac"})
        QVERIFY(SoxTools::makeTone(in(name), {"-r", "48000", "-c", "2"}, 240));
    QProcess program;
    program.start(BATCH_CONVERTER_CLI,
                  {"--jobs", "3", "--type", "ogg", m_dir->filePath("in"), "-o", out("")});
    QVERIFY(program.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return stagedFiles(out("")).size() == 3; }, 20000));
    // Each staging file is there a moment before its sox has started.
    QList<pid_t> sox;
    QVERIFY(QTest::qWaitFor(
        [&] {
            sox = processesWith({"sox", m_dir->filePath("in")});
            return sox.size() == 3;
        },
        20000));
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());
    QVERIFY(QTest::qWaitFor([&] { return std::none_of(sox.cbegin(), sox.cend(), alive); }, 1000));
    QVERIFY(QTest::qWaitFor([&] { return stagedFiles(out("")).isEmpty(); }, 1000));
}

void WorkersTest::checkPastItsTimeFailsTheFile()
{
    // Decoding five minutes of MP3 in full takes longer than the tenth of a second allowed here.
    QVERIFY(SoxTools::makeTone(in("long.wav"), {"-r", "44100", "-c", "2"}, 300));
    TaskWrap wrap(m_platform, m_console);
    wrap.setSoxView(&m_verbose);
    QList<TaskWrap::Outcome> done;
    QList<WorkerProtocol::JobRecord> placed;
    connect(&wrap, &TaskWrap::done, this, [&done](TaskWrap::Outcome outcome) { done << outcome; });
    connect(&wrap, &TaskWrap::placed, this,
            [&placed](const WorkerProtocol::JobRecord &record) { placed << record; });
    WorkerProtocol::JobOrder order;
    order.id = 1;
    order.input = QFile::encodeName(in("long.wav"));
    order.output = QFile::encodeName(out("long.mp3"));
    order.outputOptions = {"-t", "mp3"};
    order.verifyAll = true;
    order.checkMilliseconds = 100;
    wrap.initializeTask();
    wrap.runTask(order);
    QVERIFY(QTest::qWaitFor([&placed] { return !placed.isEmpty(); }, 60000));
    QCOMPARE(done, QList<TaskWrap::Outcome>{TaskWrap::Outcome::Succeeded});
    const Verdict::Decided decided = Verdict::decide(placed.constFirst());
    QCOMPARE(decided.result, Verdict::Result::Failed);
    QCOMPARE(decided.detail, QStringLiteral("checking the file took too long"));
    QVERIFY(!QFile::exists(out("long.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(stagedFiles(out("")), QStringList{}, 5000);
}

void WorkersTest::workerOfAnotherVersionIsNotTalkedTo()
{
    // A worker left from another install says hello in a protocol of its own: its frames would
    // be misread field by field, so the batch stops before a file is handed to it.
    QVERIFY(SoxTools::makeTone(in("a.wav"), {"-r", "8000", "-c", "1"}, 1));
    const QString script = m_dir->filePath("old-worker");
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/usr/bin/python3\n"
                   "import struct, sys\n"
                   "sys.stdout.buffer.write(struct.pack('<IB', 5, 0) + struct.pack('>i', 1))\n"
                   "sys.stdout.buffer.flush()\n"
                   "sys.stdin.buffer.read()\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString ours = std::exchange(m_platform.workerPath, script);
    const QList<BatchRun::JobEnd> ends = run({{in("a.wav"), out("a.flac")}});
    m_platform.workerPath = ours;
    QCOMPARE(ends.constFirst().result, Result::NotStarted);
    QVERIFY2(m_console.text().contains("another version of this program"),
             qPrintable(m_console.text()));
    QVERIFY(!QFile::exists(out("a.flac")));
}

void WorkersTest::workerLeadsAProcessGroupOfItsOwn()
{
    // Its group is what a stop kills at once, with whatever the worker started; and a terminal's
    // Ctrl+C reaches the program that decides, not the workers behind its back.
    WorkerProcess worker(QStringLiteral(BATCH_CONVERTER_WORKER));
    QTRY_VERIFY(worker.processId() > 0);
    QCOMPARE(qint64(getpgid(pid_t(worker.processId()))), worker.processId());
}

void WorkersTest::workerThatNeverAnswersFailsItsFile()
{
    // It greets in our protocol, takes its orders and says nothing more.
    QVERIFY(SoxTools::makeTone(in("a.wav"), {"-r", "8000", "-c", "1"}, 1));
    const QString script = m_dir->filePath("silent-worker");
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/usr/bin/python3\n"
                   "import struct, sys\n"
                   "sys.stdout.buffer.write(struct.pack('<IB', 5, 0) + struct.pack('>i', " +
                   QByteArray::number(WorkerProtocol::protocolVersion) +
                   "))\n"
                   "sys.stdout.buffer.flush()\n"
                   "sys.stdin.buffer.read()\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString ours = std::exchange(m_platform.workerPath, script);
    QElapsedTimer timer;
    timer.start();
    const QList<BatchRun::JobEnd> ends = run({{in("a.wav"), out("a.flac")}});
    m_platform.workerPath = ours;
    QCOMPARE(ends.constFirst().result, Result::Failed);
    QVERIFY2(ends.constFirst().detail.contains("the worker stopped answering"),
             qPrintable(ends.constFirst().detail));
    QVERIFY(timer.elapsed() < WorkerProtocol::silenceLimitMs + 5000);
    // The worker made to sweep after it is the same script, and goes once it is let go of: it
    // is as silent, so it is ended a silence limit after its sweep was asked for, or, let go of
    // meanwhile, a silence limit after that (a loaded machine has taken both).
    const QList<pid_t> left = processesWith({script});
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(left.cbegin(), left.cend(), alive),
                             2 * WorkerProtocol::silenceLimitMs + 10000);
}

void WorkersTest::workerMemoryStaysFlatOverManyFiles()
{
    // A hundred thousand files through one worker, fast: most are refused as they arrive (a
    // playlist's name), one in fifty runs a chain whose sox ends at once and is checked and
    // reported like any other. Each costs the worker what a file costs but the audio.
    QVERIFY(SoxTools::makeTone(in("a.wav"), {}, 0.1));
    WorkerProcess worker(QStringLiteral(BATCH_CONVERTER_WORKER));
    qint64 ended = 0;
    qint64 awaited = 0;
    QEventLoop answered;
    connect(&worker, &WorkerProcess::received, this,
            [&](WorkerProtocol::Kind kind, const QByteArray &) {
                if (kind == WorkerProtocol::Kind::Ended && ++ended == awaited)
                    answered.quit();
            });
    connect(&worker, &WorkerProcess::died, &answered, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &answered, &QEventLoop::quit);
    constexpr int files = 100000;
    constexpr int block = 1000;
    qint64 afterWarmUp = 0;
    for (int sent = 0; sent < files;) {
        for (int i = 0; i < block; ++i, ++sent) {
            WorkerProtocol::JobOrder order;
            order.id = quint64(sent);
            order.soxProgram = "/bin/true";
            order.input = QFile::encodeName(in(i % 50 == 0 ? "a.wav" : "a.m3u"));
            order.output = QFile::encodeName(out("a.flac"));
            order.outputOptions = {"-t", "flac"};
            worker.send(WorkerProtocol::Kind::Job, WorkerProtocol::payload(order));
        }
        awaited = sent;
        limit.start(60000);
        answered.exec();
        QCOMPARE(ended, qint64(sent));
        if (sent == 10 * block)
            afterWarmUp = residentKiB(worker.processId());
    }
    const qint64 atEnd = residentKiB(worker.processId());
    QVERIFY(afterWarmUp > 0);
    // Less than ten bytes a file after the first ten thousand, what the allocator rounds.
    QVERIFY2(atEnd - afterWarmUp < 1024,
             qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(afterWarmUp).arg(atEnd)));
}

QTEST_GUILESS_MAIN(WorkersTest)
#include "tst_workers.moc"
