// SPDX-License-Identifier: GPL-3.0-or-later
// batch-converter-cli --sync run as a nightly script would run it, with real sox: flat names that
// collide, changes, removals and times, hard links, copies of lossy inputs and of other files,
// bad manifests, two syncs at once, shards into one folder, and kills at random moments.
#include "SoxTools.h"
#include "TestWindow.h"
#include "app/FileTableModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace
{

// Runs the command line program with --sync as a child process, and in the last two tests the
// window as well, on tones made with real sox. Each test starts in a new temporary folder, builds
// a library in it with tone() and write(), and syncs it one or more times. What a run printed
// comes back as a Result, which jsonLines() splits into objects for summaryOf() and byInput().
// What it left on disk is read with filesBelow(), samples(), contents() and modified(). Between
// runs the state is carried by the output folder and the manifest the sync keeps inside it.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// The sync keeps its manifest.db in a folder of this name inside the output folder. filesBelow()
// skips it, and the manifest tests reach into it.
const QString syncFolderName = QStringLiteral(".batch-converter-sync");

Result runCli(const QStringList &arguments, const QString &folder)
{
    QProcess cli;
    // The tests pass names such as "Lib" and "out" relative to this folder.
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), arguments);
    cli.waitForFinished(180000);
    // An exit code means nothing after a crash, so a crashed run reports -1, which matches neither
    // the 0 nor the 2 the tests expect.
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// The window's choices for a sync into MP3 below the output folder, keeping the structure.
void chooseSyncToMp3(TestWindow &window)
{
    for (const auto &[name, word] :
         {std::pair{"toFormat", ".mp3"}, std::pair{"placement", "keep-structure"},
          std::pair{"whenTaken", "sync"}}) {
        // Items are found by their stored data and not by the text shown, so rewording a label
        // does not break the tests. For an unknown word findData gives -1, which would leave the
        // box with nothing chosen.
        QComboBox *choice = window.combo(name);
        choice->setCurrentIndex(choice->findData(QString::fromLatin1(word)));
    }
}

// Files below folder, relative, the sync's own folder aside.
QStringList filesBelow(const QString &folder)
{
    QStringList found;
    // Hidden files are listed too, so that a staging file left under a dotted name would show up
    // in a comparison. Entries come sorted by name within each folder, which is the order the
    // expected lists are written in.
    for (const QString &name : QDir(folder).entryList(
             QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + "/" + name;
        // This applies at every depth, as the function calls itself for each folder. Empty folders
        // leave no trace in the result, since a folder adds just the files found below it.
        if (name == syncFolderName)
            continue;
        if (QFileInfo(path).isDir())
            for (const QString &below : filesBelow(path))
                found << name + "/" + below;
        else
            found << name;
    }
    return found;
}

QList<QJsonObject> jsonLines(const QString &out)
{
    // A line that is not whole JSON becomes an empty object and is not dropped. The test that
    // kills a run relies on this: a line cut short has no "state" and fails its check there.
    QList<QJsonObject> objects;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

QJsonObject summaryOf(const QList<QJsonObject> &objects)
{
    for (const QJsonObject &object : objects)
        if (object.contains("summary"))
            return object.value("summary").toObject();
    // With no summary line the object is empty and its counts read as 0. An expected 0 therefore
    // says something just beside a count that is not 0 from the same summary.
    return {};
}

// input -> its line, for every line but the summary.
QHash<QString, QJsonObject> byInput(const QList<QJsonObject> &objects)
{
    // Keys are the inputs' absolute paths, as path() gives them. A second line for the same input
    // would replace the first, so tests that expect a line for each input also compare the size.
    QHash<QString, QJsonObject> lines;
    for (const QJsonObject &object : objects)
        if (!object.contains("summary"))
            lines.insert(object.value("input").toString(), object);
    return lines;
}

// The samples of a file as sox decodes them: an output in a lossless type holds its input's.
QByteArray samples(const QString &path)
{
    QProcess sox;
    // Raw output has no header, so files of different types can be compared by their audio alone.
    sox.start("sox", {path, "-t", "raw", "-"});
    sox.waitForFinished(60000);
    return sox.exitCode() == 0 ? sox.readAllStandardOutput() : QByteArray("unreadable");
}

qint64 modified(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Seconds and nanoseconds are joined in one number so that times compare exactly. The widening
    // comes before the multiplication: 1500000000 seconds become 1.5e18, which fits in 64 bits,
    // where the limit is about 9.2e18.
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

void setTime(const QString &path, qint64 nanoseconds)
{
    // The number is split again: 1500000000123456789 gives 1500000000 seconds and 123456789
    // nanoseconds. The first entry is the access time and the second the modification time, and
    // both are set alike.
    const timespec times[2] = {{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)},
                               {time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)}};
    // A failed check in a helper marks the test as failed but returns from the helper alone, so
    // the calling test runs on.
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void write(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made first, and a file already there is replaced. The QFile
    // closes at the end of the function, so the bytes are written out before the caller starts a
    // sync.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Holds the tests and the small helpers that work inside the current temporary folder. Qt Test
// runs the private slots as tests and treats init() and the _data slots specially, while path(),
// tone() and sync() are plain members and are not run by themselves.
class SyncTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void flatNamesStayWithTheirInputsAcrossRuns();
    void changesRemovalsAndTimes();
    void hardLinksAreInputsOfTheirOwn();
    void jsonAfterSigkillKeepsEveryFileThatEnded();
    void lossyInputsAndOtherFilesAreCopied();
    void badManifestsStopWithStatusTwoAndRemoveNothing_data();
    void badManifestsStopWithStatusTwoAndRemoveNothing();
    void aSecondSyncWaitsForTheFirst();
    void shardsSyncIntoOneFolder();
    void killedAtRandomMomentsNothingTwiceNothingLost();
    void theWindowKeepsTheFolderInSyncToo();
    void theWindowAndTheCommandLineShareOneSync();

private:
    // Gives the absolute path for a name in the temporary folder and creates nothing.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A tone whose length tells it from the others.
    void tone(const QString &name, double seconds)
    {
        // The name is relative to the temporary folder and may contain folders that do not exist
        // yet. An existing file is given a new tone, which is how tests change an input.
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).path()));
        QVERIFY(SoxTools::makeTone(path(name), {}, seconds));
    }
    Result sync(const QStringList &arguments)
    {
        // WAV is lossless, so samples() of an output can be compared with its input. A test that
        // wants another type either calls runCli() itself or adds a second --type after this one.
        return runCli(QStringList{"--sync", "--json", "--type", "wav"} << arguments, m_dir->path());
    }

    // Owns the folder of the running test. Replacing it deletes the former folder with everything
    // in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SyncTest::init()
{
    // Qt Test calls this before each test and also before each row of a data-driven one, so no
    // manifest or output is carried over from one to the next.
    m_dir = std::make_unique<QTemporaryDir>();
}

