// SPDX-License-Identifier: GPL-3.0-or-later
// What a sync asks of the worker processes: copies byte for byte through the same staging, flush
// and move as conversions, the input's time on each output, a name taken exactly or not at all,
// content hashes, an input written to while it is read, and removals of outputs only where they
// are what was recorded.
#include "ScriptedPlatform.h"
#include "SoxTools.h"
#include "TextConsole.h"
#include "VerboseSwitch.h"
#include "core/BatchRun.h"
#include "core/InputHashes.h"
#include "core/SyncRemoval.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <utime.h>

namespace
{

using Result = BatchRun::Result;
using WorkerProtocol::JobKind;
using WorkerProtocol::RemovalOutcome;

// An unopenable file gives an empty array, the same as an empty file does, so a comparison of two
// results means something only when one side is known to have content.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the state with stat() rather than through Qt, which keeps the nanoseconds. A path that
// can't be read gives a default FileStamp, and a folder gives a stamp just as a file does.
FileStamp stateOf(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The cast to qint64 comes before the multiplication, so it is done in 64 bits: 1000000000 s
    // becomes 10^18 ns, below the limit of about 9.2 * 10^18.
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Sets a file's time to a whole second in the past, as a library's files have.
void age(const QString &path, qint64 seconds)
{
    // Access and modification time are both set, and utime() takes whole seconds, so the
    // nanosecond part ends up zero and tests can compare with an exact product.
    const utimbuf times{time_t(seconds), time_t(seconds)};
    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but its
    // remaining lines still run.
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
}

// Looks in the given folder alone, not in those below it, so a test must ask once for each folder
// it wrote to. Hidden files are listed too, since a staging name may begin with a dot.
QStringList partsBelow(const QString &folder)
{
    QStringList found;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.fileName().endsWith(".part"))
            found << entry.filePath();
    return found;
}

} // namespace

class SyncJobsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void aCopyIsTheInputByteForByteWithItsTime();
    void aConversionGetsItsInputsTime();
    void anExactNameTakenMeanwhileFailsAndTouchesNothing();
    void hashesAreOfTheContent();
    void anInputWrittenToWhileItConvertsFails();
    void onlyOutputsAsRecordedAreRemoved();

private:
    // Both helpers only build a path and create nothing. With an empty name, out("") is the output
    // folder itself.
    QString in(const QString &name) const { return m_dir->filePath("in/" + name); }
    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }
    QList<BatchRun::JobEnd> run(const QList<BatchJob> &jobs, const BatchRun::Command &command,
                                const std::function<void()> &whileRunning = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPlatform m_platform;
    TextConsole m_console;
    VerboseSwitch m_verbose;
};

// QtTest calls this before each test function. Assigning the new directory destroys the previous
// QTemporaryDir and its files, so no test sees another's outputs.
void SyncJobsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_dir->filePath("in"));
    QDir().mkpath(m_dir->filePath("out"));
}

QList<BatchRun::JobEnd> SyncJobsTest::run(const QList<BatchJob> &jobs,
                                          const BatchRun::Command &command,
                                          const std::function<void()> &whileRunning)
{
    // One slot for each job, filled by job number, so results stand in the order of the jobs
    // whichever ends first. It is declared before the batch because the connected lambda writes
    // into it by reference.
    QList<BatchRun::JobEnd> ends(jobs.size());
    BatchRun batch(m_platform, m_console, m_verbose, jobs, command, 2);
    connect(&batch, &BatchRun::jobEnded, this,
            [&ends](int job, const BatchRun::JobEnd &end) { ends[job] = end; });
    // The connection has to be in place before the start, or an early end could be missed.
    batch.start();
    if (whileRunning)
        whileRunning();
    // Waiting this way runs the event loop, which delivers the signals. After 60 s it only warns
    // and returns the ends gathered so far, leaving the verdict to the caller's checks.
    if (!QTest::qWaitFor([&batch] { return !batch.isRunning(); }, 60000))
        qWarning("the batch did not end");
    return ends;
}

