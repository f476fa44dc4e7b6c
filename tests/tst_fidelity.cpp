// SPDX-License-Identifier: GPL-3.0-or-later
// What the outputs hold, read by programs of their own (ffmpeg, ffprobe, mutagen): MP3 and Opus
// as long as their input to the sample, AAC with its priming recorded, more channels than MP3
// holds down-mixed to stereo, and the encoder reading the input itself where sox adds nothing.
#include "SoxTools.h"
#include "TestWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace
{

// The build passes the tool's path in as a string literal. Its first argument picks the work: read
// prints tags as JSON, while set and write change the tags of the file named after it.
const QString tagTool = QStringLiteral(TAG_TOOL);

// What mutagen reads; the first picture's bytes go to picture where that is given.
QJsonObject readTags(const QString &path, const QString &picture = {})
{
    QProcess process;
    // Without a picture path the tool gets two arguments rather than an empty third one.
    process.start(tagTool, picture.isEmpty() ? QStringList{"read", path}
                                             : QStringList{"read", path, picture});
    // A timeout or a failing exit code gives an empty object. Its values then read as empty
    // strings and arrays, so the callers' comparisons fail without a check of their own here.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// The number and total as M4A's trkn and disk entries are read back: track 3 of 12 is [3, 12].
QJsonArray pair(int number, int total)
{
    return QJsonArray{number, total};
}

// The status stays -1 for a command line that crashed, which no expected exit code equals. The
// files keep the order in which their lines were printed.
struct Run {
    int status = -1;
    QList<QJsonObject> files;
    QString err;
};

// The command line with --json, its lines parsed; binFolder, when given, goes first on PATH.
Run convert(const QStringList &arguments, const QString &binFolder = {})
{
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the front of PATH changes. A script in binFolder is found before the real program of
    // that name, while the other programs are still found where they were.
    if (!binFolder.isEmpty())
        environment.insert("PATH", binFolder + ":" + environment.value("PATH"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), QStringList{"--json"} + arguments);
    cli.waitForFinished(120000);
    Run run;
    // An exit code means something only after a normal exit, so a crash is kept apart as -1.
    run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.err = QString::fromUtf8(cli.readAllStandardError());
    // The piece after the last line break is empty and parses to an empty object, which is dropped
    // along with the summary line. What remains is one object for each file.
    for (const QByteArray &line : cli.readAllStandardOutput().split('\n'))
        if (const QJsonObject object = QJsonDocument::fromJson(line).object();
            !object.isEmpty() && !object.contains("summary"))
            run.files << object;
    return run;
}

// A tone of seconds made by sox with its format options, then the sox effect words.
bool makeInput(const QString &path, const QStringList &format, double seconds,
               const QStringList &effects = {})
{
    // The input is sox's null file, so synth makes the sound, and the format options stand before
    // the output path because they describe that file. With --no-glob sox takes the path
    // literally, which a name such as the one with a question mark in namesForDevices needs. A sox
    // that cannot start or fails gives a non-zero result and so false.
    return QProcess::execute("sox", QStringList{"-n"} + format +
                                        QStringList{"--no-glob", path, "synth",
                                                    QString::number(seconds), "sine", "440"} +
                                        effects) == 0;
}

// The RMS level of each channel, as ffmpeg decodes the file to 16 bits.
QList<double> channelLevels(const QString &path)
{
    // A file that cannot be probed counts as 0 channels and gives an empty list, which callers
    // must check before they index it.
    const int channels = SoxTools::probe(path, "channels").toInt();
    QProcess ffmpeg;
    // The file: prefix keeps ffmpeg from taking a colon in the path for the end of a protocol
    // name.
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", "file:" + path, "-f", "s16le", "-"});
    ffmpeg.waitForFinished(30000);
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    QList<double> sums(channels, 0.0);
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    // Two bytes a sample, then one sample for each channel: 2 s of stereo at 44.1 kHz are 352800
    // bytes, so 88200 frames. The test for channels keeps a failed probe from dividing by zero.
    const qsizetype frames = channels > 0 ? pcm.size() / 2 / channels : 0;
    for (qsizetype frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel) {
            // Samples are interleaved, so channel 1 of frame 5 in stereo is sample 11. Dividing by
            // 32768 makes full scale 1.0, the scale in which the expected levels are given.
            const double value = samples[frame * channels + channel] / 32768.0;
            sums[channel] += value * value;
        }
    // Until here the list holds sums of squares; each is turned into its root mean square in
    // place.
    for (double &sum : sums)
        sum = frames > 0 ? std::sqrt(sum / double(frames)) : 0;
    return sums;
}

// A script standing in for a program: it notes its arguments, one a line, then runs the real one.
QString noting(const QTemporaryDir &dir, const QString &program)
{
    // The script goes into a bin folder of its own, which is what the caller puts on PATH. The
    // noted words go beside that folder, where wordsOf looks for them.
    QDir().mkpath(dir.filePath("bin"));
    const QString path = dir.filePath("bin/" + program);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The real program is named by its full path, because a search of PATH would find this script
    // again. With exec it takes the script's place and keeps its standard input, output and exit
    // code, so the conversion goes on as usual. Each run overwrites the words, so they tell of the
    // last run only.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > %1\nexec /usr/bin/%2 \"$@\"\n")
                     .arg(dir.filePath(program + ".words"), program)
                     .toUtf8());
    // Without the execute permission the script could not be started. It is written out and closed
    // when the function returns, before anyone runs it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.filePath("bin");
}

// The arguments of the program's last run. If the script never ran there is no such file and the
// list is empty, so a search for any expected word fails.
QStringList wordsOf(const QTemporaryDir &dir, const QString &program)
{
    QFile words(dir.filePath(program + ".words"));
    if (!words.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(words.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test calls each private slot in turn, and a slot whose name ends in _data supplies the rows
// for the one it is named after. The class has no members: inputs and outputs live in temporary
// folders local to a test, so tests can run alone or in any order.
class FidelityTest : public QObject
{
    Q_OBJECT

private slots:
    void outputsAreAsLongAsTheirInput_data();
    void outputsAreAsLongAsTheirInput();
    void aacKeepsItsPrimingRecorded();
    void moreChannelsThanMp3HoldsAreDownMixed_data();
    void moreChannelsThanMp3HoldsAreDownMixed();
    void theEncoderReadsTheInputWhereSoxAddsNothing_data();
    void theEncoderReadsTheInputWhereSoxAddsNothing();
    void anInputCutShortFailsAlsoWithoutSox_data();
    void anInputCutShortFailsAlsoWithoutSox();
    void totalsStayWithTheirNumbers_data();
    void totalsStayWithTheirNumbers();
    void tagsAndCoversForDevices_data();
    void tagsAndCoversForDevices();
    void namesForDevices();
    void theWindowRemembersDevices();
    void mp3IsOfferedOnlyWithLame();
};

void FidelityTest::outputsAreAsLongAsTheirInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("samples");
    // 3 s at 44.1 kHz, or at Opus's 48 kHz.
    QTest::newRow("FLAC to MP3") << "a.flac" << QStringList{"-r", "44100", "-c", "2"}
                                 << QStringList{"--type", "mp3"} << qint64(132300);
    QTest::newRow("FLAC to MP3, V2")
        << "a.flac" << QStringList{"-r", "44100", "-c", "2"}
        << QStringList{"--type", "mp3", "--quality", "V2"} << qint64(132300);
    QTest::newRow("mono 24-bit WAV to MP3 at 320 kbit/s")
        << "a.wav" << QStringList{"-r", "44100", "-c", "1", "-b", "24"}
        << QStringList{"--type", "mp3", "--quality", "320"} << qint64(132300);
    // Here the count follows the file's own rate: 3 × 8000 = 24000.
    QTest::newRow("8 kHz u-law WAV to MP3, through sox")
        << "a.wav" << QStringList{"-r", "8000", "-c", "1", "-e", "u-law"}
        << QStringList{"--type", "mp3"} << qint64(24000);
    QTest::newRow("FLAC to MP3 at half the volume, through sox")
        << "a.flac" << QStringList{"-r", "44100", "-c", "2"}
        << QStringList{"--type", "mp3", "--volume", "0.5"} << qint64(132300);
    QTest::newRow("Ogg Vorbis to MP3, through sox")
        << "a.ogg" << QStringList{"-r", "44100", "-c", "2"} << QStringList{"--type", "mp3"}
        << qint64(132300);
    // Opus decodes at 48 kHz whatever the input's rate, so 3 s are 144000 samples and not the
    // 132300 that went in.
    QTest::newRow("FLAC to Opus") << "a.flac" << QStringList{"-r", "44100", "-c", "2"}
                                  << QStringList{"--type", "opus"} << qint64(144000);
}

void FidelityTest::outputsAreAsLongAsTheirInput()
{
    QFETCH(QString, input);
    QFETCH(QStringList, format);
    QFETCH(QStringList, options);
    QFETCH(qint64, samples);
    QTemporaryDir dir;
    QVERIFY(makeInput(dir.filePath(input), format, 3));
    const Run run = convert(options + QStringList{dir.filePath(input), "-o", dir.filePath("out")});
    QCOMPARE(run.status, 0);
    // If no file was reported, value(0) gives an empty object and the path is empty, with no
    // access out of range.
    const QString output = run.files.value(0).value("output").toString();
    const qint64 decoded = SoxTools::decodedSamples(output);
    // One sample of difference is let pass. A single MP3 frame of padding left in the sound, 1152
    // samples, would fail.
    QVERIFY2(std::abs(decoded - samples) <= 1,
             qPrintable(QStringLiteral("%1 samples, not %2").arg(decoded).arg(samples)));
}

void FidelityTest::aacKeepsItsPrimingRecorded()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir.filePath("a.flac"), {"-r", "44100", "-c", "2"}, 3));
    const Run run = convert({"--type", "aac", dir.filePath("a.flac"), "-o", dir.filePath("out")});
    QCOMPARE(run.status, 0);
    const QString output = dir.filePath("out/a.m4a");
    // The edit list starts the track after the encoder's 1024 samples of priming and ends it with
    // the input's last sample.
    QProcess probe;
    // Only the first audio packet is read, and the output format strips it to the bare number. A
    // start of -1024 puts that packet before time zero, where a player drops it.
    probe.start("ffprobe",
                {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pts",
                 "-read_intervals", "%+#1", "-of", "default=nw=1:nk=1", "file:" + output});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("-1024"));
    // The duration must leave the priming out: 3 s × 44100 = 132300, where counting the priming
    // would give at least 133324.
    QCOMPARE(SoxTools::probe(output, "duration_ts"), QStringLiteral("132300"));
}