void SyncTest::flatNamesStayWithTheirInputsAcrossRuns()
{
    // Twenty folders of one x.flac each into one flat folder, then ten more folders that sort
    // before them: every input has exactly one output of its own audio, and keeps it.
    for (int i = 0; i < 20; ++i)
        tone(QStringLiteral("Lib/d%1/x.flac").arg(i, 2, 10, QChar('0')), 0.05 + i * 0.01);
    // No structure is kept and every input is called x.flac, so all twenty want the same output
    // name. Four jobs at once make the order in which they end uncertain.
    const Result first = sync({"--jobs", "4", "Lib", "-o", "out"});
    QCOMPARE(first.status, 0);
    QCOMPARE(filesBelow(path("out")).size(), 20);
    for (int i = 0; i < 10; ++i)
        tone(QStringLiteral("Lib/a%1/x.flac").arg(i), 0.3 + i * 0.01);
    // The first twenty tones last 0.05 to 0.24 seconds and the new ones 0.30 to 0.39. No two
    // inputs sound alike, so an output given to the wrong input shows in its samples.
    const Result second = sync({"--jobs", "4", "Lib", "-o", "out"});
    QCOMPARE(second.status, 0);
    const QList<QJsonObject> lines = jsonLines(second.out);
    QCOMPARE(summaryOf(lines).value("converted").toInt(), 10);
    QCOMPARE(summaryOf(lines).value("unchanged").toInt(), 20);
    const QHash<QString, QJsonObject> outputs = byInput(lines);
    // Unchanged inputs get a line as well, with the output they already have: 10 converted and 20
    // unchanged make 30.
    QCOMPARE(outputs.size(), 30);
    QSet<QString> taken;
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        const QString output = it->value("output").toString();
        // Two inputs that name the same output would mean that one had overwritten the other.
        QVERIFY2(!taken.contains(output), qPrintable(output));
        taken.insert(output);
        QCOMPARE(samples(output), samples(it.key()));
    }
    QCOMPARE(filesBelow(path("out")).size(), 30);
    // The first run's names are the second's.
    for (const QJsonObject &line : jsonLines(first.out))
        if (!line.contains("summary"))
            QCOMPARE(outputs.value(line.value("input").toString()).value("output"),
                     line.value("output"));
}

