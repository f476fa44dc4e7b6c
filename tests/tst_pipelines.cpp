// SPDX-License-Identifier: GPL-3.0-or-later
// Types sox cannot read or write, converted through the real decoder and encoders in front of
// and behind it, checked by readers of their own (ffprobe, mutagen), and the chain's failures.
#include "SoxTools.h"
#include "TestWindow.h"
#include "core/Pipeline.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// Runs files through chains of decoder, sox and encoder and compares what comes out with what went
// in. A window test makes its input in a temporary folder, puts settings and helper paths into a
// ScriptedPlatform, builds a TestWindow on it, picks a type and runs the batch, then reads the
// row's state, its tooltip and the output folder. Settings and helper paths go in before the
// window is built. Two table-driven tests call the argument builders of Pipeline without starting
// a process, for which its enum and struct need to be metatypes here, and one runs the command
// line program. The process helpers read /proc, so they need Linux.
Q_DECLARE_METATYPE(Pipeline::Encoder)
Q_DECLARE_METATYPE(Pipeline::Samples)

namespace
{

// TAG_TOOL must expand to a string literal, because QStringLiteral builds its data at compile
// time. The tool is called as "read file" or as "write file picture", with an optional title as a
// last word.
const QString tagTool = QStringLiteral(TAG_TOOL);

QJsonObject readTags(const QString &path)
{
    QProcess process;
    process.start(tagTool, {QStringLiteral("read"), path});
    // A tool that does not start, hangs or fails gives an empty object, so the caller's comparison
    // of the title fails instead of reading half an answer.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// A one-second tone as dir/name: written by sox, then by ffmpeg with the codec options where
// sox cannot write the type; tagged with a cover by mutagen when asked.
bool makeInput(const QTemporaryDir &dir, const QString &name, const QStringList &codec, bool tagged)
{
    // The source stays in the folder after the call: chainsConvert decodes it again to compare
    // samples. It also means that name must not be source.flac, since QFile::copy does not
    // overwrite.
    const QString source = dir.filePath(QStringLiteral("source.flac"));
    // Sixteen bits match what samplesOf decodes to, so a lossless chain can be compared byte for
    // byte without rounding.
    if (!SoxTools::makeTone(source, {"-r", "44100", "-c", "2", "-b", "16"}, 1.0))
        return false;
    const QString input = dir.filePath(name);
    // Without codec options the FLAC is copied as it is, so such a name has to end in .flac to be
    // true to its content.
    if (codec.isEmpty() ? !QFile::copy(source, input) : !SoxTools::transcode(source, input, codec))
        return false;
    if (!tagged)
        return true;
    // The picture stays beside the input too; namesFromTagsWithMissingAndUnsafeValues passes it to
    // the tag tool a second time.
    const QString picture = dir.filePath(QStringLiteral("cover.png"));
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    // QProcess::execute gives a negative number when the program cannot start or crashes, so
    // comparing with 0 covers those cases as well as a failing exit status.
    return cover.save(picture) &&
           QProcess::execute(tagTool, {QStringLiteral("write"), input, picture}) == 0;
}

// The samples of a file as 16-bit PCM, decoded by ffmpeg.
QByteArray samplesOf(const QString &path)
{
    QProcess process;
    // The "file:" prefix keeps ffmpeg from taking a colon in the path for the end of a protocol
    // name, and -nostdin keeps it from reading the test's own input.
    process.start(QStringLiteral("ffmpeg"),
                  {"-nostdin", "-v", "error", "-i", "file:" + path, "-f", "s16le", "pipe:1"});
    process.waitForFinished(30000);
    // QProcess gathers the output while it waits, so all of it can be read afterwards. An empty
    // array stands for failure, and callers have to check for it before they compare two results.
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// What is in a folder, hidden files included.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

void chooseType(const TestWindow &window, const QString &title)
{
    // Types are found by their item data, such as ".opus", not by the text shown. A type that is
    // not offered gives -1, which clears the selection without an error here.
    QComboBox *types = window.combo("toFormat");
    types->setCurrentIndex(types->findData(title));
}

// An executable script standing in for a program.
QString script(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    const QString path = dir.filePath(QStringLiteral("bin/") + name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The body may be several shell lines. The script's exit status is that of its last command
    // unless the body exits earlier, and that status is what the chain gets to see.
    file.write("#!/bin/sh\n" + body + '\n');
    // The execute permission lets the script be started like a program. The file is flushed and
    // closed when the function returns, before anyone can run it; Linux refuses to execute a file
    // still open for writing.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Process ids whose command line holds the words given, and their process groups.
QList<QPair<qint64, qint64>> processesWith(const QByteArray &words)
{
    QList<QPair<qint64, qint64>> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Entries such as "self" or "sys" are no process ids and are passed over.
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The kernel separates the arguments in cmdline with NUL bytes, so words that span two
        // arguments must hold a NUL and not a space. A process that ended after the folder was
        // listed fails to open and is skipped.
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(words))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself hold spaces or parentheses, so
        // splitting begins after the last one. From "812 (sleep) S 800 795 795" remain "S", "800",
        // "795" and "795": field 0 is the state, 1 the parent and 2 the process group.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        found.append({pid, fields.value(2).toLongLong()});
    }
    return found;
}

// The names of the live processes of a process group.
QStringList groupMembers(qint64 group)
{
    QStringList names;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The same split as in processesWith: field 2 is the group, field 0 the state. The name is
        // cut out between the first "(" and the last ")"; Linux keeps only its first 15 bytes,
        // enough for "sox" and "opusenc".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // A zombie is gone but for its parent's reaping.
        if (fields.value(2).toLongLong() == group && fields.value(0) != "Z")
            names << QString::fromUtf8(
                text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1));
    }
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. There is no shared init or member: each test makes its
// own folder, so they do not depend on their order.
class PipelinesTest : public QObject
{
    Q_OBJECT

private slots:
    void chainsConvert_data();
    void chainsConvert();
    void theDecoderIsToldTheDemuxerAndReadsOnlyFiles_data();
    void theDecoderIsToldTheDemuxerAndReadsOnlyFiles();
    void thePipeToTheEncoderCarriesWhatItTakes_data();
    void thePipeToTheEncoderCarriesWhatItTakes();
    void aFailingEncoderFailsTheFile();
    void aDecoderKilledMidFileFailsOnlyThatFile();
    void aDamagedEncoderOutputFailsWhenVerified();
    void cancelEndsEveryStageOfTheChain();
    void aMissingProgramIsNamedAndItsTypesAreNotOffered();
    void namesFromTagsWithMissingAndUnsafeValues();
    void namesFromTagsInTheWindow();
};

// The values of a row must follow the order of the columns. An empty codec list means the input is
// the FLAC written by sox; lossless demands the samples of that FLAC back, and tagged demands its
// tags and its cover.
void PipelinesTest::chainsConvert_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("outputCodec");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<bool>("tagged");

    QTest::newRow("FLAC to Opus") << "song.flac" << QStringList() << ".opus"
                                  << "opus" << false << true;
    QTest::newRow("FLAC to AAC") << "song.flac" << QStringList() << ".aac"
                                 << "aac" << false << true;
    // The type's title is not always its extension: Apple Lossless is chosen as ".alac" but ends
    // up in an .m4a file, which is why the test asks Pipeline::extensionFor for the name.
    QTest::newRow("FLAC to Apple Lossless") << "song.flac" << QStringList() << ".alac"
                                            << "alac" << true << true;
    QTest::newRow("M4A (AAC) to MP3") << "song.m4a" << QStringList{"-c:a", "aac"} << ".mp3"
                                      << "mp3" << false << true;
    QTest::newRow("M4A (Apple Lossless) to FLAC")
        << "song.m4a" << QStringList{"-c:a", "alac"} << ".flac"
        << "flac" << true << true;
    // Named as some devices name them: the extension tells the decoder whatever its case.
    QTest::newRow("M4A in capitals to FLAC") << "song.M4A" << QStringList{"-c:a", "alac"} << ".flac"
                                             << "flac" << true << true;
    QTest::newRow("Opus to MP3") << "song.opus" << QStringList{"-c:a", "libopus"} << ".mp3"
                                 << "mp3" << false << false;
    // Not lossless although FLAC is: the samples are compared with the source from before the Opus
    // encoding, which has already changed them.
    QTest::newRow("Opus to FLAC") << "song.opus" << QStringList{"-c:a", "libopus"} << ".flac"
                                  << "flac" << false << true;
    QTest::newRow("WMA to MP3") << "song.wma" << QStringList{"-c:a", "wmav2"} << ".mp3"
                                << "mp3" << false << false;
    QTest::newRow("WMA to FLAC") << "song.wma" << QStringList{"-c:a", "wmav2"} << ".flac"
                                 << "flac" << false << false;
}

void PipelinesTest::chainsConvert()
{
    QFETCH(QString, input);
    QFETCH(QStringList, codec);
    QFETCH(QString, type);
    QFETCH(QString, outputCodec);
    QFETCH(bool, lossless);
    QFETCH(bool, tagged);
    // The order of these locals matters: they are destroyed in reverse, so the window goes before
    // the platform it works on, and the folder goes last.
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, input, codec, tagged));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    platform.settings.insert(Settings::keepTagsKey, true);
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath(input)});
    chooseType(window, type);
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Converted);
    // What sox says of the WAV on its pipe to the encoder is no word on the file.
    QVERIFY2(!window.consoleText().contains("can't seek"), qPrintable(window.consoleText()));

    const QString output = outputs + "/song." + Pipeline::extensionFor(type);
    // Comparing the whole listing, hidden files too, also catches a temporary file left beside the
    // output.
    QCOMPARE(filesIn(outputs), QStringList{QFileInfo(output).fileName()});
    QCOMPARE(SoxTools::probe(output, "codec_name"), outputCodec);
    // An MP3 is longer by its encoder's delay and padding.
    const double seconds = SoxTools::probe(output, "duration").toDouble();
    // The source lasts 1.0 seconds. The lower bound catches a cut-off file; the upper leaves 0.06
    // seconds of slack, or 0.1 for MP3.
    QVERIFY2(seconds > 0.95 && seconds < (outputCodec == "mp3" ? 1.1 : 1.06),
             qPrintable(QString::number(seconds)));
    if (lossless) {
        const QByteArray samples = samplesOf(output);
        // Two failed decodes would both be empty and compare equal, so this check has to come
        // first.
        QVERIFY(!samples.isEmpty());
        QVERIFY(samples == samplesOf(dir.filePath("source.flac")));
    }
    if (tagged) {
        const QJsonObject tags = readTags(output);
        QCOMPARE(tags.value("title").toString(), QStringLiteral("Tëst Title 日本"));
        QCOMPARE(tags.value("artist").toString(), QStringLiteral("Ärtist"));
        QCOMPARE(tags.value("tracknumber").toString(), QStringLiteral("3"));
        QCOMPARE(tags.value("pictures").toArray().size(), 1);
    }
}

