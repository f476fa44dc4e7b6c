// SPDX-License-Identifier: GPL-3.0-or-later
// With a German locale the program speaks German: the window's labels, the controller's
// messages and the system's fixed texts. Run by CTest with LANG=de_DE.UTF-8.
#include "FakeSox.h"
#include "TestWindow.h"
#include "app/PlainReason.h"
#include "core/Translations.h"
#include "core/Verdict.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>

// Checks that the installed translations reach the widgets, the alerts and notices, and the
// reasons given for failed rows, by comparing them with literal German words. Qt Test calls
// initTestCase before the other slots, and it installs the translations on the application
// QTEST_MAIN creates, so the German checks after it depend on it. The window tests build a
// ScriptedPlatform, fill in its settings, construct a TestWindow on it and then read labels,
// alerts or notices back. The last test loads the English catalogue into a translator of its own
// and does not install it.
class GermanTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theWindowIsLabelledInGerman();
    void germanFitsASmallScreenToo();
    void messagesAndFixedTextsAreGerman();
    void failedRowsSayWhyInPlainGerman_data();
    void failedRowsSayWhyInPlainGerman();
    void englishCountsSayOneFile();
};

void GermanTest::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so a wrong locale is reported once
    // here and not as a mismatch at each German word.
    QVERIFY2(QLocale().language() == QLocale::German, "run with LANG=de_DE.UTF-8");
    Translations::install(*QCoreApplication::instance());
}

