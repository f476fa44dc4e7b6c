// SPDX-License-Identifier: GPL-3.0-or-later
// batch-converter-cli run as a script would run it, with real sox on a small tree.
#include "SoxTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The status is the exit code, or -1 when a signal ended the program. An exit code lies between 0
// and 255, so -1 cannot be taken for one.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end with the given folder as its working directory, so relative names in
// the arguments, such as "Music" and "out", mean folders of the test's own tree. Standard output
// and standard error are kept apart, because the tests also check which of the two a message went
// to.
Result runCli(const QStringList &arguments, const QString &folder,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), arguments);
    // The limit is given because Qt's default of 30 seconds could cut short a slow conversion.
    cli.waitForFinished(120000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// Collects file names relative to the folder by calling itself for each subfolder and putting that
// folder's name in front: "A/01.flac" found below "Music" becomes "Music/A/01.flac". Folders are
// not listed themselves, so an empty tree and a missing one both give an empty list. Hidden files
// are included, which is how a leftover with a leading dot would show up. Sorting by name at each
// level lets callers compare with a fixed list.
QStringList filesBelow(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(
             QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + "/" + name;
        if (QFileInfo(path).isDir())
            for (const QString &below : filesBelow(path))
                found << name + "/" + below;
        else
            found << name;
    }
    return found;
}

// A line that is not JSON still adds an object, an empty one, so the size of the list equals the
// number of non-empty lines. Stray text on standard output therefore upsets the counts and maps
// the tests compare rather than going unseen.
QList<QJsonObject> jsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

// input -> state of every object but the summary.
QMap<QString, QString> statesOf(const QList<QJsonObject> &objects)
{
    // Two objects for the same input leave one entry here, so a test that must notice repeats has
    // to look at the number of objects or outputs as well. The map is ordered by input, which
    // makes its keys comparable whatever order the files finished in.
    QMap<QString, QString> states;
    for (const QJsonObject &object : objects)
        if (!object.contains("summary"))
            states.insert(object.value("input").toString(), object.value("state").toString());
    return states;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each of them and
// each row of its data, so no test sees files left by another. A slot ending in _data supplies the
// rows for the slot of the same name and is not a test itself.
class CliTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mirroredConversionWithTheCoreAlone();
    void secondRunWithSkipConvertsNothing();
    void failingFileGivesExitOneAndItsReason();
    void badUsageGivesExitTwo_data();
    void badUsageGivesExitTwo();
    void exitStatusOfWhatWasGiven_data();
    void exitStatusOfWhatWasGiven();
    void oneFileNamedFiveWaysIsConvertedOnce();
    void outputFolderInsideTheInputIsNeverWalked();
    void upperCaseExtensionsAreWalkedAndConverted();
    void dryRunForetellsTheRun();
    void fourShardsAtOnceConvertEachFileOnce();
    void listFromFindWithNulls();
    void nonUtf8NameReadBackFromJsonByItsBytes();
    void qualityTakesTheWindowsWords();
    void interruptStopsEveryChildAndLeavesNoPartialFile_data();
    void interruptStopsEveryChildAndLeavesNoPartialFile();
    void namesThatAreNotUtf8AreTakenByTheirBytes();
    void dryRunWritesNothing();
    void jsonIsOneObjectPerFileAndASummary();
    void warningsOfAConvertedFileAreShown_data();
    void warningsOfAConvertedFileAreShown();
    void keptStructureStaysBelowTheOutputFolder_data();
    void keptStructureStaysBelowTheOutputFolder();
    void besideInputWithSkipConvertsNothingTheSecondTime();
    void emptyNameIsRefusedNotTheWorkingFolder();
    void signalWhileCollectingEndsAtOnce();
    void foldersReachedManyWaysAreWalkedOnce();
    void controlCharactersInNamesAreEscapedInText();
    void resultsThatCannotBeWrittenAreAFailure();

private:
    // Makes a name absolute within the current tree. The program reports inputs and outputs by
    // absolute name, so the same call serves to create a file and to state what the output should
    // say. The name given must be relative, and init() must have run.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Held by pointer so that init() can put a new folder in its place for each test; destroying
    // the object removes the folder and what is in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Both files are called 01.flac, so they claim the same name when converted into one flat folder,
// and one must become 011. Their lengths, 0.2 and 0.4 seconds, tell which output came from which
// input. Many counts below rest on there being just these two files.
void CliTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("Music/A")) && QDir().mkpath(path("Music/B")));
    QVERIFY(SoxTools::makeTone(path("Music/A/01.flac"), {}, 0.2));
    QVERIFY(SoxTools::makeTone(path("Music/B/01.flac"), {}, 0.4));
}

// Runs after a failed test too, so the tree does not outlive it. Tests that create names
// QTemporaryDir cannot delete empty the folder with rm beforehand.
void CliTest::cleanup()
{
    m_dir.reset();
}