void SyncTest::changesRemovalsAndTimes()
{
    tone("Music/A/01.wav", 0.2);
    tone("Music/A/02.flac", 0.3);
    tone("Music/A/03.flac", 0.4);
    tone("Music/B/01.flac", 0.5);
    // The part below a second shows whether times are copied in full or rounded to seconds.
    setTime(path("Music/A/01.wav"), 1500000000LL * 1000000000 + 123456789);
    // What the sync did not make is never touched.
    write(path("out/Music/A/notes.txt"), "mine");
    // This file is named just as an output would be, but no input leads to it. It must be told
    // from the sync's own files by the record and not by its name.
    write(path("out/Music/A/04.wav"), "not an output of the sync");
    const QStringList arguments{"--keep-structure", "Music", "-o", "out"};
    // With --checksum each input's content hash is recorded too.
    QCOMPARE(sync(QStringList{"--checksum"} << arguments).status, 0);
    QCOMPARE(filesBelow(path("out")),
             (QStringList{"Music/A/01.wav", "Music/A/02.wav", "Music/A/03.wav", "Music/A/04.wav",
                          "Music/A/notes.txt", "Music/B/01.wav"}));
    // Each output has its input's time, to the nanosecond where the file system keeps it.
    QCOMPARE(modified(path("out/Music/A/01.wav")), modified(path("Music/A/01.wav")));
    for (const char *name : {"A/02", "A/03", "B/01"})
        QCOMPARE(modified(path(QStringLiteral("out/Music/%1.wav").arg(name))),
                 modified(path(QStringLiteral("Music/%1.flac").arg(name))));

    // 01's content changes but keeps its size and time: not looked at without --checksum.
    const qint64 time = modified(path("Music/A/01.wav"));
    const qint64 size = QFileInfo(path("Music/A/01.wav")).size();
    QProcess sox;
    // An uncompressed WAV of the same length has the same size whatever it sounds like, so a
    // different pitch changes the content alone. The check below makes sure of it, and then the
    // old time is put back.
    sox.start("sox", {"-n", path("Music/A/01.wav"), "synth", "0.2", "sine", "880"});
    QVERIFY(sox.waitForFinished(20000));
    QCOMPARE(QFileInfo(path("Music/A/01.wav")).size(), size);
    setTime(path("Music/A/01.wav"), time);
    // A different length gives this input a new size, so it is seen as changed without --checksum.
    tone("Music/A/02.flac", 0.6);
    QVERIFY(QFile::remove(path("Music/A/03.flac")));
    // B/01's output was edited: when its input goes, it stays.
    setTime(path("out/Music/B/01.wav"), 1600000000LL * 1000000000);
    QVERIFY(QFile::remove(path("Music/B/01.flac")));
    // A dry run foretells the run's states and reasons, and touches nothing.
    const QStringList before = filesBelow(path("out"));
    // The dry run has to come before the real one, as both must see the same pending changes for
    // their lines to agree.
    const Result dry = sync(QStringList{"--dry-run"} << arguments);
    QCOMPARE(dry.status, 0);
    QCOMPARE(filesBelow(path("out")), before);
    const Result second = sync(arguments);
    QCOMPARE(second.status, 0);
    const QHash<QString, QJsonObject> lines = byInput(jsonLines(second.out));
    const QHash<QString, QJsonObject> foretold = byInput(jsonLines(dry.out));
    QCOMPARE(foretold.keys(), lines.keys());
    for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
        const QString state = line->value("state").toString();
        // The one difference allowed is the word for a conversion: what the run calls "converted"
        // the dry run calls "planned". Removed, kept and unchanged files read the same in both.
        QCOMPARE(foretold.value(line.key()).value("state").toString(),
                 state == "converted" ? "planned" : state);
        QCOMPARE(foretold.value(line.key()).value("reason"), line->value("reason"));
    }
    QCOMPARE(lines.value(path("Music/A/01.wav")).value("state").toString(), "unchanged");
    QCOMPARE(lines.value(path("Music/A/02.flac")).value("state").toString(), "converted");
    QVERIFY(lines.value(path("Music/A/02.flac")).value("replaces").toBool());
    QCOMPARE(lines.value(path("Music/A/03.flac")).value("state").toString(), "removed");
    // Its input is gone just as 03's is, but its output no longer looks as the sync left it.
    // Deleting it could lose somebody's work, so the line says "kept" and gives the reason.
    QCOMPARE(lines.value(path("Music/B/01.flac")).value("state").toString(), "kept");
    QCOMPARE(lines.value(path("Music/B/01.flac")).value("output").toString(),
             path("out/Music/B/01.wav"));
    QVERIFY(lines.value(path("Music/B/01.flac"))
                .value("reason")
                .toString()
                .contains("changed since it was made"));
    // Of the first list just 03.wav is missing. 04.wav and notes.txt were not made by the sync,
    // and B/01.wav was kept because of its edit.
    QCOMPARE(filesBelow(path("out")),
             (QStringList{"Music/A/01.wav", "Music/A/02.wav", "Music/A/04.wav", "Music/A/notes.txt",
                          "Music/B/01.wav"}));
    QCOMPARE(samples(path("out/Music/A/02.wav")), samples(path("Music/A/02.flac")));
    QCOMPARE(modified(path("out/Music/A/02.wav")), modified(path("Music/A/02.flac")));
    QCOMPARE(contents(path("out/Music/A/notes.txt")), QByteArray("mine"));

    // With --checksum, what 01 holds is compared with what it held.
    const Result checked = sync(QStringList{"--checksum"} << arguments);
    QCOMPARE(checked.status, 0);
    QCOMPARE(byInput(jsonLines(checked.out)).value(path("Music/A/01.wav")).value("state"),
             "converted");
    // Here the output has the new pitch, where the run without --checksum had left the old one in
    // place.
    QCOMPARE(samples(path("out/Music/A/01.wav")), samples(path("Music/A/01.wav")));
    // And then nothing is left to do.
    const Result idle = sync(QStringList{"--checksum"} << arguments);
    // The two are A/01 and A/02, the inputs still in the library.
    QCOMPARE(summaryOf(jsonLines(idle.out)).value("unchanged").toInt(), 2);
    QCOMPARE(summaryOf(jsonLines(idle.out)).value("converted").toInt(), 0);
    // Without the folder B is gone from the sync, its kept output with it.
    QCOMPARE(summaryOf(jsonLines(idle.out)).value("kept").toInt(), 0);
    // The library not there (a drive not mounted): nothing is removed, and each output says so.
    QVERIFY(QDir(path("Music")).removeRecursively() && QDir().mkpath(path("Music")));
    const QStringList made = filesBelow(path("out"));
    const Result unmounted = sync(arguments);
    QCOMPARE(filesBelow(path("out")), made);
    // Both outputs are reported as kept, where a single missing input in a library that still
    // holds others has its output removed.
    QCOMPARE(summaryOf(jsonLines(unmounted.out)).value("kept").toInt(), 2);
    QVERIFY2(unmounted.out.contains("holds no input now"), qPrintable(unmounted.out));
}

void SyncTest::hardLinksAreInputsOfTheirOwn()
{
    tone("Lib/A/01.flac", 0.2);
    QVERIFY(QDir().mkpath(path("Lib/B")));
    // link() does not create folders, which is why Lib/B is made first. Afterwards both names are
    // equal entries for the same data, and neither of them is the original.
    QCOMPARE(::link(QFile::encodeName(path("Lib/A/01.flac")).constData(),
                    QFile::encodeName(path("Lib/B/01.flac")).constData()),
             0);
    // A symbolic link is the file it leads to.
    QVERIFY(QFile::link(path("Lib/A/01.flac"), path("Lib/A/again.flac")));
    const Result result = sync({"--keep-structure", "Lib", "-o", "out"});
    QCOMPARE(result.status, 0);
    // Three names lead to the same audio, but there are two outputs: one for each hard link and
    // none of its own for the symbolic link.
    QCOMPARE(filesBelow(path("out")).size(), 2);
    QVERIFY(filesBelow(path("out")).contains("Lib/B/01.wav"));
    // The samples are compared with the other name's file, as both names hold the same data.
    QCOMPARE(samples(path("out/Lib/B/01.wav")), samples(path("Lib/A/01.flac")));
}

