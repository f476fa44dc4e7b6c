// SPDX-License-Identifier: GPL-3.0-or-later
// Loudness: EBU R 128 gating and the gain tags' words, the rules of which gains an output
// carries, the album's bookkeeping; the meter against libebur128's own figures; and, end to end
// through the command line, ReplayGain written into each type (read back by mutagen), agreeing
// with ffmpeg's ebur128 filter, albums, a failed track, silence, mono and 5.1, gains that tell
// the truth after a volume change, and normalisation.
#include "SoxTools.h"
#include "TestWindow.h"
#include "core/AlbumGain.h"
#include "core/GainRules.h"
#include "core/Loudness.h"
#include "worker/LoudnessMeter.h"
#include "worker/WavStream.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <ebur128.h>

using WorkerProtocol::LoudnessRecord;

namespace
{

// The build passes both paths as macros that expand to string literals, which QStringLiteral
// needs.
const QString tagTool = QStringLiteral(TAG_TOOL);
const QString cli = QStringLiteral(BATCH_CONVERTER_CLI);

// What one call of the command line left behind. A status of -1 means that it did not finish, so
// checks for 0 or 1 fail then.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Waits up to two minutes. A program that does not start or finish returns the untouched Run, and
// QProcess's destructor kills what still runs.
Run runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(cli, arguments);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// sox -n <format> path synth <synth words>.
bool make(const QString &path, const QStringList &format, const QStringList &synth)
{
    // sox does not make missing folders, so the path's folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    // The format words stand before the path, since sox applies options to the file that follows
    // them. A sox that cannot be started gives a negative result and so false.
    return QProcess::execute(QStringLiteral("sox"),
                             QStringList{"-n"} + format + QStringList{path, "synth"} + synth) == 0;
}

// The format of most sources here: CD rate, two channels, 16 bits.
const QStringList stereo{"-r", "44100", "-c", "2", "-b", "16"};

// ffmpeg's ebur128 filter on the files, one after another as one programme: the integrated
// loudness and the true peak (dBTP) of its summary.
struct Measured {
    // NaN until read. Comparisons with NaN are false, so a summary that could not be read fails a
    // check such as "within 0.2" and does not pass as 0.
    double integrated = NAN;
    double truePeak = NAN;
};

Measured ffmpeg(const QStringList &paths)
{
    // Keeps ffmpeg from reading the test's standard input, and banner and progress lines out of
    // the log.
    QStringList arguments{"-nostdin", "-hide_banner", "-nostats"};
    QString inputs;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The "file:" prefix keeps a colon in a path from being taken for the end of a protocol's
        // name.
        arguments << "-i"
                  << "file:" + paths.at(i);
        inputs += QStringLiteral("[%1:a]").arg(i);
    }
    // For two files the graph reads "[0:a][1:a]concat=n=2:v=0:a=1,ebur128=peak=true". The null
    // format throws the audio away, as only the log is wanted.
    arguments << "-filter_complex"
              << inputs + QStringLiteral("concat=n=%1:v=0:a=1,ebur128=peak=true").arg(paths.size())
              << "-f"
              << "null"
              << "-";
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), arguments);
    process.waitForFinished(120000);
    // ffmpeg logs to standard error. The filter also logs running values, with an "I:" of their
    // own, which is why the patterns below see the summary alone.
    const QString log = QString::fromUtf8(process.readAllStandardError());
    // The summary comes last.
    const QString summary = log.mid(log.lastIndexOf(QLatin1String("Summary:")));
    Measured measured;
    static const QRegularExpression integrated(QStringLiteral(R"(I:\s+(-?[\d.]+) LUFS)"));
    // Silence has a peak of "-inf", which holds no digit and needs its own alternative.
    static const QRegularExpression peak(QStringLiteral(R"(Peak:\s+(-?[\d.]+|-inf) dBFS)"));
    if (const auto match = integrated.match(summary); match.hasMatch())
        measured.integrated = match.captured(1).toDouble();
    if (const auto match = peak.match(summary); match.hasMatch())
        measured.truePeak = match.captured(1).toDouble();
    return measured;
}

