// SPDX-License-Identifier: GPL-3.0-or-later
// A corpus of our own: small files of the kinds met in the wild (headers that lie, encodings the
// encoders refuse, types sox cannot open, files of no audio), made at test time and run through
// the command line to every output type, beside sox and ffmpeg alone on the same files.
#include "OddFiles.h"
#include "SoxTools.h"
#include "worker/AudioLength.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace
{

// What a finished program left behind. The status is its exit code, or -1 when it crashed or was
// killed, so a comparison with 0 covers those cases too.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end, for at most two minutes, without a shell, so file names need no
// quoting.
Ran run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    // After a kill this waits until the process is really gone. One that has finished already
    // makes the call return at once.
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The command line's verdict on each input: its JSON object.
QMap<QString, QJsonObject> convert(const QStringList &inputs, const QString &type,
                                   const QString &outputs, const QStringList &more = {})
{
    // The command line writes its results to standard output as one JSON object per line. Its exit
    // status is not looked at here, since some callers expect an input to fail.
    const Ran ran =
        run(QStringLiteral(BATCH_CONVERTER_CLI),
            QStringList{"--json", "--jobs", "2", "--type", type, "-o", outputs} + more + inputs);
    QMap<QString, QJsonObject> results;
    for (const QByteArray &line : ran.out.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // A line that is not a JSON object parses to an empty one and is passed over. Results are
        // filed under the input's bare file name, so the inputs of one call need different names
        // even when they lie in different folders.
        if (object.contains("input"))
            results.insert(QFileInfo(object.value("input").toString()).fileName(), object);
    }
    return results;
}

// Seconds of audio ffmpeg decodes from each file, as a person would run it; 0 where it decodes
// none. A few at a time.
QList<double> ffmpegSeconds(const QStringList &paths)
{
    QList<double> seconds(paths.size(), 0.0);
    std::vector<std::unique_ptr<QProcess>> running(paths.size());
    constexpr qsizetype atOnce = 4;
    const auto finish = [&](qsizetype i) {
        QProcess &process = *running[i];
        if (!process.waitForFinished(120000))
            process.kill();
        process.waitForFinished();
        // The output is mono at 8000 samples a second with 2 bytes each, so 16000 bytes make one
        // second, and half a second is 8000 bytes. Where ffmpeg fails, the entry keeps the 0 it
        // started with.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            seconds[i] = process.readAllStandardOutput().size() / 16000.0;
        running[i].reset();
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Before the fifth file starts, the first is waited for, before the sixth the second, and
        // so on, so that no more than four processes exist at a time.
        if (i >= atOnce)
            finish(i - atOnce);
        running[i] = std::make_unique<QProcess>();
        // The "file:" prefix keeps ffmpeg from reading a name with a colon in it as a protocol.
        // Mapping the first audio stream leaves out others, such as a cover picture.
        running[i]->start("ffmpeg", {"-nostdin", "-v", "quiet", "-i", "file:" + paths.at(i), "-map",
                                     "0:a:0", "-ac", "1", "-ar", "8000", "-f", "s16le", "pipe:1"});
    }
    // Collects those still running, at most the last four. With fewer than four paths the start
    // would be negative, hence the maximum with 0.
    for (qsizetype i = std::max<qsizetype>(0, paths.size() - atOnce); i < paths.size(); ++i)
        if (running[i])
            finish(i);
    return seconds;
}

double ffmpegSeconds(const QString &path)
{
    return ffmpegSeconds(QStringList{path}).first();
}

// What ffmpeg is told to write each output type the command line offers.
QStringList ffmpegOutput(const QString &type, const QString &path)
{
    if (type == "opus")
        return {"-c:a", "libopus", "file:" + path + ".opus"};
    // This type and the next are both written to .m4a, so the extension cannot tell ffmpeg which
    // one is meant and the codec has to be named. Types without an entry of their own are left to
    // what ffmpeg picks for the extension.
    if (type == "aac")
        return {"-c:a", "aac", "file:" + path + ".m4a"};
    if (type == "alac")
        return {"-c:a", "alac", "file:" + path + ".m4a"};
    return {"file:" + path + "." + type};
}

QString outputName(const QString &input, const QString &type)
{
    // Just the last extension is dropped, and the type takes its place, except that both "aac" and
    // "alac" become "m4a". The tests use this to find an output, so it must follow the naming of
    // the command line.
    const QString base = QFileInfo(input).completeBaseName();
    return base + "." + (type == "aac" || type == "alac" ? QStringLiteral("m4a") : type);
}

// Every output type of the command line.
const QStringList &outputTypes()
{
    static const QStringList types{"mp3", "flac", "ogg", "wav",  "aiff", "aifc", "wv",  "caf",
                                   "au",  "w64",  "voc", "8svx", "sph",  "opus", "aac", "alac"};
    return types;
}

} // namespace

