// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing claimed converted that is not, nothing written over, nothing unbounded: bad input and
// the faults of a real machine (a full disk, a killed child, a second writer, odd file names).
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"
#include "app/FileTableModel.h"
#include "core/NativePath.h"
#include "core/QuitOnSignal.h"
#include "core/SystemPlatform.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using State = FileResult::State;

// The checks here return from this helper alone: when one fails, the failure is recorded, but the
// calling test goes on to its next line. An existing file is emptied first, since WriteOnly
// truncates.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that is missing or cannot be opened reads as empty, just like an empty one. The tests
// therefore compare against contents that are not empty, such as "done" or "theirs".
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends a signal to the sox child that converts input, as another program would.
void signalSox(const QString &input, const char *signal)
{
    // The input's path is in the command line, not in the process name, so -f matches the whole
    // line. The "--" keeps a path from being taken for an option.
    QProcess::execute("pkill", {QStringLiteral("-%1").arg(signal), "-f", "--", input});
}

} // namespace

// Each test, and each data row, gets its own folder with "in" and "out", its own scripted platform
// and its own window, built by init() and taken down by cleanup(). A test drives the window as a
// user would, waits until the batch is over, then compares three accounts of it: the row's state
// and tip, the status text, and what really lies in the output folder. Tests use the installed sox
// unless they call useFakeSox() before they start the batch.
class SafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void conversionsThatEndShortAreFailed_data();
    void conversionsThatEndShortAreFailed();
    void failureReportedWithExitStatusZeroIsAFailure();
    void warningsMarkTheRow();
    void fullDiskFailsTheFilesThatDidNotFit_data();
    void fullDiskFailsTheFilesThatDidNotFit();
    void aNameTakenAfterRunIsNeverWrittenOver();
    void cancelRemovesOnlyWhatItWrote();
    void namesThatAreNotUtf8ConvertByTheirOwnBytes();
    void floodKeepsTheConsoleBounded_data();
    void floodKeepsTheConsoleBounded();
    void playlistsAreRefusedWhereTheyEnter();
    void specialFilesFailAtOnceWithoutSox();
    void walkSaysWhatItLeftOutAndGoesDeeperThanTheDescriptorLimit();
    void hangupEndsTheProgramLikeTerminate();
    void unsavableSettingsAreSaidOnce();

private:
    QString in(const QString &name) const { return m_dir->filePath("in/" + name); }
    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }
    void useFakeSox(const QString &mode)
    {
        // Emptied first, because the assignment alone would construct the new fake while the old
        // one still lived, and run the old one's destructor after it.
        m_fake.reset();
        m_fake = std::make_unique<FakeSox>(*m_platform, *m_dir, mode);
    }
    State stateOfRow(int row) const { return m_window->stateOfRow(row); }
    QString tipOfRow(int row) const { return m_window->tipOfRow(row); }
    QString status() const { return m_window->statusText(); }
    void selectToFormat(const QString &title)
    {
        QComboBox *toFormat = m_window->combo("toFormat");
        // A title that is not in the box gives index -1, which clears the selection instead of
        // choosing a format.
        toFormat->setCurrentIndex(toFormat->findData(title));
    }

    // Lives as long as the test object, unlike the members below, which init() and cleanup() renew
    // around each test.
    QTemporaryDir m_shared;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
    std::unique_ptr<FakeSox> m_fake;
};

void SafetyTest::initTestCase()
{
    // Made once: long enough to act on while sox encodes it.
    QVERIFY(m_shared.isValid());
    // Two minutes of stereo tone, which conversionsThatEndShortAreFailed() copies into its own
    // folder. If this fails, Qt Test runs none of the tests.
    QVERIFY(SoxTools::makeTone(m_shared.filePath("long.flac"), {"-r", "44100", "-c", "2"}, 120));
}

void SafetyTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath("in")) && QDir().mkpath(m_dir->filePath("out")));
    m_platform = std::make_unique<ScriptedPlatform>();
    // Set before the window is built, so that the output folder is in place whenever the window
    // asks for it.
    m_platform->settings.insert("path", m_dir->filePath("out"));
    m_window = std::make_unique<TestWindow>(*m_platform);
}

