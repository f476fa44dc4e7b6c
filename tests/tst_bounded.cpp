// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing hangs and nothing reads what it should not: batch-converter-cli from outside against a
// hostile machine and hostile files, with the faults injected for real (a stopped worker, a FIFO
// behind a playlist, limits set with prlimit, a small tmpfs, inputs cut short).
#include "SoxTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// What a finished run of the CLI left behind.
struct Result {
    // The exit code, or -1 when the program was ended by a signal; a real exit code is never
    // negative.
    int status = -1;
    QString out;
    QString err;
};

// The processes a process started that are still its children.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    // The kernel keeps this list per thread, and the path names the main thread, whose id equals
    // the process's. One arg() fills both places marked %1.
    QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    // A process that has ended has no such file any more, and its list is simply empty.
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray &word : list.readAll().split(' '))
            if (!word.trimmed().isEmpty())
                children << word.trimmed().toLongLong();
    return children;
}

// A process and everything below it.
QList<qint64> treeOf(qint64 pid)
{
    // The process itself comes first, then each child with all that is below it. The result is a
    // snapshot: processes started later are not in it.
    QList<qint64> tree{pid};
    for (const qint64 child : childrenOf(pid))
        tree << treeOf(child);
    return tree;
}

bool alive(qint64 pid)
{
    // No file at all means the process has ended and has been waited for, which counts as not
    // alive just like a zombie.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A zombie is gone for every purpose here; only its parent has not looked yet.
    return status.open(QIODevice::ReadOnly) && !status.readAll().contains("State:\tZ");
}

// The processes whose command line holds words.
QList<qint64> processesWith(const QByteArray &words)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        // /proc also holds folders such as sys and net; their names are no numbers, which the flag
        // tells apart from a pid.
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // The kernel separates the arguments by null bytes, so words is found only if it lies
        // within a single argument.
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(words) &&
            alive(pid))
            found << pid;
    }
    return found;
}

// Hidden files count too, so a staged file whose name begins with a dot cannot be overlooked.
// Subfolders are left out, and a folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// input -> {state, reason} of the JSON lines of a run.
QMap<QString, QPair<QString, QString>> statesOf(const QString &out)
{
    QMap<QString, QPair<QString, QString>> states;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        // Only lines about a file are kept, so the keys are inputs alone. If an input were
        // reported twice, its last line would stand.
        if (!object.contains("summary"))
            states.insert(object.value("input").toString(),
                          {object.value("state").toString(), object.value("reason").toString()});
    }
    return states;
}

// A failed check returns from this function only; the test is marked as failed, but its caller
// carries on. The file is closed on return, which program() relies on, as Linux does not run a
// file still open for writing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class BoundedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aPlaylistInDisguiseReadsNoOtherFile_data();
    void aPlaylistInDisguiseReadsNoOtherFile();
    void aStageThatMakesNoProgressFailsItsFile_data();
    void aStageThatMakesNoProgressFailsItsFile();
    void decodedInputsCutShortFail_data();
    void decodedInputsCutShortFail();
    void verificationJudgesOnlyTheAudio_data();
    void verificationJudgesOnlyTheAudio();
    void aStoppedWorkerFailsItsFileAndTheBatchGoesOn();
    void everyStopEndsWithinTwoSeconds_data();
    void everyStopEndsWithinTwoSeconds();
    void nothingOutlivesTheProgram();
    void aLowDescriptorLimitStillConvertsEverything_data();
    void aLowDescriptorLimitStillConvertsEverything();
    void fewProcessesAreCalledSo_data();
    void fewProcessesAreCalledSo();
    void aFullDiskIsCalledSo_data();
    void aFullDiskIsCalledSo();
    void namesThatCannotExistAreRefusedBeforeConverting();
    void aDryRunForetellsWhatCannotBeDecoded();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // An executable script standing in for a program, in a folder put first on PATH.
    QString program(const QString &name, const QByteArray &body);
    QProcessEnvironment environment() const;
    // The returned process belongs to m_cli and is valid until the next start() or cleanup().
    QProcess *start(const QStringList &arguments, const QProcessEnvironment &environment);
    // With through given, that program is started instead and gets the CLI as its last words:
    // "prlimit" with "--nofile=64" runs prlimit --nofile=64, then the CLI and its arguments.
    Result run(const QStringList &arguments, const QProcessEnvironment &environment,
               const QString &through = {}, const QStringList &throughArguments = {});
    // The CLI's workers once there are count of them, each with a sox below it.
    QList<qint64> workersConverting(qint64 cli, int count);

    // Copies of a long input, made once, whose conversion (to MP3 at 48 kHz in stereo) takes
    // some seconds: one still converting when the test acts.
    void copyLong(const QString &to) const;
    const QStringList m_slowly{"--rate", "48000", "--channels", "2", "--type", "mp3"};

    // Lives as long as the test object, unlike m_dir, so the long input is made only once.
    QTemporaryDir m_shared;
    std::unique_ptr<QTemporaryDir> m_dir;
    // A member and not a local, so that cleanup() can still reach the program after a check has
    // returned from the test early.
    std::unique_ptr<QProcess> m_cli;
};