void GermanTest::theWindowIsLabelledInGerman()
{
    ScriptedPlatform platform;
    TestWindow window(platform);
    // The ampersand marks the mnemonic, so the comparison fixes its place as well as the word.
    QCOMPARE(window.button("runButton")->text(), QStringLiteral("Start&en"));
    const QStringList clashes = window.mnemonicClashes();
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
    QCOMPARE(window.button("cancelButton")->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(window.checkBox("keepTagsSwitch")->text(), QStringLiteral("Ta&gs behalten"));
    // Sections count from zero, so 2 is the third column.
    QCOMPARE(window.table()->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Ordner"));
    QCOMPARE(window.combo("placement")->itemText(0), QStringLiteral("Im Ausgabeordner"));
    QCOMPARE(window.combo("channels")->itemText(0), QStringLiteral("Unverändert"));
    QCOMPARE(window.window->findChild<QMenu *>("menuHelp")->title(), QStringLiteral("&Hilfe"));
    // Type words are sox's, and stay as they are.
    QCOMPARE(window.combo("fromFormat")->itemText(1), QStringLiteral("wav"));
}

void GermanTest::germanFitsASmallScreenToo()
{
    // The longer German words, every part of the window shown: 800 wide at most, every pop-up
    // and field showing its text whole.
    ScriptedPlatform platform;
    platform.settings.insert("inputOptionsShown", true);
    platform.settings.insert("placement", "named-from-tags");
    TestWindow window(platform);
    // Sizes and cut texts mean something only once the window is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    QVERIFY2(
        window.window->width() <= 800 && window.window->height() <= 540,
        qPrintable(
            QStringLiteral("%1 x %2").arg(window.window->width()).arg(window.window->height())));
    const QStringList cut = window.cutTexts();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

void GermanTest::messagesAndFixedTextsAreGerman()
{
    // Locals are destroyed in reverse order, so the directory outlasts the platform, the window
    // and the fake that are given its path.
    QTemporaryDir dir;
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.path());
    TestWindow window(platform);
    // The list is still empty, so the click must be answered by one alert. The size is checked
    // before at(0), which asserts on an empty list.
    window.button("runButton")->click();
    QCOMPARE(platform.alerts.size(), 1);
    QCOMPARE(platform.alerts.at(0).message, QStringLiteral("Eingabedatei benötigt"));

    FakeSox fake(platform, dir);
    QFile input(dir.filePath("in.wav"));
    QVERIFY(input.open(QIODevice::WriteOnly) && input.write("x") == 1);
    // Moves the byte from QFile's buffer to disk before the batch gets the file.
    input.close();
    window.soxView->addFilesToArray({input.fileName()});
    QVERIFY(window.run());
    QVERIFY(window.consoleText().endsWith(QStringLiteral("\nFertig.\n")));
    // The About box names the controls as the window labels them.
    window.window->findChild<QAction *>("actionAbout")->trigger();
    auto *about = window.window->findChild<QMessageBox *>();
    QVERIFY(about);
    // Turns the box's HTML into plain text, so that tags and entities cannot stand inside a quoted
    // name.
    QTextDocument shown;
    shown.setHtml(about->text());
    const QStringList names = window.shownNames();
    auto quoted = QRegularExpression(QStringLiteral("\u201e([^\u201c]+)\u201c"))
                      .globalMatch(shown.toPlainText());
    // Without this, a text with no quoted name would pass, since the loop would check nothing.
    QVERIFY(quoted.hasNext());
    while (quoted.hasNext()) {
        const QString name = quoted.next().captured(1);
        QVERIFY2(names.contains(name), qPrintable(name));
    }
    about->close();
    QCOMPARE(window.child<QProgressBar>("progressBar")->format(), QStringLiteral("Fertig"));
    QVERIFY(platform.notices.value(0).startsWith(QStringLiteral("1 umgewandelt in ")));
    // Numbers as the locale writes them.
    QVERIFY2(platform.notices.value(0).contains(QRegularExpression(" in \\d+,\\d s$")),
             qPrintable(platform.notices.value(0)));
}

void GermanTest::failedRowsSayWhyInPlainGerman_data()
{
    // The reasons in the verdict's own words, which are German too, not only sox's.
    using WorkerProtocol::JobRecord;
    using WorkerProtocol::StageRecord;
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("plain");
    // The record of a conversion that went well, 4 seconds in and 4 out. The rows copy it and
    // spoil the copy, so the verdict follows from what they changed.
    JobRecord placed;
    placed.started = true;
    placed.outputExists = true;
    placed.inputSeconds = 4.0;
    placed.outputSeconds = 4.0;
    // Carries sox's broken pipe and the encoder's failed write besides the full disk; the disk is
    // the reason that must come out.
    JobRecord full = placed;
    full.exitStatus = 2;
    full.failLine = "sox: `-' error writing output file: Broken pipe";
    full.noSpaceLeft = true;
    full.stages = {
        {StageRecord::Role::Encoder, "opusenc", 1, "Encoding aborted: write failed", {}}};
    QTest::newRow("disk full") << Verdict::decide(full).detail << "Datenträger voll";
    JobRecord shorter = placed;
    shorter.outputSeconds = 1.25;
    QTest::newRow("output cut short")
        << Verdict::decide(shorter).detail << "Beschädigte oder unvollständige Datei";
    JobRecord changed = placed;
    changed.inputChanged = true;
    QTest::newRow("input changed")
        << Verdict::decide(changed).detail << "Die Datei hat sich während der Umwandlung geändert";
}

void GermanTest::failedRowsSayWhyInPlainGerman()
{
    QFETCH(QString, detail);
    QFETCH(QString, plain);
    // The rows were built after initTestCase, so the detail is already German and PlainReason has
    // to recognise it in that language.
    QCOMPARE(PlainReason::of(detail), plain);
}

void GermanTest::englishCountsSayOneFile()
{
    QTranslator plurals;
    QVERIFY(plurals.load(QStringLiteral("batch-converter_en"), QStringLiteral(":/i18n")));
    // QTranslator only picks the form for the count, here 1; it leaves %n standing, so the
    // expected text still holds it.
    QCOMPARE(plurals.translate("BatchWords", "%1 of %n files", nullptr, 1),
             QStringLiteral("%1 of %n file"));
    QCOMPARE(plurals.translate("BatchWords", "%1 of %n files", nullptr, 2),
             QStringLiteral("%1 of %n files"));
}

QTEST_MAIN(GermanTest)
#include "tst_german.moc"