void SafetyTest::cleanup()
{
    // The window and the fake were both built on the platform, so they go before it. The folder
    // goes last, because rm still needs its path.
    m_window.reset();
    m_fake.reset();
    m_platform.reset();
    // rm takes what QDir cannot: names that are not UTF-8, paths longer than PATH_MAX.
    QProcess::execute("rm", {"-rf", m_dir->path()});
    m_dir.reset();
}

// The reason is a piece of text that the failed row's tip must contain. For the cut input that is
// the input's own name; status 137 is 128 + 9, the usual way to report a child ended by SIGKILL.
void SafetyTest::conversionsThatEndShortAreFailed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("input cut to 30% of its bytes") << "cut"
                                                   << "long.flac";
    QTest::newRow("sox sent SIGTERM by another program") << "TERM"
                                                         << "output is";
    QTest::newRow("sox killed by another program") << "KILL"
                                                   << "status 137";
    QTest::newRow("output folder removed while writing") << "rmdir"
                                                         << "not written";
}

// A cut input must be ready before Run, while the other faults need a conversion under way. Both
// paths then meet the same checks: a failed row with its reason, no output, and a status that
// counts the failure.
void SafetyTest::conversionsThatEndShortAreFailed()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QString input = in("long.flac");
    if (fault == "cut") {
        QVERIFY(SoxTools::makeTone(input, {"-r", "44100", "-c", "2"}, 3));
        QFile file(input);
        // Cutting the end leaves the header at the start of the file, so the input still opens as
        // FLAC and only runs out early. The size is multiplied before it is divided, since 3 / 10
        // alone is 0 in integers.
        QVERIFY(file.resize(file.size() * 3 / 10));
    } else {
        QVERIFY(QFile::copy(m_shared.filePath("long.flac"), input));
    }
    m_window->soxView->addFilesToArray({input});
    selectToFormat(".ogg");
    m_window->button("runButton")->click();
    if (fault != "cut") {
        // A signal sent before sox runs would reach nobody, so the test waits for a first file in
        // the output folder and then a little longer, to strike in the middle of the writing.
        QVERIFY(QTest::qWaitFor([&] { return FakeSox::filesWritten(out("")) == 1; }, 30000));
        QTest::qWait(200);
        if (fault == "rmdir")
            QVERIFY(QDir(out("")).removeRecursively());
        else
            signalSox(input, fault.toLatin1().constData());
    }
    QVERIFY(m_window->waitForIdle());
    QCOMPARE(stateOfRow(0), State::Failed);
    QVERIFY2(tipOfRow(0).contains(reason), qPrintable(tipOfRow(0)));
    QVERIFY(!QFile::exists(out("long.ogg")));
    // After "rmdir" the folder may be gone. Where it exists it must be empty, so a partial output
    // under another name fails the test too.
    if (QDir(out("")).exists())
        QCOMPARE(FakeSox::allFiles(out("")), QStringList{});
    QVERIFY2(status().startsWith("0 converted, 1 failed"), qPrintable(status()));
}

// The exit status says success here, so the failure and its "disk full" reason have to come from
// something else. The beep is counted to show that such a batch is announced once.
void SafetyTest::failureReportedWithExitStatusZeroIsAFailure()
{
    useFakeSox("exit0");
    m_window->soxView->addFilesToArray({in("a.wav")});
    QVERIFY(m_window->run());
    QCOMPARE(stateOfRow(0), State::Failed);
    QVERIFY2(tipOfRow(0).startsWith("disk full: "), qPrintable(tipOfRow(0)));
    QCOMPARE(FakeSox::allFiles(out("")), QStringList{});
    QCOMPARE(m_platform->beeps, 1);
}

// A clipped conversion still counts as converted, but in a state of its own. The tip starts with
// the output's path and keeps the warnings of both effects, not just the first or the last.
void SafetyTest::warningsMarkTheRow()
{
    useFakeSox("warn");
    m_window->soxView->addFilesToArray({in("a.wav")});
    QVERIFY(m_window->run());
    QCOMPARE(stateOfRow(0), State::ConvertedWithWarnings);
    QVERIFY2(tipOfRow(0).contains("rate clipped 3 samples") &&
                 tipOfRow(0).contains("dither clipped 1 samples") &&
                 tipOfRow(0).startsWith(out("a.wav")),
             qPrintable(tipOfRow(0)));
    QVERIFY2(status().startsWith("1 converted (1 with warnings) in"), qPrintable(status()));
}