void CliTest::mirroredConversionWithTheCoreAlone()
{
    const Result result =
        runCli({"--keep-structure", "--type", "flac", "--channels", "1", "Music", "-o", "out"},
               m_dir->path());
    QCOMPARE(result.status, 0);
    QCOMPARE(filesBelow(path("out")), (QStringList{"Music/A/01.flac", "Music/B/01.flac"}));
    // The length proves that the file in B was made from the input in B: a mix-up of the two equal
    // names would show 0.200000 here.
    QCOMPARE(SoxTools::soxi(path("out/Music/B/01.flac"), 'D'), QStringLiteral("0.400000"));
    QCOMPARE(SoxTools::soxi(path("out/Music/A/01.flac"), 'c'), QStringLiteral("1"));
    // Not on a terminal: one plain line per file, then the summary.
    QCOMPARE(result.out.count("converted: "), 2);
    QVERIFY2(result.out.contains("2 converted in "), qPrintable(result.out));
    // Lists the shared libraries the program would load, including those pulled in by other
    // libraries, so a window library brought in indirectly is found too.
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(BATCH_CONVERTER_CLI)});
    QVERIFY(ldd.waitForFinished());
    const QString libraries = QString::fromUtf8(ldd.readAll());
    // Checked first because an empty listing would satisfy the two negative checks that follow
    // without proving anything.
    QVERIFY(libraries.contains("Qt6Core"));
    QVERIFY2(!libraries.contains("Qt6Widgets") && !libraries.contains("Qt6Gui"),
             qPrintable(libraries));
}