// In remix each word fills one output channel: 1 takes the tone and 0 leaves silence. A row thus
// sends the tone through a single channel and states its expected share on the left and on the
// right, as a fraction of the tone's own level.
void FidelityTest::moreChannelsThanMp3HoldsAreDownMixed_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("channels");
    // The tone in one channel, the others silent.
    QTest::addColumn<QStringList>("remix");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<bool>("warned");
    // Each share of the matrix L = FL + C/√2 + SL/√2, scaled by 1 + 2/√2 so that it cannot clip.
    const double sum = 1 + std::sqrt(2.0);
    const double front = 1 / sum;
    const double half = std::sqrt(0.5) / sum;
    // At 320 kbit/s, where MP3 keeps a tone's level to a fraction of a percent.
    const QStringList mp3{"--type", "mp3", "--quality", "320"};
    QTest::newRow("5.1 FLAC, front left")
        << "a.flac" << 6 << QStringList{"1", "0", "0", "0", "0", "0"} << mp3 << front << 0.0
        << true;
    // The centre goes to both sides alike, so both are expected at 0.293.
    QTest::newRow("5.1 FLAC, centre") << "a.flac" << 6 << QStringList{"0", "0", "1", "0", "0", "0"}
                                      << mp3 << half << half << true;
    // The low-frequency channel has no share in the matrix, so the output must be silent although
    // the input is not.
    QTest::newRow("5.1 FLAC, LFE")
        << "a.flac" << 6 << QStringList{"0", "0", "0", "1", "0", "0"} << mp3 << 0.0 << 0.0 << true;
    // Through sox as well as read by lame: the channels are found either way.
    QTest::newRow("5.1 FLAC, front left, a volume of 1 through sox")
        << "a.flac" << 6 << QStringList{"1", "0", "0", "0", "0", "0"}
        << mp3 + QStringList{"--volume", "1"} << front << 0.0 << true;
    QTest::newRow("5.1 WAV, right surround, asked for stereo")
        << "a.wav" << 6 << QStringList{"0", "0", "0", "0", "0", "1"}
        << mp3 + QStringList{"--channels", "2"} << 0.0 << half << true;
    // Vorbis orders 5.1 as left, centre, right, so the tone sits in the second place here and in
    // the third for FLAC. Mixing by FLAC's order would take it for front right and give 0 and
    // 0.414.
    QTest::newRow("5.1 Ogg Vorbis, centre (second in Vorbis)")
        << "a.ogg" << 6 << QStringList{"0", "1", "0", "0", "0", "0"} << mp3 << half << half << true;
    // Quad has no centre, so the divisor is only 1 + 0.707 = 1.707 and the back left share is
    // 0.707 / 1.707 = 0.414.
    QTest::newRow("quad FLAC, back left") << "a.flac" << 4 << QStringList{"0", "0", "1", "0"} << mp3
                                          << std::sqrt(0.5) / (1 + std::sqrt(0.5)) << 0.0 << true;
    // The counter-case: two channels fit, so the level stays whole and no warning may appear.
    QTest::newRow("stereo FLAC, left")
        << "a.flac" << 2 << QStringList{"1", "0"} << mp3 << 1.0 << 0.0 << false;
}

