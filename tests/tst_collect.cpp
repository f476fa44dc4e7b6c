// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting input files: the extension rule, the folder walk and the add commands.
#include "SoxTools.h"
#include "TestWindow.h"
#include "core/AudioFiles.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <unistd.h>

namespace
{

// Makes an empty file, which is enough wherever a test only looks at what gets listed, since names
// decide that and not content. A failing QVERIFY2 here marks the test as failed but returns from
// this helper alone, so the caller goes on to its next line.
void touch(const QString &path)
{
    // Opening a QFile for writing does not create missing folders, so the whole path above the
    // file is made first. A test can therefore ask for "/music/out/deeper/a1.wav" in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

// Each test drives a window of its own over a temporary folder of its own, mostly through
// addFilesToArray or the buttons, and then reads back the list, the status text or the model's
// signals. Dialogs are answered from queues in the scripted platform, so an answer has to be
// queued before the click that needs it.
class CollectTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addingSaysWhatHappened_data();
    void addingSaysWhatHappened();

    void extensionRuleLeavesLetterCaseAside_data();
    void extensionRuleLeavesLetterCaseAside();
    void everyListedExtensionCounts();
    void aWalkedFolderIsListedInNaturalOrder();
    void walkJudgesEveryEntryByNameAlone();
    void upperCaseExtensionsAreCollectedAndConverted();
    void folderIsWalkedWhateverItsName();
    void oneFileReachedManyWaysIsListedOnce();
    void outputFolderIsNeverWalked();
    void theOutputFolderAddedAsInputIsNamedAsSuch();
    void addingAFolderAgainAddsOnlyWhatIsNew();
    void plainPathsAreAppendedUnchangedWithoutTests();
    void equalStringsOnlyAreDuplicates();
    void everyAddWritesTheListAndInsertsOnlyTheNewRows();
    void linkLoopsEndAndLinksToFoldersAreFollowedOnce();
    void unreadableFolderContributesNothing();
    void addCommandOffersTheAudioExtensionsAndAddsTheChoice();
    void cancelledDialogsAddNothing();
    void addFolderCommandWalksTheChosenFolder();

private:
    QStringList listed() const { return m_window->soxView->inputFiles(); }

    // The window is built on a reference to the platform, so the platform has to outlive it.
    // Declared in this order, the members are also destroyed window first and folder last, should
    // cleanup() not have emptied them.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
};

// Qt Test calls this before every test function and again before every data row, so neither the
// list nor the chosen output folder carries over from one row to the next.
void CollectTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_platform = std::make_unique<ScriptedPlatform>();
    m_window = std::make_unique<TestWindow>(*m_platform);
}

// Takes things down in the reverse order of init(): the window goes while the platform it refers
// to still exists, and the folder is deleted from disk once nothing uses it.
void CollectTest::cleanup()
{
    m_window.reset();
    m_platform.reset();
    m_dir.reset();
}

// Each row gives a path, the extension as it must be returned, and whether the path counts as
// audio. The extension keeps its letter case while the judgement ignores it: "/m/SONG.WAV" must
// give "WAV" and still be audio.
void CollectTest::extensionRuleLeavesLetterCaseAside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("audio");
    QTest::newRow("wav") << "/m/song.wav"
                         << "wav" << true;
    // As sox and the file managers take them.
    QTest::newRow("upper case") << "/m/SONG.WAV"
                                << "WAV" << true;
    QTest::newRow("mixed case") << "/m/Song.Flac"
                                << "Flac" << true;
    QTest::newRow("upper case, longest") << "/m/a.SNDFILE"
                                         << "SNDFILE" << true;
    QTest::newRow("upper case, not audio") << "/m/NOTES.TXT"
                                           << "TXT" << false;
    // A letter outside ASCII must come back whole in the extension and must not be folded into a
    // plain "a", which would turn this name into a wav file.
    QTest::newRow("not ASCII") << "/m/song.w\u00c4v"
                               << "w\u00c4v" << false;
    QTest::newRow("no extension") << "/m/song"
                                  << "" << false;
    // Only a dot after the last slash starts an extension. Searching the whole path for its last
    // dot would give "wav/song" here.
    QTest::newRow("dot only in folder") << "/m.wav/song"
                                        << "" << false;
    QTest::newRow("hidden") << "/m/.hidden.wav"
                            << "wav" << true;
    // The last dot decides, so the extension is "mp3" and not "2004.mp3".
    QTest::newRow("two dots") << "/m/live.2004.mp3"
                              << "mp3" << true;
    QTest::newRow("not audio") << "/m/notes.txt"
                               << "txt" << false;
    QTest::newRow("trailing dot") << "/m/song."
                                  << "" << false;
    QTest::newRow("bare name") << "take.aiff"
                               << "aiff" << true;
}