// Ten minutes at 8000 samples of 2 bytes per second are only 9.6 MB, cheap to copy, yet slow to
// turn into 48 kHz stereo MP3. If this fails, Qt Test runs none of the tests.
void BoundedTest::initTestCase()
{
    QVERIFY(SoxTools::makeTone(m_shared.filePath("long.wav"), {"-r", "8000", "-c", "1", "-b", "16"},
                               600));
}

void BoundedTest::copyLong(const QString &to) const
{
    QVERIFY(QFile::copy(m_shared.filePath("long.wav"), to));
}

void BoundedTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // bin stays empty unless a test calls program(), and then every program is found further along
    // PATH.
    QVERIFY(QDir().mkpath(path("in")) && QDir().mkpath(path("out")) && QDir().mkpath(path("bin")));
}

void BoundedTest::cleanup()
{
    if (m_cli && m_cli->state() != QProcess::NotRunning) {
        // The loop lists the whole tree before the first signal is sent. Once a parent is dead its
        // children belong to another process and could no longer be found from here. SIGKILL also
        // ends processes that a test has stopped.
        for (const qint64 pid : treeOf(m_cli->processId()))
            ::kill(pid_t(pid), SIGKILL);
        m_cli->waitForFinished();
    }
    // The program goes before the folder it was started in.
    m_cli.reset();
    m_dir.reset();
}

QString BoundedTest::program(const QString &name, const QByteArray &body)
{
    const QString file = path("bin/" + name);
    writeFile(file, body);
    // Without the execute permission the search along PATH would pass over the script and find the
    // real program.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
}

QProcessEnvironment BoundedTest::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // In front of the rest, so a script from program() wins over an installed program of the same
    // name. It takes effect only in tests that pass this environment on and not the system's.
    environment.insert("PATH", path("bin") + ":" + environment.value("PATH"));
    return environment;
}

QProcess *BoundedTest::start(const QStringList &arguments, const QProcessEnvironment &environment)
{
    m_cli = std::make_unique<QProcess>();
    m_cli->setProcessEnvironment(environment);
    m_cli->setWorkingDirectory(m_dir->path());
    m_cli->start(QStringLiteral(BATCH_CONVERTER_CLI), arguments);
    // processId() is valid only once the program has started, and the callers look for its
    // children right away.
    m_cli->waitForStarted();
    return m_cli.get();
}

Result BoundedTest::run(const QStringList &arguments, const QProcessEnvironment &environment,
                        const QString &through, const QStringList &throughArguments)
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(m_dir->path());
    if (through.isEmpty())
        cli.start(QStringLiteral(BATCH_CONVERTER_CLI), arguments);
    else
        cli.start(through, throughArguments + QStringList{BATCH_CONVERTER_CLI} + arguments);
    // Reads both output channels while it waits, so a program that writes a lot does not block on
    // a full pipe.
    cli.waitForFinished(120000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

QList<qint64> BoundedTest::workersConverting(qint64 cli, int count)
{
    QList<qint64> workers;
    // Too few after the wait: the caller's comparison says so.
    [[maybe_unused]] const bool found = QTest::qWaitFor(
        [&] {
            // Each look starts afresh, so a worker that has ended since the last one is not
            // carried along.
            workers.clear();
            // A worker counts only once it has a child: before that no conversion is under way
            // that a test could interrupt.
            for (const qint64 worker : childrenOf(cli))
                if (childrenOf(worker).size() > 0)
                    workers << worker;
            return workers.size() >= count;
        },
        20000);
    return workers;
}

void BoundedTest::aPlaylistInDisguiseReadsNoOtherFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The %1 is filled in by the test with the file the playlist names, whose path is known only
    // once the folder exists.
    const QByteArray hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\n%1\n#EXT-X-ENDLIST\n";
    QTest::newRow("an HLS index named .m4a") << "song.m4a" << hls;
    QTest::newRow("an HLS index named .opus") << "song.opus" << hls;
    QTest::newRow("an HLS index named .mka") << "song.mka" << hls;
    QTest::newRow("an HLS index named .wma") << "song.wma" << hls;
    QTest::newRow("a concat list named .m4a")
        << "song.m4a" << QByteArray("ffconcat version 1.0\nfile '%1'\n");
}