void FidelityTest::moreChannelsThanMp3HoldsAreDownMixed()
{
    QFETCH(QString, input);
    QFETCH(int, channels);
    QFETCH(QStringList, remix);
    QFETCH(QStringList, options);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    // Half the full scale, so that no share clips.
    QVERIFY(makeInput(dir.filePath(input), {"-r", "44100", "-c", QString::number(channels)}, 2,
                      QStringList{"remix"} + remix + QStringList{"vol", "0.5"}));
    const Run run = convert(options + QStringList{dir.filePath(input), "-o", dir.filePath("out")});
    QCOMPARE(run.status, 0);
    const QJsonObject file = run.files.value(0);
    QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
    const QString warnings = file.value("warnings").toVariant().toStringList().join('\n');
    // Compared both ways, so a needless warning on the stereo row fails just as a missing one does
    // on the others.
    QCOMPARE(
        warnings.contains(QStringLiteral("down-mixed from %1 channels to stereo").arg(channels)),
        warned);
    if (warned)
        QVERIFY2(warnings.contains("ITU-R BS.775"), qPrintable(warnings));
    const QString output = file.value("output").toString();
    QCOMPARE(SoxTools::probe(output, "channels"), QStringLiteral("2"));
    // A sine at half the full scale has an RMS of 0.5/√2; MP3 keeps it within a few percent.
    const double tone = 0.5 / std::sqrt(2.0);
    // Tone is about 0.354, which makes a front channel's expected level 0.146 and a centre's
    // 0.104. They lie 0.04 apart, so the tolerance of 0.01 still tells one share from another.
    const QList<double> levels = channelLevels(output);
    // This has to come before the levels are indexed: a failed comparison leaves the test, so
    // at(0) and at(1) are not reached with a shorter list.
    QCOMPARE(levels.size(), 2);
    const QString shown = QStringLiteral("%1 %2").arg(levels.at(0)).arg(levels.at(1));
    QVERIFY2(std::abs(levels.at(0) - left * tone) < 0.01, qPrintable(shown));
    QVERIFY2(std::abs(levels.at(1) - right * tone) < 0.01, qPrintable(shown));
}

