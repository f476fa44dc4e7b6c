// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a small screen: what its default size shows, and that no choice squeezes the
// pop-ups or widens the window; the output folder shown for what it is.
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"

#include <QAccessible>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// An 800 × 600 screen less a title bar and a panel.
constexpr QSize smallScreen{800, 540};

// Whether a widget is in view, whole, inside the window.
bool inView(const QWidget *widget, const QWidget *window)
{
    // Mapped into the window's own coordinates, because rect() below starts at 0, 0 whatever the
    // window's place on the screen.
    const QRect where(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // The whole rectangle must fit: a button 60 wide at x 760 ends at 819 and is out of view in a
    // window 800 wide.
    return widget->isVisibleTo(window) && window->rect().contains(where);
}

} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every one starts
// with an empty directory and a platform without choices left over from another. The tests add
// their settings to m_platform first and then build a TestWindow on it, as the window has to open
// with them.
class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultSizeFitsASmallScreen_data();
    void defaultSizeFitsASmallScreen();
    void namesFromTagsChangeNeitherTheWidthNorThePopups_data();
    void namesFromTagsChangeNeitherTheWidthNorThePopups();
    void aLongMessageDoesNotWidenTheWindow();
    void outputFolderIsShownNotTypedIn();

private:
    // Held by pointer so that init can make a new one for each run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
};

void LayoutTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_platform = std::make_unique<ScriptedPlatform>();
    // The output folder the window starts with; outputFolderIsShownNotTypedIn reads it back from
    // the field.
    m_platform->settings.insert("path", m_dir->path());
}

void LayoutTest::cleanup()
{
    // The reverse of init: the platform, whose settings name the directory, goes before
    // QTemporaryDir deletes it with its contents.
    m_platform.reset();
    m_dir.reset();
}

void LayoutTest::defaultSizeFitsASmallScreen_data()
{
    QTest::addColumn<bool>("inputOptions");
    // Stored keys, not shown texts: the pop-up's item data holds the same words, which is how
    // findData finds "named-from-tags" further down.
    QTest::addColumn<QString>("placement");
    QTest::newRow("as first started") << false << "output-folder";
    QTest::newRow("input options open") << true << "output-folder";
    QTest::newRow("names from tags") << false << "named-from-tags";
    QTest::newRow("both") << true << "named-from-tags";
    QTest::newRow("keeping the folder structure") << true << "keep-structure";
}

void LayoutTest::defaultSizeFitsASmallScreen()
{
    QFETCH(bool, inputOptions);
    QFETCH(QString, placement);
    m_platform->settings.insert("inputOptionsShown", inputOptions);
    m_platform->settings.insert("placement", placement);
    TestWindow window(*m_platform);
    QWidget *main = window.window.get();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // Nothing resizes the window, so this is the size it opens with under the row's settings.
    QVERIFY2(main->width() <= smallScreen.width() && main->height() <= smallScreen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(main->width()).arg(main->height())));
    // Being shown is not enough for these: inView wants each of them whole within the window. The
    // name is the failure message.
    for (const char *name : {"runButton", "cancelButton", "textBox", "inputTable", "addButton",
                             "changeOutputButton", "progressBar"})
        QVERIFY2(inView(window.child<QWidget>(name), main), name);
    // A few lines of the console, and of the list.
    const auto *console = window.child<QWidget>("textBox");
    // Measured in line heights and not in pixels, so the demand grows with the font of the machine
    // the test runs on.
    QVERIFY(console->height() >= console->fontMetrics().lineSpacing() * 3);
    // The viewport leaves the header out, so this is room for two whole rows.
    QVERIFY(window.table()->viewport()->height() >=
            window.table()->verticalHeader()->defaultSectionSize() * 2);
    const QStringList cut = window.cutTexts();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

void LayoutTest::namesFromTagsChangeNeitherTheWidthNorThePopups_data()
{
    QTest::addColumn<bool>("inputOptions");
    QTest::newRow("input options closed") << false;
    QTest::newRow("input options open") << true;
}

