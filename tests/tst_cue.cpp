// SPDX-License-Identifier: GPL-3.0-or-later
// Albums kept as one file with a CUE sheet, cut into their tracks by real sox and checked by
// programs of their own (ffmpeg decodes, mutagen reads the tags): every track to the sample,
// together the whole album, named and tagged from the sheet; a broken sheet fails its album.
#include "SoxTools.h"
#include "TestWindow.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The build supplies the program's path through the TAG_TOOL macro. readTags runs it with "read"
// and a file, and expects one JSON object on its standard output.
const QString tagTool = QStringLiteral(TAG_TOOL);

// Three tracks of a 5 s album: the second after a gap of 37 frames (1/75 s each), which
// belongs to the first.
const QByteArray sheet = "REM GENRE Rock\n"
                         "REM DATE 1999\n"
                         "PERFORMER \"The Band\"\n"
                         "TITLE \"Live Album\"\n"
                         "FILE \"album.wav\" WAVE\n"
                         "  TRACK 01 AUDIO\n"
                         "    TITLE \"Intro\"\n"
                         "    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n"
                         "    TITLE \"Song: Two\"\n"
                         "    PERFORMER \"Guest\"\n"
                         "    INDEX 00 00:01:00\n"
                         "    INDEX 01 00:01:37\n"
                         "  TRACK 03 AUDIO\n"
                         "    TITLE \"S\xc3\xb6ng Three\"\n"
                         "    INDEX 01 00:02:50\n";
// At 44.1 kHz a frame is 588 samples: the tracks start at frames 0, 112 and 200.
const QList<qint64> trackSamples{112 * 588, 88 * 588, 5 * 44100 - 200 * 588};

// What one run of the command-line program gave. The status is its exit code, or -1 if it crashed,
// which no test expects. The files are its JSON lines without the summary, sorted by index, so a
// test can address a file or a track by position.
struct Run {
    int status = -1;
    QList<QJsonObject> files;
};

// Runs the command-line converter with --json in front of the test's own arguments and parses what
// it prints. Most tests go through here; those of the window use TestWindow instead.
Run convert(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), QStringList{"--json"} + arguments);
    cli.waitForFinished(120000);
    Run run;
    // exitCode() means something only after a normal exit, so a crash is turned into -1 and cannot
    // pass for a 0 or 1.
    run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    // The output is read as one JSON object per line. The empty piece after the last newline, and
    // a line that is not JSON, parse to an empty object and are dropped, as is the object with a
    // "summary" key.
    for (const QByteArray &line : cli.readAllStandardOutput().split('\n'))
        if (const QJsonObject object = QJsonDocument::fromJson(line).object();
            !object.isEmpty() && !object.contains("summary"))
            run.files << object;
    // Each file's line comes as it ends: in the list's order by its index.
    std::sort(run.files.begin(), run.files.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("index").toInt() < b.value("index").toInt();
    });
    return run;
}

// Writes the bytes as they are, without text mode, so byte order marks and Latin-1 bytes reach the
// disk unchanged. An existing file is replaced. True only if the whole array was accepted; write()
// gives -1 on failure, which matches no size.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A 5 s sweep, so that a cut a sample off shows.
bool makeAlbum(const QString &path)
{
    // The null input (-n) lets synth make the sound, and the path's extension picks the format.
    // The result is 5 * 44100 = 220500 samples per channel, the length that trackSamples and the
    // whole-album checks count on. At 16 bits, pcmOf reads it back without rounding. execute()
    // gives a negative number if sox cannot start or crashes, so only a clean exit is true.
    return QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "--no-glob", path,
                                     "synth", "5", "sine", "300-3000"}) == 0;
}

// The samples of a file as ffmpeg decodes them, 16-bit.
QByteArray pcmOf(const QString &path)
{
    QProcess ffmpeg;
    // The "file:" prefix makes ffmpeg take all that follows as a path, even with a colon in it, as
    // in "02 Song: Two". -nostdin keeps it from reading the test's input, and "-" sends the bare
    // samples, with no header, to standard output.
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", "file:" + path, "-f", "s16le", "-"});
    ffmpeg.waitForFinished(30000);
    return ffmpeg.exitCode() == 0 ? ffmpeg.readAllStandardOutput() : QByteArray();
}