// A type with one demuxer is expected to be forced with -f, one with several to be limited by
// -format_whitelist. An empty last column means that the exact list is not compared, only that the
// flag is there and the forbidden readers are not.
void PipelinesTest::theDecoderIsToldTheDemuxerAndReadsOnlyFiles_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("flag");
    QTest::addColumn<QByteArray>("demuxers");
    QTest::newRow("MP4 audio") << "m4a" << QByteArray("-f") << QByteArray("mov");
    QTest::newRow("any letter case, a dot") << ".OGA" << QByteArray("-f") << QByteArray("ogg");
    QTest::newRow("Opus") << "opus" << QByteArray("-f") << QByteArray("ogg");
    QTest::newRow("MPEG layer I") << "mp1" << QByteArray("-f") << QByteArray("mp3");
    QTest::newRow("AIFF-C") << "aifc" << QByteArray("-f") << QByteArray("aiff");
    QTest::newRow("Musepack, of two versions")
        << "mpc" << QByteArray("-format_whitelist") << QByteArray("mpc,mpc8");
    // No container by name: the single-file demuxers only, never a playlist's reader.
    QTest::newRow("a playlist's name") << "m3u8" << QByteArray("-format_whitelist") << QByteArray();
    QTest::newRow("no type") << "" << QByteArray("-format_whitelist") << QByteArray();
}