void SafetyTest::fullDiskFailsTheFilesThatDidNotFit_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("roomKb");
    // Six inputs of 3 × 44100 × 2 × 2 = 529,200 bytes of samples each: three fit into the disk's
    // 2,097,152 bytes and a fourth does not. That is why the test can ask for at least one
    // converted WAV, which it does not for the encoders.
    QTest::newRow("WAV, written by sox") << ".wav" << 3 << 2048;
    QTest::newRow("AAC, written by ffmpeg") << ".aac" << 30 << 2048;
    // ffmpeg exits 0 where the disk fills as it writes the MP4's index; its words say why.
    QTest::newRow("AAC, room for the audio but not the index") << ".aac" << 1 << 40;
    QTest::newRow("Opus, written by opusenc") << ".opus" << 1 << 40;
}

void SafetyTest::fullDiskFailsTheFilesThatDidNotFit()
{
    QFETCH(QString, type);
    QFETCH(int, seconds);
    QFETCH(int, roomKb);
    // Only the output folder lies on the small disk; the inputs stay outside and take none of its
    // room. Mounting needs privileges, so the test is skipped where it is refused.
    if (mount("tmpfs", out("").toLocal8Bit().constData(), "tmpfs", 0, "size=2m") != 0)
        QSKIP("no tmpfs can be mounted here; the fake sox test covers the rule");
    const QString filler = m_dir->filePath("out/filler");
    // With 2048 the whole disk is free and no filler is needed. With 40 the filler takes (2048 -
    // 40) × 1024 = 2,056,192 bytes and leaves about 40 KB for the outputs.
    if (roomKb < 2048) {
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        QVERIFY(fill.write(QByteArray((2048 - roomKb) * 1024, 'x')) > 0);
    }
    // Six are more than the disk holds (noise for the encoders, which they cannot shrink).
    for (int i = 0; i < 6; ++i) {
        const QString input = in(QStringLiteral("t%1.flac").arg(i));
        if (type == ".wav")
            QVERIFY(SoxTools::makeTone(input, {"-r", "44100", "-c", "2", "-b", "16"}, seconds));
        else
            QCOMPARE(QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", input,
                                               "synth", QString::number(seconds), "whitenoise"}),
                     0);
    }
    selectToFormat(type);
    m_window->soxView->addFilesToArray({m_dir->filePath("in")});
    // The result is kept and checked only after the unmounting, because a failing check returns
    // from the test at once and would leave the disk mounted.
    const bool ran = m_window->run();
    QStringList converted;
    QStringList reasons;
    for (int row = 0; row < 6; ++row) {
        if (stateOfRow(row) == State::Converted)
            converted << m_window->soxView->outputFiles().at(row);
        else
            reasons << tipOfRow(row);
    }
    QStringList left = FakeSox::allFiles(out(""));
    // The filler is the test's own file and must not count as a leftover. Where none was written,
    // this changes nothing.
    left.removeAll("filler");
    QStringList durations;
    // The lengths must be read now, as the files vanish with the disk. WAV is compared to the last
    // digit soxi prints; encoded files are rounded to a tenth of a second, since encoders may pad
    // the audio a little.
    for (const QString &output : std::as_const(converted))
        durations << (type == ".wav" ? SoxTools::soxi(output, 'D')
                                     : QString::number(
                                           SoxTools::probe(output, "duration").toDouble(), 'f', 1));
    umount(out("").toLocal8Bit().constData());
    QVERIFY(ran);
    // If all six had fitted, the disk never filled and the rest would prove nothing.
    QVERIFY2(converted.size() < 6, qPrintable(converted.join(' ')));
    if (type == ".wav")
        QVERIFY(!converted.isEmpty());
    // Every file claimed converted is whole; nothing else is left on the disk.
    QCOMPARE(durations,
             QStringList(converted.size(),
                         type == ".wav" ? QString("3.000000") : QString::number(seconds, 'f', 1)));
    // One file for each converted row: a truncated output left behind by a failed row would make
    // this count larger.
    QCOMPARE(left.size(), converted.size());
    // And every other one says why in plain words.
    for (const QString &reason : std::as_const(reasons))
        QVERIFY2(reason.startsWith("disk full: "), qPrintable(reason));
    QVERIFY2(status().contains(QStringLiteral("%1 failed").arg(6 - converted.size())),
             qPrintable(status()));
}