// Reads a file's tags through the tag tool. If the tool fails or does not finish within 30 s the
// object is empty, so a comparison with an expected title fails instead of passing unnoticed.
QJsonObject readTags(const QString &path)
{
    QProcess process;
    process.start(tagTool, {"read", path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

// Qt Test runs the private slots one by one and calls a slot ending in _data first, to get the
// rows for its namesake. Each test makes its albums in a temporary folder of its own, so none
// depends on files another left.
class CueTest : public QObject
{
    Q_OBJECT

private slots:
    void albumsAreCutIntoTheirTracks_data();
    void albumsAreCutIntoTheirTracks();
    void aBrokenSheetFailsItsAlbum_data();
    void aBrokenSheetFailsItsAlbum();
    void noCueConvertsTheAlbumWhole();
    void sheetsOfManyFilesStayWithTheirAlbums();
    void theWindowListsEachTrack();
    void theWindowSaysWhyABrokenSheetFailed();
    void theNameExampleOfATrackIsTheTracks();
};

void CueTest::albumsAreCutIntoTheirTracks_data()
{
    QTest::addColumn<QString>("album");
    // Where the sheet is: "beside", "beside with the extension", "comment", "block".
    QTest::addColumn<QString>("where");
    // When set, the sheet is written in Latin-1, where the ö of track 3 is a single byte that is
    // not valid UTF-8. The expected title is the same as for a UTF-8 sheet, so the encoding must
    // be recognised.
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<QString>("type");
    // False where the sheet's place cannot hold titles; the tracks are then expected as "Track 1"
    // to "Track 3" and the artist, album and date are not checked.
    QTest::addColumn<bool>("titled");
    QTest::newRow("FLAC, sheet beside, to FLAC") << "album.flac"
                                                 << "beside" << false << "flac" << true;
    QTest::newRow("WAV, Latin-1 sheet named album.wav.cue, to WAV")
        << "album.wav"
        << "beside with the extension" << true << "wav" << true;
    QTest::newRow("FLAC, sheet in a CUESHEET comment, to WAV")
        << "album.flac"
        << "comment" << false << "wav" << true;
    // A FLAC CUESHEET block stores track positions but no titles or performers, hence the false
    // for titled.
    QTest::newRow("FLAC, CUESHEET block, to FLAC") << "album.flac"
                                                   << "block" << false << "flac" << false;
    QTest::newRow("M4A (Apple Lossless) through the decoder, to FLAC")
        << "album.m4a"
        << "beside" << false << "flac" << true;
    QTest::newRow("FLAC to MP3") << "album.flac"
                                 << "beside" << false << "mp3" << true;
    QTest::newRow("FLAC to Opus") << "album.flac"
                                  << "beside" << false << "opus" << true;
}

void CueTest::albumsAreCutIntoTheirTracks()
{
    QFETCH(QString, album);
    QFETCH(QString, where);
    QFETCH(bool, latin1);
    QFETCH(QString, type);
    QFETCH(bool, titled);
    QTemporaryDir dir;
    const QString input = dir.filePath(album);
    // sox does not write M4A, so the sweep is made as FLAC first and then encoded. Apple Lossless
    // keeps the samples, so the exact counts below hold for this row too.
    if (album.endsWith(".m4a")) {
        QVERIFY(makeAlbum(dir.filePath("source.flac")));
        QVERIFY(SoxTools::transcode(dir.filePath("source.flac"), input, {"-c:a", "alac"}));
    } else {
        QVERIFY(makeAlbum(input));
    }
    // A UTF-8 sheet beside the album starts with a byte order mark, as some rippers write it.
    const QByteArray text = latin1                       ? QString::fromUtf8(sheet).toLatin1()
                            : where.startsWith("beside") ? QByteArray("\xef\xbb\xbf") + sheet
                                                         : sheet;
    // Written under a name that is not the album's and does not end in .cue; only the step below
    // puts the sheet where this row wants it found.
    const QString sheetFile = dir.filePath("sheet.txt");
    QVERIFY(writeFile(sheetFile, text));
    // For album.flac this gives album.cue, the extension replaced; the other form appends to the
    // full name, album.wav.cue. The comment case stores the sheet's text as a CUESHEET tag, while
    // the last case has metaflac parse it into the binary block.
    if (where == "beside")
        QVERIFY(QFile::copy(sheetFile, dir.filePath(QFileInfo(album).completeBaseName() + ".cue")));
    else if (where == "beside with the extension")
        QVERIFY(QFile::copy(sheetFile, input + ".cue"));
    else if (where == "comment")
        QCOMPARE(
            QProcess::execute("metaflac", {"--set-tag-from-file=CUESHEET=" + sheetFile, input}), 0);
    else
        QCOMPARE(QProcess::execute("metaflac", {"--import-cuesheet-from=" + sheetFile, input}), 0);
    const QString out = dir.filePath("out");
    const Run run = convert({"--type", type, input, "-o", out});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.files.size(), 3);
    const QString extension = type == "opus" ? "opus" : type;
    const QStringList titles = titled ? QStringList{"Intro", "Song: Two", "Söng Three"}
                                      : QStringList{"Track 1", "Track 2", "Track 3"};
    // Gathers the decoded samples of the tracks in order, to be compared with those of the album
    // at the end.
    QByteArray joined;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject file = run.files.at(i);
        QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
        QCOMPARE(file.value("track").toInt(), i + 1);
        // The number is padded to two digits, so the first track is "01 Intro.flac" in the output
        // folder. The colon of "Song: Two" is expected to stay in the file name.
        const QString output = QStringLiteral("%1/%2 %3.%4")
                                   .arg(out)
                                   .arg(i + 1, 2, 10, QChar('0'))
                                   .arg(titles.at(i), extension);
        QCOMPARE(file.value("output").toString(), output);
        const QJsonObject tags = readTags(output);
        QCOMPARE(tags.value("title").toString(), titles.at(i));
        // For WAV only the title is compared. MP3 keeps the track's number and the total in one
        // field, so track 1 reads "1/3"; the other types give the bare number.
        if (type != "wav") {
            QCOMPARE(tags.value("tracknumber").toString(),
                     type == "mp3" ? QStringLiteral("%1/3").arg(i + 1) : QString::number(i + 1));
            if (titled) {
                // Track 2 has a PERFORMER line of its own, which goes before the album's; the
                // other two take over "The Band".
                QCOMPARE(tags.value("artist").toString(),
                         i == 1 ? QStringLiteral("Guest") : QStringLiteral("The Band"));
                QCOMPARE(tags.value("album").toString(), QStringLiteral("Live Album"));
                QCOMPARE(tags.value("date").toString(), QStringLiteral("1999"));
            }
        }
        // Each track to the sample (Opus at its own 48 kHz, within a sample of it).
        const qint64 samples = SoxTools::decodedSamples(output);
        // Opus decodes at 48 kHz, so the expected count is scaled: track 1 has 112 * 588 = 65856
        // samples, and 65856 * 48000 / 44100 = 71680. Multiplying first keeps the integer division
        // from losing the ratio, and qint64 holds the product of over three thousand million.
        if (type == "opus")
            QVERIFY2(std::abs(samples - trackSamples.at(i) * 48000 / 44100) <= 1,
                     qPrintable(QString::number(samples)));
        else
            QCOMPARE(samples, trackSamples.at(i));
        // pcmOf gives samples without a header, so the pieces can simply be strung together.
        // Comparing them with the album also shows a cut at the wrong place that correct lengths
        // alone would not.
        joined += pcmOf(output);
    }
    // Lossless, the tracks together are the album.
    if (type == "flac" || type == "wav")
        QVERIFY(joined == pcmOf(input));
}

// Each row is a sheet that parses badly or makes no sense for a 5 s album, with the start of the
// reason the program must give.
void CueTest::aBrokenSheetFailsItsAlbum_data()
{
    QTest::addColumn<QByteArray>("text");
    // Only the beginning of the reason is compared, so a row may leave out what follows, as the
    // one for tracks out of order does.
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a sheet") << QByteArray("this is not a sheet\n")
                                 << "the CUE sheet cannot be read: syntax error";
    QTest::newRow("a track without INDEX 01")
        << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n TITLE \"x\"\n")
        << "the CUE sheet's track 2 has no INDEX 01";
    // The time is minutes:seconds:frames, so 09:00:00 is 9 * 60 = 540 s, far beyond the album's 5
    // s.
    QTest::newRow("a track past the end")
        << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n INDEX 01 09:00:00\n")
        << "the CUE sheet's track 2 starts at 540.00 s, out of order or past the end (5.00 s)";
    // All three starts lie within the album, but track 3 at 2 s comes before track 2 at 3 s, which
    // would leave track 2 a negative length.
    QTest::newRow("tracks out of order")
        << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n INDEX 01 00:03:00\n TRACK 03 AUDIO\n INDEX 01 00:02:00\n")
        << "the CUE sheet's track 3 starts at 2.00 s";
    QTest::newRow("two files") << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n"
                                             " INDEX 01 00:00:00\nFILE \"b.wav\" WAVE\n"
                                             " TRACK 02 AUDIO\n INDEX 01 00:00:00\n")
                               << "the CUE sheet names more than one audio file";
}