void PipelinesTest::theDecoderIsToldTheDemuxerAndReadsOnlyFiles()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, flag);
    QFETCH(QByteArray, demuxers);
    // Only text here, nothing opens it. Such a path has no extension, so the builders can learn
    // the type from their second argument alone.
    const QByteArray input = "/proc/7/fd/3";
    // The commands that decode, verify and probe all open the same kind of input, so all three
    // must keep the same rules.
    for (const QList<QByteArray> &words :
         {Pipeline::decoderArguments(input, type, {24, false}),
          Pipeline::verifyArguments(input, type), Pipeline::probeArguments(input, type)}) {
        // Everything said of the input comes before it.
        const qsizetype opened = words.indexOf("-i");
        // ffmpeg and ffprobe apply an input option to the file named after it. The same option
        // behind -i would leave this input unrestricted, hence the comparisons of positions below.
        QVERIFY(opened > 0);
        QCOMPARE(words.value(opened + 1), "file:" + input);
        const qsizetype protocols = words.indexOf("-protocol_whitelist");
        QVERIFY(protocols >= 0 && protocols < opened);
        // With only these two protocols allowed, an input that refers to a network address cannot
        // make the program fetch it.
        QCOMPARE(words.value(protocols + 1), QByteArray("file,pipe"));
        const qsizetype demuxer = words.indexOf(flag);
        QVERIFY(demuxer >= 0 && demuxer < opened);
        // Split into whole names, so that the search below compares a demuxer's full name and not
        // a part of another's.
        const QList<QByteArray> allowed = words.value(demuxer + 1).split(',');
        if (!demuxers.isEmpty())
            QCOMPARE(allowed, demuxers.split(','));
        // Readers such as hls and concat open further files that the input names. For rows with an
        // expected list this follows from the comparison above; it is the rows without one that
        // depend on it.
        for (const char *reader : {"hls", "concat", "image2", "tee", "lavfi"})
            QVERIFY2(!allowed.contains(reader), reader);
    }
}