// The corpus is built once and shared by all the tests, which only read from it. Their outputs go
// to folders named after the test, type or options, so that results do not land on each other.
class CorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void convertsWhateverEitherToolConverts();
    void headersThatLieAreMeasured_data();
    void headersThatLieAreMeasured();
    void whatSoxRefusesIsDecodedByFfmpeg_data();
    void whatSoxRefusesIsDecodedByFfmpeg();
    void aRefusedInputIsReadOnlyAsWhatItsNameSays();
    void deepSamplesKeepTheirBits_data();
    void deepSamplesKeepTheirBits();
    void theMp3LengthCheckGivesOneAnswer();

private:
    QString in(const QString &name) const { return m_dir.filePath("in/" + name); }

    QTemporaryDir m_dir;
    // Each file of the corpus, by its name.
    QStringList m_corpus;
};

void CorpusTest::initTestCase()
{
    QVERIFY(QDir().mkpath(m_dir.filePath("in")));
    // One channel of 16-bit samples at 8000 a second is 16000 bytes per second, which is what the
    // data sizes written into the WAV headers below are reckoned against.
    const QStringList mono8k{"-r", "8000", "-c", "1", "-b", "16"};
    const QStringList stereo{"-r", "44100", "-c", "2", "-b", "16"};
    const QString source = m_dir.filePath("source.wav");
    QVERIFY(OddFiles::tone(source, 0.5, mono8k));
    // Puts a file into the corpus only if it was really made, and passes the outcome on so that
    // the QVERIFY around the call can stop the setup.
    const auto made = [this](const QString &name, bool ok) {
        if (ok)
            m_corpus << in(name);
        return ok;
    };
    QVERIFY(made("tone.flac", OddFiles::tone(in("tone.flac"), 0.5, stereo)));
    // An ID3 length of 0.5 s on 1.5 s of MP3.
    QVERIFY(made("tlen.mp3", OddFiles::tone(in("tlen.mp3"), 1.5, stereo) &&
                                 OddFiles::withStatedLength(in("tlen.mp3"), 500)));
    // A header never finished (data size 0), and one that states three times what is there.
    QVERIFY(made("unfinished.wav", OddFiles::tone(in("unfinished.wav"), 1.0, mono8k) &&
                                       OddFiles::withDataSize(in("unfinished.wav"), 0)));
    // Half a second in this format is 8000 bytes. The header is made to state 24000, which would
    // be 1.5 s.
    QVERIFY(made("overstated.wav", OddFiles::tone(in("overstated.wav"), 0.5, mono8k) &&
                                       OddFiles::withDataSize(in("overstated.wav"), 24000)));
    // The encodings sox reads and opusenc does not.
    const QList<QPair<QString, QString>> encodings{
        {"alaw.wav", "pcm_alaw"},    {"mulaw.wav", "pcm_mulaw"}, {"ima.wav", "adpcm_ima_wav"},
        {"msadpcm.wav", "adpcm_ms"}, {"gsm.wav", "libgsm_ms"},   {"s32.wav", "pcm_s32le"},
        {"f64.wav", "pcm_f64le"},    {"alaw.aifc", "pcm_alaw"}};
    // The same half second of tone is encoded in each of these ways, so the files differ in
    // encoding and container but hardly in sound or length.
    for (const auto &[name, codec] : encodings)
        QVERIFY2(made(name, OddFiles::byFfmpeg(source, in(name), {"-c:a", codec})),
                 qPrintable(name));
    // Types and forms sox cannot open.
    QVERIFY(made("flac.oga", OddFiles::byFfmpeg(source, in("flac.oga"), {"-c:a", "flac"})));
    QVERIFY(made("dsd.wv", OddFiles::dsdWavPack(in("dsd.wv"), 0.3)));
    QVERIFY(made("badpicture.flac", OddFiles::tone(in("badpicture.flac"), 0.5, stereo) &&
                                        OddFiles::withBrokenPicture(in("badpicture.flac"))));
    QVERIFY(made("ffmpeg.mp2", OddFiles::byFfmpeg(source, in("ffmpeg.mp2"), {"-c:a", "mp2"})));
    QVERIFY(made("layer2.mp1",
                 OddFiles::byFfmpeg(source, in("layer2.mp1"), {"-c:a", "mp2", "-f", "mp2"})));
    // Files of no audio.
    QVERIFY(made("empty.flac", OddFiles::empty(in("empty.flac"), stereo)));
    QVERIFY(made("empty.wav", OddFiles::empty(in("empty.wav"), mono8k)));
    // A low-rate MP3, which libsox decodes one frame short of what its header read counts.
    QVERIFY(made("low.mp3", OddFiles::tone(in("low.mp3"), 2.14, {"-r", "8000", "-c", "1"})));
    // Deep samples in the decoded types.
    QVERIFY(
        OddFiles::tone(m_dir.filePath("deep.wav"), 0.5, {"-r", "48000", "-c", "2", "-b", "24"}));
    // The 24-bit source stays out of the corpus. The two files made from it are there to show
    // whether the depth survives when ffmpeg is the decoder.
    QVERIFY(made("alac24.m4a", OddFiles::byFfmpeg(m_dir.filePath("deep.wav"), in("alac24.m4a"),
                                                  {"-c:a", "alac"})));
    QVERIFY(made("flac24.mka", OddFiles::byFfmpeg(m_dir.filePath("deep.wav"), in("flac24.mka"),
                                                  {"-c:a", "flac"})));
}