void SyncTest::jsonAfterSigkillKeepsEveryFileThatEnded()
{
    // The name sorts before the others, so this input gets index 0 and starts first. With two jobs
    // it keeps one busy while the other works through the six short files.
    tone("Lib/00 long.flac", 900);
    for (int i = 1; i <= 6; ++i)
        tone(QStringLiteral("Lib/%1.flac").arg(i), 0.1);
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI),
              {"--sync", "--json", "--jobs", "2", "--type", "flac", "Lib", "-o", "out"});
    QVERIFY(cli.waitForStarted());
    // Its first file is long; the others end while it converts.
    const auto placed = [&] {
        QStringList outputs = filesBelow(path("out"));
        // A file still being written carries the suffix .part and is not an output yet.
        outputs.removeIf([](const QString &name) { return name.endsWith(".part"); });
        return outputs.size();
    };
    // Four of the six short files are waited for, so the kill falls while the run is under way.
    QVERIFY(QTest::qWaitFor([&] { return placed() >= 4; }, 60000));
    QTest::qWait(300);
    ::kill(pid_t(cli.processId()), SIGKILL);
    QVERIFY(cli.waitForFinished(10000));
    const QList<QJsonObject> lines = jsonLines(QString::fromUtf8(cli.readAllStandardOutput()));
    // Three are enough although four outputs were there, since a file is in place a moment before
    // its line is printed.
    QVERIFY(lines.size() >= 3);
    QSet<int> indexes;
    for (const QJsonObject &line : lines) {
        // A killed run does not reach its summary. Each line it did print must be whole and
        // describe a finished file, so a reader can use the output up to the point where it stops.
        QVERIFY(!line.contains("summary"));
        QCOMPARE(line.value("state").toString(), "converted");
        QVERIFY(line.contains("index"));
        indexes.insert(line.value("index").toInt());
        QCOMPARE(samples(line.value("output").toString()), samples(line.value("input").toString()));
    }
    QCOMPARE(indexes.size(), lines.size());
    // Index 0 is the long file, which was still converting when the kill came and so must not have
    // been reported.
    QVERIFY(!indexes.contains(0));
    // The next sync finds what the killed one made and makes only the rest.
    const Result next = runCli(
        {"--sync", "--json", "--jobs", "2", "--type", "flac", "Lib", "-o", "out"}, m_dir->path());
    QCOMPARE(next.status, 0);
    for (const QJsonObject &line : jsonLines(next.out))
        if (indexes.contains(line.value("index").toInt()))
            QCOMPARE(line.value("state").toString(), "unchanged");
}

void SyncTest::lossyInputsAndOtherFilesAreCopied()
{
    tone("Lib/A/01.flac", 0.2);
    tone("Lib/A/02.mp3", 0.3);
    tone("Lib/A/03.ogg", 0.3);
    // The option below asks for "cover.jpg" in small letters, so this name shows that the match
    // ignores case.
    write(path("Lib/A/Cover.JPG"), "a picture");
    write(path("Lib/A/disc.cue"), "a sheet");
    write(path("Lib/A/notes.txt"), "not asked for");
    // A time far in the past shows that a copy takes over its input's time and does not get that
    // of the run.
    setTime(path("Lib/A/02.mp3"), 1400000000LL * 1000000000);
    const QStringList arguments{"--sync",       "--json",           "--type",    "mp3",
                                "--copy-lossy", "--also-copy",      "cover.jpg", "--also-copy",
                                "*.cue",        "--keep-structure", "Lib",       "-o",
                                "out"};
    const Result first = runCli(arguments, m_dir->path());
    QCOMPARE(first.status, 0);
    // 03.ogg keeps its own suffix although the type asked for is mp3, as a lossy input is copied
    // and not encoded again. notes.txt matches neither of the two patterns and stays out.
    QCOMPARE(filesBelow(path("out")), (QStringList{"Lib/A/01.mp3", "Lib/A/02.mp3", "Lib/A/03.ogg",
                                                   "Lib/A/Cover.JPG", "Lib/A/disc.cue"}));
    for (const char *name : {"02.mp3", "03.ogg", "Cover.JPG", "disc.cue"}) {
        // Copies are compared byte by byte and not by their samples, because encoding again would
        // change the file even if it sounded the same.
        QCOMPARE(contents(path(QStringLiteral("out/Lib/A/%1").arg(name))),
                 contents(path(QStringLiteral("Lib/A/%1").arg(name))));
        QCOMPARE(modified(path(QStringLiteral("out/Lib/A/%1").arg(name))),
                 modified(path(QStringLiteral("Lib/A/%1").arg(name))));
    }
    const QHash<QString, QJsonObject> lines = byInput(jsonLines(first.out));
    QVERIFY(lines.value(path("Lib/A/02.mp3")).value("copy").toBool());
    QVERIFY(!lines.value(path("Lib/A/01.flac")).value("copy").toBool());
    // The lossless input is the one that was really encoded, and the type is read from the file
    // and not from its name.
    QCOMPARE(SoxTools::soxi(path("out/Lib/A/01.mp3"), 't'), "mp3");
    // The other files are kept current: a new picture is copied again, a sheet gone goes.
    write(path("Lib/A/Cover.JPG"), "another picture");
    QVERIFY(QFile::remove(path("Lib/A/disc.cue")));
    const Result second = runCli(arguments, m_dir->path());
    QCOMPARE(second.status, 0);
    QCOMPARE(contents(path("out/Lib/A/Cover.JPG")), QByteArray("another picture"));
    QVERIFY(!QFile::exists(path("out/Lib/A/disc.cue")));
    // The three are 01, 02 and 03. The picture was copied again and the sheet was removed.
    QCOMPARE(summaryOf(jsonLines(second.out)).value("unchanged").toInt(), 3);
    // Into a lossless type the lossy input is converted after all.
    QStringList lossless = arguments;
    // indexOf looks for a whole element equal to "mp3", which is the value after --type. The last
    // element is the output folder, changed as well so that this sync starts with a manifest of
    // its own.
    lossless[lossless.indexOf("mp3")] = "flac";
    lossless.last() = "flac";
    QCOMPARE(runCli(lossless, m_dir->path()).status, 0);
    QCOMPARE(SoxTools::soxi(path("flac/Lib/A/02.flac"), 't'), "flac");
}