void PipelinesTest::thePipeToTheEncoderCarriesWhatItTakes_data()
{
    using Pipeline::Encoder;
    using Pipeline::Samples;
    QTest::addColumn<Encoder>("encoder");
    QTest::addColumn<Samples>("input");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("options");
    // The three forms a WAV on the pipe takes in these rows. A size is raised to the next of them:
    // 13 or 8 bits travel as 16.
    const QStringList integers16{"-t", "wav", "-e", "signed-integer", "-b", "16"};
    const QStringList integers24{"-t", "wav", "-e", "signed-integer", "-b", "24"};
    const QStringList floats{"-t", "wav", "-e", "floating-point", "-b", "32"};
    QTest::newRow("A-law to Opus")
        << Encoder::Opus << Samples{13, false} << QStringList() << integers16;
    QTest::newRow("ADPCM to AAC") << Encoder::Aac << Samples{16, false} << QStringList()
                                  << integers16;
    QTest::newRow("24-bit to Opus")
        << Encoder::Opus << Samples{24, false} << QStringList() << integers24;
    // Wider than 24 bits, Opus and AAC get 32-bit floats, even from integers; the 64-bit row below
    // comes down to the same form.
    QTest::newRow("32-bit to Opus")
        << Encoder::Opus << Samples{32, false} << QStringList() << floats;
    QTest::newRow("64-bit floating point to AAC")
        << Encoder::Aac << Samples{64, true} << QStringList() << floats;
    // Apple Lossless gets integers only, so 32-bit input, whole or floating, is brought down to 24
    // bits.
    QTest::newRow("32-bit to Apple Lossless")
        << Encoder::Alac << Samples{32, false} << QStringList() << integers24;
    QTest::newRow("floating point to Apple Lossless")
        << Encoder::Alac << Samples{32, true} << QStringList() << integers24;
    QTest::newRow("8-bit to Apple Lossless")
        << Encoder::Alac << Samples{8, false} << QStringList() << integers16;
    // What the person chose is what the encoder gets, the quality word aside.
    QTest::newRow("a size chosen")
        << Encoder::Alac << Samples{24, false} << QStringList{"-b", "16", "-C", "5"}
        << QStringList{"-t", "wav", "-b", "16"};
}