void SafetyTest::aNameTakenAfterRunIsNeverWrittenOver()
{
    useFakeSox("args");
    // The delay on f1 keeps the batch running while the test takes the names.
    m_fake->set("SLOW_MATCH", "/in/f1.wav");
    m_fake->set("SLOW_SECONDS", "1");
    // song.wav is there before Run, so that song's output is planned as song1.wav.
    writeFile(out("song.wav"), "older");
    m_window->soxView->addFilesToArray({in("f1.wav"), in("f2.wav"), in("song.wav")});
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return FakeSox::filesWritten(out("")) == 2; }, 20000));
    // Another program (or a second window) takes the three names meanwhile.
    writeFile(out("f1.wav"), "theirs 1");
    writeFile(out("f2.wav"), "theirs 2");
    writeFile(out("song1.wav"), "theirs song");
    QVERIFY(m_window->waitForIdle());
    // The other program's three files must keep their bytes; the conversions have to step aside to
    // new names.
    QCOMPARE(readFile(out("f1.wav")), QByteArray("theirs 1"));
    QCOMPARE(readFile(out("f2.wav")), QByteArray("theirs 2"));
    QCOMPARE(readFile(out("song1.wav")), QByteArray("theirs song"));
    // The number is appended to the base name, so f1 becomes f11 and f2 becomes f21.
    QCOMPARE(readFile(out("f11.wav")), QByteArray("done"));
    QCOMPARE(readFile(out("f21.wav")), QByteArray("done"));
    // The next number of the name the numbers count from, not a number added to the number.
    QCOMPARE(readFile(out("song2.wav")), QByteArray("done"));
    // The list and the tips must give the names really written, not those planned at Run.
    QCOMPARE(m_window->soxView->outputFiles(),
             (QStringList{out("f11.wav"), out("f21.wav"), out("song2.wav")}));
    QCOMPARE(tipOfRow(1), out("f21.wav"));
}

// Another program's file appears under the planned output name while the conversion runs. After
// the cancel that file must be the only one left, bytes unchanged, so removal has to go by what
// the run itself wrote and not by the planned name.
void SafetyTest::cancelRemovesOnlyWhatItWrote()
{
    useFakeSox("slow");
    m_window->soxView->addFilesToArray({in("f1.wav")});
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return FakeSox::filesWritten(out("")) == 1; }, 20000));
    writeFile(out("f1.wav"), "theirs");
    m_window->button("cancelButton")->click();
    QVERIFY(m_window->waitForIdle());
    QCOMPARE(FakeSox::allFiles(out("")), QStringList{"f1.wav"});
    QCOMPARE(readFile(out("f1.wav")), QByteArray("theirs"));
}

void SafetyTest::namesThatAreNotUtf8ConvertByTheirOwnBytes()
{
    // "café" in Latin-1, and a look-alike: the UTF-8 bytes of "caf" and U+FFFD.
    const QByteArray latin1 = QFile::encodeName(in("")) + "caf\xe9.flac";
    // The dot after each escape matters: a hex escape takes in every hex digit that follows it, so
    // a letter from a to f there would change the bytes.
    const QByteArray lookAlike = QFile::encodeName(in("")) + "caf\xef\xbf\xbd.flac";
    // The two lengths tell the files apart later. If the Latin-1 name were turned into text and
    // back, it would become the look-alike's name, and both outputs would last 0.6 s.
    QVERIFY(SoxTools::makeTone(in("short.flac"), {}, 0.3));
    QVERIFY(SoxTools::makeTone(in("long.flac"), {}, 0.6));
    // Made under plain names and then renamed by the system call, because a QString cannot carry
    // the lone byte 0xE9 through to the file system.
    QVERIFY(::rename(QFile::encodeName(in("short.flac")).constData(), latin1.constData()) == 0);
    QVERIFY(::rename(QFile::encodeName(in("long.flac")).constData(), lookAlike.constData()) == 0);
    m_window->soxView->addFilesToArray({m_dir->filePath("in")});
    // Both names look the same as text, so a list that dropped duplicates by their text would hold
    // one entry here.
    QCOMPARE(m_window->soxView->inputFiles().size(), 2);
    QVERIFY(m_window->run());
    QCOMPARE(stateOfRow(0), State::Converted);
    QCOMPARE(stateOfRow(1), State::Converted);
    // Read back through links of plain names, by sox itself.
    const QByteArray outFolder = QFile::encodeName(out(""));
    // soxi is given its path as a QString, which cannot spell the Latin-1 name; the link's target
    // can hold the raw bytes.
    QVERIFY(::symlink((outFolder + "caf\xe9.wav").constData(),
                      QFile::encodeName(m_dir->filePath("a.wav")).constData()) == 0);
    QVERIFY(::symlink((outFolder + "caf\xef\xbf\xbd.wav").constData(),
                      QFile::encodeName(m_dir->filePath("b.wav")).constData()) == 0);
    QCOMPARE(SoxTools::soxi(m_dir->filePath("a.wav"), 'D').toDouble(), 0.3);
    QCOMPARE(SoxTools::soxi(m_dir->filePath("b.wav"), 'D').toDouble(), 0.6);
    // Shown for people with U+FFFD; both rows are there.
    const QAbstractItemModel *table = m_window->table()->model();
    const QString shown = table->index(0, FileTableModel::NameColumn).data().toString() +
                          table->index(1, FileTableModel::NameColumn).data().toString();
    QCOMPARE(shown.count("caf\ufffd.flac"), 2);
}