// Holds the command line to two rules for each file and type: it may fail only where sox and
// ffmpeg alone both fail, and what it converts may not come out shorter than ffmpeg's decode of
// the input.
void CorpusTest::convertsWhateverEitherToolConverts()
{
    // Faults are gathered and reported together at the end, so one run shows every failing pair of
    // file and type and not just the first.
    QStringList faults;
    const QString tools = m_dir.filePath("tools");
    QVERIFY(QDir().mkpath(tools));
    // The inputs are decoded once, ahead of the loop, as their lengths are the same for every
    // output type.
    const QList<double> decoded = ffmpegSeconds(m_corpus);
    for (const QString &type : outputTypes()) {
        const QString outputs = m_dir.filePath("out-" + type);
        const QMap<QString, QJsonObject> ours = convert(m_corpus, type, outputs);
        QStringList converted;
        // Runs in step with "converted": entry i is the least length output i may have. An input
        // of 0.5 s allows 0.45 s, or 0.37 s if its name contains ".mp". For a file of no audio the
        // bound is below 0, so an empty output passes.
        QList<double> expected;
        for (qsizetype i = 0; i < m_corpus.size(); ++i) {
            const QString &input = m_corpus.at(i);
            const QString name = QFileInfo(input).fileName();
            // An input without any result gives an empty object here and so an empty state. It
            // then counts as not converted and is checked against the other tools like a failure.
            const QJsonObject result = ours.value(name);
            const QString state = result.value("state").toString();
            if (state.startsWith("converted")) {
                converted << outputs + "/" + outputName(input, type);
                // libsox decodes an MP3 but its last frame.
                expected << decoded.at(i) - 0.05 - (name.contains(".mp") ? 0.08 : 0.0);
                continue;
            }
            // The other tools run just for inputs that were not converted. Their outputs carry
            // different suffixes, so neither can overwrite the other's.
            const QString theirs = tools + "/" + QFileInfo(input).completeBaseName();
            // sox would otherwise expand wildcard characters in a file name itself. With this
            // option the name is taken literally.
            const bool soxConverts =
                run("sox", {"--no-glob", input, theirs + "-sox." + type}).status == 0;
            const bool ffmpegConverts =
                run("ffmpeg", QStringList{"-nostdin", "-v", "quiet", "-y", "-i", "file:" + input} +
                                  ffmpegOutput(type, theirs + "-ffmpeg"))
                    .status == 0;
            if (soxConverts || ffmpegConverts)
                faults << QString("%1 to %2: %3 (%4), where %5 converts it")
                              .arg(name, type, state, result.value("reason").toString(),
                                   soxConverts ? QStringLiteral("sox") : QStringLiteral("ffmpeg"));
        }
        // An output that ffmpeg cannot decode counts as 0 s, so it is reported as too short
        // whenever its input held sound.
        const QList<double> seconds = ffmpegSeconds(converted);
        for (qsizetype i = 0; i < converted.size(); ++i)
            if (seconds.at(i) < expected.at(i))
                faults << QString("%1: %2 s, shorter than ffmpeg's decode of its input")
                              .arg(QFileInfo(converted.at(i)).fileName())
                              .arg(seconds.at(i), 0, 'f', 3);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void CorpusTest::headersThatLieAreMeasured_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<double>("seconds");
    // The expected warning is only a beginning. It stops at "1.5" because the length measured in
    // an MP3 need not come out at exactly 1.50.
    QTest::newRow("an ID3 length short of the MP3")
        << "tlen.mp3"
        << "its header says 0.50 s; it holds 1.5" << 1.5;
    QTest::newRow("a WAV data size of 0") << "unfinished.wav"
                                          << "its header says 0.00 s; it holds 1.00 s" << 1.0;
    QTest::newRow("a WAV data size beyond the file")
        << "overstated.wav"
        << "its header says 1.50 s; it holds 0.50 s" << 0.5;
}

void CorpusTest::headersThatLieAreMeasured()
{
    QFETCH(QString, input);
    QFETCH(QString, warning);
    QFETCH(double, seconds);
    // Decoded in full too: the check holds the output to what the input holds, not its header.
    for (const QStringList &more : {QStringList(), QStringList{"--verify"}}) {
        // The options are part of the folder's name, so the run with "--verify" cannot find the
        // outputs of the run before it.
        const QString outputs = m_dir.filePath("lies" + more.join(""));
        const QJsonObject result = convert({in(input)}, "flac", outputs, more).value(input);
        QCOMPARE(result.value("state").toString(), QStringLiteral("converted"));
        const QJsonArray warnings = result.value("warnings").toArray();
        QVERIFY2(!warnings.isEmpty() && warnings.first().toString().startsWith(warning),
                 qPrintable(QJsonDocument(result).toJson()));
        const double got = SoxTools::decodedSeconds(outputs + "/" + outputName(input, "flac"));
        // In each row the header is wrong by a full second, so a tolerance of 0.06 s leaves room
        // for encoder padding but not for an output cut to, or stretched to, the stated length.
        QVERIFY2(qAbs(got - seconds) < 0.06, qPrintable(QString::number(got)));
    }
}

void CorpusTest::whatSoxRefusesIsDecodedByFfmpeg_data()
{
    // The reason is the exact text the warning has to quote between its brackets. Some of it
    // depends on the wording of the libraries, so a change there shows up as a failure here.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FLAC in Ogg") << "flac.oga"
                                 << "SoX has no reader for .oga files";
    QTest::newRow("A-law AIFF-C") << "alaw.aifc"
                                  << "Unsupported AIFC compression type `alaw'";
    QTest::newRow("DSD WavPack") << "dsd.wv"
                                 << "not configured to handle DSD WavPack files!";
    QTest::newRow("a FLAC whose metadata libFLAC rejects") << "badpicture.flac"
                                                           << "FLAC ERROR whilst decoding metadata";
    QTest::newRow("MPEG audio of layer II named .mp1") << "layer2.mp1"
                                                       << "SoX has no reader for .mp1 files";
}

void CorpusTest::whatSoxRefusesIsDecodedByFfmpeg()
{
    QFETCH(QString, input);
    QFETCH(QString, reason);
    const QString outputs = m_dir.filePath("refused");
    const QJsonObject result = convert({in(input)}, "wav", outputs).value(input);
    QCOMPARE(result.value("state").toString(), QStringLiteral("converted"));
    QCOMPARE(result.value("warnings").toArray().first().toString(),
             "SoX cannot read it (" + reason + "), so ffmpeg decoded it");
    const QString output = outputs + "/" + outputName(input, "wav");
    // The output is compared with ffmpeg's own decode of the input, since ffmpeg was the decoder
    // in this conversion. That shows that nothing was lost on the way to the WAV file.
    QVERIFY(qAbs(SoxTools::decodedSeconds(output) - ffmpegSeconds(in(input))) < 0.02);
}

void CorpusTest::aRefusedInputIsReadOnlyAsWhatItsNameSays()
{
    // A playlist named as an AIFF-C: sox refuses it, and the decoder, told it is AIFF, never
    // reads the file it names.
    const QString secret = m_dir.filePath("secret.wav");
    // The file named by the playlist is real, playable audio. If the decoder did follow the
    // playlist, the conversion would succeed and the test would notice.
    QVERIFY(OddFiles::tone(secret, 1.0, {"-r", "8000", "-c", "1"}));
    const QString disguised = m_dir.filePath("playlist.aifc");
    QFile playlist(disguised);
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    // encodeName gives the path in the bytes the file system uses, so the entry would truly lead
    // to the file if it were followed.
    playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + QFile::encodeName(secret) +
                   "\n#EXT-X-ENDLIST\n");
    playlist.close();
    const QString outputs = m_dir.filePath("disguised");
    const QJsonObject result = convert({disguised}, "wav", outputs).value("playlist.aifc");
    QCOMPARE(result.value("state").toString(), QStringLiteral("failed"));
    QVERIFY2(result.value("reason").toString().contains("SoX"),
             qPrintable(result.value("reason").toString()));
    // A refused input must leave nothing in the output folder, not even a partly written file.
    QVERIFY(QDir(outputs).entryList(QDir::Files).isEmpty());
}