void BoundedTest::aPlaylistInDisguiseReadsNoOtherFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    // The file it names is a FIFO: whoever opens it to read lets the writer below go on.
    const QString named = path("secret.ts");
    // Opening a FIFO for writing blocks until somebody opens it for reading, which is what makes
    // the writer below a witness.
    QCOMPARE(mkfifo(QFile::encodeName(named).constData(), 0600), 0);
    writeFile(path("in/" + name), content.replace("%1", QFile::encodeName(named)));
    QProcess writer;
    // The shell opens the redirection before it runs printf, so it waits there. The path is handed
    // over as $0 and not pasted into the script, so no character in it needs escaping.
    writer.start("sh", {"-c", "printf x > \"$0\"", named});
    QVERIFY(writer.waitForStarted());
    // And a real file of audio, which the output would hold.
    QVERIFY(SoxTools::makeTone(path("secret.wav"), {}, 1));
    // replace() changed content in place above, so %1 is gone by now; the name of the FIFO is what
    // has to be exchanged for the real audio file.
    writeFile(path("in/other-" + name),
              content.replace(QFile::encodeName(named), QFile::encodeName(path("secret.wav"))));
    const Result result =
        run({"--type", "wav", path("in/" + name), path("in/other-" + name), "-o", path("out")},
            QProcessEnvironment::systemEnvironment());
    QCOMPARE(result.status, 1);
    // One failure for each input, the one that names the FIFO and the one that names real audio.
    QCOMPARE(result.err.count("failed: "), 2);
    QVERIFY2(result.err.contains("the decoder ffmpeg"), qPrintable(result.err));
    QCOMPARE(filesIn(path("out")), QStringList());
    // Nobody opened the FIFO.
    QCOMPARE(writer.state(), QProcess::Running);
    // With no reader the shell would wait in its open for good.
    writer.kill();
    writer.waitForFinished();
}

void BoundedTest::aStageThatMakesNoProgressFailsItsFile_data()
{
    // The first script uses exec, so that the sleep is the decoder's own process, and its 30 s
    // outlast the 15 s the test allows. The second drops -f and the two whitelists with their
    // values, but only up to the first -i, so that options for the output stay. It then runs
    // ffmpeg by its full path, since the bare name could find the script again.
    QTest::addColumn<QByteArray>("decoder");
    QTest::newRow("a decoder that does nothing") << QByteArray("#!/bin/sh\nexec sleep 30\n");
    // The real ffmpeg without what holds it to its input: it follows the playlist to a FIFO
    // nobody writes, and waits there.
    QTest::newRow("a decoder that follows a playlist to a FIFO") << QByteArray(
        "#!/usr/bin/python3\n"
        "import os, sys\n"
        "words, kept, before = sys.argv[1:], [], True\n"
        "while words:\n"
        "    word = words.pop(0)\n"
        "    if before and word in ('-f', '-protocol_whitelist', '-format_whitelist'):\n"
        "        words.pop(0)\n"
        "        continue\n"
        "    if word == '-nofind_stream_info':\n"
        "        continue\n"
        "    before = before and word != '-i'\n"
        "    kept.append(word)\n"
        "os.execv('/usr/bin/ffmpeg', ['ffmpeg'] + kept)\n");
}