// The encoder column names the program whose arguments are noted. The direct column says whether
// it is given the input's path or reads sox's output from standard input.
void FidelityTest::theEncoderReadsTheInputWhereSoxAddsNothing_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("direct");
    const QStringList stereo{"-r", "44100", "-c", "2"};
    QTest::newRow("FLAC to Opus") << "a.flac" << stereo << QStringList{"--type", "opus"}
                                  << "opusenc" << true;
    QTest::newRow("24-bit WAV to Opus at 96 kbit/s")
        << "a.wav" << QStringList{"-r", "48000", "-c", "2", "-b", "24"}
        << QStringList{"--type", "opus", "--quality", "96"} << "opusenc" << true;
    QTest::newRow("16-bit AIFF to MP3") << "a.aiff" << QStringList{"-r", "44100", "-b", "16"}
                                        << QStringList{"--type", "mp3"} << "lame" << true;
    // From here four rows ask for something that needs sox: another rate, a volume, fewer
    // channels, or sox's own report. Each starts from the same stereo FLAC that the first row
    // passes directly.
    QTest::newRow("FLAC to Opus at another rate")
        << "a.flac" << stereo << QStringList{"--type", "opus", "--rate", "24000"} << "opusenc"
        << false;
    QTest::newRow("FLAC to Opus, louder")
        << "a.flac" << stereo << QStringList{"--type", "opus", "--volume", "1.5"} << "opusenc"
        << false;
    QTest::newRow("FLAC to Opus, mono")
        << "a.flac" << stereo << QStringList{"--type", "opus", "--channels", "1"} << "opusenc"
        << false;
    QTest::newRow("FLAC to Opus, with sox's report")
        << "a.flac" << stereo << QStringList{"--type", "opus", "--verbose"} << "opusenc" << false;
    // The remaining rows ask for no change to the sound; here the input's encoding or container
    // alone brings sox in. The 32-bit AIFF differs from the direct 16-bit one only in its sample
    // size.
    QTest::newRow("u-law WAV to MP3") << "a.wav" << QStringList{"-r", "8000", "-e", "u-law"}
                                      << QStringList{"--type", "mp3"} << "lame" << false;
    QTest::newRow("32-bit AIFF to MP3") << "a.aiff" << QStringList{"-r", "44100", "-b", "32"}
                                        << QStringList{"--type", "mp3"} << "lame" << false;
    QTest::newRow("AIFF-C to MP3")
        << "a.aifc" << stereo << QStringList{"--type", "mp3"} << "lame" << false;
    QTest::newRow("Ogg Vorbis to Opus")
        << "a.ogg" << stereo << QStringList{"--type", "opus"} << "opusenc" << false;
}