// A second file without a sheet goes along in the same run, to show that the failure stays with
// its album and the rest is still converted.
void CueTest::aBrokenSheetFailsItsAlbum()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(makeAlbum(dir.filePath("album.flac")));
    QVERIFY(writeFile(dir.filePath("album.cue"), text));
    QVERIFY(makeAlbum(dir.filePath("other.flac")));
    const QString out = dir.filePath("out");
    const Run run = convert(
        {"--type", "flac", dir.filePath("album.flac"), dir.filePath("other.flac"), "-o", out});
    // One failed file is enough for exit status 1, though the other was converted. The album
    // counts as one failed entry, not one per track.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.files.size(), 2);
    QCOMPARE(run.files.at(0).value("state").toString(), QStringLiteral("failed"));
    QVERIFY2(run.files.at(0).value("reason").toString().startsWith(reason),
             qPrintable(run.files.at(0).value("reason").toString()));
    QCOMPARE(run.files.at(1).value("state").toString(), QStringLiteral("converted"));
    // Hidden files are listed too, so neither a track of the failed album nor a temporary file may
    // remain in the output folder.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"other.flac"});
}

// With --no-cue the sheet beside the album is left alone: one entry without a track number, and
// one output with all 220500 samples.
void CueTest::noCueConvertsTheAlbumWhole()
{
    QTemporaryDir dir;
    QVERIFY(makeAlbum(dir.filePath("album.flac")));
    QVERIFY(writeFile(dir.filePath("album.cue"), sheet));
    const Run run = convert(
        {"--no-cue", "--type", "wav", dir.filePath("album.flac"), "-o", dir.filePath("out")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.files.size(), 1);
    QVERIFY(!run.files.at(0).contains("track"));
    QCOMPARE(SoxTools::decodedSamples(dir.filePath("out/album.wav")), qint64(5 * 44100));
}

void CueTest::sheetsOfManyFilesStayWithTheirAlbums()
{
    // Many files' sheets are read by several workers at once: each answer stays with its file.
    QTemporaryDir dir;
    // Only 0.05 s at 8 kHz, 400 samples, so that a hundred conversions take little time.
    const QString single = dir.filePath("single.flac");
    QVERIFY(QProcess::execute("sox",
                              {"-n", "-r", "8000", single, "synth", "0.05", "sine", "440"}) == 0);
    QVERIFY(QDir().mkpath(dir.filePath("in")));
    for (int i = 0; i < 100; ++i)
        QVERIFY(QFile::copy(single,
                            dir.filePath(QStringLiteral("in/%1.flac").arg(i, 3, 10, QChar('0')))));
    // The names run from 000 to 099. Two of them become real albums with a sheet beside them, far
    // apart in the list, so an answer given to the wrong file would show.
    for (const QString album : {"040", "090"}) {
        QVERIFY(QFile::remove(dir.filePath("in/" + album + ".flac")));
        QVERIFY(makeAlbum(dir.filePath("in/" + album + ".flac")));
        QVERIFY(writeFile(dir.filePath("in/" + album + ".cue"), sheet));
    }
    // A sheet whose only track has no INDEX 01: file 070 must fail alone, between the two albums
    // that are cut.
    QVERIFY(writeFile(dir.filePath("in/070.cue"), "FILE \"070.flac\" WAVE\n  TRACK 01 AUDIO\n"));
    const Run run =
        convert({"--jobs", "4", "--type", "wav", dir.filePath("in"), "-o", dir.filePath("out")});
    // The 98 other files, the broken one among them, give one entry each and the two albums three
    // each: 98 + 6 = 104.
    QCOMPARE(run.files.size(), 98 + 2 * 3);
    // Track numbers by input file name. The entries come sorted by index, so a list equal to 1, 2,
    // 3 also shows that an album's tracks are in order.
    QHash<QString, QList<int>> tracksOf;
    for (const QJsonObject &file : run.files) {
        const QString name = QFileInfo(file.value("input").toString()).fileName();
        if (file.contains("track"))
            tracksOf[name] << file.value("track").toInt();
        else if (name == "070.flac")
            QCOMPARE(file.value("state").toString(), QStringLiteral("failed"));
        else
            QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
    }
    QCOMPARE(tracksOf.keys().size(), 2);
    QCOMPARE(tracksOf.value("040.flac"), (QList<int>{1, 2, 3}));
    QCOMPARE(tracksOf.value("090.flac"), (QList<int>{1, 2, 3}));
}

void CueTest::theWindowListsEachTrack()
{
    QTemporaryDir dir;
    QVERIFY(makeAlbum(dir.filePath("album.flac")));
    QVERIFY(writeFile(dir.filePath("album.cue"), sheet));
    QVERIFY(makeAlbum(dir.filePath("single.flac")));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    // Stands outside the block below because both windows use it: what the first window stores in
    // its settings is what the second one starts from.
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    {
        TestWindow window(platform);
        QCheckBox *split = window.checkBox("splitCueSwitch");
        QVERIFY(split && split->isChecked());
        window.soxView->addFilesToArray({dir.filePath("album.flac"), dir.filePath("single.flac")});
        // Adding the album does not split it yet; its tracks appear only once the run has begun.
        QCOMPARE(window.soxView->numberOfRowsInTableView(), 2);
        QVERIFY(window.run());
        // The album's row gave way to a row per track, each converted.
        QCOMPARE(window.soxView->numberOfRowsInTableView(), 4);
        const QStringList shown{"01 Intro (album.flac)", "02 Song: Two (album.flac)",
                                "03 Söng Three (album.flac)", "single.flac"};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(window.table()->model()->index(row, 1).data().toString(), shown.at(row));
            QCOMPARE(window.stateOfRow(row), FileResult::State::Converted);
        }
        QVERIFY(QFile::exists(dir.filePath("out/02 Song: Two.wav")));
        // Run again, the tracks stay tracks.
        QVERIFY(window.run());
        QCOMPARE(window.soxView->numberOfRowsInTableView(), 4);
        // The first run's file is not overwritten: the second run puts a 1 after the name.
        QVERIFY(QFile::exists(dir.filePath("out/02 Song: Two1.wav")));
        // The switch was on, so the click turns it off, and the setting is stored as "0" at once.
        split->click();
        QCOMPARE(platform.settings.value(Settings::splitCue.key).toString(), QStringLiteral("0"));
    }
    // The first window is gone by now, so its choice can reach this one only through the settings.
    // The album then keeps its single row and is converted whole.
    TestWindow next(platform);
    QVERIFY(!next.checkBox("splitCueSwitch")->isChecked());
    next.soxView->addFilesToArray({dir.filePath("album.flac")});
    QVERIFY(next.run());
    QCOMPARE(next.soxView->numberOfRowsInTableView(), 1);
    QCOMPARE(SoxTools::decodedSamples(dir.filePath("out/album.wav")), qint64(5 * 44100));
}