void SyncJobsTest::aCopyIsTheInputByteForByteWithItsTime()
{
    QVERIFY(SoxTools::makeTone(in("a.mp3"), {}, 1));
    QVERIFY(SoxTools::makeTone(in("deep.ogg"), {}, 1));
    // With a time far in the past, an output that merely kept the moment it was written could not
    // pass the check below.
    age(in("a.mp3"), 1000000000);
    BatchJob copy{in("a.mp3"), out("a.mp3")};
    copy.kind = JobKind::Copy;
    BatchJob deeper{in("deep.ogg"), out("new/folder/deep.ogg")};
    deeper.kind = JobKind::Copy;
    // This input is never made. Its job must fail alone while the two others in the same batch
    // succeed.
    BatchJob missing{in("gone.mp3"), out("gone.mp3")};
    missing.kind = JobKind::Copy;
    BatchRun::Command command;
    command.inputTime = true;
    command.hashInputs = true;
    const auto ends = run({copy, deeper, missing}, command);
    QCOMPARE(ends.at(0).result, Result::Converted);
    QCOMPARE(ends.at(0).output, out("a.mp3"));
    QCOMPARE(contents(out("a.mp3")), contents(in("a.mp3")));
    QCOMPARE(stateOf(out("a.mp3")).modified, 1000000000LL * 1000000000);
    // The state reported for the placed output must equal what stat() finds afterwards, in size
    // and to the nanosecond.
    QCOMPARE(ends.at(0).placed.size, stateOf(out("a.mp3")).size);
    QCOMPARE(ends.at(0).placed.modified, stateOf(out("a.mp3")).modified);
    QCOMPARE(ends.at(0).input.modified, stateOf(in("a.mp3")).modified);
    QCOMPARE(
        ends.at(0).inputHash,
        QCryptographicHash::hash(contents(in("a.mp3")), QCryptographicHash::Blake2b_256).toHex());
    // Its folders are made as a conversion's are.
    QCOMPARE(ends.at(1).result, Result::Converted);
    QCOMPARE(contents(out("new/folder/deep.ogg")), contents(in("deep.ogg")));
    QCOMPARE(ends.at(2).result, Result::Failed);
    QVERIFY(!QFile::exists(out("gone.mp3")));
    // No staging file may be left by the copies that succeeded or by the one that failed.
    QCOMPARE(partsBelow(out("")), QStringList{});
    QCOMPARE(partsBelow(out("new/folder")), QStringList{});
}

void SyncJobsTest::aConversionGetsItsInputsTime()
{
    QVERIFY(SoxTools::makeTone(in("a.flac"), {}, 1));
    age(in("a.flac"), 1200000000);
    // The input's time is asked for separately on the next line. The second run below leaves that
    // out and so shows the default.
    BatchRun::Command command{{}, {"-t", "flac"}, 0, true, false};
    command.inputTime = true;
    const auto ends = run({{in("a.flac"), out("a.flac")}}, command);
    QCOMPARE(ends.at(0).result, Result::Converted);
    QCOMPARE(stateOf(out("a.flac")).modified, 1200000000LL * 1000000000);
    QCOMPARE(ends.at(0).placed.modified, stateOf(out("a.flac")).modified);
    // Without it, an output is as new as its making.
    const auto plain = run({{in("a.flac"), out("b.flac")}}, {{}, {"-t", "flac"}, 0, true, false});
    QCOMPARE(plain.at(0).result, Result::Converted);
    // The bound lies between the input's 1200000000 s and the present, so an output that had taken
    // the input's time would fail here.
    QVERIFY(stateOf(out("b.flac")).modified > 1300000000LL * 1000000000);
}