void CliTest::secondRunWithSkipConvertsNothing()
{
    // The policy applies from the first run on, yet both files must be converted: an output name
    // taken by another input of the same run leads to a number, 011.wav, and not to a skip.
    QCOMPARE(runCli({"--existing", "skip", "Music", "-o", "out"}, m_dir->path()).status, 0);
    const QStringList first = filesBelow(path("out"));
    QCOMPARE(first, (QStringList{"01.wav", "011.wav"}));
    QFile one(path("out/01.wav"));
    QVERIFY(one.open(QIODevice::ReadOnly));
    // The bytes are kept to show that the file was left alone; the list of names alone would look
    // the same had it been written again.
    const QByteArray before = one.readAll();
    one.close();
    const Result again = runCli({"--existing", "skip", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(again.status, 0);
    // The numbered output has to be recognised as well. Were 011.wav not matched to its input, the
    // second run would report one skipped file and add a third output.
    QVERIFY2(again.out.contains("0 converted, 2 skipped in "), qPrintable(again.out));
    QCOMPARE(filesBelow(path("out")), first);
    QVERIFY(one.open(QIODevice::ReadOnly));
    QCOMPARE(one.readAll(), before);
}

void CliTest::failingFileGivesExitOneAndItsReason()
{
    // The extension gets the file picked up by the walk and the first four bytes are the marker of
    // a FLAC stream, but no audio follows, so the failure comes in the conversion and not in the
    // collecting.
    QFile bad(path("Music/bad.flac"));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("fLaC, nothing more") > 0);
    bad.close();
    const Result result = runCli({"Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("failed: " + path("Music/bad.flac") + ": "),
             qPrintable(result.err));
    // One broken file must not stop the others: the two good ones are still converted, and only
    // the exit status and the count tell of the third.
    QVERIFY(result.out.contains("2 converted, 1 failed"));
}

void CliTest::badUsageGivesExitTwo_data()
{
    // Each row pairs a command line with a piece of the message expected on standard error. Only a
    // piece is given, so lists of types or further advice in the message may change without
    // touching the rows.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus", "Music", "-o", "out"} << "Usage:";
    QTest::newRow("unknown policy") << QStringList{"--existing", "maybe", "Music", "-o", "out"}
                                    << "--existing takes rename, skip, replace or sync";
    QTest::newRow("unknown type") << QStringList{"--type", "nope", "Music", "-o", "out"}
                                  << "--type takes one of:";
    QTest::newRow("bad rate") << QStringList{"--rate", "fast", "Music", "-o", "out"}
                              << "--rate takes a positive number";
    // sox takes it and grows until the system ends it.
    QTest::newRow("rate no device has")
        << QStringList{"--rate", "99999999999", "Music", "-o", "out"} << "--rate takes";
    QTest::newRow("no output folder") << QStringList{"Music"} << "no output folder";
    // A folder cannot be made below a device file. The message has to name /dev/null, the part of
    // the path that stands in the way, and not the whole path.
    QTest::newRow("output folder that cannot be made")
        << QStringList{"Music", "-o", "/dev/null/out"} << "/dev/null is not a folder";
    // Writable as far as access() can tell, yet nothing can be made there.
    QTest::newRow("output folder in /proc")
        << QStringList{"Music", "-o", "/proc/batch-converter-out"} << "be made";
    QTest::newRow("output folder that is a file")
        << QStringList{"Music", "-o", "Music/A/01.flac"} << "is not a folder";
    // A dry run writes nothing, but it must refuse what the real run would refuse, or its forecast
    // would be worthless.
    QTest::newRow("dry run into a file")
        << QStringList{"--dry-run", "--json", "Music", "-o", "Music/A/01.flac"}
        << "is not a folder";
    // Common number parsers, Qt's among them, accept "nan" and "inf" as numbers, so a successful
    // parse is not enough and the value must be checked for being finite.
    QTest::newRow("volume nan") << QStringList{"--volume", "nan", "Music", "-o", "out"}
                                << "--volume takes a finite number";
    QTest::newRow("volume inf") << QStringList{"--volume", "-inf", "Music", "-o", "out"}
                                << "--volume takes a finite number";
    QTest::newRow("input type sox lacks")
        << QStringList{"--input-type", "xyz", "Music", "-o", "out"} << "no type named xyz";
    QTest::newRow("quality the type lacks")
        << QStringList{"--type", "wav", "--quality", "5", "Music", "-o", "out"}
        << "--quality has no choices";
    // As the window offers them: a type that chooses its own sample size or encoding takes
    // none, rather than one that sox would ignore or bend (u-law made an 8-bit FLAC).
    QTest::newRow("sample size of MP3")
        << QStringList{"--type", "mp3", "--bits", "24", "Music", "-o", "out"}
        << "--bits has no choices";
    QTest::newRow("sample size of Opus")
        << QStringList{"--type", "opus", "--bits", "24", "Music", "-o", "out"}
        << "--bits has no choices";
    QTest::newRow("sample size FLAC lacks")
        << QStringList{"--type", "flac", "--bits", "32", "Music", "-o", "out"}
        << "--bits takes one of: 8, 16, 24";
    QTest::newRow("encoding of FLAC")
        << QStringList{"--type", "flac", "--encoding", "u-law", "Music", "-o", "out"}
        << "--encoding has no choices";
    QTest::newRow("beside and a folder")
        << QStringList{"--beside-input", "Music", "-o", "out"} << "exclude each other";
    // Shards count from 1 to N, as in 1/4 to 4/4, so the fifth of four does not exist.
    QTest::newRow("bad shard") << QStringList{"--shard", "5/4", "Music", "-o", "out"}
                               << "--shard takes K/N";
    QTest::newRow("sync beside the inputs")
        << QStringList{"--sync", "--beside-input", "Music"} << "excludes --beside-input";
    QTest::newRow("sync and another policy")
        << QStringList{"--sync", "--existing", "skip", "Music", "-o", "out"}
        << "excludes --existing";
    QTest::newRow("checksum without sync")
        << QStringList{"--checksum", "Music", "-o", "out"} << "--checksum needs --sync";
    // Album gains go into outputs after they are placed: the next sync would keep them for
    // changed by hand.
    QTest::newRow("sync with album gains")
        << QStringList{"--sync", "--replaygain", "Music", "-o", "out"} << "excludes --replaygain";
    QTest::newRow("lossy copies normalised")
        << QStringList{"--copy-lossy", "--type", "mp3", "--normalize", "-16", "Music", "-o", "out"}
        << "excludes --replaygain and --normalize";
    QTest::newRow("also-copy into a folder")
        << QStringList{"--also-copy", "scans/*.jpg", "Music", "-o", "out"} << "--also-copy:";
    QTest::newRow("list that is not there")
        << QStringList{"--files-from", "nothing.txt", "-o", "out"} << "cannot read the list";
    // The arguments are valid here. The test recognises this row by its tag and changes the search
    // path for it, so the tag must stay the same in both places.
    QTest::newRow("no sox") << QStringList{"Music", "-o", "out"} << "SoX was not found";
}

void CliTest::badUsageGivesExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The temporary folder holds no programs, so as the whole search path it hides an installed
    // sox from the program.
    if (QString(QTest::currentDataTag()) == "no sox")
        environment.insert("PATH", m_dir->path());
    const Result result = runCli(arguments, m_dir->path(), environment);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // Arguments are checked before anything is made: a refused command line must not leave even an
    // empty output folder behind.
    QVERIFY(!QDir(path("out")).exists());
}

void CliTest::exitStatusOfWhatWasGiven_data()
{
    // The first column is an input added to the two good files, the second the exit status, the
    // third the state expected for that input. An empty state means there is nothing extra to look
    // up. "refused" belongs to inputs named on the command line, "left_out" to places the walk of
    // Music could not enter.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("state");
    QTest::newRow("all converted") << QString() << 0 << QString();
    QTest::newRow("missing input") << "Music/ghost.flac" << 1 << "refused";
    QTest::newRow("playlist") << "Music/list.m3u" << 1 << "refused";
    QTest::newRow("fifo") << "Music/pipe.flac" << 1 << "refused";
    QTest::newRow("unreadable folder") << "Music/locked" << 1 << "left_out";
    QTest::newRow("path too long") << "Music/long" << 1 << "left_out";
    QTest::newRow("the output folder itself") << "out" << 1 << "refused";
}

void CliTest::exitStatusOfWhatWasGiven()
{
    QFETCH(QString, extra);
    QFETCH(int, status);
    QFETCH(QString, state);
    // Builds what the row's name calls for, chosen by how the name ends. Music/ghost.flac matches
    // no branch, and that is the point: it must not exist.
    if (extra.endsWith("locked")) {
        if (geteuid() == 0)
            QSKIP("root reads every folder");
        QVERIFY(QDir().mkpath(path("Music/locked")));
        // Without the read and execute bits the owner can neither list the folder nor enter it.
        // Root is exempt from these bits, hence the skip above.
        QFile::setPermissions(path("Music/locked"), QFileDevice::WriteOwner);
    } else if (extra == "out") {
        QVERIFY(QDir().mkpath(path("out")));
    } else if (extra.endsWith(".m3u")) {
        QFile list(path(extra));
        QVERIFY(list.open(QIODevice::WriteOnly));
    } else if (extra.endsWith("pipe.flac")) {
        // Opening a pipe for reading waits until someone opens it for writing, and nobody does
        // here. A program that opened it instead of looking at its type first would hang.
        QCOMPARE(mkfifo(QFile::encodeName(path(extra)).constData(), 0644), 0);
    } else if (extra.endsWith("long")) {
        // Deeper than any program may open: components of 250 bytes.
        QVERIFY(QDir().mkpath(path(extra)));
        // Twenty components of 250 bytes and a slash each make 5020 bytes, more than the 4096 that
        // Linux allows in one path. No single call can name the bottom, so the loop goes down by
        // descriptor, making and opening each folder relative to the one above.
        int folder = open(QFile::encodeName(path(extra)).constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray component(250, 'n');
        for (int level = 0; level < 20; ++level) {
            QCOMPARE(mkdirat(folder, component.constData(), 0755), 0);
            const int next = openat(folder, component.constData(), O_RDONLY | O_DIRECTORY);
            close(folder);
            folder = next;
        }
        // An audio name at the bottom, below the point where the walk has to give up. It is what
        // gets lost unless the program reports that it left something out.
        close(openat(folder, "lost.flac", O_CREAT | O_WRONLY, 0644));
        close(folder);
    }
    QStringList arguments{"--json", "Music", "-o", "out"};
    // The locked and the long folder lie within Music, which is given already, so the walk meets
    // them by itself. The other rows have to be named to be seen, or to be reported as missing.
    if (!extra.isEmpty() && !extra.endsWith("locked") && !extra.endsWith("long"))
        arguments << extra;
    const Result result = runCli(arguments, m_dir->path());
    // Gives the rights back so that the folder can be deleted. In the other rows there is no such
    // folder and the call merely returns false.
    QFile::setPermissions(path("Music/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(result.status, status);
    const QList<QJsonObject> objects = jsonLines(result.out);
    // Here the states are counted rather than looked up by name, since the place where the walk
    // stops in the long tree is not the path of the row.
    if (state == "left_out")
        QCOMPARE(statesOf(objects).values().count(state), 1);
    else if (!state.isEmpty())
        QCOMPARE(statesOf(objects).value(path(extra)), state);
    // QTemporaryDir cannot remove paths longer than PATH_MAX.
    QProcess::execute("rm", {"-rf", m_dir->path()});
    const QJsonObject summary = objects.last().value("summary").toObject();
    // Each input has its own object, refused ones included, and the summary is the one object
    // more. With the missing file there are 3 inputs and 4 objects.
    QCOMPARE(summary.value("inputs").toInt(), objects.size() - 1);
    // The two good files are converted in every row, whatever happens to the extra input.
    QCOMPARE(summary.value("converted").toInt(), 2);
}

void CliTest::oneFileNamedFiveWaysIsConvertedOnce()
{
    // The names that follow reach one file by a relative path, an untidy path, an absolute path, a
    // symbolic link and the folder holding it, so comparing the texts of the names would not be
    // enough.
    QVERIFY(QFile::link(path("Music/A/01.flac"), path("link.flac")));
    const Result result = runCli({"--json", "Music/A/01.flac", "./Music//A/./01.flac",
                                  path("Music/A/01.flac"), "link.flac", "Music/A", "-o", "out"},
                                 m_dir->path());
    QCOMPARE(result.status, 0);
    // Shown the first way it was given, made absolute and clean.
    QCOMPARE(statesOf(jsonLines(result.out)),
             (QMap<QString, QString>{{path("Music/A/01.flac"), "converted"}}));
    // A second conversion would have left 011.wav beside this one.
    QCOMPARE(filesBelow(path("out")), QStringList{"01.wav"});
    QVERIFY2(result.err.contains("Added 1 file") && !result.err.contains("Added 5"),
             qPrintable(result.err));
}

void CliTest::outputFolderInsideTheInputIsNeverWalked()
{
    // A file given by name in the output folder is still taken.
    for (int run = 0; run < 3; ++run) {
        // From the second run on, Music/out holds the outputs of the first. Had the walk entered
        // it, there would be four inputs instead of two, and more with each run.
        const Result result = runCli(
            {"--existing", "skip", "--type", "flac", "Music", "-o", "Music/out"}, m_dir->path());
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.contains(run == 0 ? "2 converted in " : "0 converted, 2 skipped in "),
                 qPrintable(result.out));
    }
    QCOMPARE(filesBelow(path("Music/out")), (QStringList{"01.flac", "011.flac"}));
    // Given as the input itself, it is named for what it is.
    const Result itself = runCli({"Music/out", "-o", "Music/out/"}, m_dir->path());
    // The output folder is written with a slash at the end and the input without, so the two must
    // be recognised as one folder despite their spelling.
    QVERIFY2(itself.err.startsWith("Not added: out is the output folder"), qPrintable(itself.err));
    QVERIFY2(!itself.err.contains("No audio files"), qPrintable(itself.err));
    // Leaving the folder out applies to the walk only. Converting to another type gives 01.wav, so
    // the output does not meet its own input.
    const Result named =
        runCli({"--type", "wav", "Music/out/01.flac", "-o", "Music/out"}, m_dir->path());
    QVERIFY2(named.out.contains("1 converted"), qPrintable(named.out));
}

void CliTest::upperCaseExtensionsAreWalkedAndConverted()
{
    // The window's walk, letter case aside, and sox reads each type from its extension.
    QVERIFY(SoxTools::makeTone(path("Music/B/02.WAV"), {}, 0.3));
    QVERIFY(SoxTools::makeTone(path("Music/B/03.Aiff"), {}, 0.5));
    const Result result = runCli({"--json", "--type", "flac", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    QCOMPARE(statesOf(jsonLines(result.out)),
             (QMap<QString, QString>{{path("Music/A/01.flac"), "converted"},
                                     {path("Music/B/01.flac"), "converted"},
                                     {path("Music/B/02.WAV"), "converted"},
                                     {path("Music/B/03.Aiff"), "converted"}}));
    // The lengths, 0.3 and 0.5 seconds, tie each output to its input and show that sox read the
    // whole of it.
    QCOMPARE(SoxTools::soxi(path("out/02.flac"), 'D'), QStringLiteral("0.300000"));
    QCOMPARE(SoxTools::soxi(path("out/03.flac"), 'D'), QStringLiteral("0.500000"));
    QVERIFY2(result.err.startsWith("Added 4 files from Music\n"), qPrintable(result.err));
}

void CliTest::dryRunForetellsTheRun()
{
    // The walk of Music comes upon this pipe, while ghost.flac is named and missing. Both must be
    // refused, which is why the two runs end with status 1.
    QCOMPARE(mkfifo(QFile::encodeName(path("Music/pipe.flac")).constData(), 0644), 0);
    QVERIFY(QDir().mkpath(path("out")));
    // This file takes the name of one of the two inputs, so that one is skipped and the other
    // converted under a number. The forecast has to foresee both.
    QVERIFY(SoxTools::makeTone(path("out/01.wav"), {}, 0.1));
    const QStringList arguments{"--json",           "--existing", "skip", "Music",
                                "Music/ghost.flac", "-o",         "out"};
    const QStringList before = filesBelow(m_dir->path());
    // The dry run goes first, because the real run changes the output folder that the forecast
    // depends on.
    const Result planned = runCli(QStringList{"--dry-run"} + arguments, m_dir->path());
    QCOMPARE(filesBelow(m_dir->path()), before);
    const Result real = runCli(arguments, m_dir->path());
    QCOMPARE(planned.status, 1);
    QCOMPARE(real.status, planned.status);
    QMap<QString, QString> foretold = statesOf(jsonLines(planned.out));
    // A dry run cannot know the result of a conversion and says "planned". With that word
    // exchanged, the two maps must agree for each input, refusals and skips included.
    for (QString &state : foretold)
        if (state == "planned")
            state = "converted";
    QCOMPARE(statesOf(jsonLines(real.out)), foretold);
    QCOMPARE(foretold.value(path("Music/pipe.flac")), QStringLiteral("refused"));
    QCOMPARE(foretold.value(path("Music/ghost.flac")), QStringLiteral("refused"));
    QCOMPARE(foretold.values().count("skipped"), 1);
    QCOMPARE(foretold.values().count("converted"), 1);
}

void CliTest::fourShardsAtOnceConvertEachFileOnce()
{
    // Twelve files, three to a folder, with names that meet in one output folder.
    QStringList inputs;
    for (const char *folder : {"A", "B", "C", "D"})
        for (const char *name : {"01", "02", "03"}) {
            // With the folders dropped, four inputs compete for each of 01.wav, 02.wav and 03.wav
            // in one output folder, and they may belong to different processes.
            const QString input =
                QStringLiteral("Tree/%1/%2.flac").arg(QLatin1String(folder), QLatin1String(name));
            QVERIFY(QDir().mkpath(QFileInfo(path(input)).path()));
            QVERIFY(SoxTools::makeTone(path(input), {}, 0.1));
            inputs << path(input);
        }
    // A QProcess can be neither copied nor moved, so the vector holds pointers. All four are
    // started before the first is waited for; otherwise they would run one after another and never
    // compete.
    std::vector<std::unique_ptr<QProcess>> shards;
    for (int k = 1; k <= 4; ++k) {
        auto cli = std::make_unique<QProcess>();
        cli->setWorkingDirectory(m_dir->path());
        cli->start(QStringLiteral(BATCH_CONVERTER_CLI),
                   {"--json", "--shard", QStringLiteral("%1/4").arg(k), "Tree", "-o", "out"});
        shards.push_back(std::move(cli));
    }
    QStringList converted;
    for (const auto &cli : shards) {
        QVERIFY(cli->waitForFinished(60000));
        QCOMPARE(cli->exitCode(), 0);
        const QMap<QString, QString> states =
            statesOf(jsonLines(QString::fromUtf8(cli->readAllStandardOutput())));
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            QCOMPARE(it.value(), QStringLiteral("converted"));
            converted << it.key();
        }
    }
    // Sorted lists are compared, not sets, so a file converted by two shards appears twice and a
    // file taken by none is absent; either makes the lists differ.
    converted.sort();
    inputs.sort();
    QCOMPARE(converted, inputs);
    // Twelve outputs show that no process wrote over a name another had claimed.
    QCOMPARE(filesBelow(path("out")).size(), 12);
}

void CliTest::listFromFindWithNulls()
{
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    // With sh -c the first argument after the script becomes $0, so the path of the program
    // reaches the shell without having to be quoted within the script. find ends each name with a
    // null byte, and -0 makes the program split the list there.
    cli.start(QStringLiteral("/bin/sh"),
              {"-c",
               "find Music -name '*.flac' -print0 | \"$0\" --json -0 --files-from - "
               "--keep-structure -o out",
               QStringLiteral(BATCH_CONVERTER_CLI)});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(statesOf(jsonLines(QString::fromUtf8(cli.readAllStandardOutput()))).keys(),
             (QStringList{path("Music/A/01.flac"), path("Music/B/01.flac")}));
    // The folders of a list's relative names are kept, as they are below a folder given.
    QCOMPARE(filesBelow(path("out")), (QStringList{"Music/A/01.wav", "Music/B/01.wav"}));
}

void CliTest::nonUtf8NameReadBackFromJsonByItsBytes()
{
    const QByteArray folder = QFile::encodeName(m_dir->path());
    // Renamed by a system call, because the bytes e9 and ff do not form valid UTF-8 here and a
    // QString turned into a file name could not be relied on to produce them.
    QCOMPARE(::rename((folder + "/Music/A/01.flac").constData(),
                      (folder + "/Music/A/\xe9t\xff.flac").constData()),
             0);
    const Result result =
        runCli({"--json", "--type", "flac", "Music/A", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    QProcess python;
    // Python stands for a script that reads the results. os.fsencode turns lone surrogates back
    // into single bytes, U+DCE9 into e9, so the names are found on disk only if the JSON carries
    // the odd bytes in that form. Music/A holds one file, so the first line is its object.
    python.start("python3",
                 {"-c", "import json, os, sys\n"
                        "f = json.loads(sys.stdin.readline())\n"
                        "print(os.path.isfile(os.fsencode(f['input'])), "
                        "os.path.isfile(os.fsencode(f['output'])), os.fsencode(f['output']))"});
    QVERIFY(python.waitForStarted());
    python.write(result.out.toUtf8());
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished());
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             "True True b'" + m_dir->path() + "/out/\\xe9t\\xff.flac'");
    // Text shows the odd bytes as escapes.
    const Result text = runCli({"--dry-run", "Music/A", "-o", "out2"}, m_dir->path());
    QVERIFY2(text.out.contains(path("Music/A/\\xe9t\\xff.flac")), qPrintable(text.out));
    // QTemporaryDir cannot remove names that are not UTF-8.
    QProcess::execute("rm", {"-rf", m_dir->path()});
}

void CliTest::qualityTakesTheWindowsWords()
{
    const Result result =
        runCli({"--type", "mp3", "--quality", "V2", "Music/A", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    QVERIFY(QFile::exists(path("out/01.mp3")));
    QProcess help;
    help.start(QStringLiteral(BATCH_CONVERTER_CLI), {"--help"});
    QVERIFY(help.waitForFinished());
    // Runs of spaces and line breaks are reduced to single spaces, so the checks hold wherever the
    // help text wraps its lines.
    const QString text = QString::fromUtf8(help.readAllStandardOutput()).simplified();
    QVERIFY2(text.contains("mp3: 64 96 128") && text.contains("V0 V2") &&
                 text.contains("flac: 0 1 2"),
             qPrintable(text));
}

void CliTest::interruptStopsEveryChildAndLeavesNoPartialFile_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("json") << true;
}

void CliTest::interruptStopsEveryChildAndLeavesNoPartialFile()
{
    QFETCH(bool, json);
    QVERIFY(QDir().mkpath(path("long")));
    // Two minutes of stereo sound keep each encoder busy long enough for the signal to arrive in
    // the middle of its work. The other five files are copies, which is quicker than making them
    // anew.
    QVERIFY(SoxTools::makeTone(path("long/a.flac"), {"-r", "44100", "-c", "2"}, 120));
    for (const char *copy : {"b", "c", "d", "e", "f"})
        QVERIFY(QFile::copy(path("long/a.flac"), path(QStringLiteral("long/%1.flac").arg(copy))));
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    QStringList arguments{"--type", "mp3", "--jobs", "2", "long", "-o", "out"};
    if (json)
        arguments.prepend("--json");
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), arguments);
    QVERIFY(cli.waitForStarted());
    // Two being written; the two queued behind them are staged, still empty.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Hidden files are counted because outputs are staged before they get their final
            // names. Exactly two with content means both jobs are really writing, so the signal
            // strikes running children.
            const QFileInfoList files = QDir(path("out")).entryInfoList(QDir::Files | QDir::Hidden);
            return std::count_if(files.cbegin(), files.cend(),
                                 [](const QFileInfo &file) { return file.size() > 0; }) == 2;
        },
        30000));
    ::kill(cli.processId(), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    // 128 plus 2, the number of SIGINT, is what a shell reports for a program ended by that
    // signal, and scripts look for it.
    QCOMPARE(cli.exitCode(), 130);
    QVERIFY(QDir(path("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    if (json) {
        // Every input has its object, and the counts add up to the inputs.
        const QList<QJsonObject> objects = jsonLines(out);
        // Six inputs and the summary.
        QCOMPARE(objects.size(), 7);
        QCOMPARE(statesOf(objects).size(), 6);
        const QJsonObject summary = objects.last().value("summary").toObject();
        QCOMPARE(summary.value("inputs").toInt(), 6);
        // How many of the waiting files count as cancelled and how many as not started depends on
        // the moment of the signal, so only the sum is fixed. The two being written are cancelled
        // in any case.
        QCOMPARE(summary.value("cancelled").toInt() + summary.value("not_started").toInt(), 6);
        QVERIFY(summary.value("cancelled").toInt() >= 2);
        QVERIFY(summary.value("interrupted").toBool());
    } else {
        QVERIFY2(out.contains("Cancelled: 0 converted, 6 cancelled in "), qPrintable(out));
    }
    QProcess sox;
    // Searches whole command lines for the temporary path, which only children of this run can
    // contain, so sox processes of others do not disturb it. Exit status 1 means that nothing
    // matched.
    sox.start("pgrep", {"-f", path("long")});
    QVERIFY(sox.waitForFinished());
    QCOMPARE(sox.exitCode(), 1);
}

void CliTest::namesThatAreNotUtf8AreTakenByTheirBytes()
{
    // A shell hands such names over as they are; the program must not write somewhere else.
    const QByteArray folder = QFile::encodeName(m_dir->path());
    QVERIFY(SoxTools::makeTone(path("tone.flac"), {}, 0.2));
    QCOMPARE(::rename((folder + "/tone.flac").constData(), (folder + "/tone\xff.flac").constData()),
             0);
    QCOMPARE(::mkdir((folder + "/out\xff").constData(), 0755), 0);
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    // printf makes the byte ff from octal 377 within the shell, so the arguments reach the program
    // as raw bytes without passing through a QString.
    cli.start(QStringLiteral("/bin/sh"),
              {"-c",
               "exec \"$0\" --type wav \"$(printf 'tone\\377.flac')\" -o \"$(printf 'out\\377')\"",
               QStringLiteral(BATCH_CONVERTER_CLI)});
    QVERIFY(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(cli.exitCode() == 0 && out.contains("1 converted"),
             qPrintable(out + QString::fromUtf8(cli.readAllStandardError())));
    struct stat info;
    QCOMPARE(::stat((folder + "/out\xff/tone\xff.wav").constData(), &info), 0);
    QVERIFY(info.st_size > 0);
    // U+FFFD is what a decoder puts in place of a byte it cannot read. A folder of that name would
    // mean the output went to a place nobody asked for.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out\uFFFD"))));
    QProcess::execute("rm", {"-rf", m_dir->path()});
}

void CliTest::dryRunWritesNothing()
{
    const Result result = runCli({"--dry-run", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    // The expected text stops before the extension, so it holds whether or not a number is added
    // to the name.
    QVERIFY(result.out.contains(path("Music/A/01.flac") + " -> " + path("out/01")));
    QCOMPARE(result.out.count(" -> "), 2);
    QVERIFY(!QDir(path("out")).exists());
}

void CliTest::jsonIsOneObjectPerFileAndASummary()
{
    const Result result = runCli({"--json", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject file = QJsonDocument::fromJson(lines.at(i).toUtf8()).object();
        QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
        QVERIFY(file.value("input").toString().startsWith(path("Music/")));
        // The output is named by its full path, so a script can open it from any working
        // directory.
        QVERIFY(QFile::exists(file.value("output").toString()));
        QVERIFY(file.contains("reason") && file.value("seconds").toDouble() >= 0);
    }
    const QJsonObject summary =
        QJsonDocument::fromJson(lines.last().toUtf8()).object().value("summary").toObject();
    QCOMPARE(summary.value("converted").toInt(), 2);
    QCOMPARE(summary.value("failed").toInt(), 0);
}

void CliTest::warningsOfAConvertedFileAreShown_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("json") << true;
}

void CliTest::warningsOfAConvertedFileAreShown()
{
    QFETCH(bool, json);
    // Ten times louder clips: sox converts the file and warns of it.
    QStringList arguments{"--volume", "10", "Music/A", "-o", "out"};
    if (json)
        arguments.prepend("--json");
    const Result result = runCli(arguments, m_dir->path());
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    if (json) {
        const QJsonObject file = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
        const QJsonArray warnings = file.value("warnings").toArray();
        QVERIFY2(!warnings.isEmpty() && warnings.first().toString().contains("clipped"),
                 qPrintable(lines.first()));
    } else {
        QVERIFY2(lines.size() >= 2, qPrintable(result.out));
        QCOMPARE(lines.at(0),
                 "converted: " + path("Music/A/01.flac") + " -> " + path("out/01.wav"));
        // Warnings go to standard error, below the files they belong to.
        const QStringList errors = result.err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(errors.size() >= 2 && errors.at(1).startsWith("  warning: ") &&
                     errors.at(1).contains("clipped"),
                 qPrintable(result.err));
    }
    // The file sox wrote is named as the user knows it, not by the name it was staged under.
    const QString said = json ? result.out : result.err;
    // The warning comes from sox, which was given the staged name. The text must show the final
    // path instead, and ".part" must not appear anywhere in it.
    QVERIFY2(said.contains(path("out/01.wav") + "' output clipped") && !said.contains(".part"),
             qPrintable(said));
}

void CliTest::keptStructureStaysBelowTheOutputFolder_data()
{
    // Four spellings of one folder. They must give the same tree below the output folder.
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "Music";
    QTest::newRow("trailing slash") << "Music/";
    QTest::newRow("up again") << "Music/A/..";
    QTest::newRow("dot and up") << "./Music/B/../";
}

void CliTest::keptStructureStaysBelowTheOutputFolder()
{
    QFETCH(QString, folder);
    // This file lies where out/../01.flac would lead. If the ".." of an input found its way into
    // the output path, the replace policy would overwrite it.
    QFile precious(path("01.flac"));
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("precious") == 8);
    precious.close();
    const Result result =
        runCli({"--keep-structure", "--existing", "replace", "--type", "flac", folder, "-o", "out"},
               m_dir->path());
    QCOMPARE(result.status, 0);
    QCOMPARE(filesBelow(path("out")), (QStringList{"Music/A/01.flac", "Music/B/01.flac"}));
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious"));
    // However the folder is written, its files fall to the same shards.
    const auto planned = [this](const QString &given) {
        QStringList outputs;
        const Result shard = runCli(
            {"--dry-run", "--json", "--shard", "1/2", "--keep-structure", given, "-o", "out2"},
            m_dir->path());
        for (const QJsonObject &object : jsonLines(shard.out))
            if (object.contains("output"))
                outputs << object.value("output").toString();
        return outputs;
    };
    // If the spelling decided the shard, two machines given the same folder in different words
    // could both convert a file or both leave it out.
    QCOMPARE(planned(folder), planned("Music"));
}

void CliTest::besideInputWithSkipConvertsNothingTheSecondTime()
{
    QVERIFY(QDir().mkpath(path("Music/C")));
    QVERIFY(SoxTools::makeTone(path("Music/C/w.wav"), {}, 0.1));
    for (int run = 0; run < 3; ++run) {
        // After the first run the folder holds w.wav and w.flac, and the walk finds both. The
        // output of w.flac would be w.flac itself and that of w.wav exists already, so nothing is
        // left to convert.
        const Result result = runCli(
            {"--beside-input", "--type", "flac", "--existing", "skip", "Music/C"}, m_dir->path());
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.contains(run == 0 ? "1 converted" : "0 converted"),
                 qPrintable(result.out));
    }
    QCOMPARE(filesBelow(path("Music/C")), (QStringList{"w.flac", "w.wav"}));
}

void CliTest::emptyNameIsRefusedNotTheWorkingFolder()
{
    // An empty variable in a script: not "everything here".
    const Result result = runCli({"--json", "", "-o", "out"}, path("Music"));
    QCOMPARE(result.status, 1);
    const QList<QJsonObject> objects = jsonLines(result.out);
    QCOMPARE(statesOf(objects), (QMap<QString, QString>{{"", "refused"}}));
    QCOMPARE(filesBelow(path("Music/out")), QStringList());
}

void CliTest::signalWhileCollectingEndsAtOnce()
{
    // A list that never ends: the program is still reading it when the signal comes.
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), {"--files-from", "-", "-o", "out"});
    QVERIFY(cli.waitForStarted());
    // One complete name is sent and the channel stays open, so the program has an input but no end
    // of the list.
    cli.write(QFile::encodeName(path("Music/A/01.flac")) + '\n');
    // Runs the event loop, which passes the written name on, and gives the program time to start
    // reading before the signal.
    QTest::qWait(300);
    kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    // The program must catch the signal and leave by itself; had the signal killed it, Qt would
    // report a crash exit.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 130);
    QVERIFY(!QDir(path("out")).exists());
}

void CliTest::foldersReachedManyWaysAreWalkedOnce()
{
    // Each level leads to the next by two links: walked by every path, 2^24 folders.
    const int levels = 24;
    // One folder more than there are levels of links: d0 to d24, the last without links of its
    // own.
    for (int level = 0; level <= levels; ++level)
        QVERIFY(QDir().mkpath(path("fan/d%1").arg(level)));
    for (int level = 0; level < levels; ++level)
        for (const char *link : {"a", "b"})
            QVERIFY(QFile::link(path("fan/d%1").arg(level + 1),
                                path("fan/d%1/%2").arg(level).arg(link)));
    // The only audio file is at the bottom, where 2^24 paths, over 16 million, lead to it. It must
    // be found, and found once, before the time limit of runCli() is reached.
    QVERIFY(SoxTools::makeTone(path("fan/d%1/x.flac").arg(levels), {}, 0.1));
    const Result result = runCli({"--dry-run", "fan/d0", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains("Added 1 file"), qPrintable(result.err));
}

void CliTest::controlCharactersInNamesAreEscapedInText()
{
    QVERIFY(QFile::copy(path("Music/A/01.flac"), path("Music/A/new\nline\x1b.flac")));
    const Result result = runCli({"Music/A", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains("new\\x0aline\\x1b.flac"), qPrintable(result.out));
    // Two files and the summary make three lines. A raw line break in a name would add more and
    // could pass for a result of its own.
    QCOMPARE(result.out.count('\n'), 3);
    // Only the text is escaped; the output on disk keeps the name with its control characters.
    QVERIFY(QFileInfo::exists(path("out/new\nline\x1b.wav")));
}

void CliTest::resultsThatCannotBeWrittenAreAFailure()
{
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    // Each write to /dev/full fails as on a full disk. A script would otherwise take missing
    // results for a success, so the status must be 1 even where the conversions themselves went
    // well.
    cli.setStandardOutputFile("/dev/full");
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), {"--json", "Music", "-o", "out"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(cli.readAllStandardError().contains("cannot write to standard output"));
}

// Provides main() with an application object, which the waits on the event loop need, and runs the
// slots of the class. As the class is declared in a source file, its generated moc code has to be
// included below.
QTEST_MAIN(CliTest)
#include "tst_cli.moc"
