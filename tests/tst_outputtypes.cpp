// SPDX-License-Identifier: GPL-3.0-or-later
// Every output type the window offers converts real audio with the installed sox, and with the
// installed encoder where sox cannot write the type itself.
#include "SoxTools.h"
#include "TestWindow.h"
#include "core/Pipeline.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

class OutputTypesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyOfferedTypeConverts_data();
    void everyOfferedTypeConverts();
};

void OutputTypesTest::everyOfferedTypeConverts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    ScriptedPlatform platform;
    TestWindow window(platform);
    const QComboBox *toFormat = window.combo("toFormat");
    // The rows come from the window's own list, so a newly offered type is tested without a change
    // here. The index is used again in a second window, which must list the types in the same
    // order.
    for (int i = 0; i < toFormat->count(); ++i)
        QTest::newRow(qPrintable(toFormat->itemText(i))) << i << toFormat->itemData(i).toString();
}

void OutputTypesTest::everyOfferedTypeConverts()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QTemporaryDir dir;
    const QString input = dir.filePath("tone.flac");
    QVERIFY(SoxTools::makeTone(input, {"-r", "44100", "-c", "2"}, 0.5));
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.path());
    TestWindow window(platform);
    window.soxView->addFilesToArray({input});
    window.combo("toFormat")->setCurrentIndex(index);
    window.button("runButton")->click();
    QVERIFY(window.waitForIdle());
    // Anything logged fails the row, and the console text is shown as the reason.
    QVERIFY2(platform.logLines.isEmpty(), qPrintable(window.consoleText()));

    const QString output = dir.filePath("tone." + Pipeline::extensionFor(title));
    if (Pipeline::encoderFor(title) != Pipeline::Encoder::None) {
        // A type that gains an encoder needs an entry here, since value() gives an empty string
        // for an unknown title.
        static const QHash<QString, QString> codecs{
            {".mp3", "mp3"}, {".opus", "opus"}, {".aac", "aac"}, {".alac", "alac"}};
        QCOMPARE(SoxTools::probe(output, "codec_name"), codecs.value(title));
        // Encoders may pad the audio, so any length between 0.45 and 0.55 seconds passes.
        QVERIFY(qAbs(SoxTools::probe(output, "duration").toDouble() - 0.5) < 0.05);
        return;
    }
    const QString type = SoxTools::soxi(output, 't');
    // sox reports Ogg files by their codec.
    QCOMPARE(type, title == ".ogg" ? QStringLiteral("vorbis") : title.mid(1));
    // The length is taken from the decoded audio, with the same tolerance as above.
    QVERIFY(qAbs(SoxTools::decodedSeconds(output) - 0.5) < 0.05);
}

QTEST_MAIN(OutputTypesTest)
#include "tst_outputtypes.moc"