// Has the tag tool print a file's gains as JSON and returns the object: "tags" maps keys to texts,
// and "header_gain" is read for Opus. Output that does not parse gives an empty object.
QJsonObject gainsOf(const QString &path)
{
    QProcess process;
    process.start(tagTool, {QStringLiteral("gains"), path});
    process.waitForFinished(30000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// A missing tag gives an empty string, so a comparison with an expected gain fails without a
// crash.
QString tagOf(const QString &path, const QString &key)
{
    return gainsOf(path).value("tags").toObject().value(key).toString();
}

// Text that is no gain becomes NaN, which fails the tolerance checks it is used in.
double decibels(const QString &text)
{
    return Loudness::gainOf(text).value_or(NAN);
}

// A track's measurement for the gain rules: loudness and sample peak, without the blocks that an
// album would need.
LoudnessRecord measuredAt(double lufs, double peak = 0.5)
{
    LoudnessRecord record;
    record.measured = true;
    record.integrated = lufs;
    record.samplePeak = peak;
    return record;
}

// A track of an album for AlbumGain: blocks at one loudness, or none for silence.
AlbumGain::Track track(int job, std::optional<double> lufs, bool converted = true)
{
    AlbumGain::Track made;
    made.job = job;
    // A track that was not converted also has no measurement; see the loudness line below.
    made.converted = converted;
    made.name = QStringLiteral("%1.flac").arg(job);
    made.loudness.measured = converted;
    // Rises with the job: 0.1, 0.2, 0.3 for jobs 0 to 2. The 0.3 expected of the album in
    // albumsComplete is therefore job 2's, the silent track's, whose peak counts although its
    // loudness does not.
    made.loudness.samplePeak = 0.1 * (job + 1);
    if (lufs) {
        // Without a loudness the record stays measured but has no integrated value and no blocks,
        // which is how silence looks.
        made.loudness.integrated = lufs;
        // All tracks get 40 blocks, so in an album they weigh the same and its loudness is the
        // plain mean of their energies.
        made.loudness.blocks = QList<float>(40, float(Loudness::energyOf(*lufs)));
    }
    made.output.path = made.name.toUtf8();
    return made;
}

} // namespace

// Three layers of checks. The first slots call the rules in core with made-up figures. The next
// two push sox's WAV bytes through WavStream into LoudnessMeter. The rest run the command line or
// the window on files sox made, read the tags back with the tag tool and mostly compare the gain
// with -18 minus the loudness ffmpeg measures, as ReplayGain's reference is -18 LUFS.
class LoudnessTest : public QObject
{
    Q_OBJECT

private slots:
    void gating_data();
    void gating();
    void tagWords();
    void carriedGains_data();
    void carriedGains();
    void normalisationPlan_data();
    void normalisationPlan();
    void anEncodersLevelIsCorrectedDecibelForDecibel();
    void aReportNeverClaimsPeaksItMeasuredOver_data();
    void aReportNeverClaimsPeaksItMeasuredOver();
    void albumsComplete();
    void albumGrouping();

    void meterAgreesWithLibebur128_data();
    void meterAgreesWithLibebur128();
    void wavOnAPipe();

    void tagsOfEachType_data();
    void tagsOfEachType();
    void albumsByFolderAndByTags();
    void failedTrackLeavesTrackGains();
    void silence();
    void channels_data();
    void channels();
    void truthAfterVolume();
    void opusHeaderGain();
    void normalise_data();
    void normalise();
    void windowRemembersItsChoices();
    void windowWritesAlbumGains();

private:
    // Shared by all the tests of the run, so they keep apart by folder names of their own, and
    // rows by their type or data tag.
    QTemporaryDir m_dir;
};

// The second row traced: 50 blocks at -20 and 50 at -40 have a mean energy of about -23 LUFS, so
// the relative gate lies near -33. The blocks at -40 fall below it, and -20 remains.
void LoudnessTest::gating_data()
{
    QTest::addColumn<QList<QList<float>>>("lists");
    QTest::addColumn<double>("expected");
    // A number of blocks of one loudness, kept as energies in float as the meter's blocks are.
    const auto at = [](double lufs, int count) {
        return QList<float>(count, float(Loudness::energyOf(lufs)));
    };
    QTest::newRow("one level") << QList<QList<float>>{at(-20, 50)} << -20.0;
    // Blocks 10 LU below the mean of those above -70 do not count.
    QTest::newRow("quiet part gated") << QList<QList<float>>{at(-20, 50) + at(-40, 50)} << -20.0;
    // The 90 quiet blocks must go before the mean for the relative gate is taken. Counted in, they
    // would pull the mean from -20 to about -30.
    QTest::newRow("below absolute gate") << QList<QList<float>>{at(-20, 10) + at(-75, 90)} << -20.0;
    // An album is the mean over all its tracks' blocks, not of their loudnesses.
    QTest::newRow("album of two")
        << QList<QList<float>>{at(-20, 30), at(-26, 10)}
        << Loudness::lufsOf((30 * Loudness::energyOf(-20) + 10 * Loudness::energyOf(-26)) / 40);
    // Nothing passes the gate at -70, and the second list is empty. NaN stands for "no loudness",
    // as the column holds a plain double.
    QTest::newRow("silence") << QList<QList<float>>{at(-80, 20), {}} << double(NAN);
}

// In the row of two lists, 30 blocks at -20 and 10 at -26 give about -20.9; the mean of the two
// loudnesses would be -23, so the row tells the two ways apart.
void LoudnessTest::gating()
{
    QFETCH(QList<QList<float>>, lists);
    QFETCH(double, expected);
    // Pointers into lists, valid while it is left unchanged. The as_const in the loop keeps it
    // from detaching.
    QList<const QList<float> *> blocks;
    for (const QList<float> &list : std::as_const(lists))
        blocks << &list;
    const std::optional<double> loudness = Loudness::integrated(blocks);
    // Asked before comparing, since NaN equals nothing. The return matters too: below, the empty
    // optional would be dereferenced.
    if (std::isnan(expected)) {
        QVERIFY(!loudness);
        return;
    }
    QVERIFY(loudness);
    // The energies went through float, so the result is not exact to the last digit of a double.
    QVERIFY2(std::abs(*loudness - expected) < 0.001, qPrintable(QString::number(*loudness)));
}

void LoudnessTest::tagWords()
{
    QCOMPARE(Loudness::gainText(-6.5234), QStringLiteral("-6.52 dB"));
    // Rounds to zero and must lose its sign: "-0.00 dB" is not wanted.
    QCOMPARE(Loudness::gainText(-0.001), QStringLiteral("0.00 dB"));
    // A peak is a linear factor with six decimals, not decibels.
    QCOMPARE(Loudness::peakText(0.988), QStringLiteral("0.988000"));
    // Q7.8, to -23 LUFS: 5 dB below a gain to -18 LUFS.
    QCOMPARE(Loudness::r128Text(Loudness::toR128(-7.5)), QStringLiteral("-3200"));
    // The way back: -3200 / 256 is -12.5, and 5 dB more is -7.5. Exact here because -12.5 is a
    // whole number of 256ths.
    QCOMPARE(Loudness::fromR128(*Loudness::r128Of(QStringLiteral("-3200"))), -7.5);
    // A leading plus is read; the next line shows that the unit may be missing.
    QCOMPARE(Loudness::gainOf(QStringLiteral("+3.10 dB")), std::optional<double>(3.1));
    QCOMPARE(Loudness::gainOf(QStringLiteral("-6.52")), std::optional<double>(-6.52));
    QVERIFY(!Loudness::gainOf(QStringLiteral("loud")));
    // A number, but outside the signed 16 bits of Q7.8, which end at 32767.
    QVERIFY(!Loudness::r128Of(QStringLiteral("99999")));
    // Each type's own: no peaks in Opus, no R128 elsewhere.
    const GainRules::Gains gains{-6.52, 0.9, -7.0, 0.95};
    // Traced for the track: -6.52 - 5 is -11.52, times 256 is -2949.12, written as -2949. Both
    // peaks are left out, hence two tags of four values.
    const auto opus = GainRules::tags(gains, true);
    QCOMPARE(opus.size(), 2);
    QCOMPARE(opus.at(0), qMakePair(Loudness::r128TrackKey, QStringLiteral("-2949")));
    QCOMPARE(GainRules::tags(gains, false).size(), 4);
}

void LoudnessTest::carriedGains_data()
{
    QTest::addColumn<GainRules::Gains>("carried");
    QTest::addColumn<LoudnessRecord>("measured");
    QTest::addColumn<bool>("writeReplayGain");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<GainRules::Gains>("expected");
    QTest::addColumn<int>("warnings");
    // Track gain and peak, then album gain and peak.
    const GainRules::Gains input{-7.5, 0.3, -7.0, 0.4};
    // What measuredAt(-16) must lead to: -18 - (-16) is -2 dB, with its peak of 0.5. One track's
    // measurement says nothing of the album, so that half is empty.
    const GainRules::Gains measured{-2.0, 0.5, {}, {}};
    // Measured, yet without an integrated loudness: that is silence, unlike a record that was not
    // measured.
    LoudnessRecord silent;
    silent.measured = true;
    QTest::newRow("kept as it was") << input << LoudnessRecord() << false << false << input << 0;
    // The loudness changed and nobody measured it, so the old gains are no longer true. They go,
    // with a warning.
    QTest::newRow("dropped after a volume")
        << input << LoudnessRecord() << false << true << GainRules::Gains() << 1;
    // ReplayGain was not asked for, but the input carried gains and a new measurement is at hand,
    // so the track's are written anew. The lost album gain is still worth a warning.
    QTest::newRow("rewritten after a normalisation")
        << input << measuredAt(-16) << false << true << measured << 1;
    // Asked for, the new gain replaces the old ones without a warning, and the old album gain does
    // not stay beside it.
    QTest::newRow("replaygain replaces the album")
        << input << measuredAt(-16) << true << false << measured << 0;
    QTest::newRow("silence gets none")
        << input << silent << true << false << GainRules::Gains() << 1;
    // The loudness changed, but there was no gain to lose, so there is nothing to warn of.
    QTest::newRow("nothing carried, nothing asked")
        << GainRules::Gains() << LoudnessRecord() << false << true << GainRules::Gains() << 0;
}

void LoudnessTest::carriedGains()
{
    QFETCH(GainRules::Gains, carried);
    QFETCH(LoudnessRecord, measured);
    QFETCH(bool, writeReplayGain);
    QFETCH(bool, changed);
    QFETCH(GainRules::Gains, expected);
    QFETCH(int, warnings);
    const GainRules::Decided decided =
        GainRules::decide(carried, measured, writeReplayGain, changed);
    QVERIFY(decided.gains == expected);
    QCOMPARE(decided.warnings.size(), warnings);
}

void LoudnessTest::normalisationPlan_data()
{
    QTest::addColumn<double>("loudness");
    QTest::addColumn<double>("truePeak");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("gain");
    // The target is -16, so 7 dB are needed; the peak goes from -10 to -3, below the ceiling of -1
    // dBTP.
    QTest::newRow("gain") << -23.0 << -10.0 << int(Loudness::Plan::Kind::Gain) << 7.0;
    // 7 dB would lift the peak to -0.8. Giving up 0.2 dB puts it at the ceiling, and so little is
    // worth more than a limiter.
    QTest::newRow("a little less") << -23.0 << -7.8 << int(Loudness::Plan::Kind::LessGain) << 6.8;
    // 7 dB would lift the peak to 4 dBTP. A plain gain could give only 2, so the whole gain is
    // kept and a limiter holds the peaks.
    QTest::newRow("limited") << -23.0 << -3.0 << int(Loudness::Plan::Kind::Limited) << 7.0;
    // The peak starts above the ceiling, but the 6 dB taken off bring it to -6.1.
    QTest::newRow("quieter") << -10.0 << -0.1 << int(Loudness::Plan::Kind::Gain) << -6.0;
}

void LoudnessTest::normalisationPlan()
{
    QFETCH(double, loudness);
    QFETCH(double, truePeak);
    QFETCH(int, kind);
    QFETCH(double, gain);
    const Loudness::Plan plan = Loudness::plan(loudness, truePeak, -16);
    QCOMPARE(int(plan.kind), kind);
    QVERIFY2(std::abs(plan.gain - gain) < 1e-9, qPrintable(QString::number(plan.gain)));
    // A plain gain reaches the target and needs no words; the other kinds in the table must come
    // with a warning.
    QCOMPARE(Loudness::planWarning(plan, -16).isEmpty(), kind == int(Loudness::Plan::Kind::Gain));
    // With no loudness there is nothing to reckon a gain from, whatever the peak.
    QCOMPARE(int(Loudness::plan(std::nullopt, -3, -16).kind), int(Loudness::Plan::Kind::Silent));
}

void LoudnessTest::albumsComplete()
{
    // Jobs 0-2 one album, 3 another, 4 none; a file of the second left out of the batch.
    AlbumGain albums({"A", "A", "A", "B", ""}, {{"B", "kept.flac"}});
    // An empty key means that the job belongs to no album.
    QVERIFY(!albums.inAlbum(4));
    // ended() returns nothing while tracks of the album are outstanding and the finished album
    // with its last one, here the third call.
    QVERIFY(!albums.ended(track(0, -20)));
    // A silent track has ended like any other, so the album does not wait for it.
    QVERIFY(!albums.ended(track(2, std::nullopt)));
    const std::optional<AlbumGain::Album> first = albums.ended(track(1, -26));
    QVERIFY(first);
    // In the order in which the tracks ended, not by job number.
    QCOMPARE(first->jobs, (QList<int>{0, 2, 1}));
    QVERIFY(first->warning.isEmpty());
    // The silent track gets nothing; the others the gain of both tracks' blocks.
    QCOMPARE(first->writtenJobs, (QList<int>{0, 1}));
    // The mean of the two energies is about -22.04 LUFS, so the gain is about 4.04 dB. Averaging
    // the loudnesses would give -23 and a gain of 5.
    const double expected =
        -18 - Loudness::lufsOf((Loudness::energyOf(-20) + Loudness::energyOf(-26)) / 2);
    QVERIFY(std::abs(*first->writes.at(0).gain - expected) < 0.001);
    // The album's peak is the highest of its tracks'.
    QCOMPARE(first->writes.at(1).peak, 0.3);
    // Album B has one job and so is complete at once, but kept.flac belongs to it and was not
    // measured. It gets no gain, and the warning names that file.
    const std::optional<AlbumGain::Album> second = albums.ended(track(3, -20));
    QVERIFY(second);
    QVERIFY(second->writes.isEmpty());
    QVERIFY(second->warning.contains(QLatin1String("kept.flac")));

    // A track that failed leaves the others without an album gain, saying which.
    AlbumGain failing({"A", "A"});
    QVERIFY(!failing.ended(track(0, -20)));
    // converted is false: the track still ends the album, so the others do not wait for ever, but
    // the album has no writes.
    const std::optional<AlbumGain::Album> failed = failing.ended(track(1, -20, false));
    QVERIFY(failed && failed->writes.isEmpty());
    QVERIFY(failed->warning.contains(QLatin1String("1.flac")));
    // A stop ends the albums left open, once.
    AlbumGain stopped({"A", "A"});
    QVERIFY(!stopped.ended(track(0, -20)));
    // Hands over the open album and forgets it, so the second call finds nothing and no track is
    // settled twice.
    QCOMPARE(stopped.unfinished().size(), 1);
    QVERIFY(stopped.unfinished().isEmpty());
}

void LoudnessTest::albumGrouping()
{
    // The second field is the album artist. It is empty here, so "Artist" comes from the first; in
    // two the first is "Other" and the second "Artist", and both lead to the same album.
    const TagNaming::Fields one{"Artist", "", "Album", "1", "1", "", "", ""};
    const TagNaming::Fields two{"Other", "Artist", "Album", "2", "2", "", "", ""};
    const TagNaming::Fields untagged;
    using G = AlbumGain::Grouping;
    // By folder the tags do not matter: an untagged file and a tagged one in /m/a belong together.
    QCOMPARE(AlbumGain::albumOf("/m/a/1.flac", untagged, G::Folder),
             AlbumGain::albumOf("/m/a/2.flac", one, G::Folder));
    // The same tags in two folders are still two albums.
    QVERIFY(AlbumGain::albumOf("/m/a/1.flac", one, G::Folder) !=
            AlbumGain::albumOf("/m/b/1.flac", one, G::Folder));
    // The album artist, else the artist: a compilation stays one album.
    QCOMPARE(AlbumGain::albumOf("/m/a/1.flac", one, G::Tags),
             AlbumGain::albumOf("/m/b/2.flac", two, G::Tags));
    // Without tags the key is empty, which AlbumGain reads as no album. Otherwise untagged files
    // from anywhere would become one.
    QVERIFY(AlbumGain::albumOf("/m/a/1.flac", untagged, G::Tags).isEmpty());
}

void LoudnessTest::meterAgreesWithLibebur128_data()
{
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QStringList>("synth");
    QTest::newRow("stereo noise") << QStringList{"-r", "44100", "-c", "2", "-b", "16"}
                                  << QStringList{"7", "pinknoise", "vol", "0.3"};
    // The fade over the last two seconds yields ever quieter blocks, so the relative gate has some
    // to drop.
    QTest::newRow("mono, 24 bits, 48 kHz")
        << QStringList{"-r", "48000", "-c", "1", "-b", "24"}
        << QStringList{"5", "sine", "300", "vol", "0.5", "fade", "0", "5", "2"};
    // Six channels, so the LFE's exclusion and the weights of the surround channels come into the
    // result.
    QTest::newRow("5.1 float") << QStringList{"-r", "48000", "-c", "6", "-e", "floating-point"}
                               << QStringList{"4", "pinknoise", "vol", "0.2"};
}

void LoudnessTest::meterAgreesWithLibebur128()
{
    // The blocks the meter keeps are gated to the loudness libebur128's own integrated mode
    // gives the same samples, so that an album gated from them is what the library would say of
    // its tracks together; and ffmpeg agrees.
    QFETCH(QStringList, format);
    QFETCH(QStringList, synth);
    const QString path =
        m_dir.filePath(QStringLiteral("meter-%1.wav").arg(QTest::currentDataTag()));
    QVERIFY(make(path, format, synth));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // Made at the first samples: channels and rate are known only when the stream has read the
    // header.
    std::unique_ptr<LoudnessMeter> meter;
    ebur128_state *library = nullptr;
    // The callback uses the stream it is given to. That works because it is called from take(),
    // when the stream is complete.
    WavStream stream([&](const float *samples, std::size_t frames) {
        const WavStream::Format &read = stream.format();
        if (!meter) {
            meter =
                std::make_unique<LoudnessMeter>(read.channels, read.rate, read.channelMask, false);
            library = ebur128_init(unsigned(read.channels), unsigned(read.rate), EBUR128_MODE_I);
            // 5.1 as WAV orders it: the LFE counted out.
            if (read.channels == 6)
                ebur128_set_channel(library, 3, EBUR128_UNUSED);
        }
        // frames counts samples per channel. Both get the very same audio, so a difference can
        // come only from the gating or the weighing.
        meter->add(samples, frames);
        ebur128_add_frames_float(library, samples, frames);
    });
    stream.take(wav.constData(), std::size_t(wav.size()));
    QVERIFY2(stream.problem().isEmpty(), qPrintable(stream.problem()));
    // Both are still null if no samples came, and the library's functions must not be called then.
    QVERIFY(meter && library);
    double theirs = 0;
    ebur128_loudness_global(library, &theirs);
    ebur128_destroy(&library);
    // Read after the whole file was taken, as the gates depend on all the blocks.
    const LoudnessRecord result = meter->result();
    QVERIFY(result.integrated);
    QVERIFY2(std::abs(*result.integrated - theirs) < 0.01,
             qPrintable(QStringLiteral("%1 / %2").arg(*result.integrated).arg(theirs)));
    const Measured ffmpegs = ffmpeg({path});
    // Wider than the check against the library, because ffmpeg's summary gives the loudness with
    // one decimal.
    QVERIFY2(std::abs(*result.integrated - ffmpegs.integrated) < 0.1,
             qPrintable(QStringLiteral("%1 / %2").arg(*result.integrated).arg(ffmpegs.integrated)));
}

void LoudnessTest::wavOnAPipe()
{
    // What sox writes to a pipe states no length; it arrives in reads of any size.
    QProcess sox;
    // The output is "-", which has no extension, so the type has to be named with -t.
    sox.start(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "24", "-t", "wav", "-",
                                      "synth", "3", "sine", "1000", "vol", "0.5"});
    QVERIFY(sox.waitForFinished(30000));
    const QByteArray wav = sox.readAllStandardOutput();
    // Feeds the same bytes in chunks of the given size and returns how many frames came out and
    // what was measured.
    const auto measure = [&wav](std::size_t chunk) {
        std::unique_ptr<LoudnessMeter> meter;
        std::size_t frames = 0;
        WavStream stream([&](const float *samples, std::size_t count) {
            if (!meter)
                meter =
                    std::make_unique<LoudnessMeter>(stream.format().channels, stream.format().rate,
                                                    stream.format().channelMask, false);
            meter->add(samples, count);
            frames += count;
        });
        // The last chunk is shortened to what is left, so no read goes past the end.
        for (std::size_t at = 0; at < std::size_t(wav.size()); at += chunk)
            stream.take(wav.constData() + at, std::min(chunk, std::size_t(wav.size()) - at));
        // With no samples there is no meter; an empty record then makes the checks below fail
        // without a null pointer being used.
        return std::make_pair(frames, meter ? meter->result() : LoudnessRecord());
    };
    const auto [whole, once] = measure(std::size_t(wav.size()));
    // A frame is 6 bytes, two channels of 3. Chunks of 7 therefore cut through frames, samples and
    // the header's fields, and the stream has to keep the rest for the next call.
    const auto [pieces, inPieces] = measure(7);
    // 3 seconds at 44100 frames: 132300, so neither the header's bytes nor a lost rest are counted
    // as audio.
    QCOMPARE(whole, std::size_t(3 * 44100));
    QCOMPARE(pieces, whole);
    QVERIFY(once.integrated && inPieces.integrated);
    // The same samples in the same order must give the same loudness, however they were cut.
    QCOMPARE(*inPieces.integrated, *once.integrated);
    // A 0.5 sine peaks at 0.5.
    QVERIFY(std::abs(once.samplePeak - 0.5) < 0.001);
    // What is not WAV is said to be.
    WavStream notWav([](const float *, std::size_t) {});
    // Begins like an ID3 tag and not with RIFF, as a WAV file does.
    notWav.take("ID3\x03 not a wav file at all", 24);
    QVERIFY(!notWav.problem().isEmpty());
}