void SyncTest::badManifestsStopWithStatusTwoAndRemoveNothing_data()
{
    // The number picks the branch of the test that spoils the manifest, and the text is what the
    // error must then say.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("damaged") << 0 << "is damaged";
    QTest::newRow("from a newer program") << 1 << "made by a newer Batch Converter";
    QTest::newRow("for another output folder") << 2 << "made for another output folder";
    // Pages that reading every row does not visit.
    QTest::newRow("with a damaged index") << 3 << "is damaged";
}

void SyncTest::badManifestsStopWithStatusTwoAndRemoveNothing()
{
    QFETCH(int, fault);
    QFETCH(QString, said);
    tone("Lib/a.flac", 0.2);
    tone("Lib/b.flac", 0.2);
    QCOMPARE(sync({"Lib", "-o", "out"}).status, 0);
    // One input goes and one is added, so there is work waiting. A sync that overlooked the fault
    // would remove a.wav and make c.wav, and the list of files below would show it.
    QVERIFY(QFile::remove(path("Lib/a.flac")));
    tone("Lib/c.flac", 0.2);
    QString folder = "out";
    const QString manifest = path("out/" + syncFolderName + "/manifest.db");
    if (fault == 0) {
        QFile file(manifest);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The first 100 bytes of an SQLite file are its header. They are left alone, so the file
        // still looks like a database and the damage shows once its pages are read.
        file.seek(100);
        file.write(QByteArray(2000, '\xff'));
    } else if (fault == 1) {
        {
            // The connection lives in a scope of its own because removeDatabase() expects that no
            // QSqlDatabase or query still uses it.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
            db.setDatabaseName(manifest);
            QVERIFY(db.open());
            // user_version is a number SQLite stores for the application and does not use itself.
            // The program must refuse one higher than it knows instead of guessing at the layout.
            QVERIFY(QSqlQuery(db).exec("PRAGMA user_version = 7"));
        }
        QSqlDatabase::removeDatabase("newer");
    } else if (fault == 3) {
        int page = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "index");
            db.setDatabaseName(manifest);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // sqlite_master lists the page at which each index starts, so the damage can be aimed
            // at an index while the table's rows stay readable.
            QVERIFY(query.exec("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND "
                               "tbl_name = 'outputs'") &&
                    query.next());
            page = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("index");
        QFile file(manifest);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Pages are counted from 1, so page 3 begins at byte 8192. The calculation relies on pages
        // of 4096 bytes, SQLite's default size.
        file.seek(qint64(page - 1) * 4096);
        file.write(QByteArray(4096, '\x5a'));
    } else {
        // The manifest is copied unchanged into a second folder along with one output. It is a
        // sound database, but it was made for "out" and so must not be used to decide what to
        // delete in "copy".
        folder = "copy";
        QVERIFY(QDir().mkpath(path("copy/" + syncFolderName)));
        QVERIFY(QFile::copy(path("out/a.wav"), path("copy/a.wav")));
        QVERIFY(QFile::copy(manifest, path("copy/" + syncFolderName + "/manifest.db")));
    }
    const QStringList before = filesBelow(path(folder));
    const Result result = sync({"Lib", "-o", folder});
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QVERIFY2(result.err.contains("nothing was done"), qPrintable(result.err));
    // The error goes to standard error, and a program reading the JSON gets no lines at all.
    QCOMPARE(result.out, QString());
    QCOMPARE(filesBelow(path(folder)), before);
    // A dry run says the same.
    QCOMPARE(sync({"--dry-run", "Lib", "-o", folder}).status, 2);
}

void SyncTest::aSecondSyncWaitsForTheFirst()
{
    // Ten minutes of audio keep the first sync busy long enough for the second to start while it
    // still runs.
    tone("Lib/long.flac", 600);
    for (int i = 0; i < 4; ++i)
        tone(QStringLiteral("Lib/%1.flac").arg(i), 0.1);
    QProcess first;
    first.setWorkingDirectory(m_dir->path());
    first.start(QStringLiteral(BATCH_CONVERTER_CLI),
                {"--sync", "--json", "--type", "flac", "Lib", "-o", "out"});
    // The manifest's appearance is the sign that the first sync has begun on the folder. Starting
    // the second before that would leave it open which of them comes first.
    QVERIFY(QTest::qWaitFor(
        [&] { return QFile::exists(path("out/" + syncFolderName + "/manifest.db")); }, 30000));
    QProcess second;
    second.setWorkingDirectory(m_dir->path());
    second.start(QStringLiteral(BATCH_CONVERTER_CLI),
                 {"--sync", "--json", "--type", "flac", "Lib", "-o", "out"});
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    // Never both at once: what the first made, the second finds made.
    const QJsonObject made = summaryOf(jsonLines(QString::fromUtf8(first.readAllStandardOutput())));
    const QJsonObject found =
        summaryOf(jsonLines(QString::fromUtf8(second.readAllStandardOutput())));
    // Five is the long file and the four short ones. The second sync had to read the manifest
    // after its wait and not before, or it would have converted some of them again.
    QCOMPARE(made.value("converted").toInt(), 5);
    QCOMPARE(found.value("converted").toInt(), 0);
    QCOMPARE(found.value("unchanged").toInt(), 5);
    // The notice goes to standard error, so the JSON on standard output stays readable by a
    // program.
    QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains("waiting"));
}

