// SPDX-License-Identifier: GPL-3.0-or-later
// Where outputs go, what happens to files already there, quality, the checks before a batch,
// and the choices that come back at the next start: end to end with real sox.
#include "SoxTools.h"
#include "TestWindow.h"
#include "app/FileTableModel.h"

#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace
{

using State = FileResult::State;

// A file that cannot be opened reads as empty, the same as an empty one. Comparing the result with
// known, non-empty bytes therefore also fails when the file is missing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held, since WriteOnly truncates. A failed QVERIFY returns from this
// helper only: the test is marked as failed, but the calling function carries on with its next
// line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

} // namespace

// Each test drives a real window through its widgets, against a ScriptedPlatform that stands in
// for the desktop. Settings and answers to dialogs are put into the platform beforehand;
// questions, alerts and opened folders are read from it afterwards. Results are checked on the
// disk, in the rows' states and tooltips, and in the status bar.
class PlacementTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no row
    // sees the files, settings or recorded questions of another.
    void init();
    void cleanup();

    void placements_data();
    void placements();
    void outputGetsTheModeOfAnyNewFileAndLeavesNothingBeside();
    void skipMakesASecondRunConvertNothing();
    void replaceAsksOnceAndAFailureKeepsTheOldFile();
    void declinedReplaceStartsNothing();
    void cancelWhileTheTagsAreReadStartsNothing();
    void anInputIsNeverWrittenOver_data();
    void anInputIsNeverWrittenOver();
    void qualityReachesTheFile();
    void qualityOffersOnlyWhatTheTypeHas();
    void choicesComeBackAtTheNextStart();
    void theListsShareComesBackAtTheNextStart();
    void storedValuesThatDoNotFitFallBack();
    void rememberedValuesThatFailTheirCheckAreDroppedWithANote();
    void missingOutputFolderIsOfferedOnce();
    void badRateOrVolumeIsOneAlertNamingTheField_data();
    void badRateOrVolumeIsOneAlertNamingTheField();
    void openOutputFolderShowsIt();
    void doubleClickOnAResultOpensItsFolder();

private:
    // Only joins the name to the temporary folder. Nothing is created or checked, so it serves
    // equally for files that must not exist.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Picks an entry by its stored data first, then by its visible text, so a test can use either.
    // An unknown word fails here, but the return leaves only this helper, and the test goes on
    // with the old choice. Lists that depend on another choice need that one made first: the type
    // before the quality.
    void choose(const char *popup, const QString &word)
    {
        QComboBox *control = m_window->combo(popup);
        int index = control->findData(word);
        if (index < 0)
            index = control->findText(word);
        QVERIFY2(index >= 0, qPrintable(word));
        control->setCurrentIndex(index);
    }
    State stateOfRow(int row) const { return m_window->stateOfRow(row); }
    QString tipOfRow(int row) const { return m_window->tipOfRow(row); }
    QString status() const { return m_window->statusText(); }
    // Music/A/01.flac, Music/B/01.flac (the same name twice) and single.flac on its own.
    void addTree();

    // The order of declaration matters: members are destroyed in reverse, so the window goes
    // before the platform it was given by reference, and the folder goes last. cleanup() keeps to
    // the same order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
};

void PlacementTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("out")));
    m_platform = std::make_unique<ScriptedPlatform>();
    // The output folder has to be in the settings before the window is built, because the window
    // takes its remembered choices from there when it starts.
    m_platform->settings.insert("path", path("out"));
    m_window = std::make_unique<TestWindow>(*m_platform);
}

void PlacementTest::cleanup()
{
    // The window goes first because it works on the platform by reference; the folder goes last,
    // once nothing is left that could use files in it.
    m_window.reset();
    m_platform.reset();
    m_dir.reset();
}