void CollectTest::extensionRuleLeavesLetterCaseAside()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(bool, audio);
    QCOMPARE(AudioFiles::pathExtension(path), extension);
    QCOMPARE(AudioFiles::isAudioFile(path), audio);
}

void CollectTest::everyListedExtensionCounts()
{
    const QStringList &extensions = AudioFiles::audioFileExtensions();
    for (const QString &extension : extensions)
        QVERIFY2(AudioFiles::isAudioFile("/x/a." + extension), qPrintable(extension));
    // The first table is kept whole.
    for (const char *kept : {"8svx", "mp4", "m4a", "nul", "vorbis", "uw"})
        QVERIFY2(extensions.contains(kept), kept);
    // Every type the installed sox reads is collected, and Ogg audio as .oga.
    QProcess sox;
    // The installed sox is asked for its own list of formats, so a sox that reads more types than
    // the table holds makes this test fail. It also fails where sox cannot be run, as
    // waitForFinished then returns false.
    sox.start("sox", {"-h"});
    QVERIFY(sox.waitForFinished(10000));
    const QString help = QString::fromUtf8(sox.readAll());
    const qsizetype start = help.indexOf("AUDIO FILE FORMATS:");
    QVERIFY(start >= 0);
    // The label "AUDIO FILE FORMATS:" is 19 characters long, so the text starts 19 past its
    // beginning and runs up to the next line break. The same 19 is taken off the length, because
    // that is counted from the label's start.
    const QString line = help.mid(start + 19, help.indexOf('\n', start) - start - 19);
    const QStringList types = line.split(' ', Qt::SkipEmptyParts);
    // Guards the loop below: had the help text been cut wrongly, an empty or very short list would
    // let the loop pass without testing much.
    QVERIFY(types.size() > 50);
    for (const QString &type : types)
        QVERIFY2(extensions.contains(type), qPrintable(type));
    QVERIFY(extensions.contains("oga"));
}

void CollectTest::aWalkedFolderIsListedInNaturalOrder()
{
    // As people read an album: numbers by their value, letter case aside, whatever order the
    // file system lists the folder in.
    const QString f = m_dir->path();
    // The files are created out of order on purpose, so that a walk listing them in the order of
    // creation would fail.
    for (const char *name : {"sub/B.aiff", "10 Ten.wav", "02 Freddie Freeloader.flac", "sub/a.aiff",
                             "9 Nine.wav", "01 So What.flac"})
        touch(f + "/" + name);
    QStringList expected;
    // Plain string order would fail this list twice: it puts "10" before "9", as '1' sorts before
    // '9', and "B" before "a", as capitals have the lower codes. Files directly in the folder are
    // expected before those of its subfolder.
    for (const char *name : {"01 So What.flac", "02 Freddie Freeloader.flac", "9 Nine.wav",
                             "10 Ten.wav", "sub/a.aiff", "sub/B.aiff"})
        expected << f + "/" + name;
    m_window->soxView->addFilesToArray({f});
    QCOMPARE(listed(), expected);
    // Files given one by one keep the order they were given in.
    m_window->soxView->addFilesToArray({"/x/b.wav", "/x/a.wav"});
    // The first six entries are those of the walk, so mid(6) leaves just the two paths given here.
    // They stay b before a, which shows that sorting belongs to a walk and not to the list as a
    // whole.
    QCOMPARE(listed().mid(6), (QStringList{"/x/b.wav", "/x/a.wav"}));
}