void SyncTest::shardsSyncIntoOneFolder()
{
    // Names that meet in one flat folder, shared out between three runs at once.
    QStringList inputs;
    // Eight folders with three files each make 24 inputs of 0.05 to 0.28 seconds, no two of the
    // same length. They are kept in the order made, so index 5 is d1/z.flac and index 11 is
    // d3/z.flac.
    for (int i = 0; i < 8; ++i)
        for (const char *name : {"x", "y", "z"}) {
            const QString input = QStringLiteral("Lib/d%1/%2.flac").arg(i).arg(QLatin1String(name));
            tone(input, 0.05 + inputs.size() * 0.01);
            inputs << path(input);
        }
    const auto shards = [&](const QStringList &extra) {
        // A QProcess can be neither copied nor moved, so the vector holds pointers. All three runs
        // are started before the first is waited for, which makes them work on the folder at the
        // same time.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int k = 1; k <= 3; ++k) {
            auto cli = std::make_unique<QProcess>();
            cli->setWorkingDirectory(m_dir->path());
            cli->start(QStringLiteral(BATCH_CONVERTER_CLI),
                       QStringList{"--sync", "--json", "--type", "wav", "--shard",
                                   QStringLiteral("%1/3").arg(k), "Lib", "-o", "out"}
                           << extra);
            runs.push_back(std::move(cli));
        }
        QHash<QString, QJsonObject> lines;
        for (const auto &cli : runs) {
            // Problems are warned about here and not checked with QVERIFY, whose plain return does
            // not fit a lambda that returns a value. The callers check the number and state of the
            // collected lines.
            cli->waitForFinished(120000);
            if (cli->exitCode() != 0)
                qWarning("%s", cli->readAllStandardError().constData());
            for (const QJsonObject &line :
                 jsonLines(QString::fromUtf8(cli->readAllStandardOutput())))
                if (!line.contains("summary")) {
                    // Each input is one shard's.
                    if (lines.contains(line.value("input").toString()))
                        qWarning("two shards had %s", qPrintable(line.value("input").toString()));
                    lines.insert(line.value("input").toString(), line);
                }
        }
        return lines;
    };
    const QHash<QString, QJsonObject> first = shards({});
    // Together the shards must cover every input: one left out by all three would make the count
    // smaller.
    QCOMPARE(first.size(), 24);
    QSet<QString> outputs;
    for (const QString &input : std::as_const(inputs)) {
        QCOMPARE(first.value(input).value("state").toString(), "converted");
        const QString output = first.value(input).value("output").toString();
        outputs.insert(output);
        QCOMPARE(samples(output), samples(input));
    }
    // The names x, y and z each occur eight times, and the shards choose names while the others do
    // too. 24 different outputs show that none of them took a name another had given away.
    QCOMPARE(outputs.size(), 24);
    QCOMPARE(filesBelow(path("out")).size(), 24);
    for (const int gone : {0, 5, 11})
        QVERIFY(QFile::remove(inputs.at(gone)));
    const QHash<QString, QJsonObject> second = shards({});
    // The three removed inputs still get a line each, so the count is again 24: 21 unchanged and 3
    // removed. Each removal is reported although the missing file can no longer be found by
    // walking the library.
    QCOMPARE(second.size(), 24);
    for (int i = 0; i < inputs.size(); ++i)
        QCOMPARE(second.value(inputs.at(i)).value("state").toString(),
                 i == 0 || i == 5 || i == 11 ? "removed" : "unchanged");
    QCOMPARE(filesBelow(path("out")).size(), 21);
}