void PlacementTest::addTree()
{
    QVERIFY(QDir().mkpath(path("Music/A")) && QDir().mkpath(path("Music/B")));
    // The three lengths differ on purpose: 0.2, 0.4 and 0.3 seconds survive a conversion, so an
    // output can be matched to its input even when its name no longer tells them apart.
    QVERIFY(SoxTools::makeTone(path("Music/A/01.flac"), {}, 0.2));
    QVERIFY(SoxTools::makeTone(path("Music/B/01.flac"), {}, 0.4));
    QVERIFY(SoxTools::makeTone(path("single.flac"), {}, 0.3));
    // A folder is added as one path and searched for files, which gives two rows; the single file
    // makes the third. The count below stops a test whose rows are not what it expects.
    m_window->soxView->addFilesToArray({path("Music")});
    m_window->soxView->addFilesToArray({path("single.flac")});
    QCOMPARE(m_window->soxView->inputFiles().size(), 3);
}

void PlacementTest::placements_data()
{
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QStringList>("outputs"); // for A/01, B/01, single, in that order
    // Both 01.flac files want out/01.wav here, so the second gets a 1 put after its base name: 01
    // becomes 011. The other two placements keep the folders apart and need no such number.
    QTest::newRow("in the output folder")
        << "output-folder" << QStringList{"out/01.wav", "out/011.wav", "out/single.wav"};
    QTest::newRow("keeping the folder structure")
        << "keep-structure"
        << QStringList{"out/Music/A/01.wav", "out/Music/B/01.wav", "out/single.wav"};
    QTest::newRow("next to each input")
        << "beside-input" << QStringList{"Music/A/01.wav", "Music/B/01.wav", "single.wav"};
}

void PlacementTest::placements()
{
    QFETCH(QString, placement);
    QFETCH(QStringList, outputs);
    addTree();
    choose("placement", placement);
    QVERIFY(m_window->run());
    // The walk's order is the file system's: which of the two 01s comes first may vary.
    const QStringList rows = m_window->soxView->inputFiles();
    QStringList got;
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(stateOfRow(row), State::Converted);
        // The length is chosen by the row's input path, not by the row number. This proves that
        // each row's tooltip names the file made from that row's own input, even when the two 01s
        // swap their output names.
        const QString wanted = rows.at(row).endsWith("A/01.flac")   ? "0.200000"
                               : rows.at(row).endsWith("B/01.flac") ? "0.400000"
                                                                    : "0.300000";
        // For a plain conversion the tooltip is exactly the output path, so it can be handed to
        // soxi as it is; D asks for the length in seconds.
        QCOMPARE(SoxTools::soxi(tipOfRow(row), 'D'), wanted);
        got << tipOfRow(row);
    }
    QStringList expected;
    for (const QString &output : std::as_const(outputs))
        expected << path(output);
    // Sorting both lists removes the dependence on the walk's order. Which input went into which
    // file has already been checked by length in the loop above.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void PlacementTest::outputGetsTheModeOfAnyNewFileAndLeavesNothingBeside()
{
    QVERIFY(SoxTools::makeTone(path("single.flac"), {}, 0.3));
    m_window->soxView->addFilesToArray({path("single.flac")});
    QVERIFY(m_window->run());
    QCOMPARE(stateOfRow(0), State::Converted);
    // What sox gives a file it makes: 0666 less this process's mask (staged files start private).
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info;
    QCOMPARE(stat(QFile::encodeName(path("out/single.wav")).constData(), &info), 0);
    // With a common mask of 022 this expects 0644. A staged file moved into place without having
    // its mode widened would show up here as 0600.
    QCOMPARE(int(info.st_mode & 0777), int(0666 & ~mask));
    // Hidden entries are listed too, so a staging file or folder left behind under a dotted name
    // fails the test.
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"single.wav"});
}