void FidelityTest::theEncoderReadsTheInputWhereSoxAddsNothing()
{
    QFETCH(QString, input);
    QFETCH(QStringList, format);
    QFETCH(QStringList, options);
    QFETCH(QString, encoder);
    QFETCH(bool, direct);
    QTemporaryDir dir;
    QVERIFY(makeInput(dir.filePath(input), format, 1));
    // The script must be in place before the conversion starts, since the encoder is looked up on
    // PATH during the run.
    const QString bin = noting(dir, encoder);
    const Run run =
        convert(options + QStringList{dir.filePath(input), "-o", dir.filePath("out")}, bin);
    QCOMPARE(run.status, 0);
    const QStringList words = wordsOf(dir, encoder);
    // A lone dash is the encoder's word for standard input, so its presence shows that another
    // program fed it.
    QVERIFY2(words.contains(direct ? dir.filePath(input) : QStringLiteral("-")),
             qPrintable(words.join(' ')));
    // Whoever read it, the output is the whole input, to the sample.
    const QString output = run.files.value(0).value("output").toString();
    const qint64 rate = SoxTools::probe(output, "sample_rate").toLongLong();
    // Without this check a failed probe and an empty decode would both give 0, and the comparison
    // below would pass.
    QVERIFY(rate > 0);
    const qint64 samples = SoxTools::decodedSamples(output);
    // The input lasts 1 s, so the right number of samples equals the output's rate, such as 48000
    // for Opus.
    QVERIFY2(std::abs(samples - rate) <= 1, qPrintable(QString::number(samples)));
}