void SyncTest::killedAtRandomMomentsNothingTwiceNothingLost()
{
    // A nightly sync killed with SIGKILL at any moment, again and again, with the tree changing
    // between: then a sync that ends. Nothing converted twice, nothing lost, nothing removed that
    // the sync did not make.
    const quint32 seed = QRandomGenerator::global()->generate();
    // The seed is printed so that the same choices of files and waiting times can be used again
    // after a failure.
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    // Maps each input's absolute path to the round in which its content was last written. Inputs
    // that are deleted leave the map, so at the end it describes the library as it should be.
    QHash<QString, int> version;
    int made = 0;
    const auto add = [&](const QString &name, int round) {
        // Lengths run from 0.1 to 54.1 seconds in steps of 9 and then start again, so a run has
        // both files that end at once and files a kill can interrupt.
        tone(name, 0.1 + (made++ % 7) * 9);
        version.insert(path(name), round);
    };
    for (int i = 0; i < 14; ++i)
        add(QStringLiteral("Lib/%1/t%2.flac").arg(QChar('A' + i % 3)).arg(i), 0);
    // Two files the sync did not make, one of them with an audio name among the outputs. Both must
    // survive every run.
    write(path("out/Lib/A/mine.wav"), "someone's");
    write(path("out/readme.txt"), "someone's too");
    // Counts conversions by input and version together. An input may be converted again after it
    // has changed, but the same content not twice.
    QHash<std::pair<QString, int>, int> conversions;
    int killed = 0;
    for (int round = 1; round <= 8; ++round) {
        QProcess cli;
        cli.setWorkingDirectory(m_dir->path());
        cli.start(QStringLiteral(BATCH_CONVERTER_CLI),
                  {"--sync", "--json", "--jobs", "3", "--keep-structure", "--type", "flac", "Lib",
                   "-o", "out"});
        QVERIFY(cli.waitForStarted());
        // Each run gets between 20 and 799 milliseconds. One that ends within that time is not
        // killed and does not count as such.
        if (!cli.waitForFinished(random.bounded(20, 800))) {
            ::kill(pid_t(cli.processId()), SIGKILL);
            QVERIFY(cli.waitForFinished(10000));
            ++killed;
        }
        // Lines printed before the kill count too. What they report as converted must not be
        // converted again by a later run.
        for (const QJsonObject &line : jsonLines(QString::fromUtf8(cli.readAllStandardOutput())))
            if (line.value("state").toString() == "converted") {
                const QString input = line.value("input").toString();
                ++conversions[{input, version.value(input)}];
            }
        // The tree changes between the nights.
        const QStringList now = version.keys();
        const QString changed = now.at(random.bounded(int(now.size())));
        // tone() wants a name relative to the temporary folder, so the folder and the slash after
        // it are cut off. The new lengths run from 0.313 to 1.013 seconds and match none that
        // add() uses, so the content really changes.
        tone(changed.mid(m_dir->path().size() + 1), 0.213 + round * 0.1);
        version[changed] = round;
        // This happens in rounds 3 and 6. If the draw falls on the file just changed, nothing is
        // removed in that round.
        if (round % 3 == 0) {
            const QString gone = now.at(random.bounded(int(now.size())));
            if (gone != changed) {
                QVERIFY(QFile::remove(gone));
                version.remove(gone);
            }
        }
        add(QStringLiteral("Lib/%1/new%2.flac").arg(QChar('A' + round % 3)).arg(round), round);
    }
    qInfo("%d of 8 runs killed", killed);
    // This run is left to end by itself. It has to clear up what the kills left behind and take in
    // the changes made after the last round.
    const Result last = runCli({"--sync", "--json", "--jobs", "3", "--keep-structure", "--type",
                                "flac", "Lib", "-o", "out"},
                               m_dir->path());
    QCOMPARE(last.status, 0);
    const QHash<QString, QJsonObject> lines = byInput(jsonLines(last.out));
    for (const QJsonObject &line : lines)
        if (line.value("state").toString() == "converted") {
            const QString input = line.value("input").toString();
            ++conversions[{input, version.value(input)}];
        }
    // A version that changed before any run could report it has no entry here, so each entry
    // present must be exactly 1.
    for (auto it = conversions.cbegin(); it != conversions.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 (version %2) converted %3 times")
                                                 .arg(it.key().first)
                                                 .arg(it.key().second)
                                                 .arg(it.value())));
    QStringList expected{"Lib/A/mine.wav", "readme.txt"};
    for (auto it = version.cbegin(); it != version.cend(); ++it) {
        const QJsonObject line = lines.value(it.key());
        // Every input still in the library must have an output now, made either by this run or by
        // an earlier one.
        QVERIFY2(line.value("state") == "converted" || line.value("state") == "unchanged",
                 qPrintable(it.key()));
        QCOMPARE(samples(line.value("output").toString()), samples(it.key()));
        // Cutting off the output folder leaves the relative form that filesBelow() returns, and
        // the sort further down brings the list into the same order.
        expected << line.value("output").toString().mid(path("out/").size());
    }
    expected.sort();
    // Every input's output, the files that were someone's, and nothing else: no output of a
    // removed input, no staging file.
    QCOMPARE(filesBelow(path("out")), expected);
    QCOMPARE(contents(path("out/Lib/A/mine.wav")), QByteArray("someone's"));
}