// The sheet is well formed but its second track has no INDEX 01. The file beside it without a
// sheet must still be converted.
void CueTest::theWindowSaysWhyABrokenSheetFailed()
{
    // Failed before any conversion began: its row and the console both say why.
    QTemporaryDir dir;
    QVERIFY(makeAlbum(dir.filePath("album.flac")));
    QVERIFY(writeFile(dir.filePath("album.cue"),
                      "FILE \"album.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                      " TRACK 02 AUDIO\n  TITLE \"x\"\n"));
    QVERIFY(makeAlbum(dir.filePath("single.flac")));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("album.flac"), dir.filePath("single.flac")});
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Failed);
    const QString reason = QStringLiteral("the CUE sheet's track 2 has no INDEX 01");
    QVERIFY2(window.tipOfRow(0).startsWith(reason), qPrintable(window.tipOfRow(0)));
    QCOMPARE(window.stateOfRow(1), FileResult::State::Converted);
    QVERIFY2(window.consoleText().contains("album.flac failed: " + reason),
             qPrintable(window.consoleText()));
}

void CueTest::theNameExampleOfATrackIsTheTracks()
{
    // Once the album's row gave way to its tracks, the example names the first track as its
    // output is named, not the album it was cut from.
    QTemporaryDir dir;
    QVERIFY(makeAlbum(dir.filePath("album.flac")));
    QVERIFY(writeFile(dir.filePath("album.cue"), sheet));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    // Output paths are then built from the tags, here artist, album, and number with title, so the
    // sheet's values must have reached the track before it is named.
    platform.settings.insert("placement", "named-from-tags");
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("album.flac")});
    QVERIFY(window.run());
    QVERIFY(QFile::exists(dir.filePath("out/The Band/Live Album/01 Intro.wav")));
    // The label may be updated a little after the run ends; QTRY_COMPARE keeps the event loop
    // going and compares again until the text matches or its time is up.
    QTRY_COMPARE(window.child<QLabel>("nameExample")->text(),
                 QStringLiteral("For example: The Band/Live Album/01 Intro.wav"));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it for the slots to be found.
QTEST_MAIN(CueTest)
#include "tst_cue.moc"