void LoudnessTest::tagsOfEachType_data()
{
    // The word given to --type. The file's extension has a column of its own because they differ
    // for aac, which makes .m4a.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("trackKey");
    QTest::addColumn<QString>("albumKey");
    // Empty where the type has no peak tag, as for Opus; the test then skips that check.
    QTest::addColumn<QString>("peakKey");
    // How far the gain may be from ffmpeg's measure of the output.
    QTest::addColumn<double>("tolerance");
    QTest::newRow("flac") << "flac"
                          << "flac"
                          << "replaygain_track_gain"
                          << "replaygain_album_gain"
                          << "replaygain_track_peak" << 0.2;
    // TXXX is ID3's frame for free text; the part after the colon is its description.
    QTest::newRow("mp3") << "mp3"
                         << "mp3"
                         << "TXXX:REPLAYGAIN_TRACK_GAIN"
                         << "TXXX:REPLAYGAIN_ALBUM_GAIN"
                         << "TXXX:REPLAYGAIN_TRACK_PEAK" << 0.2;
    QTest::newRow("ogg") << "ogg"
                         << "ogg"
                         << "replaygain_track_gain"
                         << "replaygain_album_gain"
                         << "replaygain_track_peak" << 0.2;
    // Whole 256ths of a dB to -23 LUFS, which the test turns back into a gain to -18 before
    // comparing.
    QTest::newRow("opus") << "opus"
                          << "opus"
                          << "r128_track_gain"
                          << "r128_album_gain"
                          << "" << 0.3;
    // MP4 has no field for these gains, so they are free-form atoms, named by "----", a domain and
    // a key.
    QTest::newRow("aac") << "aac"
                         << "m4a"
                         << "----:com.apple.iTunes:replaygain_track_gain"
                         << "----:com.apple.iTunes:replaygain_album_gain"
                         << "----:com.apple.iTunes:replaygain_track_peak" << 0.3;
    QTest::newRow("wavpack") << "wv"
                             << "wv"
                             << "REPLAYGAIN_TRACK_GAIN"
                             << "REPLAYGAIN_ALBUM_GAIN"
                             << "REPLAYGAIN_TRACK_PEAK" << 0.2;
    QTest::newRow("wav") << "wav"
                         << "wav"
                         << "TXXX:REPLAYGAIN_TRACK_GAIN"
                         << "TXXX:REPLAYGAIN_ALBUM_GAIN"
                         << "TXXX:REPLAYGAIN_TRACK_PEAK" << 0.2;
}