void PipelinesTest::thePipeToTheEncoderCarriesWhatItTakes()
{
    QFETCH(Pipeline::Encoder, encoder);
    QFETCH(Pipeline::Samples, input);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, options);
    // encodedSamples first picks a form from the encoder and the input, then pipedOutputOptions
    // lets the chosen options take its place. In the last row "-b 16" replaces the 24 bits that
    // would have been picked, no -e is added, and "-C 5" is dropped.
    QCOMPARE(Pipeline::pipedOutputOptions(chosen, Pipeline::encodedSamples(encoder, input)),
             options);
}

void PipelinesTest::aFailingEncoderFailsTheFile()
{
    // opusenc reads PCM and float WAV only.
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "song.flac", {}, false));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("song.flac")});
    chooseType(window, ".opus");
    // The window offers no encoding for an encoder's type; put in by hand, µ-law is one that
    // opusenc refuses.
    QComboBox *encoding = window.combo("toDataEncoding");
    encoding->addItem("u-law", "u-law");
    // Found by its data, as added in the line before; the run then hands sox an encoding that the
    // encoder's side cannot take.
    encoding->setCurrentIndex(encoding->findData("u-law"));
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Failed);
    // The reason names the program's part in the chain, its name and its status, so a failure of
    // the encoder is not mistaken for one of sox.
    QVERIFY2(window.tipOfRow(0).contains("the encoder opusenc exited with status 1"),
             qPrintable(window.tipOfRow(0)));
    QVERIFY2(window.consoleText().contains("opusenc (encoder): "),
             qPrintable(window.consoleText()));
    QCOMPARE(filesIn(outputs), QStringList());
}

void PipelinesTest::aDecoderKilledMidFileFailsOnlyThatFile()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "song.m4a", {"-c:a", "alac"}, false));
    // A second input that sox reads by itself. The decoder script kills itself on every call, so
    // this file can convert only if no decoder is put in front of it.
    QVERIFY(SoxTools::makeTone(dir.filePath("other.flac"), {}, 0.5));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    // The real decoder, killed once it has passed on a part of the file.
    platform.helperPaths.insert(
        "ffmpeg", script(dir, "ffmpeg", "/usr/bin/ffmpeg \"$@\" | head -c 40000\nkill -KILL $$"));
    // In the script, head passes on 40000 bytes and the shell then kills itself with signal 9,
    // reported as 128 + 9 = 137. To sox the short stream just ends, so the failure has to be taken
    // from the decoder's status. The real program must be at /usr/bin/ffmpeg.
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("song.m4a"), dir.filePath("other.flac")});
    chooseType(window, ".flac");
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Failed);
    QVERIFY2(window.tipOfRow(0).contains("the decoder ffmpeg exited with status 137"),
             qPrintable(window.tipOfRow(0)));
    QCOMPARE(window.stateOfRow(1), FileResult::State::Converted);
    QCOMPARE(filesIn(outputs), QStringList{"other.flac"});
}