void PlacementTest::skipMakesASecondRunConvertNothing()
{
    addTree();
    // The policy applies to files that were there before the run. Within the first batch the two
    // 01s still both convert, the second as 011.wav.
    choose("whenTaken", "skip");
    QVERIFY(m_window->run());
    QVERIFY2(status().startsWith("3 converted in"), qPrintable(status()));
    const QStringList first = QDir(path("out")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(first, (QStringList{"01.wav", "011.wav", "single.wav"}));
    QVERIFY(m_window->run());
    QVERIFY2(status().startsWith("0 converted, 3 skipped in"), qPrintable(status()));
    // An unchanged list of names shows that the second run did not fall back to numbering, which
    // would have added files such as 012.wav.
    QCOMPARE(QDir(path("out")).entryList(QDir::Files, QDir::Name), first);
    for (int row = 0; row < 3; ++row)
        QVERIFY2(stateOfRow(row) == State::Skipped &&
                     tipOfRow(row).startsWith("Skipped: " + path("out/")) &&
                     tipOfRow(row).endsWith(" exists"),
                 qPrintable(tipOfRow(row)));
}

void PlacementTest::replaceAsksOnceAndAFailureKeepsTheOldFile()
{
    QVERIFY(SoxTools::makeTone(path("good.flac"), {}, 0.5));
    // The file has the FLAC marker at its start but no valid stream after it, so the failure comes
    // from converting it and not from the file being absent.
    writeFile(path("bad.flac"), "fLaC and nothing of use");
    writeFile(path("out/good.wav"), "old good");
    writeFile(path("out/bad.wav"), "old bad");
    m_window->soxView->addFilesToArray({path("good.flac"), path("bad.flac")});
    choose("whenTaken", "replace");
    // One answer is queued for two taken names; the count of questions below checks that the batch
    // asks once for all of them and not once per file.
    m_platform->confirmAnswers << true;
    QVERIFY(m_window->run());
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.at(0).message, QStringLiteral("Replace 2 existing files?"));
    QCOMPARE(SoxTools::soxi(path("out/good.wav"), 'D'), QStringLiteral("0.500000"));
    // The old bytes are still there although replacing was agreed to: the existing file may only
    // give way once a new one has been made successfully.
    QCOMPARE(readFile(path("out/bad.wav")), QByteArray("old bad"));
    QCOMPARE(stateOfRow(1), State::Failed);
    // Just the two outputs remain, so the failed conversion left no partial file, not even a
    // hidden one.
    QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void PlacementTest::declinedReplaceStartsNothing()
{
    QVERIFY(SoxTools::makeTone(path("good.flac")));
    m_window->soxView->addFilesToArray({path("good.flac")});
    // This first run gives the window a finished batch, with a row state and console text that the
    // declined run must leave untouched.
    QVERIFY(m_window->run());
    const QString console = m_window->consoleText();
    QCOMPARE(stateOfRow(0), State::Converted);
    writeFile(path("out/good.wav"), "old good");
    choose("whenTaken", "replace");
    // The button is clicked directly instead of through run(), because no batch is expected to
    // start. No answer is queued in confirmAnswers, and the question then counts as declined.
    m_window->button("runButton")->click();
    // Asked once a worker has looked for a CUE sheet in the FLAC.
    QTRY_COMPARE(m_platform->questions.size(), 1);
    QVERIFY(m_window->isIdle());
    QVERIFY(!m_window->soxView->isRunning());
    QCOMPARE(readFile(path("out/good.wav")), QByteArray("old good"));
    // Said so, and the last batch's results stay as they were.
    QCOMPARE(status(), QStringLiteral("Nothing was started"));
    QCOMPARE(stateOfRow(0), State::Converted);
    QCOMPARE(m_window->consoleText(), console);
}

void PlacementTest::cancelWhileTheTagsAreReadStartsNothing()
{
    QVERIFY(SoxTools::makeTone(path("a.flac")));
    QVERIFY(SoxTools::makeTone(path("b.flac")));
    m_window->soxView->addFilesToArray({path("a.flac"), path("b.flac")});
    // Naming from tags means the tags must be read before any output name is known, which opens a
    // stretch between the click and the first conversion in which Cancel can arrive.
    choose("placement", "named-from-tags");
    m_window->button("runButton")->click();
    // Before the worker has read a tag.
    QVERIFY(m_window->button("cancelButton")->isEnabled());
    // Both clicks happen without a return to the event loop in between, so results the worker
    // posts to this thread cannot be handled before the cancel is.
    m_window->button("cancelButton")->click();
    QVERIFY(m_window->waitForIdle());
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(status(), QStringLiteral("Nothing was started"));
}

void PlacementTest::anInputIsNeverWrittenOver_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<bool>("converted");
    QTest::newRow("rename") << "rename" << true;
    // Its name is on the disk: skipped, as a second run beside its inputs must skip.
    QTest::newRow("skip") << "skip" << false;
    QTest::newRow("replace") << "replace" << true;
}