void CollectTest::walkJudgesEveryEntryByNameAlone()
{
    const QString f = m_dir->path();
    // "song.wav" and "SONG.WAV" are two files only on a file system that tells letter case apart,
    // and the expected list counts on both. "README" has no extension and "notes.txt" one that is
    // not audio, so both must be left out.
    for (const char *name : {"song.wav", ".hidden.wav", "SONG.WAV", "notes.txt", "README"})
        touch(f + '/' + QLatin1String(name));
    m_window->soxView->addFilesToArray({f});
    QStringList got = listed();
    // The order of the walk is tested elsewhere. Sorting by character code gives this comparison a
    // fixed order: '.' comes before 'S', and 'S' before 's'.
    got.sort();
    QCOMPARE(got, (QStringList{f + "/.hidden.wav", f + "/SONG.WAV", f + "/song.wav"}));
}

void CollectTest::upperCaseExtensionsAreCollectedAndConverted()
{
    // A camera's or an old CD ripper's names; sox reads the type from the extension whatever
    // its letter case.
    const QString f = m_dir->path();
    QVERIFY(QDir().mkpath(f + "/Take") && QDir().mkpath(f + "/out"));
    QVERIFY(SoxTools::makeTone(f + "/Take/ONE.WAV", {}, 0.2));
    QVERIFY(SoxTools::makeTone(f + "/Take/Two.Flac", {}, 0.3));
    // The answer for the folder dialog is queued before the click that opens it. The output folder
    // lies beside "Take" and not in it, so the walk that follows does not meet it.
    m_platform->folderAnswers << f + "/out";
    m_window->button("changeOutputButton")->click();
    m_platform->folderAnswers << f + "/Take";
    m_window->button("addFolderButton")->click();
    QCOMPARE(listed(), (QStringList{f + "/Take/ONE.WAV", f + "/Take/Two.Flac"}));
    QCOMPARE(m_window->statusText(), QStringLiteral("Added 2 files from Take"));
    const auto data = std::make_unique<QMimeData>();
    // This file comes in by drop, so the same extension rule is tried on a second way in. It is
    // empty, with no audio to convert, which is why its row is selected and removed again before
    // the run.
    touch(f + "/Drop/THREE.AIFF");
    data->setUrls({QUrl::fromLocalFile(f + "/Drop/THREE.AIFF")});
    QVERIFY(m_window->soxView->acceptDrop(data.get()));
    QCOMPARE(listed().size(), 3);
    m_window->table()->selectRow(2);
    m_window->soxView->removeFile();
    QVERIFY(m_window->run());
    QCOMPARE(m_window->stateOfRow(0), FileResult::State::Converted);
    QCOMPARE(m_window->stateOfRow(1), FileResult::State::Converted);
    // The outputs end in a lower-case ".wav" whatever the case of the input's extension. The two
    // tones differ in length, 0.2 s and 0.3 s, so outputs swapped between the inputs would show.
    QCOMPARE(SoxTools::soxi(f + "/out/ONE.wav", 'D'), QStringLiteral("0.200000"));
    QCOMPARE(SoxTools::soxi(f + "/out/Two.wav", 'D'), QStringLiteral("0.300000"));
}

void CollectTest::folderIsWalkedWhateverItsName()
{
    const QString f = m_dir->path();
    touch(f + "/take.wav/a.wav");
    // The folder is given twice, once inside its parent and once by its own path. A folder whose
    // name ends in ".wav" must be opened and not listed as a file, and the second visit must not
    // list a.wav again.
    m_window->soxView->addFilesToArray({f, f + "/take.wav"});
    QCOMPARE(listed(), (QStringList{f + "/take.wav/a.wav"}));
}

void CollectTest::oneFileReachedManyWaysIsListedOnce()
{
    const QString f = m_dir->path();
    touch(f + "/music/a.wav");
    // QFile::link takes the target first and the link's name second, so "again" is another way
    // into the music folder and "b.wav" another name for the file in it.
    QVERIFY(QFile::link(f + "/music", f + "/again"));
    QVERIFY(QFile::link(f + "/music/a.wav", f + "/b.wav"));
    m_window->soxView->addFilesToArray({f + "/music/./a.wav", f + "/music"});
    // A linked folder, a linked file and a doubled slash all lead to the file that is listed
    // already. The entry keeps the spelling it was first given, "/music/./a.wav", rather than a
    // tidied path.
    m_window->soxView->addFilesToArray({f + "/again", f + "/b.wav", f + "//music/a.wav"});
    QCOMPARE(listed(), QStringList{f + "/music/./a.wav"});
    // Removed, it can come back by any of its names.
    m_window->table()->selectAll();
    // Removing a row must also forget which file it stood for. Otherwise "b.wav", which leads to
    // the same file, would be turned away as a duplicate and the list would stay empty.
    m_window->soxView->removeFile();
    QVERIFY(listed().isEmpty());
    m_window->soxView->addFilesToArray({f + "/b.wav"});
    QCOMPARE(listed(), QStringList{f + "/b.wav"});
}