void FidelityTest::anInputCutShortFailsAlsoWithoutSox_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("Opus") << "opus";
    QTest::newRow("MP3") << "mp3";
}

void FidelityTest::anInputCutShortFailsAlsoWithoutSox()
{
    QFETCH(QString, type);
    QTemporaryDir dir;
    const QString input = dir.filePath("cut.flac");
    QVERIFY(makeInput(input, {"-r", "44100", "-c", "2"}, 10));
    QFile file(input);
    // Three tenths of the bytes remain, while the FLAC header at the start still states the full
    // 10 s. That stated length is what shows the file to be cut.
    QVERIFY(file.resize(file.size() * 3 / 10));
    const Run run = convert({"--type", type, input, "-o", dir.filePath("out")});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.files.value(0).value("state").toString(), QStringLiteral("failed"));
    // Only the end of the phrase is fixed. The seconds actually read depend on where in the stream
    // the cut fell.
    QVERIFY2(run.files.value(0).value("reason").toString().contains(" s of 10.00 s"),
             qPrintable(run.files.value(0).value("reason").toString()));
    // Hidden files are listed too, so neither a partial output nor a hidden staging file may stay
    // behind.
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The same numbers, track 3 of 12 and disc 1 of 2, arrive under three spellings: a TRACKTOTAL
// field, a TOTALTRACKS field, or a total after a slash. Whatever the spelling, the output must
// hold them together.
void FidelityTest::totalsStayWithTheirNumbers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("type");
    const QStringList apart{"TRACKNUMBER=3", "TRACKTOTAL=12", "DISCNUMBER=1", "DISCTOTAL=2"};
    QTest::newRow("FLAC, TRACKTOTAL, to M4A") << "a.flac" << apart << "aac";
    QTest::newRow("FLAC, TOTALTRACKS, to M4A")
        << "a.flac"
        << QStringList{"TRACKNUMBER=3", "TOTALTRACKS=12", "DISCNUMBER=1", "TOTALDISCS=2"} << "aac";
    QTest::newRow("FLAC, 3/12, to M4A")
        << "a.flac" << QStringList{"TRACKNUMBER=3/12", "DISCNUMBER=1/2"} << "aac";
    QTest::newRow("MP3, TRCK 3/12, to Apple Lossless")
        << "a.mp3" << QStringList{"TRACKNUMBER=3/12", "DISCNUMBER=1/2"} << "alac";
    QTest::newRow("FLAC, TRACKTOTAL, to MP3") << "a.flac" << apart << "mp3";
}

void FidelityTest::totalsStayWithTheirNumbers()
{
    QFETCH(QString, input);
    QFETCH(QStringList, tags);
    QFETCH(QString, type);
    QTemporaryDir dir;
    QVERIFY(makeInput(dir.filePath(input), {"-r", "44100", "-c", "2"}, 0.5));
    QCOMPARE(QProcess::execute(tagTool, QStringList{"set", dir.filePath(input)} + tags), 0);
    const Run run = convert({"--type", type, dir.filePath(input), "-o", dir.filePath("out")});
    QCOMPARE(run.status, 0);
    const QJsonObject read = readTags(run.files.value(0).value("output").toString());
    // MP3 holds number and total in one text, while the M4A outputs hold a pair of integers. The
    // early return keeps MP3 from the pair checks, which it has no entries for.
    if (type == "mp3") {
        QCOMPARE(read.value("tracknumber").toString(), QStringLiteral("3/12"));
        QCOMPARE(read.value("discnumber").toString(), QStringLiteral("1/2"));
        return;
    }
    QCOMPARE(read.value("trkn").toArray(), pair(3, 12));
    QCOMPARE(read.value("disk").toArray(), pair(1, 2));
}