void LoudnessTest::tagsOfEachType()
{
    QFETCH(QString, type);
    QFETCH(QString, extension);
    QFETCH(QString, trackKey);
    QFETCH(QString, albumKey);
    QFETCH(QString, peakKey);
    QFETCH(double, tolerance);
    const QString in = m_dir.filePath("types-in/" + type);
    const QString out = m_dir.filePath("types-out/" + type);
    // The two differ in loudness and length, so that the album's gain is not simply that of a
    // track.
    QVERIFY(make(in + "/01.flac", stereo, {"6", "pinknoise", "vol", "0.3"}));
    QVERIFY(make(in + "/02.flac", stereo, {"5", "sine", "440", "vol", "0.2"}));
    // Two jobs at once, so the album's tracks are converted side by side.
    const Run run = runCli({"--replaygain", "--jobs", "2", "--type", type, in, "-o", out});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList outputs{out + "/01." + extension, out + "/02." + extension};
    const bool opus = type == QLatin1String("opus");
    QString album;
    for (const QString &output : outputs) {
        const QJsonObject tags = gainsOf(output).value("tags").toObject();
        // Checked before the value is read, as the Opus branch below dereferences what it parses.
        QVERIFY2(tags.contains(trackKey), qPrintable(QJsonDocument(tags).toJson()));
        // Each type's own: no R128 outside Opus, nothing but R128 in it.
        for (const QString &key : tags.keys())
            QVERIFY2(key.contains(QLatin1String("r128"), Qt::CaseInsensitive) == opus,
                     qPrintable(key));
        // fromR128 adds the 5 dB back, so that for all types the gain is one to -18 LUFS.
        const double gain =
            opus ? Loudness::fromR128(*Loudness::r128Of(tags.value(trackKey).toString()))
                 : decibels(tags.value(trackKey).toString());
        // Measured from the finished output and not from the source, so that what the encoder
        // changed counts too.
        const double theirs = -18 - ffmpeg({output}).integrated;
        QVERIFY2(std::abs(gain - theirs) <= tolerance,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(output).arg(gain).arg(theirs)));
        // value_or(0) makes a missing or unreadable peak fail.
        if (!peakKey.isEmpty())
            QVERIFY(Loudness::peakOf(tags.value(peakKey).toString()).value_or(0) > 0.1);
        // One album gain for the folder.
        QVERIFY(tags.contains(albumKey));
        // The first output gives the text, and the later ones must repeat it to the letter.
        if (album.isEmpty())
            album = tags.value(albumKey).toString();
        QCOMPARE(tags.value(albumKey).toString(), album);
    }
    const double albumGain = opus ? Loudness::fromR128(*Loudness::r128Of(album)) : decibels(album);
    // ffmpeg gets both outputs joined as one programme, so its gate runs over all their blocks as
    // the album's must.
    const double theirs = -18 - ffmpeg(outputs).integrated;
    QVERIFY2(std::abs(albumGain - theirs) <= tolerance,
             qPrintable(QStringLiteral("album %1 against %2").arg(albumGain).arg(theirs)));
    // A decoder applies the header's gain by itself, so a value there would add to the one in the
    // tag.
    if (opus)
        QCOMPARE(gainsOf(outputs.first()).value("header_gain").toDouble(), 0.0);
}