void CollectTest::outputFolderIsNeverWalked()
{
    const QString f = m_dir->path();
    touch(f + "/music/a.wav");
    touch(f + "/music/out/a.wav");
    touch(f + "/music/out/deeper/a1.wav");
    // The output folder is set before the add, because the walk needs to know it to leave it out.
    // It lies inside the added folder and has a subfolder, so the walk must stop at it and not
    // merely skip the files directly in it.
    m_platform->folderAnswers << f + "/music/out";
    m_window->button("changeOutputButton")->click();
    m_window->soxView->addFilesToArray({f + "/music"});
    QCOMPARE(listed(), QStringList{f + "/music/a.wav"});
    QCOMPARE(m_window->statusText(),
             "Added 1 file from music. The output folder was not searched: what is in it are "
             "outputs");
    // Named on its own, a file there is taken.
    m_window->soxView->addFilesToArray({f + "/music/out/a.wav"});
    QCOMPARE(listed(), (QStringList{f + "/music/a.wav", f + "/music/out/a.wav"}));
}

void CollectTest::theOutputFolderAddedAsInputIsNamedAsSuch()
{
    // The output folder chosen first, then the same folder added: nothing comes in, and both
    // the add and Run say why, not that there were no audio files or that a file is needed.
    const QString f = m_dir->path();
    touch(f + "/music/a.wav");
    m_platform->folderAnswers << f + "/music";
    m_window->button("changeOutputButton")->click();
    // The trailing slash makes this a different string from the path chosen for the output, yet it
    // must be recognised as the same folder.
    m_platform->folderAnswers << f + "/music/";
    m_window->button("addFolderButton")->click();
    QVERIFY(listed().isEmpty());
    const QString why = "Not added: music is the output folder, and what is in the output "
                        "folder is taken for the outputs of earlier batches";
    QCOMPARE(m_window->statusText(), why);
    // With an empty list Run raises an alert instead of starting. Its text has to name the refused
    // folder, so the reason for the last refusal must outlast the add itself.
    m_window->button("runButton")->click();
    QCOMPARE(m_platform->alerts.size(), 1);
    QCOMPARE(m_platform->alerts.at(0).message, "The files of music were not added");
    QCOMPARE(m_platform->alerts.at(0).informative,
             "music is the output folder, and what is in the output folder is taken for the "
             "outputs of earlier batches. Choose another output folder, or save next to each "
             "input file, then add the folder again.");
    // Next to each input, nothing is an output folder.
    m_window->combo("placement")
        ->setCurrentIndex(m_window->combo("placement")->findData("beside-input"));
    m_window->soxView->addFilesToArray({f + "/music"});
    QCOMPARE(listed(), QStringList{f + "/music/a.wav"});
    QCOMPARE(m_window->statusText(), QStringLiteral("Added 1 file from music"));
}

void CollectTest::addingAFolderAgainAddsOnlyWhatIsNew()
{
    const QString f = m_dir->path();
    touch(f + "/a.wav");
    touch(f + "/b.wav");
    m_window->soxView->addFilesToArray({f});
    const QStringList first = listed();
    QCOMPARE(first.size(), 2);
    // Nothing new: said as it is, not as an empty folder.
    m_window->soxView->addFilesToArray({f});
    QCOMPARE(listed(), first);
    // Only the opening words are compared. They are what sets this message apart from "No audio
    // files found in", which would be wrong for a folder whose files are already listed.
    QVERIFY2(m_window->statusText().startsWith("Every audio file in "),
             qPrintable(m_window->statusText()));
    touch(f + "/c.wav");
    m_window->soxView->addFilesToArray({f});
    // The new file goes after the rows already there, and the earlier rows keep their order.
    QCOMPARE(listed(), first + QStringList{f + "/c.wav"});
}

