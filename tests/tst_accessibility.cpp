// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and screen-reader use: accessible names, tab order, menu commands and shortcuts.
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

// Checks what a keyboard or screen-reader user gets from the main window: names, roles,
// descriptions and states through QAccessible, and the focus chain, menu commands and mnemonics
// through Qt's widgets. init() gives each test a new platform and window, and cleanup() destroys
// them, so stored settings and focus do not pass from one test to the next. Tests that need an
// output folder or the fake sox prepare the platform first and then launch a window of their own
// on it.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlHasAName();
    void namesAreWhatIsReadOutNotValues();
    void resultsAreReadOutForEveryRow();
    void statusAndExampleAreReadOutAsTheyChange();
    void inputOptionsAreADisclosure();
    void tabOrderFollowsTheLayout();
    // Qt Test pairs this with the next slot by its _data suffix and runs that slot once per row,
    // with init() and cleanup() around each row.
    void menuOffersEveryCommandWithItsShortcut_data();
    void menuOffersEveryCommandWithItsShortcut();
    void menuCommandsFollowTheBatchState();
    void mnemonicsAreUnique();
    void aCheckBoxMnemonicOnlyMovesTheFocus();

private:
    QAction *action(const char *name) const { return m_window->child<QAction>(name); }

    // Declared before the window that refers to it: members are destroyed in reverse order, so the
    // window goes first.
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
};

void AccessibilityTest::init()
{
    m_platform = std::make_unique<ScriptedPlatform>();
    m_window = std::make_unique<TestWindow>(*m_platform);
}

void AccessibilityTest::cleanup()
{
    // The window goes before the platform it was launched on, since it holds no ownership of it.
    m_window.reset();
    m_platform.reset();
    // Environment variables belong to the process, not to a window, so a value left here would
    // reach the child processes of the next test.
    qunsetenv("FAKE_SOX_MODE");
    qunsetenv("FAKE_SOX_SLOW_MATCH");
}

void AccessibilityTest::everyControlHasAName()
{
    const QSet<QAccessible::Role> named{QAccessible::ComboBox, QAccessible::EditableText,
                                        QAccessible::CheckBox, QAccessible::Button,
                                        QAccessible::Table,    QAccessible::ProgressBar,
                                        QAccessible::SpinBox,  QAccessible::StaticText};
    // Counts what the walk met, so that a walk that misses controls fails instead of passing with
    // nothing checked.
    QMap<QAccessible::Role, int> found;
    QList<QAccessibleInterface *> pending{
        QAccessible::queryAccessibleInterface(m_window->window.get())};
    QVERIFY(pending.first());
    while (!pending.isEmpty()) {
        // Taking from the front and adding children at the back walks the tree level by level. A
        // node that needs no name still has its children visited, except for the cells and headers
        // skipped below.
        QAccessibleInterface *node = pending.takeFirst();
        const QAccessible::Role role = node->role();
        // Table cells and headers are named by their contents.
        if (role == QAccessible::Cell || role == QAccessible::ColumnHeader ||
            role == QAccessible::RowHeader)
            continue;
        // Nodes without a widget behind them are neither counted nor checked, but the walk still
        // goes on to their children.
        if (named.contains(role) && node->object() && node->object()->isWidgetType()) {
            ++found[role];
            // A label is read by what it shows, which may be nothing yet.
            const auto *label = qobject_cast<const QLabel *>(node->object());
            // An empty name passes only for a label that shows nothing; a label with text must
            // have a name like any other control. The object name in the message tells which one
            // failed.
            QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty() ||
                         (label && label->text().isEmpty()),
                     qPrintable(node->object()->objectName()));
        }
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                pending << child;
    }
    // An exact count has to be changed along with the window when a pop-up is added or removed.
    // Static texts are checked above but not counted here.
    QCOMPARE(found.value(QAccessible::ComboBox), 11);
    QVERIFY(found.value(QAccessible::EditableText) >= 6); // 5 fields and the console
    // Two rate switches, verbose, tags, ReplayGain, normalisation, lossy copies and CUE sheets;
    // the button that shows the input options is a button.
    QCOMPARE(found.value(QAccessible::CheckBox), 8);
    QVERIFY(found.value(QAccessible::Button) >= 6);
    QCOMPARE(found.value(QAccessible::Table), 1);
    QCOMPARE(found.value(QAccessible::ProgressBar), 1);
    // Parallel conversions and the normalisation's target.
    QCOMPARE(found.value(QAccessible::SpinBox), 2);
}