void SafetyTest::floodKeepsTheConsoleBounded_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("jobs");
    QTest::newRow("quiet, one at a time") << false << 1;
    QTest::newRow("verbose, one at a time") << true << 1;
    QTest::newRow("verbose, two at once") << true << 2;
}

// Both jobs print far more than the console may keep. The text must stay under a fixed size, yet
// hold one note of what was left out and the closing "flood done" for each job, which shows that
// the end survives as well as the start.
void SafetyTest::floodKeepsTheConsoleBounded()
{
    QFETCH(bool, verbose);
    QFETCH(int, jobs);
    useFakeSox("flood");
    m_fake->set("FLOOD_BYTES", QByteArray::number(8 * 1024 * 1024));
    m_window->soxView->addFilesToArray({in("a.wav"), in("b.wav")});
    m_window->checkBox("verboseSwitch")->setChecked(verbose);
    m_window->setJobs(jobs);
    QVERIFY(m_window->run(120000));
    const QString text = m_window->consoleText();
    // Two floods of 8 MB: the start and end of each, and what was left out.
    QVERIFY2(text.size() < 4 * WorkerProtocol::outputBudget + 1000,
             qPrintable(QString::number(text.size())));
    QCOMPARE(text.count("bytes of output left out"), 2);
    QCOMPARE(text.count("fake sox: flood done"), 2);
    QCOMPARE(stateOfRow(0), State::Converted);
}

// Playlists are turned away both from the file dialog and from a value set directly in the list.
// OTHER.PLS and typed.M3U are never created, so the refusal goes by the name's ending, in either
// case, and not by the contents.
void SafetyTest::playlistsAreRefusedWhereTheyEnter()
{
    const QString marker = m_dir->filePath("ran");
    const QString playlist = in("list.m3u");
    // The entry holds a shell command that would create the marker file. Its absence after the run
    // shows that no shell got to expand the entry.
    writeFile(playlist, ("http://127.0.0.1:9/$(touch " + marker + ").wav\n").toUtf8());
    QVERIFY(SoxTools::makeTone(in("good.flac")));
    m_platform->fileAnswers << QStringList{playlist, in("OTHER.PLS"), in("good.flac")};
    m_window->button("addButton")->click();
    QCOMPARE(m_window->soxView->inputFiles(), QStringList{in("good.flac")});
    QVERIFY2(status().contains("Not added: 2 playlists, for example " + playlist),
             qPrintable(status()));

    m_window->soxView->setObjectValue(in("typed.M3U"), "files", 0);
    QCOMPARE(m_window->soxView->inputFiles(), QStringList{in("good.flac")});
    QVERIFY2(status().contains("playlist"), qPrintable(status()));
    QVERIFY(m_window->run());
    QVERIFY(!QFile::exists(marker));
}