void CorpusTest::deepSamplesKeepTheirBits_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("type");
    // Bits per sample of the output, 0 for a lossy one.
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("warning");
    QTest::newRow("24-bit ALAC to FLAC") << "alac24.m4a"
                                         << "flac" << 24 << "";
    QTest::newRow("24-bit FLAC in Matroska to WAV") << "flac24.mka"
                                                    << "wav" << 24 << "";
    QTest::newRow("32-bit to Opus") << "s32.wav"
                                    << "opus" << 0 << "";
    QTest::newRow("64-bit floating point to AAC") << "f64.wav"
                                                  << "aac" << 0 << "";
    // The input has 32 bits per sample and the output holds 24, so eight are lost. The conversion
    // still counts as done, but the loss has to be told.
    QTest::newRow("32-bit to FLAC")
        << "s32.wav"
        << "flac" << 24 << "the output type keeps 24 of the input's 32 bits per sample";
    QTest::newRow("32-bit to Apple Lossless")
        << "s32.wav"
        << "alac" << 24 << "the output type keeps 24 of the input's 32 bits per sample";
    QTest::newRow("16-bit to 8SVX")
        << "tone.flac"
        << "8svx" << 8 << "the output type keeps 8 of the input's 16 bits per sample";
    QTest::newRow("A-law to Opus") << "alaw.wav"
                                   << "opus" << 0 << "";
}

