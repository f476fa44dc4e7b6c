// SPDX-License-Identifier: GPL-3.0-or-later
// Tags and cover pictures reach the outputs in each container's own form, read back by a reader
// other than the one that wrote them (mutagen), and never change the audio.
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"
#include "worker/TagCopy.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

const QString tagTool = QStringLiteral(TAG_TOOL);
const QString title = QStringLiteral("Tëst Title 日本");

QJsonObject readTags(const QString &path)
{
    QProcess process;
    process.start(tagTool, {QStringLiteral("read"), path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// A tagged input with a cover: a tone in the type of its extension, tagged by mutagen.
bool makeTaggedInput(const QTemporaryDir &dir, const QString &name)
{
    const QString picture = dir.filePath(QStringLiteral("cover.png"));
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    return cover.save(picture) &&
           SoxTools::makeTone(dir.filePath(name), {"-r", "44100", "-c", "2"}, 1.0) &&
           QProcess::execute(tagTool, {QStringLiteral("write"), dir.filePath(name), picture}) == 0;
}

// What sox's stat effect says of the decoded audio: every figure of its samples.
QString statOf(const QString &path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("sox"), {QStringLiteral("--no-glob"), path, QStringLiteral("-n"),
                                          QStringLiteral("stat")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAll());
}

} // namespace

class TagsTest : public QObject
{
    Q_OBJECT

private slots:
    void tagsAndPicturesReachTheOutput_data();
    void tagsAndPicturesReachTheOutput();
    void keepTagsOffLeavesWhatSoxWrote();
    void anOutputWhoseTagsCannotBeWrittenStillConverts();
    void outputsCheckedAtOnceEachGetTheirOwnInputsTags();
    void pictureTooBigForFlacIsLeftOutWithAWarning();
};

void TagsTest::tagsAndPicturesReachTheOutput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("picture");
    QTest::newRow("FLAC to MP3") << "song.flac"
                                 << ".mp3" << true;
    QTest::newRow("FLAC to Ogg") << "song.flac"
                                 << ".ogg" << true;
    QTest::newRow("FLAC to WAV") << "song.flac"
                                 << ".wav" << false;
    QTest::newRow("FLAC to AIFF") << "song.flac"
                                  << ".aiff" << true;
    QTest::newRow("MP3 to FLAC") << "song.mp3"
                                 << ".flac" << true;
    // MPEG audio of layer II carries its tags as an MP3 does.
    QTest::newRow("MP2 to FLAC") << "song.mp2"
                                 << ".flac" << true;
    // sox copies an Ogg picture as a comment too: the output still has it once.
    QTest::newRow("Ogg to FLAC") << "song.ogg"
                                 << ".flac" << true;
}

void TagsTest::tagsAndPicturesReachTheOutput()
{
    QFETCH(QString, input);
    QFETCH(QString, type);
    QFETCH(bool, picture);
    QTemporaryDir dir;
    QVERIFY(makeTaggedInput(dir, input));
    QDir().mkpath(dir.filePath("plain"));
    QDir().mkpath(dir.filePath("tagged"));
    const QString name = "song" + type;
    for (const bool keep : {false, true}) {
        ScriptedPlatform platform;
        platform.settings.insert("path", dir.filePath(keep ? "tagged" : "plain"));
        platform.settings.insert(Settings::keepTagsKey, keep);
        TestWindow window(platform);
        window.soxView->addFilesToArray({dir.filePath(input)});
        window.combo("toFormat")->setCurrentIndex(window.combo("toFormat")->findData(type));
        QVERIFY(window.run());
        QCOMPARE(window.stateOfRow(0), FileResult::State::Converted);
    }
    const QString plain = dir.filePath("plain/" + name);
    const QString tagged = dir.filePath("tagged/" + name);

    const QJsonObject tags = readTags(tagged);
    QCOMPARE(tags.value("title").toString(), title);
    QCOMPARE(tags.value("artist").toString(), QStringLiteral("Ärtist"));
    QCOMPARE(tags.value("album").toString(), QStringLiteral("Album"));
    QCOMPARE(tags.value("tracknumber").toString(), QStringLiteral("3"));
    QCOMPARE(tags.value("date").toString(), QStringLiteral("2021"));
    QCOMPARE(tags.value("genre").toString(), QStringLiteral("Jazz"));
    QCOMPARE(tags.value("pictures").toArray().size(), picture ? 1 : 0);
    if (!tags.value("id3").isNull()) {
        QCOMPARE(tags.value("id3").toInt(), 4);
        for (const QJsonValue encoding : tags.value("encodings").toArray())
            QCOMPARE(encoding.toInt(), 3); // UTF-8
    }

    // Tagging what sox wrote leaves its audio as it was: the same length in the header and the
    // same samples. (Two sox runs may differ by their dither, so one output is tagged again.)
    const QString retagged = dir.filePath("retagged" + type);
    QVERIFY(QFile::copy(plain, retagged));
    const QString inputType = QFileInfo(input).suffix();
    QCOMPARE(TagCopy::copy(QFile::encodeName(dir.filePath(input)), inputType,
                           QFile::encodeName(retagged), type)
                 .problem,
             QString());
    QCOMPARE(readTags(retagged).value("title").toString(), title);
    for (const char flag : {'D', 's', 'r', 'c', 'b'})
        QCOMPARE(SoxTools::soxi(retagged, flag), SoxTools::soxi(plain, flag));
    QCOMPARE(statOf(retagged), statOf(plain));
}

void TagsTest::keepTagsOffLeavesWhatSoxWrote()
{
    QTemporaryDir dir;
    QVERIFY(makeTaggedInput(dir, "song.flac"));
    QDir().mkpath(dir.filePath("out"));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    platform.settings.remove(Settings::keepTagsKey);
    {
        TestWindow window(platform);
        // On by default; turning it off is remembered.
        QVERIFY(window.checkBox("keepTagsSwitch")->isChecked());
        window.checkBox("keepTagsSwitch")->click();
        window.soxView->addFilesToArray({dir.filePath("song.flac")});
        window.combo("toFormat")->setCurrentIndex(window.combo("toFormat")->findData(".ogg"));
        QVERIFY(window.run());
        QCOMPARE(window.stateOfRow(0), FileResult::State::Converted);
    }
    // sox carries no pictures.
    QCOMPARE(readTags(dir.filePath("out/song.ogg")).value("pictures").toArray().size(), 0);
    TestWindow next(platform);
    QVERIFY(!next.checkBox("keepTagsSwitch")->isChecked());
}

void TagsTest::anOutputWhoseTagsCannotBeWrittenStillConverts()
{
    QTemporaryDir dir;
    QVERIFY(makeTaggedInput(dir, "song.flac"));
    ScriptedPlatform platform;
    QDir().mkpath(dir.filePath("out"));
    platform.settings.insert("path", dir.filePath("out"));
    platform.settings.insert(Settings::keepTagsKey, true);
    // The fake writes bytes that are no FLAC, where no tag can go.
    FakeSox fake(platform, dir);
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("song.flac")});
    window.combo("toFormat")->setCurrentIndex(window.combo("toFormat")->findData(".flac"));
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::ConvertedWithWarnings);
    QVERIFY2(window.tipOfRow(0).contains("tags not copied: "), qPrintable(window.tipOfRow(0)));
}