void SafetyTest::specialFilesFailAtOnceWithoutSox()
{
    useFakeSox("args");
    // Opening a pipe that has no writer blocks the reader, so a conversion that tried it would
    // hang; the run below has a 20-second limit.
    QVERIFY(mkfifo(QFile::encodeName(in("p.wav")).constData(), 0644) == 0);
    QVERIFY(QDir().mkpath(in("d.flac")));
    writeFile(in("r.wav"), "x");
    // The empty d.flac is reached twice, within "in" and by its own path, and adds no entry either
    // way. That leaves p.wav and r.wav.
    m_window->soxView->addFilesToArray({m_dir->filePath("in"), in("d.flac")});
    // A folder is walked whatever its name, never listed itself.
    QStringList entries = m_window->soxView->inputFiles();
    QCOMPARE(entries.size(), 2);
    QVERIFY(m_window->run(20000));
    for (int row = 0; row < 2; ++row) {
        // The rows are told apart by name, so the order of the walk does not matter.
        const bool regular = entries.at(row).endsWith("r.wav");
        QCOMPARE(stateOfRow(row), regular ? State::Converted : State::Failed);
        if (!regular)
            QCOMPARE(tipOfRow(row), QStringLiteral("not a regular file"));
    }
    // The one run belongs to r.wav; the pipe was refused before sox was started for it.
    QCOMPARE(m_fake->runs(), 1);
}

void SafetyTest::walkSaysWhatItLeftOutAndGoesDeeperThanTheDescriptorLimit()
{
    // 300 levels deep, walked with room for only 64 open files.
    QString deep = m_dir->filePath("deep");
    // This adds 600 characters, which still fits an ordinary path, so mkpath() can make it in one
    // call.
    for (int level = 0; level < 300; ++level)
        deep += "/d";
    QVERIFY(QDir().mkpath(deep));
    writeFile(deep + "/bottom.wav", "x");
    // Deeper than any program may open: components of 250 bytes.
    QByteArray longPath = QFile::encodeName(m_dir->filePath("deep/long"));
    QVERIFY(mkdir(longPath.constData(), 0755) == 0);
    int folder = open(longPath.constData(), O_RDONLY | O_DIRECTORY);
    const QByteArray component(250, 'n');
    // Twenty components of 250 bytes, each with its slash, make 5,020 bytes, more than the 4,096
    // of PATH_MAX. Such a path cannot be passed whole, so each level is made and opened relative
    // to the one above, and the parent is closed before going on.
    for (int level = 0; level < 20; ++level) {
        QVERIFY(mkdirat(folder, component.constData(), 0755) == 0);
        const int next = openat(folder, component.constData(), O_RDONLY | O_DIRECTORY);
        close(folder);
        folder = next;
    }
    const int file = openat(folder, "lost.wav", O_CREAT | O_WRONLY, 0644);
    close(file);
    close(folder);

    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    rlimit low = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. A walk that
    // kept one folder open per level would run out long before level 300.
    low.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &low);
    m_window->soxView->addFilesToArray({m_dir->filePath("deep")});
    // The limit holds for the whole process, so it is restored before any check can end the test
    // early.
    setrlimit(RLIMIT_NOFILE, &old);
    QCOMPARE(m_window->soxView->inputFiles(), QStringList{deep + "/bottom.wav"});
    QVERIFY2(status().contains("1 path too long to open was left out, for example " +
                               m_dir->filePath("deep/long/")),
             qPrintable(status()));
}

void SafetyTest::hangupEndsTheProgramLikeTerminate()
{
    // Must exist before the signal is raised, since SIGHUP by default ends the process, here the
    // test program itself.
    QuitOnSignal quitOnSignal;
    QSignalSpy quit(&quitOnSignal, &QuitOnSignal::quitRequested);
    raise(SIGHUP);
    // Counts only a request that arrives while this event loop runs, so the request must come
    // through the loop and not from within raise().
    QVERIFY(quit.wait(2000));
}

void SafetyTest::unsavableSettingsAreSaidOnce()
{
    m_platform->settingsWritable = false;
    m_platform->folderAnswers << m_dir->filePath("in");
    m_window->button("changeOutputButton")->click();
    QVERIFY2(status().contains("could not be saved"), qPrintable(status()));
    // Clearing the line makes a second message visible: the next setting cannot be saved either,
    // and the line must stay empty.
    m_window->child<QLabel>("statusLine")->clear();
    m_window->child<QSpinBox>("parallelJobs")->setValue(2);
    QCOMPARE(status(), QString());

    // The real store, where its folder cannot be made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null/settings");
    // /dev/null is not a folder, so nothing can be created below it, not even by root, whom mere
    // permissions would not stop. The path set above applies to the whole process from then on;
    // the other tests keep to the scripted platform.
    SystemPlatform platform;
    QVERIFY(!platform.setSetting("path", "/x"));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(SafetyTest)
#include "tst_safety.moc"