void AccessibilityTest::namesAreWhatIsReadOutNotValues()
{
    // Chooses the third item, whose text the check of the pop-ups below must then find as that
    // pop-up's name.
    m_window->combo("fromFormat")->setCurrentIndex(2);
    int checked = 0;
    for (QWidget *widget : m_window->window->findChildren<QWidget *>()) {
        // Pop-ups are read as Qt reads them, below.
        if (widget->accessibleName().isEmpty() || qobject_cast<QComboBox *>(widget))
            continue;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(node);
        const QString name = node->text(QAccessible::Name);
        // The name read out must be the one set on the widget. A field that read out its value
        // instead, or a name with a mnemonic's "&" left in it, fails here.
        QVERIFY2(name == widget->accessibleName() && !name.contains('&'),
                 qPrintable(widget->objectName() + ": " + name));
        ++checked;
    }
    // Widgets without a set name are skipped above, so this makes sure that at least 11 were
    // really compared.
    QVERIFY(checked > 10);
    // Each pop-up keeps Qt's own interface: it shows its item, offers every item, and is
    // labelled by its label.
    const QList<QComboBox *> popups = m_window->window->findChildren<QComboBox *>();
    QCOMPARE(popups.size(), 11);
    for (QComboBox *popup : popups) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(popup);
        QCOMPARE(node->role(), QAccessible::ComboBox);
        QCOMPARE(node->text(QAccessible::Name), popup->currentText());
        // Qt's interface for a pop-up has the item list as its first child, so the child count of
        // that list must equal the number of items.
        QAccessibleInterface *list = node->childCount() > 0 ? node->child(0) : nullptr;
        QVERIFY2(list && list->childCount() == popup->count(), qPrintable(popup->objectName()));
        QString label;
        // Qt finds this relation through the label whose buddy is the pop-up. Without such a label
        // the string stays empty and the check below fails.
        for (const auto &[other, relation] : node->relations(QAccessible::Label))
            if (const auto *text = qobject_cast<const QLabel *>(other->object()))
                label = text->text();
        QVERIFY2(!label.isEmpty(), qPrintable(popup->objectName()));
    }
}

void AccessibilityTest::resultsAreReadOutForEveryRow()
{
    QTemporaryDir dir;
    // Folder and fake sox are set before the window is made, so that the launch already finds
    // them.
    m_platform->settings.insert("path", dir.path());
    FakeSox fake(*m_platform, dir);
    fake.set("SLOW_MATCH", "/slow");
    TestWindow window(*m_platform);
    QVERIFY(SoxTools::makeTone(dir.filePath("good.flac")));
    // The four rows are chosen for their ends: two are converted, the third is still running when
    // Cancel is clicked, and the fourth has not started.
    window.soxView->addFilesToArray(
        {dir.filePath("good.flac"), "/missing.wav", "/slow.wav", "/never.wav"});
    fake.setMode("args");
    window.button("runButton")->click();
    // The third run is the slow file's, so the batch has reached row 2 while row 3 still waits.
    QVERIFY(QTest::qWaitFor([&] { return fake.runs() == 3; }, 20000));
    // Rows 0 and 1 must have their results before Cancel is clicked, or they would be heard as
    // cancelled too; the pause leaves time for that.
    QTest::qWait(200);
    window.button("cancelButton")->click();
    QVERIFY(window.waitForIdle());
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(window.table());
    QVERIFY(table && table->tableInterface());
    QStringList heard;
    for (int row = 0; row < 4; ++row) {
        // The result is expected in the description of the first column's cell, apart from its
        // name, which is the cell's own text.
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, 0);
        QVERIFY(cell);
        heard << cell->text(QAccessible::Description);
    }
    QVERIFY2(heard.at(0).startsWith("Converted: " + dir.filePath("good.wav")),
             qPrintable(heard.at(0)));
    QVERIFY2(heard.at(1).startsWith("Converted: "), qPrintable(heard.at(1)));
    QCOMPARE(heard.at(2), QStringLiteral("Cancelled"));
    // Never started in a cancelled batch: marked, not left blank.
    QCOMPARE(heard.at(3), QStringLiteral("Cancelled before it started"));
}