void BoundedTest::aStageThatMakesNoProgressFailsItsFile()
{
    QFETCH(QByteArray, decoder);
    // Found through the PATH of environment(), which is why run() gets that one below.
    program("ffmpeg", decoder);
    const QString fifo = path("stuck.ts");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Both rows get the same playlist; the decoder that only sleeps never looks at it.
    writeFile(path("in/stuck.m4a"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\n" +
                                        QFile::encodeName(fifo) + "\n#EXT-X-ENDLIST\n");
    QVERIFY(SoxTools::makeTone(path("in/fine.flac"), {}, 1));
    QElapsedTimer timer;
    timer.start();
    // One job at a time puts fine.flac behind the stuck file, so it is converted only if the batch
    // gets past the stall.
    const Result result = run({"--jobs", "1", "--stall-limit", "2", "--json", "--type", "wav",
                               path("in/stuck.m4a"), path("in/fine.flac"), "-o", path("out")},
                              environment());
    // Far above the limit of 2 s, to leave room for a slow machine, and still below the 30 s of
    // the sleeping decoder.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result.status, 1);
    const auto states = statesOf(result.out);
    QCOMPARE(states.value(path("in/stuck.m4a")).first, QStringLiteral("failed"));
    QCOMPARE(
        states.value(path("in/stuck.m4a")).second,
        QStringLiteral("made no progress for 2 s: it read and wrote nothing, and was stopped"));
    // Converted although the ffmpeg on PATH is unusable, so a FLAC input does not depend on it.
    QCOMPARE(states.value(path("in/fine.flac")).first, QStringLiteral("converted"));
    QCOMPARE(filesIn(path("out")), QStringList{"fine.wav"});
    // The folder's name is unique to this row, so a process that mentions it can only be a
    // leftover of this run.
    QVERIFY(processesWith(QFile::encodeName(m_dir->path())).isEmpty());
}

void BoundedTest::decodedInputsCutShortFail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("whileConverting");
    // A redirection that the script puts after the ffmpeg command. Empty lets its messages
    // through; "2>/dev/null" hides them, and the loss has to be noticed in another way.
    QTest::addColumn<QByteArray>("decoderErrors");
    QTest::addColumn<QString>("reason");
    QTest::newRow("M4A, index at its end, cut while it converts")
        << "song.m4a" << QStringList{"-c:a", "aac"} << 120.0 << true << QByteArray()
        << "the decoder ffmpeg reported an error: ";
    // Its size changed under the conversion: that is what went wrong.
    QTest::newRow("the same, its decoder silent")
        << "song.m4a" << QStringList{"-c:a", "aac"} << 120.0 << true << QByteArray("2>/dev/null")
        << "the input file was changed while it was converted";
    QTest::newRow("Matroska cut in half")
        << "song.mka" << QStringList{"-c:a", "flac"} << 8.0 << false << QByteArray()
        << "the decoder ffmpeg reported an error: ";
    // The front of the file survives the cut and still gives the full length, so the failure can
    // be told from audio that ends before 8.00 s.
    QTest::newRow("the same, its decoder silent")
        << "song.mka" << QStringList{"-c:a", "flac"} << 8.0 << false << QByteArray("2>/dev/null")
        << " of 8.00 s";
}

void BoundedTest::decodedInputsCutShortFail()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    QFETCH(double, seconds);
    QFETCH(bool, whileConverting);
    QFETCH(QByteArray, decoderErrors);
    QFETCH(QString, reason);
    QVERIFY(SoxTools::makeTone(path("tone.wav"), {"-r", "44100", "-c", "2"}, seconds));
    const QString input = path("in/" + name);
    QVERIFY(SoxTools::transcode(path("tone.wav"), input, codec));
    // The decoder's stream drained at a bounded pace, so that a cut comes after it has read the
    // index and before it has read far.
    program("ffmpeg", "#!/bin/sh\n/usr/bin/ffmpeg \"$@\" " + decoderErrors +
                          " | /usr/bin/python3 -c 'import sys, time\n"
                          "while block := sys.stdin.buffer.read(262144):\n"
                          "    sys.stdout.buffer.write(block)\n"
                          "    sys.stdout.flush()\n"
                          "    time.sleep(0.02)'\n");
    // Taken while the file is whole; both cuts are reckoned from it.
    const qint64 size = QFileInfo(input).size();
    if (!whileConverting)
        QVERIFY(QFile::resize(input, size / 2));
    QProcess *cli = start({"--json", "--type", "flac", input, "-o", path("out")}, environment());
    // A staged file that already has bytes shows that the decoder has read the index and delivers
    // audio. Cutting earlier would test an input that was broken from the start.
    if (whileConverting) {
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList staged = filesIn(path("out"));
                return !staged.isEmpty() && QFileInfo(path("out/" + staged.first())).size() > 0;
            },
            20000));
        // Shortens the file in place. The decoder keeps it open and meets the new end a third of
        // the way in.
        QVERIFY(QFile::resize(input, size / 3));
    }
    QVERIFY(cli->waitForFinished(60000));
    QCOMPARE(cli->exitCode(), 1);
    const auto states = statesOf(QString::fromUtf8(cli->readAllStandardOutput()));
    QCOMPARE(states.value(input).first, QStringLiteral("failed"));
    // Only a part is compared, since the program's own words follow or precede it in the full
    // reason.
    QVERIFY2(states.value(input).second.contains(reason), qPrintable(states.value(input).second));
    // Audio had been written by then in the rows cut while converting, and none of it may remain,
    // under a final name or a staged one.
    QCOMPARE(filesIn(path("out")), QStringList());
}

