// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the launch hooks and the remembered output folder.
#include "TestWindow.h"
#include "app/QtDialogs.h"
#include "core/SystemPlatform.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

// Checks what the window shows and stores at start, mostly with a ScriptedPlatform whose settings
// and dialog answers the test sets in advance. The real SystemPlatform and QtDialogs are used
// where the settings store, the search for sox or the folder dialog itself is tested, and two
// tests start the built program as a child process. Each test makes its own platform and window,
// so what passes from one window to the next goes through the platform's "path" setting. A slot
// whose name ends in _data fills the table from which its namesake fetches one row per run.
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
    void pathsOnTheCommandLineAreAddedAtStart();
    void pathsGivenAtStartThatAreNotThereAreRefused();
    void noLoadablePlatformIsOneClearLine();
    void aboutTellsTheVersionsAndHowABatchWorks_data();
    void aboutTellsTheVersionsAndHowABatchWorks();
};

void StartupTest::firstStartShowsTheAbsoluteHomeFolder()
{
    ScriptedPlatform platform;
    TestWindow window(platform);
    QCOMPARE(window.soxView->outputPath(), QDir::homePath());
    QCOMPARE(window.field("outputPathLine")->text(), QDir::homePath());
    QVERIFY(QDir::homePath().startsWith('/'));
    // Showing the home folder as a fallback must not store it, or a default could not be told from
    // a folder somebody confirmed.
    QVERIFY(!platform.settings.contains("path"));
}