void AccessibilityTest::statusAndExampleAreReadOutAsTheyChange()
{
    // A screen reader reads a label by what it shows (that it hears of each change is checked
    // over the accessibility bus, which the headless platform has not).
    QTemporaryDir dir;
    m_platform->settings.insert("path", dir.path());
    QVERIFY(SoxTools::makeTone(dir.filePath("a.flac")));
    TestWindow window(*m_platform);
    auto *status = window.child<QLabel>("statusLine");
    auto *example = window.child<QLabel>("nameExample");
    // Asks for the interface anew at each call and returns the label's name, which Qt takes from
    // the text it shows.
    const auto readOut = [](QLabel *label) {
        return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    };
    window.soxView->addFilesToArray({dir.filePath("a.flac")});
    QCOMPARE(readOut(status), QStringLiteral("Added 1 file"));
    // No fake sox is set up in this test, so the batch runs the platform's default soxPath on the
    // real tone made above.
    QVERIFY(window.run());
    // Only the fixed start is compared, since the time that follows differs from run to run.
    QVERIFY2(readOut(status).startsWith("1 converted in "), qPrintable(readOut(status)));
    QCOMPARE(readOut(status), window.statusText());
    // Found by the item's data, so the test does not depend on its position or wording in the
    // list.
    window.combo("placement")
        ->setCurrentIndex(window.combo("placement")->findData("named-from-tags"));
    // The example need not be there as soon as the choice is made, so the event loop runs until it
    // shows.
    QVERIFY(QTest::qWaitFor([&] { return example->text().startsWith("For example: "); }));
    QCOMPARE(readOut(example), example->text());
}