void TagsTest::outputsCheckedAtOnceEachGetTheirOwnInputsTags()
{
    // Each slot checks and tags its own output as its child ends, so several are read and
    // written at once; none may get another's tags or length.
    QTemporaryDir dir;
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("cover.png"));
    QVERIFY(cover.save(picture));
    constexpr int files = 12;
    QStringList inputs;
    for (int i = 0; i < files; ++i) {
        inputs << dir.filePath(QStringLiteral("take %1.flac").arg(i));
        QVERIFY(SoxTools::makeTone(inputs.last(), {"-r", "44100", "-c", "2"}, 0.3 + 0.05 * i));
        QCOMPARE(QProcess::execute(tagTool, {QStringLiteral("write"), inputs.last(), picture,
                                             QStringLiteral("take %1").arg(i)}),
                 0);
    }
    QDir().mkpath(dir.filePath("out"));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    platform.settings.insert(Settings::keepTagsKey, true);
    TestWindow window(platform);
    window.setJobs(4);
    window.soxView->addFilesToArray(inputs);
    window.combo("toFormat")->setCurrentIndex(window.combo("toFormat")->findData(".mp3"));
    QVERIFY(window.run());
    for (int i = 0; i < files; ++i) {
        QCOMPARE(window.stateOfRow(i), FileResult::State::Converted);
        const QString output = dir.filePath(QStringLiteral("out/take %1.mp3").arg(i));
        QCOMPARE(readTags(output).value("title").toString(), QStringLiteral("take %1").arg(i));
        // Gapless: as long as its own input, to the sample.
        QCOMPARE(SoxTools::decodedSamples(output), qRound64((0.3 + 0.05 * i) * 44100));
    }
}

void TagsTest::pictureTooBigForFlacIsLeftOutWithAWarning()
{
    // ID3 holds a cover of 17 MB; a FLAC picture block at most 16 MB.
    QTemporaryDir dir;
    QFile cover(dir.filePath("big.png"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(QByteArray::fromHex("89504e470d0a1a0a"));
    cover.write(QByteArray(17 * 1024 * 1024, 'p'));
    cover.close();
    QVERIFY(SoxTools::makeTone(dir.filePath("song.mp3"), {"-r", "44100", "-c", "2"}, 1.0));
    QCOMPARE(QProcess::execute(tagTool, {"write", dir.filePath("song.mp3"), cover.fileName()}), 0);
    QDir().mkpath(dir.filePath("out"));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.filePath("out"));
    platform.settings.insert(Settings::keepTagsKey, true);
    TestWindow window(platform);
    window.soxView->addFilesToArray({dir.filePath("song.mp3")});
    window.combo("toFormat")->setCurrentIndex(window.combo("toFormat")->findData(".flac"));
    QVERIFY(window.run());
    QCOMPARE(window.stateOfRow(0), FileResult::State::ConvertedWithWarnings);
    QVERIFY2(window.tipOfRow(0).contains("left out"), qPrintable(window.tipOfRow(0)));
    const QJsonObject tags = readTags(dir.filePath("out/song.flac"));
    QCOMPARE(tags.value("title").toString(), title);
    QCOMPARE(tags.value("pictures").toArray().size(), 0);
}

QTEST_MAIN(TagsTest)
#include "tst_tags.moc"