void CorpusTest::deepSamplesKeepTheirBits()
{
    QFETCH(QString, input);
    QFETCH(QString, type);
    QFETCH(int, bits);
    QFETCH(QString, warning);
    const QString outputs = m_dir.filePath("deep-" + type);
    const QJsonObject result = convert({in(input)}, type, outputs).value(input);
    QCOMPARE(result.value("state").toString(), QStringLiteral("converted"));
    QStringList warnings;
    for (const QJsonValue value : result.value("warnings").toArray())
        warnings << value.toString();
    // A row that names a warning needs it among those given. With an empty string the check only
    // asks that no empty warning is there, so warnings about other things do not fail the row.
    QCOMPARE(warnings.contains(warning), !warning.isEmpty());
    const QString output = outputs + "/" + outputName(input, type);
    if (bits > 0) {
        // For FLAC and Apple Lossless the depth is found in the raw sample field, while for plain
        // PCM it is in the other. A value that is missing or not a number turns into 0, and the
        // second field is used instead.
        const QString raw = SoxTools::probe(output, "bits_per_raw_sample");
        const QString stored = SoxTools::probe(output, "bits_per_sample");
        QCOMPARE(raw.toInt() > 0 ? raw.toInt() : stored.toInt(), bits);
    }
    // Input and output are measured by the same decoder, so both lengths are reckoned alike and a
    // small tolerance is enough.
    QVERIFY(qAbs(ffmpegSeconds(output) - ffmpegSeconds(in(input))) < 0.05);
}