void PipelinesTest::aDamagedEncoderOutputFailsWhenVerified()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "song.flac", {}, false));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    // Without this setting nothing would notice the damage, because every program in the chain
    // ends with status 0. In the script, "|| exit" passes on a real failure of the encoder, the
    // empty loop leaves the last argument, the output path, in "last", and conv=notrunc keeps dd
    // from cutting the file after the bytes it writes.
    platform.settings.insert(Settings::verifyOutputsKey, true);
    // The real encoder, whose output then loses a few bytes in the middle: its length still
    // reads right.
    platform.helperPaths.insert(
        "opusenc", script(dir, "opusenc",
                          "/usr/bin/opusenc \"$@\" || exit\nfor last; do :; done\n"
                          "printf XXXXXXXXXXXXXXXXXXXXXXXX | dd of=\"$last\" bs=1 seek=3000 "
                          "conv=notrunc 2>/dev/null"));
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("song.flac")});
    chooseType(window, ".opus");
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Failed);
    QVERIFY2(window.tipOfRow(0).contains("the output is damaged: decoding it failed: "),
             qPrintable(window.tipOfRow(0)));
    QCOMPARE(filesIn(outputs), QStringList());
}

void PipelinesTest::cancelEndsEveryStageOfTheChain()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "song.m4a", {"-c:a", "aac"}, false));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    // A decoder that never ends its output: the chain runs until it is stopped.
    platform.helperPaths.insert("ffmpeg",
                                script(dir, "ffmpeg", "/usr/bin/ffmpeg \"$@\"\nexec sleep 47.25"));
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("song.m4a")});
    chooseType(window, ".opus");
    window.button("runButton")->click();
    QList<QPair<qint64, qint64>> sleeping;
    // The literal is in two pieces because "\047" in one would be read as a single octal escape.
    // The length is given since the text holds a NUL: 5 + 1 + 5 = 11 bytes. Once sleep shows up,
    // decoding is over, and sleep holds the pipe open so that sox and opusenc keep waiting for
    // more.
    QTRY_VERIFY_WITH_TIMEOUT(!(sleeping = processesWith(QByteArray("sleep\0"
                                                                   "47.25",
                                                                   11)))
                                  .isEmpty(),
                             20000);
    // The script ends in exec, so sleep has the process id and the group that the decoder was
    // started with.
    const qint64 group = sleeping.first().second;
    // sox and opusenc are in the decoder's group.
    const QStringList members = groupMembers(group);
    QVERIFY2(members.contains("sox") && members.contains("opusenc"), qPrintable(members.join(' ')));
    window.button("cancelButton")->click();
    QVERIFY(window.waitForIdle());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Cancelled);
    // The row may be marked a moment before the kernel has dropped the last process, hence the
    // wait. Looking at the group also finds children that the window does not know by id.
    QTRY_VERIFY_WITH_TIMEOUT(groupMembers(group).isEmpty(), 5000);
    QCOMPARE(filesIn(outputs), QStringList());
}

void PipelinesTest::aMissingProgramIsNamedAndItsTypesAreNotOffered()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "song.m4a", {"-c:a", "aac"}, false));
    QVERIFY(SoxTools::makeTone(dir.filePath("other.flac"), {}, 0.5));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    // An empty path makes the program count as not installed. It has to be set before the window
    // is built, as the list of types is checked right after that.
    platform.helperPaths.insert("ffmpeg", QString());
    TestWindow window(platform);
    const QComboBox *types = window.combo("toFormat");
    // Opus stays on offer because opusenc writes it; ffmpeg is needed only to write AAC and Apple
    // Lossless, and to read the M4A below.
    QVERIFY(types->findData(".opus") >= 0);
    QCOMPARE(types->findData(".aac"), -1);
    QCOMPARE(types->findData(".alac"), -1);
    const QString status = window.child<QStatusBar>("statusbar")->currentMessage();
    QVERIFY2(status.contains("AAC (.m4a), Apple Lossless (.m4a) need ffmpeg (package ffmpeg)"),
             qPrintable(status));

    window.soxView->addFilesToArray({dir.filePath("song.m4a"), dir.filePath("other.flac")});
    chooseType(window, ".wav");
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Failed);
    // The tooltip may hold more lines before the reason, so only its last line is compared.
    QCOMPARE(window.tipOfRow(0).section('\n', -1),
             QStringLiteral("needs ffmpeg, which is not installed (package ffmpeg)"));
    // From FLAC to WAV sox needs no helper, so the missing program fails one row and not the
    // batch.
    QCOMPARE(window.stateOfRow(1), FileResult::State::Converted);
    QCOMPARE(filesIn(outputs), QStringList{"other.wav"});
}