void CollectTest::plainPathsAreAppendedUnchangedWithoutTests()
{
    const QString text = m_dir->filePath("notes.txt");
    touch(text);
    const QString nothing = m_dir->filePath("missing/ghost.flac");
    // Paths given directly are taken as they are: the first is no audio file, the second does not
    // exist, and the third is relative and stays so. The extension rule applies to what a walk
    // finds, not to what is named outright.
    m_window->soxView->addFilesToArray({text, nothing, "relative/odd name.WAV"});
    QCOMPARE(listed(), (QStringList{text, nothing, "relative/odd name.WAV"}));
}

void CollectTest::equalStringsOnlyAreDuplicates()
{
    // Nothing is expected to exist at these paths, so there is no file on disk to show that two
    // spellings mean the same one and the strings alone decide. Of five paths, only the repeated
    // "/music/a.wav" is dropped.
    m_window->soxView->addFilesToArray(
        {"/music/a.wav", "/music//a.wav", "/music/A.wav", "/music/a.wav", "/music/./a.wav"});
    QCOMPARE(listed(),
             (QStringList{"/music/a.wav", "/music//a.wav", "/music/A.wav", "/music/./a.wav"}));
    // A folder path that is listed already is skipped before it would be walked.
    touch(m_dir->filePath("x.wav"));
    // Puts the folder's own path into row 0, replacing "/music/a.wav", so the list still has four
    // entries. Walking the folder in the next call would add x.wav and make it five.
    m_window->soxView->setObjectValue(m_dir->path(), "files", 0);
    m_window->soxView->addFilesToArray({m_dir->path()});
    QCOMPARE(listed().size(), 4);
}

void CollectTest::everyAddWritesTheListAndInsertsOnlyTheNewRows()
{
    QAbstractItemModel *model = m_window->table()->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    m_window->soxView->addFilesToArray({"/m/a b.wav"});
    m_window->soxView->addFilesToArray({"/m/a b.wav"});
    // Both adds write the list to the diagnostics, also the second, which brings nothing new. The
    // model, however, announces just one insertion.
    QCOMPARE(m_platform->diagnostics.count(R"(Input files ("/m/a b.wav"))"), 2);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(inserts.size(), 1);
    // A walk of many files arrives as one insertion after the rows already there.
    for (int i = 0; i < 50; ++i)
        touch(m_dir->filePath(QStringLiteral("walk/%1.wav").arg(i)));
    // New rows are b.wav and the 50 walked files, while "/m/a b.wav" is a duplicate. That makes 51
    // rows, placed after row 0.
    m_window->soxView->addFilesToArray({"/m/b.wav", m_dir->filePath("walk"), "/m/a b.wav"});
    QCOMPARE(inserts.size(), 2);
    // The arguments of rowsInserted are parent, first and last, so indexes 1 and 2 hold the range:
    // rows 1 to 51, both included, which gives 52 rows in all. No reset may occur, since a view
    // drops its selection on one.
    QCOMPARE(inserts.at(1).at(1).toInt(), 1);
    QCOMPARE(inserts.at(1).at(2).toInt(), 51);
    QCOMPARE(model->rowCount(), 52);
    QCOMPARE(resets.size(), 0);
}

void CollectTest::linkLoopsEndAndLinksToFoldersAreFollowedOnce()
{
    const QString f = m_dir->path();
    touch(f + "/music/a.wav");
    touch(f + "/elsewhere/e.wav");
    // "loop" leads back to the folder that holds it, and "up" on the next line to its parent,
    // which holds it again. A walk that followed links without remembering the folders it had
    // visited would go round in both.
    QVERIFY(QFile::link(f + "/music", f + "/music/loop"));
    QVERIFY(QFile::link(f, f + "/music/up"));
    QVERIFY(QFile::link(f + "/elsewhere", f + "/music/away"));
    m_window->soxView->addFilesToArray({f + "/music"});
    QStringList got = listed();
    got.sort();
    QCOMPARE(got.count(f + "/music/a.wav"), 1);
    // Reached through "away" and through "up", it is one file, listed the first way met.
    QCOMPARE(got.count(f + "/music/away/e.wav") + got.count(f + "/music/up/elsewhere/e.wav"), 1);
    // No listed path may go through a folder a second time, whether by "loop" or by coming back
    // into music by way of "up".
    for (const QString &path : got)
        QVERIFY2(!path.contains("/loop/") && !path.contains("/up/music/"), qPrintable(path));
}

