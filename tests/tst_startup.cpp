// Start-up, the launch hooks and the remembered output folder.
#include "TestWindow.h"
#include "platform/SystemPlatform.h"
#include "ui/QtDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void firstStartShowsTheAbsoluteHomeFolder();
    void confirmedFolderIsShownAndStoredAndBackAtTheNextStart();
    void cancelledPanelChangesNothing();
    void folderPanelIsForOneFolder();
    void unusableStoredValueFallsBackToHome_data();
    void unusableStoredValueFallsBackToHome();
    void launchLeavesCancelDisabledAndChannelsOnItsFirstItem();
    void newControllerHoldsNothing();
    void realSettingsStoreReadsBackWhatWasWritten();
    void soxBesideTheProgramWinsOverTheOneOnPath();
};

void StartupTest::firstStartShowsTheAbsoluteHomeFolder()
{
    ScriptedPlatform platform;
    TestWindow window(platform);
    QCOMPARE(window.soxView->outputPath(), QDir::homePath());
    QCOMPARE(window.field("outputPathLine")->text(), QDir::homePath());
    QVERIFY(QDir::homePath().startsWith('/'));
    QVERIFY(!platform.settings.contains("path"));
}

void StartupTest::confirmedFolderIsShownAndStoredAndBackAtTheNextStart()
{
    ScriptedPlatform platform;
    {
        TestWindow window(platform);
        platform.folderAnswers << QStringLiteral("/srv/music out/");
        window.button("changeOutputButton")->click();
        QCOMPARE(window.soxView->outputPath(), QStringLiteral("/srv/music out/"));
        QCOMPARE(window.field("outputPathLine")->text(), QStringLiteral("/srv/music out/"));
        QCOMPARE(platform.settings.value("path").toString(), QStringLiteral("/srv/music out/"));
    }
    TestWindow next(platform);
    QCOMPARE(next.field("outputPathLine")->text(), QStringLiteral("/srv/music out/"));
}

void StartupTest::cancelledPanelChangesNothing()
{
    ScriptedPlatform platform;
    platform.settings.insert("path", QStringLiteral("/data/out"));
    TestWindow window(platform);
    window.button("changeOutputButton")->click();
    QCOMPARE(platform.folderTitles.size(), 1);
    QCOMPARE(window.soxView->outputPath(), QStringLiteral("/data/out"));
    QCOMPARE(window.field("outputPathLine")->text(), QStringLiteral("/data/out"));
    QCOMPARE(platform.settings.value("path").toString(), QStringLiteral("/data/out"));
}

void StartupTest::folderPanelIsForOneFolder()
{
    // The real dialog: folders only, one at a time.
    QtDialogs dialogs;
    QWidget parent;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = parent.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        checked = true;
        dialog->reject();
    });
    QVERIFY(!dialogs.chooseFolder(&parent, "Choose Output Folder"));
    QVERIFY(checked);
}

void StartupTest::unusableStoredValueFallsBackToHome_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("tilde") << QVariant(QStringLiteral("~"));
    QTest::newRow("relative path") << QVariant(QStringLiteral("music/out"));
    QTest::newRow("option word") << QVariant(QStringLiteral("-d"));
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("a list") << QVariant(QStringList{"/a", "/b"});
    QTest::newRow("a number") << QVariant(42);
}

void StartupTest::unusableStoredValueFallsBackToHome()
{
    QFETCH(QVariant, stored);
    ScriptedPlatform platform;
    platform.settings.insert("path", stored);
    TestWindow window(platform);
    QCOMPARE(window.soxView->outputPath(), QDir::homePath());
}

void StartupTest::launchLeavesCancelDisabledAndChannelsOnItsFirstItem()
{
    ScriptedPlatform platform;
    SoxWindow window(platform, platform);
    auto *channels = window.findChild<QComboBox *>("channels");
    auto *cancel = window.findChild<QPushButton *>("cancelButton");
    channels->setCurrentIndex(2);
    cancel->setEnabled(true);
    window.soxView()->applicationWillFinishLaunching();
    window.soxView()->applicationDidFinishLaunching();
    QCOMPARE(channels->currentIndex(), 0);
    QVERIFY(!cancel->isEnabled());
    QVERIFY(window.findChild<QPushButton *>("runButton")->isEnabled());
    QVERIFY(window.findChild<QPushButton *>("changeOutputButton")->isEnabled());
    auto *table = window.findChild<QTableView *>("inputTable");
    QVERIFY(table->model());
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(table->acceptDrops());
    QVERIFY(table->model()->mimeTypes().contains("text/uri-list"));
}

void StartupTest::newControllerHoldsNothing()
{
    ScriptedPlatform platform;
    SoxView view(platform, platform);
    QCOMPARE(view.globalCounter(), 0);
    QVERIFY(view.inputFiles().isEmpty());
    QVERIFY(view.outputFiles().isEmpty());
    QVERIFY(view.inputFormatOptions().isEmpty());
    QVERIFY(view.outputFormatOptions().isEmpty());
}

void StartupTest::realSettingsStoreReadsBackWhatWasWritten()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("batch-converter-tests");
    QCoreApplication::setApplicationName("startup");
    const QString folder = QStringLiteral("/tmp/ünïcode, with comma; and \"quotes\"");
    {
        SystemPlatform platform;
        platform.setSetting("path", folder);
    }
    SystemPlatform platform;
    QCOMPARE(platform.setting("path"), QVariant(folder));
    QtDialogs dialogs;
    SoxWindow window(platform, dialogs);
    QCOMPARE(window.soxView()->outputPath(), folder);
    QSettings().clear();
}

void StartupTest::soxBesideTheProgramWinsOverTheOneOnPath()
{
    SystemPlatform platform;
    const QString beside = QCoreApplication::applicationDirPath() + "/sox";
    QVERIFY(!QFile::exists(beside));
    QCOMPARE(platform.soxProgram(), QStandardPaths::findExecutable("sox"));
    QVERIFY(platform.soxProgram().startsWith('/'));
    QVERIFY(QFile::copy(FAKE_SOX, beside));
    QCOMPARE(platform.soxProgram(), beside);
    QFile::remove(beside);
    QCOMPARE(platform.soxProgram(), QStandardPaths::findExecutable("sox"));
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