void PipelinesTest::namesFromTagsWithMissingAndUnsafeValues()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "tagged.m4a", {"-c:a", "aac"}, true));
    // A second write with a title that tries to climb out of the folder and to hide the file.
    QVERIFY(QProcess::execute(tagTool, {"write", dir.filePath("tagged.m4a"),
                                        dir.filePath("cover.png"), "../up/.x"}) == 0);
    QVERIFY(SoxTools::makeTone(dir.filePath("plain.flac"), {}, 0.5));
    const QString outputs = dir.filePath("out");
    QProcess cli;
    cli.start(BATCH_CONVERTER_CLI,
              {"--type", "opus", "--names", "{albumartist}/{album}/{track} {title}",
               dir.filePath("tagged.m4a"), dir.filePath("plain.flac"), "-o", outputs});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QStringList found;
    // Subfolders are searched because the pattern makes them, and hidden files are included so
    // that a name starting with a dot would show up. Cutting size + 1 characters leaves the path
    // relative to the output folder, without its slash.
    for (QDirIterator it(outputs, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        found << it.next().mid(outputs.size() + 1);
    // The iterator promises no order. Sorting puts "Unknown" before "Ärtist", since strings
    // compare by code unit.
    found.sort();
    // In the title "../up/.x" the leading dot and both slashes become "_", which gives "_._up_.x"
    // and no new folder. Track 3 is padded to "03". The untagged file gets a fallback for each
    // field, with its own base name as the title.
    QCOMPARE(found, (QStringList{"Unknown Artist/Unknown Album/00 plain.opus",
                                 "Ärtist/Album/03 _._up_.x.opus"}));
}

void PipelinesTest::namesFromTagsInTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(makeInput(dir, "tagged.m4a", {"-c:a", "aac"}, true));
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    ScriptedPlatform platform;
    platform.settings.insert("path", outputs);
    platform.settings.insert("placement", "named-from-tags");
    platform.settings.insert("namePattern", "{artist}/{track} {title}");
    TestWindow window(platform);
    const QLabel *example = window.child<QLabel>("nameExample");
    // isVisibleTo asks whether the field would be seen if the window were shown, so the test does
    // not depend on the window being on screen.
    QVERIFY(window.child<QLineEdit>("namePattern")->isVisibleTo(window.window.get()));
    window.soxView->addFilesToArray({dir.filePath("tagged.m4a")});
    chooseType(window, ".mp3");
    // Polled, since the example may follow the added file and the chosen type with a delay. It has
    // to match the name checked on disk after the run.
    QTRY_COMPARE(example->text(), QStringLiteral("For example: Ärtist/03 Tëst Title 日本.mp3"));
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::Converted);
    QVERIFY(QFile::exists(outputs + "/Ärtist/03 Tëst Title 日本.mp3"));
    // The pattern is remembered.
    window.child<QLineEdit>("namePattern")->setText("{album}");
    // Compared at once, without waiting: the setting has to be stored as the text changes, not
    // when the window closes.
    QCOMPARE(platform.settings.value("namePattern").toString(), QStringLiteral("{album}"));
    QTRY_COMPARE(example->text(), QStringLiteral("For example: Album.mp3"));
}

// Supplies main with the application object that widgets need. The include after it brings in the
// moc code for a Q_OBJECT class defined in a source file, without which the program does not link.
QTEST_MAIN(PipelinesTest)
#include "tst_pipelines.moc"