void FidelityTest::tagsAndCoversForDevices_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("forDevices");
    QTest::newRow("MP3") << "mp3" << false;
    QTest::newRow("MP3 for devices") << "mp3" << true;
    QTest::newRow("FLAC for devices") << "flac" << true;
    QTest::newRow("M4A for devices") << "aac" << true;
    QTest::newRow("Opus for devices") << "opus" << true;
}

void FidelityTest::tagsAndCoversForDevices()
{
    QFETCH(QString, type);
    QFETCH(bool, forDevices);
    QTemporaryDir dir;
    const QString input = dir.filePath("a.flac");
    // A large cover, partly transparent, as a PNG.
    QImage cover(1500, 1000, QImage::Format_ARGB32);
    // Blue at alpha 128 over white gives a red of 255 × (1 − 128 / 255) = 127, and over black it
    // would give 0. The check of the middle pixel at the end rests on that difference.
    cover.fill(QColor(0, 0, 255, 128));
    QVERIFY(cover.save(dir.filePath("cover.png")));
    QVERIFY(makeInput(input, {"-r", "44100", "-c", "2"}, 0.5));
    QCOMPARE(QProcess::execute(tagTool, {"write", input, dir.filePath("cover.png")}), 0);
    // Two values under one name show whether several artists stay apart or are joined into one
    // text for devices.
    QCOMPARE(QProcess::execute(tagTool, {"set", input, "ARTIST=Ann", "ARTIST=Bob"}), 0);
    QStringList options{"--type", type, input, "-o", dir.filePath("out")};
    if (forDevices)
        options << "--for-devices";
    const Run run = convert(options);
    QCOMPARE(run.status, 0);
    const QString picture = dir.filePath("picture");
    const QJsonObject read = readTags(run.files.value(0).value("output").toString(), picture);
    QCOMPARE(read.value("title").toString(), QStringLiteral("Tëst Title 日本"));
    const QStringList artists =
        read.value("values").toObject().value("artist").toVariant().toStringList();
    QCOMPARE(artists, forDevices ? QStringList{"Ann; Bob"} : (QStringList{"Ann", "Bob"}));
    if (type == "mp3") {
        // ID3v2.3 holds no UTF-8: its text is Latin-1, or UTF-16 where that does not hold it.
        QCOMPARE(read.value("id3").toInt(), forDevices ? 3 : 4);
        // In ID3v2 the encoding number 0 is Latin-1, 1 is UTF-16 and 3 is UTF-8. For devices only
        // 0 and 1 may occur; otherwise each text must be 3.
        const QJsonArray encodings = read.value("encodings").toArray();
        QVERIFY(!encodings.isEmpty());
        for (const QJsonValue encoding : encodings)
            QVERIFY(forDevices ? encoding.toInt() <= 1 : encoding.toInt() == 3);
        if (forDevices)
            QCOMPARE(encodings.first().toInt(), 1);
    }
    QCOMPARE(read.value("pictures").toArray().size(), 1);
    QImageReader reader(picture);
    // The extracted picture has no file extension, so the format is told from its content.
    QCOMPARE(reader.format(), forDevices ? QByteArray("jpeg") : QByteArray("png"));
    const QImage shown = reader.read();
    // The longer side comes down from 1500 to 600 and the other by the same factor of 0.4, from
    // 1000 to 400. Without the option the cover keeps its size.
    QCOMPARE(shown.size(), forDevices ? QSize(600, 400) : QSize(1500, 1000));
    // What showed through is white, under the half-transparent blue.
    if (forDevices)
        QVERIFY2(qAbs(QColor(shown.pixel(300, 200)).red() - 128) < 8,
                 qPrintable(QColor(shown.pixel(300, 200)).name()));
}