void PlacementTest::anInputIsNeverWrittenOver()
{
    QFETCH(QString, policy);
    QFETCH(bool, converted);
    // The input already lies in the output folder under the name its own output would get:
    // out/a.wav converts to out/a.wav. Each policy has to deal with that clash without touching
    // the input.
    QVERIFY(SoxTools::makeTone(path("out/a.wav"), {}, 0.2));
    const QByteArray before = readFile(path("out/a.wav"));
    m_window->soxView->addFilesToArray({path("out/a.wav")});
    choose("whenTaken", policy);
    // The answer is queued for every policy, so a wrongly asked Replace question would be agreed
    // to and do its harm, and the checks below would notice it.
    m_platform->confirmAnswers << true;
    QVERIFY(m_window->run());
    QCOMPARE(readFile(path("out/a.wav")), before);
    if (!converted) {
        QCOMPARE(stateOfRow(0), State::Skipped);
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.wav"});
        return;
    }
    QCOMPARE(stateOfRow(0), State::Converted);
    // Replace behaves like rename here: the output moves to a1.wav, and the tooltip carries a note
    // after the path. That is why the start of the tooltip is compared and not the whole.
    QVERIFY2(tipOfRow(0).startsWith(path("out/a1.wav")) && tipOfRow(0).contains("Renamed"),
             qPrintable(tipOfRow(0)));
    QCOMPARE(SoxTools::soxi(path("out/a1.wav"), 'D'), QStringLiteral("0.200000"));
    // The only taken name is the input itself, which is not up for replacing, so there is nothing
    // to ask even under the replace policy.
    QVERIFY(m_platform->questions.isEmpty());
}

void PlacementTest::qualityReachesTheFile()
{
    // Rate and channels are fixed because the highest MP3 bit rate, 320 kbit/s, exists only for
    // rates of 32 kHz and above.
    QVERIFY(SoxTools::makeTone(path("t.flac"), {"-r", "44100", "-c", "2"}, 3));
    m_window->soxView->addFilesToArray({path("t.flac")});
    // Each conversion gets a folder of its own, so two qualities of one type keep the same file
    // name and can be compared by size. The folder is made first, or Run would stop to ask about
    // it. The type is chosen before the quality because it decides which qualities are listed.
    const auto convert = [&](const QString &type, const QString &quality, const QString &folder) {
        QDir().mkpath(path(folder));
        m_platform->folderAnswers << path(folder);
        m_window->button("changeOutputButton")->click();
        choose("toFormat", type);
        choose("quality", quality);
        QVERIFY(m_window->run());
    };
    convert(".mp3", "320", "mp3");
    const QString bitRate = SoxTools::soxi(path("mp3/t.mp3"), 'B');
    // soxi gives the rate as text such as 320k; the last character is cut off and the number may
    // be off by less than 15, so 306 passes and 300 does not.
    QVERIFY2(bitRate.endsWith('k') && qAbs(bitRate.chopped(1).toDouble() - 320) < 15,
             qPrintable(bitRate));
    convert(".flac", "0", "flac0");
    convert(".flac", "8", "flac8");
    // Both files hold the same samples, so only the compression effort separates them: level 0 is
    // the quickest and largest, level 8 the slowest and smallest.
    QVERIFY(QFileInfo(path("flac0/t.flac")).size() > QFileInfo(path("flac8/t.flac")).size());
    convert(".ogg", "-1", "ogg-1");
    convert(".ogg", "10", "ogg10");
    // For Vorbis the scale runs the other way from FLAC: a higher number means better sound and a
    // larger file.
    QVERIFY(QFileInfo(path("ogg-1/t.ogg")).size() < QFileInfo(path("ogg10/t.ogg")).size());
}