void SyncJobsTest::anExactNameTakenMeanwhileFailsAndTouchesNothing()
{
    QVERIFY(SoxTools::makeTone(in("a.wav"), {}, 1));
    QFile taken(out("a.wav"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's");
    taken.close();
    BatchJob exact{in("a.wav"), out("a.wav")};
    exact.exactName = true;
    // Made from the exact job, so it keeps exactName and the same output: conversion and copy must
    // both refuse the name.
    BatchJob copy = exact;
    copy.kind = JobKind::Copy;
    const auto ends = run({exact, copy}, {{}, {"-t", "wav"}, 0, false, false});
    for (const BatchRun::JobEnd &end : ends) {
        QCOMPARE(end.result, Result::Failed);
        QVERIFY2(end.detail.contains("was taken meanwhile"), qPrintable(end.detail));
    }
    QCOMPARE(contents(out("a.wav")), QByteArray("someone else's"));
    // Hidden files are listed as well, so this rules out both a numbered neighbour and a forgotten
    // staging file.
    QCOMPARE(QDir(out("")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.wav"});
}

void SyncJobsTest::hashesAreOfTheContent()
{
    QVERIFY(SoxTools::makeTone(in("a.flac"), {}, 1));
    QVERIFY(SoxTools::makeTone(in("b.flac"), {}, 2));
    // The missing file stands in the middle to show that it keeps its place with an empty hash
    // instead of shifting the later ones or ending the run.
    InputHashes hashes(m_platform, {in("a.flac"), in("missing.flac"), in("b.flac")});
    QSignalSpy read(&hashes, &InputHashes::read);
    // The spy is attached after construction, so the signal has to come from the event loop, which
    // wait() runs.
    QVERIFY(read.wait(20000));
    const auto got = read.at(0).at(0).value<QList<QByteArray>>();
    const auto expected = [](const QString &path) {
        return QCryptographicHash::hash(contents(path), QCryptographicHash::Blake2b_256).toHex();
    };
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // argument at the commas inside the braces.
    QCOMPARE(got, (QList<QByteArray>{expected(in("a.flac")), {}, expected(in("b.flac"))}));
}

void SyncJobsTest::anInputWrittenToWhileItConvertsFails()
{
    // The output would hold neither the old audio nor the new.
    QVERIFY(SoxTools::makeTone(in("long.wav"), {"-r", "48000", "-c", "2"}, 120));
    const auto ends =
        run({{in("long.wav"), out("long.flac")}}, {{}, {"-t", "flac"}, 0, false, false}, [this] {
            // A staging file with bytes in it proves that the conversion has begun, so the write
            // below falls in the middle of it and not before.
            QVERIFY(QTest::qWaitFor(
                [this] {
                    const QStringList parts = partsBelow(out(""));
                    return !parts.isEmpty() && QFileInfo(parts.constFirst()).size() > 0;
                },
                20000));
            QFile input(in("long.wav"));
            // ReadWrite keeps the content, where WriteOnly alone would cut the file to nothing.
            QVERIFY(input.open(QIODevice::ReadWrite));
            // Bytes 1000 to 5095 are overwritten in place, so the input's size stays as it was and
            // can't give the change away.
            input.seek(1000);
            input.write(QByteArray(4096, '\x7f'));
        });
    QCOMPARE(ends.at(0).result, Result::Failed);
    QVERIFY2(ends.at(0).detail.contains("changed while it was converted"),
             qPrintable(ends.at(0).detail));
    QVERIFY(!QFile::exists(out("long.flac")));
}

void SyncJobsTest::onlyOutputsAsRecordedAreRemoved()
{
    for (const char *name : {"same.mp3", "longer.mp3", "touched.mp3"}) {
        QFile file(out(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("audio");
    }
    QDir().mkpath(out("folder.mp3"));
    // States are recorded before the files are altered: longer.mp3 then grows from 5 to 14 bytes,
    // and touched.mp3 keeps its size but gets another time.
    const FileStamp same = stateOf(out("same.mp3"));
    const FileStamp longer = stateOf(out("longer.mp3"));
    QFile grown(out("longer.mp3"));
    QVERIFY(grown.open(QIODevice::Append));
    grown.write(" and more");
    grown.close();
    const FileStamp touched = stateOf(out("touched.mp3"));
    age(out("touched.mp3"), 1000000000);
    // A file system that keeps times to 2 s gives them back rounded.
    QVERIFY(QFile::copy(out("same.mp3"), out("coarse.mp3")));
    // The recorded time is set 1.5 s before the one on disk, which is within the 2 s allowed, so
    // this output still counts as recorded.
    FileStamp coarse = stateOf(out("coarse.mp3"));
    coarse.modified -= 1500000000;

    // An album whose last output goes goes with it; a folder that holds anything else stays.
    QDir().mkpath(out("Artist/Album"));
    QVERIFY(QFile::copy(out("same.mp3"), out("Artist/Album/01.mp3")));
    const FileStamp album = stateOf(out("Artist/Album/01.mp3"));
    QVERIFY(QFile::copy(out("same.mp3"), out("Artist/other.txt")));

    // The order matters, since outcomes are matched by index. The folder is listed with its own
    // current state, so only its being a folder can make it count as changed.
    SyncRemoval removal(m_platform,
                        {{out("same.mp3"), same},
                         {out("longer.mp3"), longer},
                         {out("touched.mp3"), touched},
                         {out("gone.mp3"), same},
                         {out("folder.mp3"), stateOf(out("folder.mp3"))},
                         {out("coarse.mp3"), coarse},
                         {out("Artist/Album/01.mp3"), album}},
                        out(""));
    QList<std::pair<int, SyncRemoval::Outcome>> told;
    connect(&removal, &SyncRemoval::removed, this,
            [&told](int index, const SyncRemoval::Outcome &outcome) {
                told.append({index, outcome});
            });
    QSignalSpy finished(&removal, &SyncRemoval::finished);
    QVERIFY(finished.wait(20000));
    // The count is checked first, because the loop below uses the same index in the list of
    // expected outcomes.
    QCOMPARE(told.size(), 7);
    const QList<RemovalOutcome> expected{RemovalOutcome::Removed, RemovalOutcome::Changed,
                                         RemovalOutcome::Changed, RemovalOutcome::Missing,
                                         RemovalOutcome::Changed, RemovalOutcome::Removed,
                                         RemovalOutcome::Removed};
    for (int i = 0; i < told.size(); ++i) {
        QCOMPARE(told.at(i).first, i);
        QCOMPARE(told.at(i).second.outcome, expected.at(i));
    }
    QVERIFY(!QFile::exists(out("same.mp3")));
    QVERIFY(!QFile::exists(out("coarse.mp3")));
    QVERIFY(QFile::exists(out("longer.mp3")));
    QVERIFY(QFile::exists(out("touched.mp3")));
    QVERIFY(QFileInfo(out("folder.mp3")).isDir());
    // Album held only 01.mp3 and goes with it, while Artist stays because of other.txt.
    QVERIFY(!QFileInfo::exists(out("Artist/Album")));
    QVERIFY(QFileInfo::exists(out("Artist/other.txt")));
    QVERIFY(QFileInfo(out("")).isDir());
}

// No GUI is needed, but the application object is: the waits above run its event loop.
QTEST_GUILESS_MAIN(SyncJobsTest)
#include "tst_syncjobs.moc"