void CorpusTest::theMp3LengthCheckGivesOneAnswer()
{
    // The low-rate file whose check once failed and then passed: libsox's header read counts a
    // frame its decoder does not give, which at 8 kHz is more than the tolerance. Every run and
    // every look gives the same answer.
    const QString low = in("low.mp3");
    // The length that the header read counts is taken once and then used as the claim in each look
    // below.
    const AudioLength::Header header = AudioLength::read(QFile::encodeName(low), "mp3", 0);
    QVERIFY(header.seconds);
    // An empty string means that no problem was found. The look is repeated because an answer that
    // varies could pass a single try by chance.
    for (int look = 0; look < 50; ++look)
        QCOMPARE(AudioLength::decodeProblem(QFile::encodeName(low), "mp3", header.seconds),
                 QString());
    QStringList copies;
    // Twelve inputs over two jobs make conversions run side by side. The copies need different
    // names, both for their outputs and because convert() files its results by name.
    for (int copy = 0; copy < 12; ++copy) {
        copies << m_dir.filePath(QString("low/%1.wav").arg(copy));
        QDir().mkpath(m_dir.filePath("low"));
        // Same length, rate and channel count as low.mp3. An MP3 frame at 8 kHz holds 576 samples,
        // or 0.072 s, so a single missing frame already counts.
        QVERIFY(OddFiles::tone(copies.last(), 2.14, {"-r", "8000", "-c", "1"}));
    }
    for (const QStringList &more : {QStringList{"--verify"}, QStringList()}) {
        const QString outputs = m_dir.filePath("low-mp3" + more.join(""));
        const QMap<QString, QJsonObject> results = convert(copies, "mp3", outputs, more);
        // Makes sure that each copy has a result. Without this the loop below would pass on an
        // empty map.
        QCOMPARE(results.size(), copies.size());
        for (const QJsonObject &result : results)
            QVERIFY2(result.value("state").toString() == "converted",
                     qPrintable(QJsonDocument(result).toJson()));
        // And back: an 8 kHz MP3 input is held to what libsox decodes of it.
        QStringList mp3s;
        // The MP3 files just written become the inputs of the way back, which puts the length
        // check to work on reading as well as on writing.
        for (const QString &name : QDir(outputs).entryList(QDir::Files))
            mp3s << outputs + "/" + name;
        for (const QJsonObject &result : convert(mp3s, "wav", outputs + "-wav", more))
            QVERIFY2(result.value("state").toString() == "converted",
                     qPrintable(QJsonDocument(result).toJson()));
    }
}

QTEST_MAIN(CorpusTest)
#include "tst_corpus.moc"