void BoundedTest::verificationJudgesOnlyTheAudio_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");
    QTest::newRow("AAC") << "aac"
                         << "m4a";
    QTest::newRow("Opus") << "opus"
                          << "opus";
    QTest::newRow("FLAC") << "flac"
                          << "flac";
    QTest::newRow("MP3") << "mp3"
                         << "mp3";
}

void BoundedTest::verificationJudgesOnlyTheAudio()
{
    QFETCH(QString, type);
    QFETCH(QString, extension);
    // A cover whose PNG header claims a picture of thousands of millions of pixels.
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // 2100 bytes of plain text follow the header, so the picture cannot be decoded. A verification
    // that looked at more than the audio would stumble over it.
    png += QByteArray("garbage").repeated(300);
    writeFile(path("cover.png"), png);
    QVERIFY(SoxTools::makeTone(path("in/song.flac"), {"-r", "44100", "-c", "2"}, 2));
    // Puts the cover into the FLAC file, so that it travels with the tags into the output.
    QCOMPARE(QProcess::execute(TAG_TOOL, {"write", path("in/song.flac"), path("cover.png")}), 0);
    const Result result = run({"--verify", "--type", type, path("in/song.flac"), "-o", path("out")},
                              QProcessEnvironment::systemEnvironment());
    // QVERIFY2 and not QCOMPARE, so that a failure prints what the program said.
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(filesIn(path("out")), QStringList{"song." + extension});
    // The tone lasts 2 s, and the margin allows for small differences between formats. A probe
    // that finds nothing gives 0 and fails as well.
    QVERIFY(SoxTools::probe(path("out/song." + extension), "duration").toDouble() > 1.9);
}

void BoundedTest::aStoppedWorkerFailsItsFileAndTheBatchGoesOn()
{
    copyLong(path("in/long.wav"));
    QVERIFY(SoxTools::makeTone(path("in/short.flac"), {}, 1));
    // With one job at a time short.flac has to wait for long.wav, so it shows whether the batch
    // goes on after the worker has been given up.
    QProcess *cli =
        start(QStringList{"--jobs", "1", "--json"} + m_slowly +
                  QStringList{path("in/long.wav"), path("in/short.flac"), "-o", path("out")},
              QProcessEnvironment::systemEnvironment());
    const QList<qint64> workers = workersConverting(cli->processId(), 1);
    QCOMPARE(workers.size(), 1);
    // Listed while the worker still lives; after its end nothing would connect its sox to it any
    // more.
    const QList<qint64> below = treeOf(workers.constFirst());
    // SIGSTOP cannot be caught or ignored. The worker remains as a process but does nothing, so
    // its silence is the only sign the program gets.
    QCOMPARE(::kill(pid_t(workers.constFirst()), SIGSTOP), 0);
    QVERIFY(cli->waitForFinished(40000));
    QCOMPARE(cli->exitCode(), 1);
    const auto states = statesOf(QString::fromUtf8(cli->readAllStandardOutput()));
    QCOMPARE(states.value(path("in/long.wav")).first, QStringLiteral("failed"));
    QVERIFY2(states.value(path("in/long.wav")).second.contains("the worker stopped answering"),
             qPrintable(states.value(path("in/long.wav")).second));
    QCOMPARE(states.value(path("in/short.flac")).first, QStringLiteral("converted"));
    // The type mp3 comes from m_slowly. Nothing staged for long.wav may be left beside it.
    QCOMPARE(filesIn(path("out")), QStringList{"short.mp3"});
    // The stopped worker has to be gone too, not just the sox below it.
    for (const qint64 pid : below)
        QVERIFY(!alive(pid));
}