void LoudnessTest::albumsByFolderAndByTags()
{
    const QString in = m_dir.filePath("albums-in");
    QVERIFY(make(in + "/one/a.flac", stereo, {"3", "pinknoise", "vol", "0.3"}));
    QVERIFY(make(in + "/one/b.flac", stereo, {"3", "sine", "500", "vol", "0.1"}));
    QVERIFY(make(in + "/two/c.flac", stereo, {"3", "sine", "800", "vol", "0.6"}));
    // By tags: a and c are one album across the folders, b another.
    for (const auto &[file, album] : {std::pair{"/one/a.flac", "X"}, std::pair{"/one/b.flac", "Y"},
                                      std::pair{"/two/c.flac", "X"}})
        QCOMPARE(QProcess::execute(tagTool, {"setgains", in + file,
                                             QStringLiteral("ALBUM=") + album, "ARTIST=Someone"}),
                 0);
    // Converts the three files with the given options and returns the run and the album gains by
    // file. --keep-structure puts the outputs under the input folder's name, hence "/albums-in/"
    // in the path.
    const auto albumGains = [&](const QStringList &options, const QString &out) {
        const Run run = runCli(options + QStringList{"--replaygain", "--keep-structure", "--type",
                                                     "flac", in, "-o", out});
        QMap<QString, QString> gains;
        for (const char *file : {"one/a", "one/b", "two/c"})
            gains.insert(file,
                         tagOf(out + "/albums-in/" + file + ".flac", "replaygain_album_gain"));
        return std::make_pair(run, gains);
    };
    // No --album-by: the folder is the default.
    const auto [byFolder, folderGains] = albumGains({}, m_dir.filePath("albums-folder"));
    QVERIFY2(byFolder.status == 0, qPrintable(byFolder.err));
    QCOMPARE(folderGains.value("one/a"), folderGains.value("one/b"));
    QVERIFY(folderGains.value("one/a") != folderGains.value("two/c"));
    const auto [byTags, tagGains] = albumGains({"--album-by", "tag"}, m_dir.filePath("albums-tag"));
    QVERIFY2(byTags.status == 0, qPrintable(byTags.err));
    QCOMPARE(tagGains.value("one/a"), tagGains.value("two/c"));
    QVERIFY(tagGains.value("one/a") != tagGains.value("one/b"));
    const QString out = m_dir.filePath("albums-tag/albums-in/");
    // The two files of album X, joined although they lie in different folders.
    const double theirs = -18 - ffmpeg({out + "one/a.flac", out + "two/c.flac"}).integrated;
    QVERIFY(std::abs(decibels(tagGains.value("one/a")) - theirs) <= 0.2);
    // Grouping albums is pointless when no gains are written, so the message must name the option
    // that is missing.
    QVERIFY(runCli({"--album-by", "tag", in, "-o", out}).err.contains("--replaygain"));
}