void FidelityTest::namesForDevices()
{
    QTemporaryDir dir;
    // The colon becomes an underscore and the dots at the end go, while the dot inside stays: the
    // folder turns into "Live_ Vol. 1". In the file name the question mark and both quotes become
    // underscores, and the blank before the extension is dropped.
    const QString album = dir.filePath("music/Live: Vol. 1...");
    QVERIFY(QDir().mkpath(album));
    QVERIFY(makeInput(album + "/What? \"Now\" .flac", {"-r", "44100", "-c", "2"}, 0.5));
    const Run run = convert({"--for-devices", "--type", "mp3", "--keep-structure",
                             dir.filePath("music"), "-o", dir.filePath("card")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.files.value(0).value("output").toString(),
             dir.filePath("card/music/Live_ Vol. 1/What_ _Now_.mp3"));
    // The reported name alone would not show that the file was written under it.
    QVERIFY(QFile::exists(dir.filePath("card/music/Live_ Vol. 1/What_ _Now_.mp3")));
}

void FidelityTest::theWindowRemembersDevices()
{
    QTemporaryDir dir;
    const QString input = dir.filePath("Part: 1.flac");
    QVERIFY(makeInput(input, {"-r", "44100", "-c", "2"}, 0.5));
    QCOMPARE(QProcess::execute(tagTool, {"set", input, "ARTIST=Ann", "ARTIST=Bob"}), 0);
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    // Tags have to be carried over, or the checks of the ID3 version and the joined artists would
    // have nothing to read.
    platform.settings.insert(Settings::keepTagsKey, true);
    {
        // The block ends this window's life before the next one is made. Both use the same
        // platform, so the choice can reach the second window only through the stored settings.
        TestWindow window(platform);
        QAction *devices = window.child<QAction>("actionForDevices");
        // The pointer is tested first, so a missing action fails the test instead of crashing it.
        // With nothing stored the action must start unchecked.
        QVERIFY(devices && devices->isCheckable() && !devices->isChecked());
        QCOMPARE(devices->text(), QStringLiteral("For &Portable Players and Car Stereos"));
        devices->trigger();
        // The choice is stored as soon as it is made, before any batch runs.
        QCOMPARE(platform.settings.value(Settings::forDevices.key).toBool(), true);
        window.soxView->addFilesToArray({input});
        window.combo("toFormat")->setCurrentIndex(window.combo("toFormat")->findData(".mp3"));
        QVERIFY(window.run());
        QCOMPARE(window.stateOfRow(0), FileResult::State::Converted);
    }
    const QJsonObject read = readTags(dir.filePath("out/Part_ 1.mp3"));
    QCOMPARE(read.value("id3").toInt(), 3);
    QCOMPARE(read.value("values").toObject().value("artist").toVariant().toStringList(),
             QStringList{"Ann; Bob"});
    TestWindow next(platform);
    QVERIFY(next.child<QAction>("actionForDevices")->isChecked());
}

void FidelityTest::mp3IsOfferedOnlyWithLame()
{
    ScriptedPlatform platform;
    // An empty path stands for a helper that was not found. It is set before the window is built,
    // so the list of formats is filled without it.
    platform.helperPaths.insert("lame", QString());
    TestWindow window(platform);
    QCOMPARE(window.combo("toFormat")->findData(".mp3"), -1);
    // An empty list would also satisfy the check above; finding FLAC shows that only MP3 was left
    // out.
    QVERIFY(window.combo("toFormat")->findData(".flac") >= 0);
    const QString status = window.child<QStatusBar>("statusbar")->currentMessage();
    QVERIFY2(status.contains("MP3 (.mp3) need lame (package lame)"), qPrintable(status));
}

// This supplies main with the application object that the window tests need. The moc output is
// included below because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(FidelityTest)
#include "tst_fidelity.moc"