void BoundedTest::everyStopEndsWithinTwoSeconds_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void BoundedTest::everyStopEndsWithinTwoSeconds()
{
    QFETCH(int, signal);
    for (const char *name : {"a.wav", "b.wav"})
        copyLong(path(QStringLiteral("in/") + name));
    QProcess *cli =
        start(QStringList{"--jobs", "2"} + m_slowly + QStringList{path("in"), "-o", path("out")},
              QProcessEnvironment::systemEnvironment());
    // Both have to be converting before they are stopped, or the test would time the end of an
    // idle program.
    const QList<qint64> workers = workersConverting(cli->processId(), 2);
    QCOMPARE(workers.size(), 2);
    QList<qint64> below;
    // Stopped: they hear nothing, neither the stop nor their orders' end.
    for (const qint64 worker : workers) {
        // treeOf() begins with the worker itself, so below holds the workers as well as their
        // children.
        below << treeOf(worker);
        QCOMPARE(::kill(pid_t(worker), SIGSTOP), 0);
    }
    // Started just before the signal, so that finding the workers does not count.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(pid_t(cli->processId()), signal), 0);
    QVERIFY(cli->waitForFinished(10000));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // The same code for all three signals. It is not 128 plus the signal's number, which would be
    // 143 for SIGTERM and 129 for SIGHUP.
    QCOMPARE(cli->exitCode(), 130);
    for (const qint64 pid : below)
        QVERIFY(!alive(pid));
    QCOMPARE(filesIn(path("out")), QStringList());
}

void BoundedTest::nothingOutlivesTheProgram()
{
    // Two minutes of audio each, so that the conversions last long enough to be seen by the loop
    // below.
    for (const char *name : {"a.flac", "b.flac", "c.flac"})
        QVERIFY(SoxTools::makeTone(path(QStringLiteral("in/") + name), {"-r", "48000", "-c", "2"},
                                   120));
    QProcess *cli = start({"--jobs", "3", "--type", "mp3", path("in"), "-o", path("out")},
                          QProcessEnvironment::systemEnvironment());
    // Every process started below the program, as it runs.
    QSet<qint64> started;
    // Returns false after 20 ms if the program still runs, so the tree is looked at about fifty
    // times a second. The set keeps each pid once however often it is seen.
    while (!cli->waitForFinished(20))
        for (const qint64 pid : treeOf(cli->processId()))
            started.insert(pid);
    QCOMPARE(cli->exitCode(), 0);
    started.remove(cli->processId());
    // Too few processes seen would leave the loop below with next to nothing to check.
    QVERIFY(started.size() >= 3);
    for (const qint64 pid : std::as_const(started))
        QVERIFY2(!alive(pid), qPrintable(QString::number(pid)));
}

void BoundedTest::aLowDescriptorLimitStillConvertsEverything_data()
{
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<QString>("type");
    QTest::newRow("64, to MP3") << 64 << "mp3";
    QTest::newRow("64, to Opus") << 64 << "opus";
    QTest::newRow("32, to FLAC") << 32 << "flac";
}

void BoundedTest::aLowDescriptorLimitStillConvertsEverything()
{
    QFETCH(int, descriptors);
    QFETCH(QString, type);
    for (int i = 0; i < 24; ++i)
        QVERIFY(SoxTools::makeTone(path(QStringLiteral("in/%1.flac").arg(i)), {}, 0.2));
    // 15 jobs on 32 descriptors come to about two for each, on 64 to about four, too few for all
    // of them to hold their pipes and files at once. prlimit sets the limit and then becomes the
    // program, whose children inherit it.
    const Result result = run({"--jobs", "15", "--type", type, path("in"), "-o", path("out")},
                              QProcessEnvironment::systemEnvironment(), "prlimit",
                              {QStringLiteral("--nofile=%1").arg(descriptors)});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // One output for each input: a shortage may slow the batch down but must not cost a file.
    QCOMPARE(filesIn(path("out")).size(), 24);
}