void StartupTest::confirmedFolderIsShownAndStoredAndBackAtTheNextStart()
{
    ScriptedPlatform platform;
    {
        // The inner scope destroys this window before the next one is built. The platform outlives
        // both, so its settings are the one way the folder can reach the second window.
        TestWindow window(platform);
        // The answer is queued before the click because click() runs the button's handler before
        // it returns. The space and the closing slash show that the folder is kept exactly as
        // given.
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
    // No answer was queued, which stands for a cancelled panel. One recorded title proves that the
    // panel was asked for, so the unchanged folder is not just a click that did nothing.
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
    // chooseFolder does not return until the dialog closes, so the checks are scheduled first and
    // run from the dialog's own event loop. The reject() at their end is what lets chooseFolder
    // return.
    QTimer::singleShot(0, [&] {
        auto *dialog = parent.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        checked = true;
        dialog->reject();
    });
    QVERIFY(!dialogs.chooseFolder(&parent, "Choose Output Folder"));
    // A check that fails inside the lambda leaves the lambda and not the test, so this flag tells
    // whether the checks ran to their end.
    QVERIFY(checked);
}

void StartupTest::unusableStoredValueFallsBackToHome_data()
{
    // The column is a QVariant because a settings store can hand back types other than text, as
    // the last two rows do.
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("tilde") << QVariant(QStringLiteral("~"));
    QTest::newRow("relative path") << QVariant(QStringLiteral("music/out"));
    QTest::newRow("option word") << QVariant(QStringLiteral("-d"));
    QTest::newRow("empty") << QVariant(QString());
    // Both members are absolute paths, yet a list is not one folder. The number below turns into
    // the text "42", which is not absolute either.
    QTest::newRow("a list") << QVariant(QStringList{"/a", "/b"});
    QTest::newRow("a number") << QVariant(42);
}

void StartupTest::unusableStoredValueFallsBackToHome()
{
    QFETCH(QVariant, stored);
    ScriptedPlatform platform;
    // The value must be there before the window is built, as nothing later in this test makes the
    // window read it.
    platform.settings.insert("path", stored);
    TestWindow window(platform);
    QCOMPARE(window.soxView->outputPath(), QDir::homePath());
}

void StartupTest::launchLeavesCancelDisabledAndChannelsOnItsFirstItem()
{
    ScriptedPlatform platform;
    // The scripted platform is passed twice, as the platform and as the dialogs.
    SoxWindow window(platform, platform);
    auto *channels = window.findChild<QComboBox *>("channels");
    auto *cancel = window.findChild<QPushButton *>("cancelButton");
    // Both controls are first put into the state that launching has to undo. Otherwise the checks
    // would pass even if the two hooks did nothing.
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
    // A drop needs both halves: the view must accept drops and the model must name the type in
    // which file managers pass files.
    QVERIFY(table->model()->mimeTypes().contains("text/uri-list"));
}

void StartupTest::newControllerHoldsNothing()
{
    ScriptedPlatform platform;
    // No window is built and no launch hook is called, so this is the state the constructor alone
    // leaves.
    SoxView view(platform, platform);
    QCOMPARE(view.globalCounter(), 0);
    QVERIFY(view.inputFiles().isEmpty());
    QVERIFY(view.outputFiles().isEmpty());
    QVERIFY(view.choices().inputFormatOptions().isEmpty());
    QVERIFY(view.choices().outputFormatOptions().isEmpty());
}

void StartupTest::realSettingsStoreReadsBackWhatWasWritten()
{
    QStandardPaths::setTestModeEnabled(true);
    // A QSettings made without arguments takes its store from these two names, so they are set
    // before the first platform. Names of the test's own keep it out of the program's settings.
    QCoreApplication::setOrganizationName("batch-converter-tests");
    QCoreApplication::setApplicationName("startup");
    // Commas, semicolons and quotes have a meaning of their own in a settings file. Unescaped, the
    // comma would make this one folder read back as a list, which the window does not accept.
    const QString folder = QStringLiteral("/tmp/ünïcode, with comma; and \"quotes\"");
    {
        // The writing platform is gone before the reading one is made, so the value cannot come
        // from a member of the same object.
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
    // A copy left here by an earlier run would win the search and spoil the comparison with PATH.
    QVERIFY(!QFile::exists(beside));
    QCOMPARE(platform.soxProgram(), QStandardPaths::findExecutable("sox"));
    // findExecutable gives an empty string when it finds nothing, so the equality above would also
    // hold without any sox. An absolute path rules that out.
    QVERIFY(platform.soxProgram().startsWith('/'));
    QVERIFY(QFile::copy(FAKE_SOX, beside));
    QCOMPARE(platform.soxProgram(), beside);
    QFile::remove(beside);
    // With the copy gone the search falls back to PATH, so the earlier answer must not be
    // remembered.
    QCOMPARE(platform.soxProgram(), QStandardPaths::findExecutable("sox"));
}

void StartupTest::pathsOnTheCommandLineAreAddedAtStart()
{
    QTemporaryDir dir;
    for (const char *name : {"one.wav", "two.flac", "album/three.ogg", "album/notes.txt"}) {
        // Opening a file for writing does not create its folder, and "album" is not there yet.
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The byte 0xff occurs in no UTF-8 text, so this name is built as bytes and created with
    // open(), without passing through a QString.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/four\xff.wav";
    // One check covers both calls: a failed open gives -1, and closing -1 fails too.
    QVERIFY(::close(::open(odd.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Home and configuration folder lie in the temporary folder, so the user's own settings are
    // neither read nor changed.
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath(".config"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    // As a file manager passes them: absolute, and from a shell a relative one and one whose
    // name is not UTF-8; one that is not there is refused.
    program.start("/bin/sh",
                  {"-c",
                   "exec \"$0\" \"$1\" two.flac \"$2\" \"$(printf 'four\\377.wav')\" gone.wav",
                   BATCH_CONVERTER, dir.filePath("one.wav"), dir.filePath("album")});
    QString listed;
    // The program stays open after adding the files, so the test waits for its line and not for
    // its exit. Output may come in pieces and is collected over the polls.
    QVERIFY(QTest::qWaitFor(
        [&] {
            listed += QString::fromUtf8(program.readAllStandardOutput());
            return listed.contains("Input files (");
        },
        20000));
    // The script used exec, so the program took the shell's place and receives this signal itself.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    // The order is that of the command line, with the folder "album" replaced by its audio file.
    // notes.txt inside it and the missing gone.wav do not appear.
    const QString line = listed.mid(listed.indexOf("Input files (")).section('\n', 0, 0);
    // The diagnostic line shows the byte that is not UTF-8 as "?".
    QCOMPARE(line, QStringLiteral("Input files (\"%1\", \"%2\", \"%3\", \"%4\")")
                       .arg(dir.filePath("one.wav"), dir.filePath("two.flac"),
                            dir.filePath("album/three.ogg"), dir.filePath("four?.wav")));
}

void StartupTest::pathsGivenAtStartThatAreNotThereAreRefused()
{
    // A file manager's "Open With" on a file that has gone since, or a shell's typing error:
    // refused as the file dialogs refuse it, and said so, whatever else is added.
    QTemporaryDir dir;
    QFile file(dir.filePath("one.wav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The link exists but its target does not. It has to count as missing, just like a path with
    // nothing behind it.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.flac")));
    ScriptedPlatform platform;
    TestWindow window(platform);
    window.soxView->addGivenPaths({dir.filePath("one.wav"), dir.filePath("gone.wav")});
    QCOMPARE(window.soxView->inputFiles(), QStringList{dir.filePath("one.wav")});
    QCOMPARE(window.statusText(),
             "Added 1 file. Not added: " + dir.filePath("gone.wav") + " does not exist");
    window.soxView->addGivenPaths({dir.filePath("gone"), dir.filePath("dangling.flac")});
    QCOMPARE(window.soxView->inputFiles(), QStringList{dir.filePath("one.wav")});
    QCOMPARE(window.statusText(), "Not added: 2 files or folders that do not exist, for example " +
                                      dir.filePath("gone"));
}

void StartupTest::noLoadablePlatformIsOneClearLine()
{
    // As with only WAYLAND_DISPLAY set and no Wayland plugin: no plugin for the display loads.
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "no-such-platform");
    environment.insert("HOME", dir.path());
    program.setProcessEnvironment(environment);
    program.start(BATCH_CONVERTER, {});
    QVERIFY(program.waitForFinished(20000));
    // Qt itself aborts when no platform plugin loads, which would show here as a crash. A normal
    // exit with status 1 means the program noticed first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // Qt may print lines of its own, so those with the program's prefix are picked out before
    // counting.
    const QStringList lines = QString::fromUtf8(program.readAllStandardError())
                                  .split('\n', Qt::SkipEmptyParts)
                                  .filter("batch-converter:");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("no Qt platform plugin"), qPrintable(lines.first()));
}

void StartupTest::aboutTellsTheVersionsAndHowABatchWorks_data()
{
    QTest::addColumn<QString>("sox");
    QTest::addColumn<QString>("says");
    QTest::newRow("installed sox") << "/usr/bin/sox"
                                   << "SoX: 14.";
    QTest::newRow("no sox found") << ""
                                  << "SoX: not found";
    // A path is known here but nothing can be started from it. The box has to say the same as when
    // no path was found.
    QTest::newRow("sox that does not start") << "/nonexistent/sox"
                                             << "SoX: not found";
}

void StartupTest::aboutTellsTheVersionsAndHowABatchWorks()
{
    QFETCH(QString, sox);
    QFETCH(QString, says);
    ScriptedPlatform platform;
    platform.soxPath = sox;
    TestWindow window(platform);
    window.window->findChild<QAction *>("actionAbout")->trigger();
    auto *about = window.window->findChild<QMessageBox *>();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    // The text is rendered anew at each call because it changes once sox has answered, and as
    // plain text so that markup cannot break up a match.
    const auto plain = [about] {
        QTextDocument document;
        document.setHtml(about->text());
        return document.toPlainText();
    };
    // The box is there at once; the version fills in when sox has answered.
    QTRY_VERIFY2(plain().contains(says), qPrintable(plain()));
    QVERIFY(plain().contains(QRegularExpression("^Batch Converter \\d+\\.\\d+")));
    QVERIFY(plain().contains("Licence: GPL-3.0-or-later"));
    QVERIFY(plain().contains("Nothing is ever written over"));
    // A control it names in quotes is one a person finds in the window by that name.
    const QStringList names = window.shownNames();
    auto quoted =
        QRegularExpression(QStringLiteral("\u201c([^\u201d]+)\u201d")).globalMatch(plain());
    // Without this check a text that quotes nothing would skip the loop and pass.
    QVERIFY(quoted.hasNext());
    while (quoted.hasNext()) {
        const QString name = quoted.next().captured(1);
        QVERIFY2(names.contains(name), qPrintable(name));
    }
}

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be known.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