void PlacementTest::qualityOffersOnlyWhatTheTypeHas()
{
    QComboBox *quality = m_window->combo("quality");
    choose("toFormat", ".wav");
    QVERIFY(!quality->isEnabled());
    QCOMPARE(quality->count(), 1);
    QCOMPARE(m_window->combo("toDataSize")->count(), 6);
    QVERIFY(m_window->combo("toDataSize")->findData("24") >= 0);
    choose("toFormat", ".mp3");
    QVERIFY(quality->isEnabled());
    // A compressed type chooses its own encoding, and MP3 its size too.
    for (const char *name : {"toDataEncoding", "toDataSize"}) {
        QCOMPARE(m_window->combo(name)->count(), 1);
        QVERIFY(!m_window->combo(name)->isEnabled());
    }
    QVERIFY(quality->findData("320") >= 0 && quality->findData("-4.2") >= 0);
    choose("toFormat", ".ogg");
    // The 1 is the entry that leaves the quality at its default; the 12 are the whole steps from
    // -1 to 10. For FLAC below, the 9 are the levels 0 to 8.
    QCOMPARE(quality->count(), 1 + 12);
    choose("toFormat", ".flac");
    QCOMPARE(quality->count(), 1 + 9);
    QCOMPARE(m_window->combo("toDataSize")->count(), 1 + 3);
    QCOMPARE(m_window->combo("toDataEncoding")->count(), 1);
    choose("quality", "5");
    // The option list is built by this call and only read by the next one, so the order matters.
    // Size and encoding were left alone and add no arguments; just the type and the quality
    // appear.
    m_window->soxView->choices().fillOutputFormatOptions();
    QCOMPARE(m_window->soxView->choices().outputFormatOptions(),
             (QStringList{"-t", ".flac", "-C", "5"}));
}

void PlacementTest::theListsShareComesBackAtTheNextStart()
{
    // The splitter's sizes mean something only after the window has been shown and laid out, so
    // the drag waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window->window.get()));
    auto *splitter = m_window->child<QSplitter>("listSplitter");
    const QList<int> before = splitter->sizes();
    // Dragged by its handle, as a person does.
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from - QPoint(0, 40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(0, 40));
    const QList<int> dragged = splitter->sizes();
    // Guards the final comparison: if the drag had moved nothing, the next window would match
    // simply by opening with its default sizes.
    QVERIFY2(dragged != before, qPrintable(QString::number(dragged.value(0))));
    m_window.reset();
    TestWindow next(*m_platform);
    QCOMPARE(next.child<QSplitter>("listSplitter")->sizes(), dragged);
}