void BoundedTest::fewProcessesAreCalledSo_data()
{
    // The kernel counts this limit over all processes and threads of the user, not just those of
    // this program.
    QTest::addColumn<QString>("limit");
    QTest::newRow("three processes") << "--nproc=3";
    // Not even the worker that reads the FLAC files' CUE sheets starts.
    QTest::newRow("two processes") << "--nproc=2";
}

void BoundedTest::fewProcessesAreCalledSo()
{
    QFETCH(QString, limit);
    // The limit holds for root only where root has given up its powers: the program runs as
    // nobody then, in folders nobody may use.
    for (int i = 0; i < 6; ++i)
        QVERIFY(SoxTools::makeTone(path(QStringLiteral("in/%1.flac").arg(i)), {}, 0.2));
    // One input that needs the decoder, beside six that do not, so that both kinds meet the limit.
    QVERIFY(SoxTools::transcode(path("in/0.flac"), path("in/6.m4a"), {"-c:a", "aac"}));
    // Qt keeps permissions as one hexadecimal digit each for owner, user, group and others, hence
    // 0x7777 where chmod would take 0777. A temporary folder is open to its owner alone, and
    // nobody could not even enter it.
    for (const QString &folder : {m_dir->path(), path("in"), path("out")})
        QVERIFY(QFile(folder).setPermissions(QFileDevice::Permissions(0x7777)));
    QStringList through{limit};
    QString runner = "prlimit";
    if (geteuid() == 0) {
        // The order matters: setpriv first changes to the user and group 65534 and drops the other
        // groups, then prlimit sets the limit for what runs as that user.
        runner = "setpriv";
        through =
            QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "prlimit"} + through;
    }
    const Result result = run({"--jobs", "4", "--type", "opus", path("in"), "-o", path("out")},
                              QProcessEnvironment::systemEnvironment(), runner, through);
    // Where the shortage strikes varies from run to run, so either code is accepted, but never
    // success.
    QVERIFY2(result.status == 1 || result.status == 2, qPrintable(result.err));
    // The text is split first, so ^ stands for the beginning of each line.
    const QStringList failures =
        result.err.split('\n').filter(QRegularExpression("^(failed|not started): "));
    QVERIFY2(!failures.isEmpty(), qPrintable(result.err));
    for (const QString &failure : failures)
        QVERIFY2(failure.contains("no more processes") ||
                     failure.contains("no room for another thread") ||
                     failure.contains("Cancelled before it started") ||
                     failure.contains("could not be started"),
                 qPrintable(failure));
    // A shortage must not be passed off as a missing program or a crash, which would send the user
    // looking in the wrong place.
    QVERIFY2(!result.err.contains("not installed") && !result.err.contains("signal"),
             qPrintable(result.err));
}

void BoundedTest::aFullDiskIsCalledSo_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("MP3, whose writer says \"Unknown error -1\"") << "mp3";
    QTest::newRow("Opus, whose encoder says \"write failed\"") << "opus";
    QTest::newRow("AAC") << "aac";
    QTest::newRow("FLAC") << "flac";
}

void BoundedTest::aFullDiskIsCalledSo()
{
    QFETCH(QString, type);
    const QString small = path("small");
    QDir().mkpath(small);
    // The size caps the folder at 524288 bytes, a disk that really fills up and needs no simulated
    // error. The other rows are skipped in the same way where mounting is not allowed.
    if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=512k") != 0)
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    // A guard and not an owner: its deleter unmounts the folder on every way out of the test, a
    // failed check included, so that cleanup() can remove it. MNT_DETACH works even while
    // something still uses the mount.
    const std::unique_ptr<const QString, void (*)(const QString *)> unmount(
        &small,
        [](const QString *folder) { umount2(QFile::encodeName(*folder).constData(), MNT_DETACH); });
    // Noise hardly compresses, so a minute of it overruns the small disk: at 128 kbit/s it makes
    // 960000 bytes. The input lies outside the tmpfs and takes none of its space.
    QCOMPARE(QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", path("in/noise.flac"),
                                       "synth", "60", "whitenoise"}),
             0);
    const Result result = run({"--json", "--type", type, path("in/noise.flac"), "-o", small},
                              QProcessEnvironment::systemEnvironment());
    QCOMPARE(result.status, 1);
    // The cause has to lead the reason, ahead of whatever the writer or encoder itself reported.
    const QString reason = statesOf(result.out).value(path("in/noise.flac")).second;
    QVERIFY2(reason.startsWith("disk full: "), qPrintable(reason));
    // The part that did fit must be removed again.
    QCOMPARE(filesIn(small), QStringList());
}