void CollectTest::unreadableFolderContributesNothing()
{
    // Permission bits do not stop root from reading a folder, so the locked file would be found
    // and the test would fail for no fault of the walk.
    if (geteuid() == 0)
        QSKIP("root reads every folder");
    const QString f = m_dir->path();
    touch(f + "/locked/a.wav");
    touch(f + "/open/b.wav");
    // With the write bit alone the folder can be neither listed nor entered. The walk must pass
    // over it and still collect from its neighbour.
    QFile::setPermissions(f + "/locked", QFileDevice::WriteOwner);
    m_window->soxView->addFilesToArray({f});
    QCOMPARE(listed(), QStringList{f + "/open/b.wav"});
    // The permissions are given back so that the temporary folder can be emptied and removed when
    // the test ends.
    QFile::setPermissions(f + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void CollectTest::addCommandOffersTheAudioExtensionsAndAddsTheChoice()
{
    const QString f = m_dir->path();
    touch(f + "/in/x.wav");
    // The file dialog's answer has a folder between two files. It must be walked at its place in
    // the order, so that x.wav ends up between the two files.
    m_platform->fileAnswers << QStringList{"/m/one.flac", f + "/in", "/m/two.mp3"};
    m_window->button("addButton")->click();
    QCOMPARE(m_platform->offeredExtensions, AudioFiles::audioFileExtensions());
    QCOMPARE(listed(), (QStringList{"/m/one.flac", f + "/in/x.wav", "/m/two.mp3"}));
    QCOMPARE(m_window->table()->model()->rowCount(), 3);
}

void CollectTest::cancelledDialogsAddNothing()
{
    m_window->soxView->addFilesToArray({"/m/a.wav"});
    QSignalSpy resets(m_window->table()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(m_window->table()->model(), &QAbstractItemModel::rowsInserted);
    // No answers are queued for this dialog or the next, which stands for the user cancelling
    // both.
    m_window->button("addButton")->click();
    m_window->button("addFolderButton")->click();
    QCOMPARE(listed(), QStringList{"/m/a.wav"});
    QCOMPARE(resets.size() + inserts.size(), 0);
}

void CollectTest::addingSaysWhatHappened_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    QTest::newRow("audio found") << QStringList{"a.wav", "b/c.oga", "notes.txt"}
                                 << "Added 2 files from Music";
    QTest::newRow("one") << QStringList{"a.caf"} << "Added 1 file from Music";
    // The folder holds a file but no audio, and the message must say that nothing was found rather
    // than count to zero.
    QTest::newRow("nothing") << QStringList{"notes.txt"} << "No audio files found in Music";
    QTest::newRow("upper-case extensions")
        << QStringList{"a.wav", "B.WAV", "c.Flac", "d.TXT"} << "Added 3 files from Music";
    QTest::newRow("one upper-case extension") << QStringList{"B.MP3"} << "Added 1 file from Music";
}

void CollectTest::addingSaysWhatHappened()
{
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    // The folder is called "Music" because the messages name it by the last part of its path, not
    // by the random path of the temporary folder.
    const QString music = m_dir->filePath("Music");
    QDir().mkpath(music);
    for (const QString &file : files)
        touch(music + "/" + file);
    m_platform->folderAnswers << music;
    m_window->button("addFolderButton")->click();
    QCOMPARE(m_window->statusText(), message);
}

void CollectTest::addFolderCommandWalksTheChosenFolder()
{
    const QString f = m_dir->path();
    touch(f + "/deep/er/x.voc");
    m_platform->folderAnswers << f;
    m_window->button("addFolderButton")->click();
    QCOMPARE(listed(), QStringList{f + "/deep/er/x.voc"});
}

// Supplies main(), which creates the application object the window needs and runs the private
// slots. The .moc file included after it is required because a class with Q_OBJECT is defined in
// this source file.
QTEST_MAIN(CollectTest)
#include "tst_collect.moc"