void AccessibilityTest::inputOptionsAreADisclosure()
{
    // A button that says whether what it shows is open, not a check box.
    QWidget *toggle = m_window->child<QWidget>("inputOptionsToggle");
    QWidget *options = m_window->child<QWidget>("inputBox");
    // The same interface serves before and after the press, because state() is worked out at each
    // call.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(toggle);
    QCOMPARE(node->role(), QAccessible::Button);
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Input options"));
    QVERIFY(node->state().expandable);
    QVERIFY(!node->state().checkable);
    // Both flags are compared, here and after the press, because they are separate bits and a
    // reader could otherwise be told both or neither.
    QVERIFY(node->state().collapsed && !node->state().expanded);
    QVERIFY(!options->isVisible());
    QVERIFY(node->actionInterface());
    QVERIFY(
        node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Presses through the accessibility interface, as assistive technology does, without a mouse
    // or key event.
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(options->isVisible());
    QVERIFY(node->state().expanded && !node->state().collapsed);
    QCOMPARE(m_platform->settings.value("inputOptionsShown").toBool(), true);
    // Open at the next start, as it was left; Space closes it.
    TestWindow next(*m_platform);
    // This window shares only the platform with the first, so a box that is open here must come
    // from the stored setting.
    QWidget *nextToggle = next.child<QWidget>("inputOptionsToggle");
    QVERIFY(next.child<QWidget>("inputBox")->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(nextToggle)->state().expanded);
    nextToggle->setFocus();
    QTest::keyClick(nextToggle, Qt::Key_Space);
    QVERIFY(!next.child<QWidget>("inputBox")->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(nextToggle)->state().collapsed);
    QCOMPARE(m_platform->settings.value("inputOptionsShown").toBool(), false);
    // Its mnemonic opens it, as a button's does.
    next.window->activateWindow();
    // Qt matches a mnemonic only in the active window, and the first window is still open, so the
    // key must wait until this one is active.
    QVERIFY(QTest::qWaitForWindowActive(next.window.get()));
    QTest::keyClick(next.window.get(), Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY(next.child<QWidget>("inputBox")->isVisible());
}

void AccessibilityTest::tabOrderFollowsTheLayout()
{
    // Only the order of these names is fixed: a widget in the chain that is not listed here is
    // passed over, so a new control must be added to be covered.
    const QStringList expected{"inputTable",      "addButton",
                               "addFolderButton", "removeButton",
                               "fromFormat",      "fromDataEncoding",
                               "fromDataSize",    "fromSampleRateSwitch",
                               "fromSampleRate",  "volume",
                               "toFormat",        "toDataEncoding",
                               "toDataSize",      "toSampleRateSwitch",
                               "toSampleRate",    "channels",
                               "outputPathLine",  "changeOutputButton",
                               "verboseSwitch",   "parallelJobs",
                               "runButton",       "cancelButton",
                               "textBox"};
    QStringList chain;
    QWidget *start = m_window->table();
    QWidget *widget = start;
    // The focus chain is a ring, so the walk ends when it is back at the table. The test comes
    // last in the loop because the table itself must be recorded first. Hidden widgets are part of
    // the ring too.
    do {
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != start);
    QCOMPARE(chain, expected);
}

void AccessibilityTest::menuOffersEveryCommandWithItsShortcut_data()
{
    // The column names must match those fetched in the test, and the first column holds an
    // action's object name, not its text.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("add files") << "actionAddFiles"
                               << "&Add Files…" << QKeySequence("Ctrl+O");
    QTest::newRow("add folder") << "actionAddFolder"
                                << "Add &Folder…" << QKeySequence("Ctrl+Shift+O");
    // The standard key is the platform's own choice, so the row holds on systems that differ in
    // it.
    QTest::newRow("select all") << "actionSelectAll"
                                << "Select &All" << QKeySequence(QKeySequence::SelectAll);
    QTest::newRow("next failure") << "actionNextFailure"
                                  << "Next &Failure" << QKeySequence(Qt::Key_F8);
    // An empty sequence is an expectation as well: the command must have no shortcut.
    QTest::newRow("clear list") << "actionClearList"
                                << "C&lear List" << QKeySequence();
    QTest::newRow("output folder") << "actionChooseOutputFolder"
                                   << "&Choose Output Folder…" << QKeySequence();
    QTest::newRow("remove") << "actionRemove"
                            << "&Remove" << QKeySequence(Qt::Key_Delete);
    QTest::newRow("run") << "actionRun"
                         << "&Run" << QKeySequence("Ctrl+R");
    QTest::newRow("cancel") << "actionCancel"
                            << "&Cancel" << QKeySequence(Qt::Key_Escape);
    QTest::newRow("quit") << "actionQuit"
                          << "&Quit" << QKeySequence("Ctrl+Q");
}

void AccessibilityTest::menuOffersEveryCommandWithItsShortcut()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    // The fetched variable hides the member function action(), so the lookup goes through child()
    // directly.
    QAction *command = m_window->child<QAction>(qPrintable(action));
    QVERIFY(command);
    QCOMPARE(command->text(), text);
    QCOMPARE(command->shortcut(), shortcut);
    // Looks through the items directly in each menu of the bar, so an action that exists in the
    // window but was never put in a menu fails.
    bool inMenu = false;
    for (QAction *menu : m_window->window->menuBar()->actions())
        inMenu = inMenu || (menu->menu() && menu->menu()->actions().contains(command));
    QVERIFY(inMenu);
}

void AccessibilityTest::menuCommandsFollowTheBatchState()
{
    QTemporaryDir dir;
    m_platform->settings.insert("path", dir.path());
    FakeSox fake(*m_platform, dir);
    fake.set("SLOW_MATCH", "/slow");
    TestWindow window(*m_platform);
    const auto command = [&](const char *name) { return window.child<QAction>(name); };
    QVERIFY(command("actionRun")->isEnabled());
    QVERIFY(!command("actionCancel")->isEnabled());
    QVERIFY(command("actionChooseOutputFolder")->isEnabled());

    // The slow file keeps the batch running until it is cancelled, which gives time to read the
    // states in between.
    window.soxView->addFilesToArray({"/slow.wav"});
    command("actionRun")->trigger();
    // Read straight after trigger(), with no turn of the event loop, so the commands must have
    // changed by the time it returns.
    QVERIFY(!window.isIdle());
    QVERIFY(!command("actionRun")->isEnabled());
    QVERIFY(command("actionCancel")->isEnabled());
    QVERIFY(!command("actionChooseOutputFolder")->isEnabled());
    command("actionCancel")->trigger();
    // Cancel is off at once, while the batch is still ending; Run is checked only after the wait,
    // when the batch is over.
    QVERIFY(!command("actionCancel")->isEnabled());
    QVERIFY(window.waitForIdle());
    QVERIFY(command("actionRun")->isEnabled());
    QVERIFY(!command("actionCancel")->isEnabled());

    window.soxView->addFilesToArray({"/m/a.wav"});
    // Row 1 is the file just added, as the cancelled one keeps row 0. Remove must take the
    // selected row and leave the other.
    window.table()->selectRow(1);
    command("actionRemove")->trigger();
    QCOMPARE(window.soxView->inputFiles(), QStringList{"/slow.wav"});
}

void AccessibilityTest::mnemonicsAreUnique()
{
    // Hidden controls count as well, so a clash with a closed box is found before anyone opens it.
    const QStringList clashes = m_window->mnemonicClashes();
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
}

void AccessibilityTest::aCheckBoxMnemonicOnlyMovesTheFocus()
{
    QCheckBox *keepTags = m_window->checkBox("keepTagsSwitch");
    // The state is compared with itself, so the test holds whether tags start on or off.
    const bool before = keepTags->isChecked();
    m_window->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window->window.get()));
    // Qt's own check box toggles on its mnemonic, so an unchanged state and the focus are both
    // checked after the key.
    QTest::keyClick(m_window->window.get(), Qt::Key_K, Qt::AltModifier);
    QCOMPARE(keepTags->isChecked(), before);
    QVERIFY(keepTags->hasFocus());
    // A push button's mnemonic still presses it: Run with an empty list says what it needs.
    QTest::keyClick(m_window->window.get(), Qt::Key_R, Qt::AltModifier);
    // A push button's mnemonic animates the click, which takes effect a moment after the key, so
    // the alert is waited for.
    QTRY_COMPARE(m_platform->alerts.size(), 1);
}

// Makes the application object and runs the private slots as tests. The moc output is included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