void PlacementTest::choicesComeBackAtTheNextStart()
{
    choose("fromFormat", "raw");
    choose("fromDataEncoding", "u-law");
    choose("fromDataSize", "8");
    m_window->checkBox("fromSampleRateSwitch")->click();
    m_window->field("fromSampleRate")->setText("8000");
    m_window->field("volume")->setText("0.5");
    // The size is chosen while the type is .wav, before the switch to .mp3, where that list is
    // disabled. The check near the end goes back to .wav to see that the 16 was kept for it.
    choose("toFormat", ".wav");
    choose("toDataSize", "16");
    choose("toFormat", ".mp3");
    choose("quality", "-2.2");
    choose("channels", "1");
    m_window->checkBox("toSampleRateSwitch")->click();
    m_window->field("toSampleRate")->setText("22.05k");
    m_window->checkBox("verboseSwitch")->setChecked(true);
    choose("placement", "keep-structure");
    choose("whenTaken", "skip");
    m_window->soxView->choices().fillInputFormatOptions();
    m_window->soxView->choices().fillOutputFormatOptions();
    // The choices are compared as the sox arguments they produce, which covers many widgets at
    // once. They are copied out before the window that owns them is closed.
    const QStringList input = m_window->soxView->choices().inputFormatOptions();
    const QStringList output = m_window->soxView->choices().outputFormatOptions();
    m_window.reset();

    TestWindow next(*m_platform);
    next.soxView->choices().fillInputFormatOptions();
    next.soxView->choices().fillOutputFormatOptions();
    QCOMPARE(next.soxView->choices().inputFormatOptions(), input);
    QCOMPARE(next.soxView->choices().outputFormatOptions(), output);
    // Spelled out so that two equally wrong lists cannot pass. The 16 chosen for .wav is absent,
    // since it does not apply to MP3.
    QCOMPARE(output, (QStringList{"-t", ".mp3", "-r", "22.05k", "-c", "1", "-C", "-2.2"}));
    // Each type keeps its own quality, and a type of plain samples the size chosen for it.
    QComboBox *type = next.combo("toFormat");
    // Goes from .mp3 to .flac and back, setting a FLAC quality in between: -2.2 must return for
    // MP3 and 5 for FLAC, so neither overwrites the other.
    type->setCurrentIndex(type->findData(".flac"));
    next.combo("quality")->setCurrentIndex(next.combo("quality")->findData("5"));
    type->setCurrentIndex(type->findData(".mp3"));
    QCOMPARE(next.combo("quality")->currentData().toString(), QStringLiteral("-2.2"));
    type->setCurrentIndex(type->findData(".flac"));
    QCOMPARE(next.combo("quality")->currentData().toString(), QStringLiteral("5"));
    type->setCurrentIndex(type->findData(".wav"));
    QCOMPARE(next.combo("toDataSize")->currentData().toString(), QStringLiteral("16"));
    QVERIFY(next.checkBox("verboseSwitch")->isChecked());
    QVERIFY(next.checkBox("toSampleRateSwitch")->isChecked());
    QCOMPARE(next.combo("placement")->currentData().toString(), QStringLiteral("keep-structure"));
    QCOMPARE(next.combo("whenTaken")->currentData().toString(), QStringLiteral("skip"));
    // The output folder keeps its key and its form.
    QCOMPARE(m_platform->settings.value("path").toString(), path("out"));
}

void PlacementTest::storedValuesThatDoNotFitFallBack()
{
    // The window from init() is closed before the settings are changed, so the values are in place
    // when the next window reads them and the old one can no longer store its own.
    m_window.reset();
    m_platform->settings.insert("outputType", ".nonsense");
    m_platform->settings.insert("outputEncoding", "16");
    // A value can be valid in itself and still not fit: 320 is an MP3 quality, but the type falls
    // back to .wav, which has no qualities to choose from. The number 7 for the placement tests a
    // wrong kind of value, not just an unknown word.
    m_platform->settings.insert("quality", "320");
    m_platform->settings.insert("placement", 7);
    m_platform->settings.insert("whenTaken", "overwrite everything");
    TestWindow next(*m_platform);
    QCOMPARE(next.combo("toFormat")->currentData().toString(), QStringLiteral(".wav"));
    QCOMPARE(next.combo("toDataEncoding")->currentIndex(), 0);
    QCOMPARE(next.combo("quality")->currentIndex(), 0);
    QCOMPARE(next.combo("placement")->currentIndex(), 0);
    QCOMPARE(next.combo("whenTaken")->currentIndex(), 0);
}