void LayoutTest::namesFromTagsChangeNeitherTheWidthNorThePopups()
{
    QFETCH(bool, inputOptions);
    m_platform->settings.insert("inputOptionsShown", inputOptions);
    TestWindow window(*m_platform);
    QWidget *main = window.window.get();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // Widths by object name, the window's own under "window". Two such maps compare equal only if
    // none of the widths moved.
    const auto widths = [main] {
        QMap<QString, int> found{{"window", main->width()}};
        for (QComboBox *combo : main->findChildren<QComboBox *>())
            found.insert(combo->objectName(), combo->width());
        return found;
    };
    const QMap<QString, int> before = widths();
    // The longest example a first file gives: a long name, no tags.
    const QString input =
        m_dir->filePath("A recording of the whole concert in the old town hall, second evening, "
                        "with the encores.flac");
    // A real sound file, since the example is made from what the program reads of the first file.
    QVERIFY(SoxTools::makeTone(input));
    window.soxView->addFilesToArray({input});
    QComboBox *placement = window.combo("placement");
    placement->setCurrentIndex(placement->findData("named-from-tags"));
    auto *example = window.child<QLabel>("nameExample");
    // The example does not have to be there as soon as the choice is made, so the event loop runs
    // until its text appears.
    QVERIFY(QTest::qWaitFor([&] { return example->text().startsWith("For example: "); }));
    // Gives a layout change set off by the new text time to happen; compared at once, the widths
    // could still be the old ones.
    QTest::qWait(50);
    QCOMPARE(widths(), before);
    // Shows that the choice took effect; had it not, the widths would be unchanged for the wrong
    // reason.
    QVERIFY(window.child<QWidget>("namePattern")->isVisible());
    const QStringList cut = window.cutTexts();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    // The whole example is read out, however little of it shows.
    QCOMPARE(QAccessible::queryAccessibleInterface(example)->text(QAccessible::Name),
             example->text());
    // The last words of the file's name: the label's text holds the example to its end.
    QVERIFY(example->text().contains("with the encores"));
}

void LayoutTest::aLongMessageDoesNotWidenTheWindow()
{
    // Shown as far as it fits; read out whole.
    TestWindow window(*m_platform);
    QWidget *main = window.window.get();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const int width = main->width();
    // Four times 42 characters and ".wav" give a name of 172 characters, far wider than the
    // window. The file is never made.
    const QString gone =
        m_dir->filePath(QString("a file given at start that has gone since ").repeated(4) + ".wav");
    window.soxView->addGivenPaths({m_dir->path(), gone});
    auto *status = window.child<QLabel>("statusLine");
    // text() must end with the full path, so the message is not shortened in the label itself,
    // only where it is drawn.
    QVERIFY(status->text().endsWith(gone + " does not exist"));
    QTest::qWait(50);
    QCOMPARE(main->width(), width);
    QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name),
             status->text());
}

void LayoutTest::outputFolderIsShownNotTypedIn()
{
    // A display of the chosen folder, drawn as one, which Choose… changes; while a batch runs
    // it is disabled with the other choices the batch was started with.
    FakeSox fake(*m_platform, *m_dir);
    // Meant for slow.wav below: the batch has to be still running when the fields are checked
    // between the two clicks.
    fake.set("SLOW_MATCH", "/slow");
    TestWindow window(*m_platform);
    QLineEdit *folder = window.field("outputPathLine");
    QVERIFY(folder->isReadOnly());
    QVERIFY(QAccessible::queryAccessibleInterface(folder)->state().readOnly);
    // Base is the background of an entry field; made equal to the window's colour, the field does
    // not look like one to type in.
    QCOMPARE(folder->palette().color(QPalette::Base), folder->palette().color(QPalette::Window));
    folder->setFocus();
    QTest::keyClicks(folder, "typed");
    QCOMPARE(folder->text(), m_dir->path());
    // The answer must be waiting before the click, because the folder is asked for while the click
    // is handled.
    m_platform->folderAnswers << m_dir->filePath("other");
    window.button("changeOutputButton")->click();
    QCOMPARE(folder->text(), m_dir->filePath("other"));
    // filePath only puts a name together; the folder has to exist before the batch is started on
    // it.
    QVERIFY(QDir().mkpath(m_dir->filePath("other")));
    window.soxView->addFilesToArray({m_dir->filePath("slow.wav")});
    window.button("runButton")->click();
    QVERIFY(!window.isIdle());
    QVERIFY(!folder->isEnabled());
    QVERIFY(!window.button("changeOutputButton")->isEnabled());
    // Opening the folder changes none of the batch's choices, so this button stays usable while
    // the others are disabled.
    QVERIFY(window.button("openOutputButton")->isEnabled());
    window.button("cancelButton")->click();
    // The fields are enabled again only when the batch has ended, which the click on Cancel need
    // not have waited for.
    QVERIFY(window.waitForIdle());
    QVERIFY(folder->isEnabled());
}

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