void SyncTest::theWindowKeepsTheFolderInSyncToo()
{
    tone("Music/A/01.flac", 0.2);
    tone("Music/A/02.flac", 0.3);
    tone("Music/A/03.mp3", 0.3);
    write(path("Music/A/cover.jpg"), "a picture");
    QVERIFY(QDir().mkpath(path("out")));
    ScriptedPlatform platform;
    // The output folder is given through the setting, as if it had been chosen in an earlier
    // session.
    platform.settings.insert("path", path("out"));
    const auto runOnce = [&] {
        // Each call builds a new window on the same platform, so a later run knows the earlier one
        // through the settings and the output folder alone. The states and texts are taken out
        // before the window is destroyed.
        TestWindow window(platform);
        chooseSyncToMp3(window);
        window.checkBox("copyLossySwitch")->setChecked(true);
        window.field("alsoCopy")->setText("cover.jpg");
        window.soxView->addFilesToArray({path("Music")});
        if (!window.run())
            qWarning("the window's sync did not end");
        QStringList states;
        for (int row = 0; row < window.soxView->inputList().size(); ++row)
            states << (window.stateOfRow(row) == FileState::Converted   ? "converted"
                       : window.stateOfRow(row) == FileState::Unchanged ? "unchanged"
                                                                        : "other");
        return std::pair{states, window.consoleText() + "\n" + window.statusText()};
    };
    const auto [first, firstText] = runOnce();
    // The picture is no row of its own, so there are three states for four outputs. 03.mp3 counts
    // as converted although it was copied, which the comparison of its bytes below shows.
    QCOMPARE(first, (QStringList{"converted", "converted", "converted"}));
    QCOMPARE(filesBelow(path("out")), (QStringList{"Music/A/01.mp3", "Music/A/02.mp3",
                                                   "Music/A/03.mp3", "Music/A/cover.jpg"}));
    QCOMPARE(contents(path("out/Music/A/03.mp3")), contents(path("Music/A/03.mp3")));
    QCOMPARE(modified(path("out/Music/A/01.mp3")), modified(path("Music/A/01.flac")));
    // The next night: one changed, one gone.
    tone("Music/A/01.flac", 0.5);
    QVERIFY(QFile::remove(path("Music/A/02.flac")));
    const auto [second, secondText] = runOnce();
    // The deleted 02.flac has no row any more, so the two states belong to 01 and 03. Its removal
    // can be seen just in the window's texts.
    QCOMPARE(second, (QStringList{"converted", "unchanged"}));
    QVERIFY2(secondText.contains("Removed " + path("out/Music/A/02.mp3")), qPrintable(secondText));
    QVERIFY2(secondText.contains("1 removed"), qPrintable(secondText));
    QCOMPARE(filesBelow(path("out")),
             (QStringList{"Music/A/01.mp3", "Music/A/03.mp3", "Music/A/cover.jpg"}));
    // Chosen again next time.
    TestWindow again(platform);
    QCOMPARE(again.combo("whenTaken")->currentData().toString(), "sync");
    QVERIFY(again.checkBox("copyLossySwitch")->isChecked());
    QCOMPARE(again.field("alsoCopy")->text(), "cover.jpg");
    // Album gains written into the outputs after they are placed would read as changes made by
    // hand at the next sync: Run says so and does nothing.
    again.checkBox("replayGainSwitch")->setChecked(true);
    again.soxView->addFilesToArray({path("Music")});
    // The count is taken first because the platform also keeps alerts from earlier windows.
    // Exactly one more must come from this Run.
    const qsizetype alerts = platform.alerts.size();
    again.soxView->runSox();
    QCOMPARE(platform.alerts.size(), alerts + 1);
    QCOMPARE(platform.alerts.last().message, "A sync cannot write ReplayGain tags");
    // The output still has its input's time, so the refused Run did not write to it.
    QCOMPARE(modified(path("out/Music/A/01.mp3")), modified(path("Music/A/01.flac")));

    // A sync keeps one output for each input: the CUE switch is off while a sync is chosen (here
    // remembered), also once a sync has run, and comes back with another choice.
    TestWindow window(platform);
    QComboBox *whenTaken = window.combo("whenTaken");
    QCheckBox *splitCue = window.checkBox("splitCueSwitch");
    QVERIFY(!splitCue->isEnabled());
    whenTaken->setCurrentIndex(whenTaken->findData("rename"));
    QVERIFY(splitCue->isEnabled());
    whenTaken->setCurrentIndex(whenTaken->findData("sync"));
    QVERIFY(!splitCue->isEnabled());
    // The switch was set in the window before this one and may be remembered. Left on, it would
    // make Run refuse the sync as it did there.
    window.checkBox("replayGainSwitch")->setChecked(false);
    window.soxView->addFilesToArray({path("Music")});
    QVERIFY(window.run());
    // Controls are released when a run ends. That must not switch this one on while a sync is
    // still chosen.
    QVERIFY(!splitCue->isEnabled());
    whenTaken->setCurrentIndex(whenTaken->findData("rename"));
    QVERIFY(splitCue->isEnabled());
}

void SyncTest::theWindowAndTheCommandLineShareOneSync()
{
    // The same choices made in either face make the same outputs: a nightly sync from cron and
    // one from the window now and then leave each other's work alone.
    tone("Music/A/01.flac", 0.2);
    tone("Music/B/02.flac", 0.3);
    QVERIFY(QDir().mkpath(path("out")));
    // Input and output are given as absolute paths, the same ones the window gets below, so both
    // faces work on the same sync.
    const QStringList cli{"--keep-structure", "--type", "mp3", path("Music"), "-o", path("out")};
    // sync() puts "--type wav" in front of these arguments, so the later "--type mp3" has to win.
    // The window's rows below name .mp3 files, which shows that it does.
    QCOMPARE(summaryOf(jsonLines(sync(cli).out)).value("converted").toInt(), 2);
    ScriptedPlatform platform;
    platform.settings.insert("path", path("out"));
    const auto windowSync = [&] {
        TestWindow window(platform);
        chooseSyncToMp3(window);
        // As the command line does unless told --no-tags.
        window.checkBox("keepTagsSwitch")->setChecked(true);
        window.soxView->addFilesToArray({path("Music")});
        if (!window.run())
            qWarning("the window's sync did not end");
        // Each row's state and the name in its Output column: an unchanged file names the
        // output the sync keeps for it.
        QList<std::pair<FileState, QString>> rows;
        for (int row = 0; row < window.soxView->inputList().size(); ++row)
            rows.append({window.stateOfRow(row), window.table()
                                                     ->model()
                                                     ->index(row, FileTableModel::OutputColumn)
                                                     .data()
                                                     .toString()});
        return rows;
    };
    using Rows = QList<std::pair<FileState, QString>>;
    // This is the window's first run, yet it converts nothing: it accepts what the command line
    // made and knows each output's name.
    QCOMPARE(windowSync(),
             (Rows{{FileState::Unchanged, "01.mp3"}, {FileState::Unchanged, "02.mp3"}}));
    tone("Music/B/02.flac", 0.4);
    QCOMPARE(windowSync(),
             (Rows{{FileState::Unchanged, "01.mp3"}, {FileState::Converted, "02.mp3"}}));
    // Now the other way round: the window converted the changed 02, and the command line must find
    // that output up to date.
    const QJsonObject summary = summaryOf(jsonLines(sync(cli).out));
    QCOMPARE(summary.value("converted").toInt(), 0);
    QCOMPARE(summary.value("unchanged").toInt(), 2);
}

// The last two tests build windows, so the main function made here has to create an application
// object that supports widgets.
QTEST_MAIN(SyncTest)
#include "tst_sync.moc"