void PlacementTest::rememberedValuesThatFailTheirCheckAreDroppedWithANote()
{
    // Put back, they would stop every Run from inside the closed input options.
    m_window.reset();
    m_platform->settings.insert("volume", "loud");
    m_platform->settings.insert("inputRate", "fast");
    m_platform->settings.insert("inputRateOn", true);
    m_platform->settings.insert("outputRate", "-3");
    m_platform->settings.insert("outputRateOn", true);
    m_platform->settings.insert("namePattern", "{nonsense}");
    m_platform->settings.insert("channels", "2");
    TestWindow next(*m_platform);
    QCOMPARE(next.field("volume")->text(), QString());
    QCOMPARE(next.field("fromSampleRate")->text(), QString());
    QVERIFY(!next.checkBox("fromSampleRateSwitch")->isChecked());
    QVERIFY(!next.checkBox("toSampleRateSwitch")->isChecked());
    QCOMPARE(next.field("namePattern")->text(),
             QStringLiteral("{albumartist}/{album}/{track} {title}"));
    // All dropped values share one message, each with its field's name and the text that was
    // refused, so the user can type it again correctly.
    QCOMPARE(next.statusText(),
             QStringLiteral("Remembered values that could not be used were dropped: Volume "
                            "\u201cloud\u201d, Input sample rate \u201cfast\u201d, Output sample "
                            "rate \u201c-3\u201d, Name pattern \u201c{nonsense}\u201d"));
    // Dropped from the store too, and what passed its check is back.
    QCOMPARE(m_platform->settings.value("volume").toString(), QString());
    QCOMPARE(m_platform->settings.value("inputRateOn").toBool(), false);
    QCOMPARE(next.combo("channels")->currentData().toString(), QStringLiteral("2"));
    // Run goes ahead.
    QVERIFY(SoxTools::makeTone(path("t.flac")));
    next.soxView->addFilesToArray({path("t.flac")});
    QVERIFY(next.run());
    QCOMPARE(m_platform->alerts.size(), 0);
    QCOMPARE(next.stateOfRow(0), State::Converted);
    // Said once: the next start has nothing to drop.
    TestWindow third(*m_platform);
    QCOMPARE(third.statusText(), QString());
}

void PlacementTest::missingOutputFolderIsOfferedOnce()
{
    QVERIFY(SoxTools::makeTone(path("t.flac")));
    // u.flac is never created; only t.flac can be converted, and only its output is checked
    // further down.
    m_window->soxView->addFilesToArray({path("t.flac"), path("u.flac")});
    m_platform->folderAnswers << path("new/out");
    m_window->button("changeOutputButton")->click();
    // With no answer queued the question counts as declined. It is asked during the click itself,
    // which is why the count can be compared straight away, without waiting.
    m_window->button("runButton")->click();
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.at(0).message,
             QStringLiteral("The output folder does not exist"));
    QVERIFY(m_window->isIdle());
    QVERIFY(!QDir(path("new/out")).exists());
    // Declined, as a declined Replace is: said so.
    QCOMPARE(m_window->statusText(), QStringLiteral("Nothing was started"));
    m_platform->confirmAnswers << true;
    // The accepted run creates both missing levels, new and new/out, before converting into the
    // inner one.
    QVERIFY(m_window->run());
    QVERIFY(QFile::exists(path("new/out/t.wav")));

    // A folder that cannot be one: one alert naming it, and nothing starts.
    writeFile(path("file"), "x");
    m_platform->folderAnswers << path("file");
    m_window->button("changeOutputButton")->click();
    m_window->button("runButton")->click();
    QCOMPARE(m_platform->alerts.size(), 1);
    QCOMPARE(m_platform->alerts.at(0).message, QStringLiteral("Cannot write to the output folder"));
    QVERIFY(m_platform->alerts.at(0).informative.contains(path("file")));
    QVERIFY(m_window->isIdle());
}