void LoudnessTest::failedTrackLeavesTrackGains()
{
    const QString in = m_dir.filePath("failed-in");
    QVERIFY(make(in + "/01.flac", stereo, {"3", "pinknoise", "vol", "0.3"}));
    QVERIFY(make(in + "/02.flac", stereo, {"3", "sine", "440", "vol", "0.3"}));
    // The third is cut short: it fails.
    QVERIFY(make(m_dir.filePath("whole.flac"), stereo, {"3", "sine", "300"}));
    QFile whole(m_dir.filePath("whole.flac"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(in + "/03.flac");
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The first 3000 bytes keep the start of a FLAC file and lose most of its audio.
    cut.write(whole.read(3000));
    // The bytes must be on disk before the command line reads the file.
    cut.close();
    const QString out = m_dir.filePath("failed-out");
    const Run run = runCli({"--replaygain", "--jobs", "3", "--type", "mp3", in, "-o", out});
    // One failed file makes the whole run end with 1, though the other two were converted.
    QCOMPARE(run.status, 1);
    QVERIFY(run.err.contains(QLatin1String("failed: ")));
    // The good tracks keep their own gains; an album gain without the third would not be the
    // album's.
    for (const char *name : {"01", "02"}) {
        const QJsonObject tags = gainsOf(out + "/" + name + ".mp3").value("tags").toObject();
        QVERIFY(tags.contains("TXXX:REPLAYGAIN_TRACK_GAIN"));
        QVERIFY(!tags.contains("TXXX:REPLAYGAIN_ALBUM_GAIN"));
    }
    // Once for each of the two tracks that go without.
    QCOMPARE(run.err.count(QLatin1String("no album gain: 03.flac of its album was not converted")),
             2);
}

void LoudnessTest::silence()
{
    const QString in = m_dir.filePath("silence-in");
    // An amplitude of 0.0001 is -80 dBFS, below the gate at -70, but about 3 steps of 16 bits:
    // quiet, not digital zero like the other file.
    QVERIFY(make(in + "/quiet.flac", stereo, {"3", "sine", "440", "vol", "0.0001"}));
    QVERIFY(make(in + "/none.flac", stereo, {"3", "sine", "440", "vol", "0"}));
    // Carried gains on a silent file are no truth about it either.
    QCOMPARE(QProcess::execute(tagTool,
                               {"setgains", in + "/none.flac", "REPLAYGAIN_TRACK_GAIN=-3.00 dB"}),
             0);
    const QString out = m_dir.filePath("silence-out");
    const Run run = runCli({"--replaygain", "--normalize", "-16", "--type", "flac", in, "-o", out});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // No gain tag is left at all, so the -3.00 dB set on none.flac was not carried over either.
    for (const char *name : {"quiet", "none"})
        QVERIFY(gainsOf(out + "/" + name + ".flac").value("tags").toObject().isEmpty());
    // One for each file. The next check wants the same for normalising, as both options were given
    // and silence stops both.
    QCOMPARE(run.err.count(QLatin1String("no ReplayGain written: it is silent (below -70 LUFS)")),
             2);
    QCOMPARE(run.err.count(QLatin1String("not normalised: it is silent")), 2);
    // Left as they were: nothing louder.
    QVERIFY(std::isnan(ffmpeg({out + "/none.flac"}).integrated) ||
            ffmpeg({out + "/none.flac"}).integrated <= -70);
}

void LoudnessTest::channels_data()
{
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QString>("type");
    QTest::newRow("mono mp3") << QStringList{"-r", "44100", "-c", "1", "-b", "16"} << "mp3";
    QTest::newRow("mono flac") << QStringList{"-r", "44100", "-c", "1", "-b", "16"} << "flac";
    QTest::newRow("5.1 flac") << QStringList{"-r", "48000", "-c", "6", "-b", "24"} << "flac";
    QTest::newRow("5.1 opus") << QStringList{"-r", "48000", "-c", "6", "-b", "16"} << "opus";
}

void LoudnessTest::channels()
{
    QFETCH(QStringList, format);
    QFETCH(QString, type);
    const QString in = m_dir.filePath("channels-in/") + QTest::currentDataTag();
    // Each channel a tone of its own, so that a channel weighed wrongly shows.
    QStringList synth{"4"};
    // The word after "-c" is the channel count.
    const int count = format.at(format.indexOf("-c") + 1).toInt();
    // sox's synth hands its waves out channel by channel: 200, 350, 500 Hz and so on up to 950 for
    // six channels.
    for (int channel = 0; channel < count; ++channel)
        synth << "sine" << QString::number(200 + 150 * channel);
    synth << "vol"
          << "0.3";
    QVERIFY(make(in + "/a.flac", format, synth));
    const QString out = m_dir.filePath("channels-out/") + QTest::currentDataTag();
    const Run run = runCli({"--replaygain", "--type", type, in, "-o", out});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // For the types in these rows the extension is the type's own word.
    const QString output = out + "/a." + type;
    const QJsonObject tags = gainsOf(output).value("tags").toObject();
    const double gain =
        type == QLatin1String("opus")
            ? Loudness::fromR128(*Loudness::r128Of(tags.value("r128_track_gain").toString()))
            : decibels(tags.value(type == QLatin1String("mp3") ? "TXXX:REPLAYGAIN_TRACK_GAIN"
                                                               : "replaygain_track_gain")
                           .toString());
    // The gain that would bring this output to -18 LUFS by ffmpeg's measure.
    const double theirs = -18 - ffmpeg({output}).integrated;
    QVERIFY2(std::abs(gain - theirs) <= (type == QLatin1String("opus") ? 0.3 : 0.2),
             qPrintable(QStringLiteral("%1 against %2").arg(gain).arg(theirs)));
}

void LoudnessTest::truthAfterVolume()
{
    const QString in = m_dir.filePath("volume-in");
    QVERIFY(make(in + "/a.flac", stereo, {"4", "pinknoise", "vol", "0.3"}));
    // Gives the source known gains, so that a carried value can be told from a measured one.
    QCOMPARE(QProcess::execute(
                 tagTool, {"setgains", in + "/a.flac", "REPLAYGAIN_TRACK_GAIN=-7.50 dB",
                           "REPLAYGAIN_TRACK_PEAK=0.300000", "REPLAYGAIN_ALBUM_GAIN=-7.00 dB"}),
             0);
    const QString out = m_dir.filePath("volume-out");
    // Unchanged loudness: carried, into Opus as R128 5 dB lower, and back.
    QVERIFY(runCli({"--type", "flac", in, "-o", out + "/same"}).status == 0);
    QCOMPARE(tagOf(out + "/same/a.flac", "replaygain_track_gain"), QStringLiteral("-7.50 dB"));
    QVERIFY(runCli({"--type", "opus", in, "-o", out + "/opus"}).status == 0);
    const QJsonObject opus = gainsOf(out + "/opus/a.opus").value("tags").toObject();
    // -7.5 - 5 is -12.5, times 256 is -3200. The album's -7.0 becomes -12 and -3072 in the same
    // way.
    QCOMPARE(opus.value("r128_track_gain").toString(), QStringLiteral("-3200"));
    QCOMPARE(opus.value("r128_album_gain").toString(), QStringLiteral("-3072"));
    // The track's peak does not come along, as Opus has no tag for it here.
    QCOMPARE(opus.size(), 2);
    QVERIFY(runCli({"--type", "flac", out + "/opus", "-o", out + "/back"}).status == 0);
    // No rounding on the way there and back, since -12.5 dB is a whole number of 256ths.
    QCOMPARE(tagOf(out + "/back/a.flac", "replaygain_track_gain"), QStringLiteral("-7.50 dB"));
    // Half the volume: the old gains would play it 6 dB off. Dropped, with or without tags
    // copied (sox copies FLAC's comments itself), or measured anew.
    for (const QStringList &options : {QStringList{}, QStringList{"--no-tags"}}) {
        // The options are part of the folder's name, so that the two runs do not write to the same
        // file.
        const Run run = runCli(options + QStringList{"--volume", "0.5", "--type", "flac", in, "-o",
                                                     out + "/half" + options.join("")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(gainsOf(out + "/half" + options.join("") + "/a.flac")
                    .value("tags")
                    .toObject()
                    .isEmpty());
        // The warning is demanded only when tags are copied; with --no-tags the user asked for
        // them to go.
        QVERIFY(run.err.contains(QLatin1String("gain tags dropped")) || !options.isEmpty());
    }
    const Run measured =
        runCli({"--volume", "0.5", "--replaygain", "--type", "mp3", in, "-o", out + "/measured"});
    QVERIFY2(measured.status == 0, qPrintable(measured.err));
    const QString mp3 = out + "/measured/a.mp3";
    const double gain = decibels(tagOf(mp3, "TXXX:REPLAYGAIN_TRACK_GAIN"));
    QVERIFY(std::abs(gain - (-18 - ffmpeg({mp3}).integrated)) <= 0.2);
    // Far from the carried -7.50 dB, so the gain was measured after the volume change and not
    // copied.
    QVERIFY(std::abs(gain - -7.5) > 3);
}

void LoudnessTest::opusHeaderGain()
{
    // An Opus file 10 dB quieter by its header, with an R128 gain that makes up for it: decoded,
    // the header's gain is applied, and the gain tag says what the decoded samples need.
    const QString source = m_dir.filePath("header-source");
    // 48 kHz is the rate Opus decodes to.
    QVERIFY(make(source + "/source.flac", {"-r", "48000", "-c", "2", "-b", "16"},
                 {"4", "pinknoise", "vol", "0.3"}));
    const QString in = m_dir.filePath("header-in");
    QVERIFY(runCli({"--type", "opus", source, "-o", in}).status == 0);
    const QString opus = in + "/source.opus";
    QCOMPARE(QProcess::execute(tagTool, {"headergain", opus, "-10"}), 0);
    // Measured after the header was changed, so the 10 dB are part of it.
    const double decoded = ffmpeg({opus}).integrated;
    // R128 gains refer to -23 LUFS: if the file decoded to -30, the gain would be 7 dB and the tag
    // 1792.
    const QString r128 = Loudness::r128Text(-23 - decoded);
    QCOMPARE(QProcess::execute(tagTool, {"setgains", opus, "R128_TRACK_GAIN=" + r128}), 0);
    const QString out = m_dir.filePath("header-out");
    QVERIFY(runCli({"--type", "flac", in, "-o", out}).status == 0);
    const QString flac = out + "/source.flac";
    // The loudness a player reaches when it applies the tag. It comes to -18 only if the samples
    // and the tag agree about the header's 10 dB.
    const double played =
        ffmpeg({flac}).integrated + decibels(tagOf(flac, "replaygain_track_gain"));
    QVERIFY2(std::abs(played - -18) <= 0.2, qPrintable(QString::number(played)));
    QVERIFY(runCli({"--replaygain", "--type", "opus", in, "-o", out}).status == 0);
    // Encoded anew, the old header's -10 dB are already in the samples and must not be in the
    // header again.
    QCOMPARE(gainsOf(out + "/source.opus").value("header_gain").toDouble(), 0.0);
}

void LoudnessTest::anEncodersLevelIsCorrectedDecibelForDecibel()
{
    // Measured at -16.45 LUFS, given 0.45 dB; LAME's encoding took 0.5 dB off. The encoder's
    // shift is not the gain's doing, so it is made good as it is: no slope between the tries.
    const Loudness::Plan plan = Loudness::plan(-16.45, -6, -16);
    QCOMPARE(int(plan.kind), int(Loudness::Plan::Kind::Gain));
    // The output came out at -16.5 where -16 was meant. The missing 0.5 dB is added: 0.45 becomes
    // 0.95.
    const Loudness::Plan again = Loudness::encoderCorrected(plan, -16.5, -16);
    QVERIFY2(std::abs(again.gain - (plan.gain + 0.5)) < 1e-9,
             qPrintable(QString::number(again.gain)));
    QCOMPARE(int(again.kind), int(plan.kind));
}

void LoudnessTest::aReportNeverClaimsPeaksItMeasuredOver_data()
{
    QTest::addColumn<double>("truePeak");
    QTest::addColumn<QStringList>("report");
    QTest::newRow("held") << -1.2
                          << QStringList{"normalised to -16 LUFS with a limiter, which holds its "
                                         "peaks below -1 dBTP"};
    // Measured above the ceiling, the report drops the claim about the peaks and gives the figure
    // in a second sentence.
    QTest::newRow("not held") << 0.3
                              << QStringList{"normalised to -16 LUFS with a limiter",
                                             "its true peak reaches 0.3 dBTP"};
}

void LoudnessTest::aReportNeverClaimsPeaksItMeasuredOver()
{
    QFETCH(double, truePeak);
    QFETCH(QStringList, report);
    // Needs 7 dB with a peak of -3, the same case as the "limited" row of normalisationPlan_data.
    const Loudness::Plan plan = Loudness::plan(-23, -3, -16);
    QCOMPARE(int(plan.kind), int(Loudness::Plan::Kind::Limited));
    LoudnessRecord measured;
    measured.measured = true;
    measured.integrated = -16.1;
    // The record keeps the true peak as a linear factor: 0.3 dBTP is about 1.035, and -1.2 dBTP
    // about 0.871.
    measured.truePeak = std::pow(10.0, truePeak / 20);
    QCOMPARE(Loudness::normalizeReport(plan, -16, measured), report);
}

void LoudnessTest::normalise_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("synth");
    QTest::addColumn<double>("target");
    // Words the error output must contain; empty means that it must hold no warning at all.
    QTest::addColumn<QString>("warning");
    QTest::newRow("flac, a gain") << "flac" << QStringList{"5", "pinknoise", "vol", "0.05"} << -16.0
                                  << "";
    QTest::newRow("mp3, a gain") << "mp3" << QStringList{"5", "pinknoise", "vol", "0.05"} << -16.0
                                 << "";
    // Its peaks just below the ceiling on the pipe, which LAME's encoding lifts over it.
    QTest::newRow("mp3, peaks its encoder lifts")
        << "mp3" << QStringList{"5", "pinknoise", "vol", "0.1"} << -11.0 << "its true peak reaches";
    // Loud, so it is turned down, and its peaks fall with it: no limiter is needed.
    QTest::newRow("quieter") << "flac" << QStringList{"5", "sine", "1000", "vol", "0.9"} << -16.0
                             << "";
    // Quiet, with sharp clicks: the gain would clip them.
    QTest::newRow("limited") << "flac" << QStringList() << -16.0 << "with a limiter";
}

void LoudnessTest::normalise()
{
    QFETCH(QString, type);
    QFETCH(QStringList, synth);
    QFETCH(double, target);
    QFETCH(QString, warning);
    // Noise made the same at every run (-R), so that its peaks are where the row needs them.
    const QStringList repeatable = stereo + QStringList{"-R"};
    const QString in = m_dir.filePath("normalise-in/") + QTest::currentDataTag();
    // An empty synth marks the row whose source is mixed from two files.
    if (synth.isEmpty()) {
        QVERIFY(make(in + "/noise.wav", repeatable, {"5", "pinknoise", "vol", "0.05"}));
        // A square wave of 3 Hz with everything below 3000 Hz filtered out leaves little but its
        // edges: short, sharp clicks.
        QVERIFY(make(in + "/clicks.wav", repeatable,
                     {"5", "square", "3", "vol", "0.6", "highpass", "3000"}));
        QCOMPARE(
            QProcess::execute("sox", {"-m", in + "/noise.wav", in + "/clicks.wav", in + "/a.flac"}),
            0);
        // The folder is converted as a whole, so the two parts must not stay in it beside the
        // mixture.
        QFile::remove(in + "/noise.wav");
        QFile::remove(in + "/clicks.wav");
    } else {
        QVERIFY(make(in + "/a.flac", repeatable, synth));
    }
    const QString out = m_dir.filePath("normalise-out/") + QTest::currentDataTag();
    const Run run =
        runCli({"--normalize=" + QString::number(target), "--type", type, in, "-o", out});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const Measured theirs = ffmpeg({out + "/a." + type});
    QVERIFY2(std::abs(theirs.integrated - target) <= 0.5,
             qPrintable(QString::number(theirs.integrated)));
    // Held below the ceiling, or where a lossy encoder lifted it over, said so.
    QVERIFY2(theirs.truePeak <= -1.0 || run.err.contains(QLatin1String("its true peak reaches")),
             qPrintable(QString::number(theirs.truePeak) + run.err));
    // In a row without expected words any warning fails the test, so a needless one is noticed
    // too.
    if (warning.isEmpty())
        QVERIFY2(!run.err.contains(QLatin1String("warning")), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(warning), qPrintable(run.err));
}

void LoudnessTest::windowRemembersItsChoices()
{
    ScriptedPlatform platform;
    {
        // The window is gone at the end of this block; what the next one finds can have come only
        // through the platform's settings.
        TestWindow window(platform);
        QCheckBox *replayGain = window.checkBox("replayGainSwitch");
        QCheckBox *normalize = window.checkBox("normalizeSwitch");
        QComboBox *albums = window.combo("albumGrouping");
        auto *target = window.child<QDoubleSpinBox>("normalizeTarget");
        QVERIFY(!replayGain->isChecked() && !normalize->isChecked());
        // What a switch that is off would not use cannot be changed.
        QVERIFY(!albums->isEnabled() && !target->isEnabled());
        // Switched off, normalising is an empty optional and not a target of 0.
        const Batch::Choices before = window.soxView->choices().batchChoices();
        QVERIFY(!before.replayGain && !before.normalizeTo);
        replayGain->setChecked(true);
        // Found by the stored key, which does not change with the language as the shown text does.
        albums->setCurrentIndex(albums->findData("tag"));
        normalize->setChecked(true);
        target->setValue(-23);
        QVERIFY(albums->isEnabled() && target->isEnabled());
        const Batch::Choices chosen = window.soxView->choices().batchChoices();
        QVERIFY(chosen.replayGain && chosen.albumsByTags);
        QCOMPARE(chosen.normalizeTo, std::optional<double>(-23.0));
    }
    {
        TestWindow again(platform);
        QVERIFY(again.checkBox("replayGainSwitch")->isChecked());
        QVERIFY(again.checkBox("normalizeSwitch")->isChecked());
        QCOMPARE(again.combo("albumGrouping")->currentData().toString(), QStringLiteral("tag"));
        QCOMPARE(again.child<QDoubleSpinBox>("normalizeTarget")->value(), -23.0);
    }
    // A stored target no conversion takes is not used.
    platform.settings.insert("normalizeTarget", "-90");
    // -23 was the last target chosen, so the -16 expected here is the default and not an earlier
    // value.
    TestWindow third(platform);
    QCOMPARE(third.child<QDoubleSpinBox>("normalizeTarget")->value(), -16.0);
}

void LoudnessTest::windowWritesAlbumGains()
{
    // The window's batch is the command line's: an album's files get one album gain, and a track
    // waits for its album before its row says converted.
    const QString in = m_dir.filePath("window-in");
    QVERIFY(make(in + "/a.flac", stereo, {"3", "pinknoise", "vol", "0.3"}));
    QVERIFY(make(in + "/b.flac", stereo, {"3", "sine", "440", "vol", "0.2"}));
    ScriptedPlatform platform;
    const QString out = m_dir.filePath("window-out");
    // Made beforehand, as the window is given this folder as its output path.
    QDir().mkpath(out);
    platform.settings.insert("path", out);
    platform.settings.insert("replayGain", true);
    TestWindow window(platform);
    QComboBox *type = window.combo("toFormat");
    // The pop-up's data is the extension with its dot, unlike the command line's "mp3".
    type->setCurrentIndex(type->findData(".mp3"));
    // The folder is given, and its two files become the rows checked below.
    window.soxView->addFilesToArray({in});
    QVERIFY(window.run());
    for (int row = 0; row < 2; ++row)
        QCOMPARE(window.stateOfRow(row), FileState::Converted);
    const QString album = tagOf(out + "/a.mp3", "TXXX:REPLAYGAIN_ALBUM_GAIN");
    // Two missing tags would be two equal empty strings, so this has to be checked before the
    // comparison.
    QVERIFY(!album.isEmpty());
    QCOMPARE(tagOf(out + "/b.mp3", "TXXX:REPLAYGAIN_ALBUM_GAIN"), album);
    const double theirs = -18 - ffmpeg({out + "/a.mp3", out + "/b.mp3"}).integrated;
    QVERIFY(std::abs(decibels(album) - theirs) <= 0.2);
}

QTEST_MAIN(LoudnessTest)
#include "tst_loudness.moc"