void BoundedTest::namesThatCannotExistAreRefusedBeforeConverting()
{
    // 251 bytes and ".au" is a name the file system takes; with ".flac" in its place it is not.
    const QString name = QString(251, QLatin1Char('n'));
    // 251 + 3 = 254 bytes fit within the 255 a name may have, so the input can be made; 251 + 5 =
    // 256 for the output do not.
    QVERIFY(SoxTools::makeTone(path("in/" + name + ".au"), {}, 0.5));
    QVERIFY(SoxTools::makeTone(path("in/fine.au"), {}, 0.5));
    const QStringList arguments{"--json", "--type", "flac", path("in"), "-o", path("out")};
    const Result planned =
        run(QStringList{"--dry-run"} + arguments, QProcessEnvironment::systemEnvironment());
    const Result real = run(arguments, QProcessEnvironment::systemEnvironment());
    QCOMPARE(planned.status, 1);
    QCOMPARE(real.status, 1);
    // The dry run and the real one must agree, down to the reason, so the name is judged while
    // planning and not when the output fails to open.
    for (const Result &result : {planned, real}) {
        const auto state = statesOf(result.out).value(path("in/" + name + ".au"));
        QCOMPARE(state.first, QStringLiteral("refused"));
        QVERIFY2(state.second.startsWith("the output's name cannot exist: ") &&
                     state.second.contains("256 bytes long, more than the 255"),
                 qPrintable(state.second));
    }
    // One refused name does not hold up the other file, though the exit code is 1 all the same.
    QCOMPARE(filesIn(path("out")), QStringList{"fine.flac"});
}

void BoundedTest::aDryRunForetellsWhatCannotBeDecoded()
{
    QVERIFY(SoxTools::makeTone(path("in/good.flac"), {}, 0.5));
    QVERIFY(SoxTools::transcode(path("in/good.flac"), path("in/good.m4a"), {"-c:a", "aac"}));
    QVERIFY(SoxTools::transcode(path("in/good.flac"), path("in/good.mka"), {"-c:a", "flac"}));
    // 1024 bytes of text under extensions of both kinds, those that need the decoder and one that
    // does not, so that each way of reading an input is tried.
    for (const char *name : {"junk.flac", "junk.m4a", "junk.mka", "junk.opus"})
        writeFile(path(QStringLiteral("in/") + name), QByteArray("not audio at all").repeated(64));
    const QStringList arguments{"--json", "--type", "wav", path("in"), "-o", path("out")};
    const Result planned =
        run(QStringList{"--dry-run"} + arguments, QProcessEnvironment::systemEnvironment());
    // Checked before the real run writes its files: the dry run must leave nothing behind.
    QCOMPARE(filesIn(path("out")), QStringList());
    const Result real = run(arguments, QProcessEnvironment::systemEnvironment());
    QCOMPARE(planned.status, 1);
    QCOMPARE(real.status, planned.status);
    const auto foretold = statesOf(planned.out);
    const auto happened = statesOf(real.out);
    // Both maps are sorted by input, so the order in which jobs finished does not matter; every
    // input has to appear in both.
    QCOMPARE(foretold.keys(), happened.keys());
    for (auto file = foretold.cbegin(); file != foretold.cend(); ++file) {
        // Only "planned" has another word once it is done. Any other state, such as "failed" for
        // junk.m4a, has to come true as it was foretold.
        const QString state = file.value().first == "planned" ? "converted" : file.value().first;
        QCOMPARE(happened.value(file.key()).first, state);
        QCOMPARE(state, QString(file.key().contains("junk") ? "failed" : "converted"));
        // The dry run has to say why, not just that the file will fail.
        if (state == "failed")
            QVERIFY2(!file.value().second.isEmpty(), qPrintable(file.key()));
    }
}

// Only a QCoreApplication is made, so these tests run without a display.
QTEST_GUILESS_MAIN(BoundedTest)
#include "tst_bounded.moc"