void PlacementTest::badRateOrVolumeIsOneAlertNamingTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // The first two rows show that plain hertz and the k suffix are both accepted; the refused
    // ones cover text, zero and a negative number, spread over the input and output rate fields.
    QTest::newRow("rate in Hz") << "toSampleRate"
                                << "48000" << false;
    QTest::newRow("rate in kHz") << "toSampleRate"
                                 << "44.1k" << false;
    QTest::newRow("rate of words") << "toSampleRate"
                                   << "fast" << true;
    QTest::newRow("rate of zero") << "fromSampleRate"
                                  << "0" << true;
    QTest::newRow("negative rate") << "fromSampleRate"
                                   << "-8000" << true;
    QTest::newRow("volume") << "volume"
                            << "0.5" << false;
    QTest::newRow("volume of words") << "volume"
                                     << "loud" << true;
}

void PlacementTest::badRateOrVolumeIsOneAlertNamingTheField()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    // Without a sox path nothing can be converted, and a.wav and b.wav need not exist: only the
    // check before the batch matters. Two inputs are listed so that an alert per file would give
    // two instead of one.
    m_platform->soxPath.clear();
    m_window->soxView->addFilesToArray({path("a.wav"), path("b.wav")});
    QLineEdit *control = m_window->field(field.toLatin1().constData());
    // The field is enabled directly, without clicking the switch that belongs to a rate.
    control->setEnabled(true);
    control->setText(text);
    QVERIFY(m_window->run());
    QCOMPARE(m_platform->alerts.size(), refused ? 1 : 0);
    if (refused) {
        QVERIFY2(m_platform->alerts.at(0).message.startsWith(control->accessibleName() + ": "),
                 qPrintable(m_platform->alerts.at(0).message));
        // The counter still at 0 shows that the refusal came before the first file was taken up.
        QCOMPARE(m_window->soxView->globalCounter(), 0);
    }
}

void PlacementTest::openOutputFolderShowsIt()
{
    // The button and the menu action must lead to the same folder, so the platform is expected to
    // have recorded it twice.
    m_window->button("openOutputButton")->click();
    m_window->child<QAction>("actionOpenOutputFolder")->trigger();
    QCOMPARE(m_platform->openedFolders, (QStringList{path("out"), path("out")}));
    // Without a file manager, the status bar says so instead of nothing happening.
    m_platform->fileManagerPresent = false;
    m_window->button("openOutputButton")->click();
    QVERIFY2(status().startsWith("Could not open " + path("out")), qPrintable(status()));
}

void PlacementTest::doubleClickOnAResultOpensItsFolder()
{
    addTree();
    choose("placement", "keep-structure");
    QVERIFY(m_window->run());
    // The table takes over results at intervals, not at once. Waiting for two of them makes sure
    // the row shows its output before it is clicked.
    QTest::qWait(2 * FileTableModel::refreshIntervalMs);
    QTableView *table = m_window->table();
    // The row is looked up by path because the folder walk may list A and B in either order.
    const int row = m_window->soxView->inputFiles().indexOf(path("Music/B/01.flac"));
    // visualRect() gives positions within the viewport, so the mouse events below have to be sent
    // to the viewport and not to the table itself.
    const auto cell = [table, row](int column) {
        return table->visualRect(table->model()->index(row, column)).center();
    };
    // On the result: the output's folder opens, and no editor.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell(FileTableModel::StatusColumn));
    QCOMPARE(m_platform->openedFolders, QStringList{path("out/Music/B")});
    // An open cell editor is a line edit inside the viewport. Hidden ones are passed over, since
    // an editor that was closed can linger until the event loop deletes it.
    const auto editing = [table] {
        for (const QLineEdit *editor : table->viewport()->findChildren<QLineEdit *>())
            if (!editor->isHidden())
                return true;
        return false;
    };
    QVERIFY(!editing());
    // On the name: no folder opens; the double-click is the table's, for editing the path.
    // As a double-click arrives: the first click's press, then the double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(FileTableModel::NameColumn));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell(FileTableModel::NameColumn));
    // Still the one folder from the double-click on the result; a second entry would mean that the
    // name column opens folders too.
    QCOMPARE(m_platform->openedFolders.size(), 1);
    QTRY_VERIFY(editing());
}

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
