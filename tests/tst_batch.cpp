// SPDX-License-Identifier: GPL-3.0-or-later
// A whole batch through the window: real sox for conversions, a fake sox where sox cannot be
// made to fail, hang or report on demand.
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"
#include "app/ChoiceControls.h"
#include "core/OutputNaming.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using SoxTools::makeTone;
using SoxTools::soxi;

// Each test gets a fresh temporary folder, scripted platform and window from init, fills the file
// list, runs a batch through the window and then reads back what the batch left: files, console
// text, status line, alerts, log lines and progress values. Tests that need sox's exact arguments
// or a controlled failure call useFakeSox first, and FakeSox then records an argument vector for
// each start. The slow tests wait for output files to appear before they act in the middle of a
// batch. The output naming rules are also tested directly, without a window.
class BatchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyListAlertsAndStartsNothing();
    void realConversionAppliesTheFormatOptions_data();
    void realConversionAppliesTheFormatOptions();
    void rawInputIsReadWithTheInputOptions();
    void verboseShowsSoxsReportAndQuietShowsOnlyTheDrain();
    void argumentVectorKeepsItsOrder();
    void verboseTurnedOnMidBatchReachesLaterFilesOnly();
    void formatChangedMidBatchWaitsForTheNextBatch();
    void progressSteps_data();
    void progressSteps();
    void outputNames_data();
    void outputNames();
    void existingAndSharedOutputNamesAreNeverReused_data();
    void existingAndSharedOutputNamesAreNeverReused();
    void realBatchLeavesExistingFilesAlone();
    void awkwardNamesAreTakenLiterally();
    void editedEntryCanNeverBeReadAsAnOption();
    void cancelDuringTheThirdOfFiveStopsTheRest();
    void cancelWithoutAChildDoesNothing();
    void closingTheWindowAsksFirst_data();
    void closingTheWindowAsksFirst();
    void aSignalToQuitDoesNotAsk();
    void cancelEndsAStoppedWorkersBatchWithinTwoSeconds();
    void theStallLimitIsChosenInTheMenuAndRemembered();
    void failuresAreReportedAndTheBatchGoesOn();
    void missingSoxEndsTheBatchIdle();
    void soxNowhereSaysSoAndHowToInstallIt();
    void consoleKeepsEveryLineSoxWrote_data();
    void consoleKeepsEveryLineSoxWrote();
    void repeatedNamesCostAboutTheSameAsUniqueOnes();
    void finishedBatchSaysSoOnTheBar();
    void statusCountsTheFilesTheBarShows();
    void childrenRunNicerUnlessTurnedOff();
    void listChangedDuringABatchAppliesToTheNextOne();

private:
    QString in(const QString &name) const { return m_dir->filePath("in/" + name); }
    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }
    // The old fake is destroyed before the new one is built. A plain assignment would build the
    // new one first and run the old one's destructor afterwards, on the same platform and folder.
    void useFakeSox(const QString &mode = "args")
    {
        m_fake.reset();
        m_fake = std::make_unique<FakeSox>(*m_platform, *m_dir, mode);
    }
    // One argument list for each start, in starting order. The lists of successive batches add up:
    // two batches of three files give six.
    QList<QStringList> fakeVectors() const { return m_fake->vectors(); }
    bool run() { return m_window->run(); }
    void selectToFormat(const QString &title);

    // The window and the fake are both built on the platform, and the fake on the folder too, so
    // neither may outlive them. Declaration order and cleanup both follow that.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
    std::unique_ptr<FakeSox> m_fake;
};

// QtTest calls this before each test function and again before each data row, so no row sees the
// files or settings of another.
void BatchTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath("in")) && QDir().mkpath(m_dir->filePath("out")));
    m_platform = std::make_unique<ScriptedPlatform>();
    // The output folder has to be in the settings before the window is built on this platform. The
    // tests then expect their results under out().
    m_platform->settings.insert("path", m_dir->filePath("out"));
    m_window = std::make_unique<TestWindow>(*m_platform);
}

// Runs after a failed test too, where a batch may still be going. The window goes first because it
// works with the platform, and the folder last because the others work on files in it.
void BatchTest::cleanup()
{
    m_window.reset();
    m_fake.reset();
    m_platform.reset();
    m_dir.reset();
}

// Finds the format by the item's data, such as ".flac", not by the text shown. A failed check here
// returns only from this helper: the test is marked as failed, but its caller goes on to the next
// statement.
void BatchTest::selectToFormat(const QString &title)
{
    QComboBox *toFormat = m_window->combo("toFormat");
    const int index = toFormat->findData(title);
    QVERIFY2(index >= 0, qPrintable(title));
    toFormat->setCurrentIndex(index);
}

void BatchTest::emptyListAlertsAndStartsNothing()
{
    // A first batch over a missing file leaves text in the console. Without it, the empty console
    // checked further down would prove nothing.
    m_window->soxView->addFilesToArray({in("missing.flac")});
    QVERIFY(run());
    QVERIFY(!m_window->consoleText().isEmpty());
    m_window->table()->selectAll();
    m_window->soxView->removeFile();
    // Taken after the first batch, which may have looked sox up itself, so that an equal count
    // later shows the refused click did not look for it.
    const int lookups = m_platform->soxLookups;

    m_window->button("runButton")->click();
    QCOMPARE(m_platform->alerts.size(), 1);
    QCOMPARE(m_platform->alerts.at(0).message, QStringLiteral("Input File Needed"));
    QCOMPARE(m_platform->alerts.at(0).informative,
             QStringLiteral("You must specify a file to run SoX on."));
    // The refused click clears the text of the earlier batch as well as showing the alert.
    QCOMPARE(m_window->consoleText(), QString());
    QCOMPARE(m_window->soxView->globalCounter(), 0);
    QCOMPARE(m_platform->soxLookups, lookups);
    QVERIFY(m_window->isIdle());
}

// The encoding, size and channels columns are indexes into the window's combo boxes, not values.
// Channel index 3 gives four channels, and size index 2 gives 16 bits. Index 0 leaves the choice
// to the source or the format, as does an empty rate.
void BatchTest::realConversionAppliesTheFormatOptions_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("expected"); // soxi -t, -r, -c, -b, -e
    QTest::newRow("wav, signed 16-bit mono at 22050")
        << ".wav" << 1 << 2 << "22050" << 1
        << QStringList{"wav", "22050", "1", "16", "Signed Integer PCM"};
    // With nothing chosen, the source's own 44100 Hz, two channels and 24 bits must come through
    // unchanged.
    QTest::newRow("aiff, unchanged stereo")
        << ".aiff" << 0 << 0 << "" << 0
        << QStringList{"aiff", "44100", "2", "24", "Signed Integer PCM"};
    QTest::newRow("wav, 32-bit float, four channels")
        << ".wav" << 8 << 3 << "" << 3
        << QStringList{"wav", "44100", "4", "32", "Floating Point PCM"};
    QTest::newRow("au, 8-bit u-law at 8000")
        << ".au" << 3 << 1 << "8000" << 1 << QStringList{"au", "8000", "1", "8", "u-law"};
    QTest::newRow("flac at 48000")
        << ".flac" << 0 << 2 << "48000" << 2 << QStringList{"flac", "48000", "2", "16", "FLAC"};
}

void BatchTest::realConversionAppliesTheFormatOptions()
{
    QFETCH(QString, type);
    QFETCH(int, encoding);
    QFETCH(int, size);
    QFETCH(QString, rate);
    QFETCH(int, channels);
    QFETCH(QStringList, expected);

    // Two inputs, so that options which reached only the first file of a batch would be noticed.
    QVERIFY(makeTone(in("one.flac"), {"-r", "44100", "-c", "2", "-b", "24"}));
    QVERIFY(makeTone(in("two.flac"), {"-r", "44100", "-c", "2", "-b", "24"}));
    // Adds the folder and not the files, so both tones have to be found inside it.
    m_window->soxView->addFilesToArray({m_dir->filePath("in")});
    selectToFormat(type);
    m_window->combo("toDataEncoding")->setCurrentIndex(encoding);
    m_window->combo("toDataSize")->setCurrentIndex(size);
    m_window->combo("channels")->setCurrentIndex(channels);
    // The switch is clicked only for rows with a rate. For the others it stays off and the
    // source's rate is expected in the output.
    if (!rate.isEmpty()) {
        m_window->checkBox("toSampleRateSwitch")->click();
        m_window->field("toSampleRate")->setText(rate);
    }
    QVERIFY(run());
    // Failed conversions write log lines, so an empty log is checked first and shows the console
    // text if something went wrong.
    QVERIFY2(m_platform->logLines.isEmpty(), qPrintable(m_window->consoleText()));
    for (const char *name : {"one", "two"}) {
        const QString output = out(QLatin1String(name) + type);
        QVERIFY2(QFile::exists(output), qPrintable(output));
        const QStringList got{soxi(output, 't'), soxi(output, 'r'), soxi(output, 'c'),
                              soxi(output, 'b'), soxi(output, 'e')};
        QCOMPARE(got, expected);
    }
}

// A raw file has no header, so rate, sample size and encoding can come only from the input options
// set here.
void BatchTest::rawInputIsReadWithTheInputOptions()
{
    const QString raw = in("headerless.raw");
    QVERIFY(makeTone(raw, {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"}, 0.5));
    m_window->soxView->addFilesToArray({raw});
    m_window->combo("fromFormat")->setCurrentIndex(m_window->combo("fromFormat")->findText("raw"));
    m_window->combo("fromDataEncoding")->setCurrentIndex(1);
    m_window->combo("fromDataSize")->setCurrentIndex(2);
    m_window->checkBox("fromSampleRateSwitch")->click();
    m_window->field("fromSampleRate")->setText("8000");
    QVERIFY(run());
    QCOMPARE(soxi(out("headerless.wav"), 'r'), QStringLiteral("8000"));
    // Half a second at 8000 Hz is 4000 samples. Had the 16-bit data been read as 8-bit, the same
    // bytes would have given 8000.
    QCOMPARE(soxi(out("headerless.wav"), 's'), QStringLiteral("4000"));
}

void BatchTest::verboseShowsSoxsReportAndQuietShowsOnlyTheDrain()
{
    QVERIFY(makeTone(in("tone.flac")));
    m_window->soxView->addFilesToArray({in("tone.flac")});
    QVERIFY(run());
    QCOMPARE(m_window->consoleText(), QStringLiteral("\nFinished.\n"));

    // The second batch runs in the same window on the same input. The tone.wav of the first batch
    // now exists, so this one has to write tone1.wav.
    m_window->checkBox("verboseSwitch")->setChecked(true);
    QVERIFY(run());
    const QString text = m_window->consoleText();
    QVERIFY2(text.contains("Input File     : '" + in("tone.flac") + "'"), qPrintable(text));
    // sox writes beside, under a staging name, which the console shows as the output's name.
    QVERIFY2(text.contains("Output File    : '" + out("tone1.wav") + "'"), qPrintable(text));
    QVERIFY(!text.contains(".batch-converter-"));
    QVERIFY(QFile::exists(out("tone1.wav")));
    // The version from sox's report is kept, while the program path must not stand in front of it.
    QVERIFY(text.contains("SoX v"));
    QVERIFY(!text.contains("/usr/bin/sox:"));
    // Two batches have finished in this window, so a count of one shows that the console is
    // cleared between them.
    QCOMPARE(text.count("Finished."), 1);
}

// sox applies format options to the file named after them, so their place decides whether they
// describe the input or the output. The order expected is -V, input options and volume, input
// file, output options, output file, with --no-glob directly before each file name.
void BatchTest::argumentVectorKeepsItsOrder()
{
    useFakeSox();
    m_window->soxView->addFilesToArray({in("a.wav"), in("b.flac")});
    m_window->combo("fromFormat")->setCurrentIndex(m_window->combo("fromFormat")->findText("wav"));
    m_window->field("volume")->setText("0.8");
    selectToFormat(".flac");
    m_window->combo("channels")->setCurrentIndex(2);
    m_window->checkBox("verboseSwitch")->setChecked(true);
    QVERIFY(run());
    const QStringList inputWords{"-t", "wav", "-v", "0.8"};
    const QStringList outputWords{"-t", ".flac", "-c", "2"};
    QList<QStringList> vectors = fakeVectors();
    QCOMPARE(vectors.size(), 2);
    // The output word is a staging name beside the output, moved to its name at the end.
    for (QStringList &vector : vectors) {
        // The staging name cannot be known in advance. It is checked by its folder, prefix and
        // suffix and then removed, so that the remaining words can be compared exactly.
        QVERIFY2(vector.last().startsWith(out(".batch-converter-")) &&
                     vector.last().endsWith(".part"),
                 qPrintable(vector.last()));
        vector.removeLast();
    }
    QCOMPARE(vectors, (QList<QStringList>{
                          QStringList{"-V"} + inputWords + QStringList{"--no-glob", in("a.wav")} +
                              outputWords + QStringList{"--no-glob"},
                          QStringList{"-V"} + inputWords + QStringList{"--no-glob", in("b.flac")} +
                              outputWords + QStringList{"--no-glob"}}));
    // The window reports the final names, and the files exist under them, so the staging names do
    // not outlast the batch.
    QCOMPARE(m_window->soxView->outputFiles(), (QStringList{out("a.flac"), out("b.flac")}));
    QVERIFY(QFile::exists(out("a.flac")) && QFile::exists(out("b.flac")));
    QVERIFY(m_platform->diagnostics.contains(R"(Input Options ("-t", "wav", "-v", "0.8"))"));
    QVERIFY(m_platform->diagnostics.contains(R"(Output Options ("-t", ".flac", "-c", "2"))"));
    // Written once for the batch, not once for each of its two files.
    QCOMPARE(m_platform->diagnostics.count("Done"), 1);
}

// With three files the progress goes 5, 33.3, 66.7, 0. The range from 30 to 40 therefore matches
// only the moment after the first file, and the second and third must start with -V. So the switch
// is read for each file and not once for the batch.
void BatchTest::verboseTurnedOnMidBatchReachesLaterFilesOnly()
{
    useFakeSox();
    m_window->soxView->addFilesToArray({in("1.wav"), in("2.wav"), in("3.wav")});
    connect(m_window->soxView, &SoxView::progressChanged, this, [this](double value) {
        if (value > 30 && value < 40)
            m_window->checkBox("verboseSwitch")->setChecked(true);
    });
    QVERIFY(run());
    const auto vectors = fakeVectors();
    QCOMPARE(vectors.size(), 3);
    QCOMPARE(vectors.at(0).first(), QStringLiteral("--no-glob"));
    QCOMPARE(vectors.at(1).first(), QStringLiteral("-V"));
    QCOMPARE(vectors.at(2).first(), QStringLiteral("-V"));
}

void BatchTest::formatChangedMidBatchWaitsForTheNextBatch()
{
    useFakeSox();
    m_window->soxView->addFilesToArray({in("1.wav"), in("2.wav")});
    bool changed = false;
    // The value 50 comes when the first of two files has ended and before the second starts, which
    // is the moment when a changed format could wrongly reach the same batch.
    connect(m_window->soxView, &SoxView::progressChanged, this, [&](double value) {
        if (value == 50.0 && !changed) {
            // Set before the checks, because a failed check in the lambda returns only from the
            // lambda. The test needs to know afterwards that this branch ran at all.
            changed = true;
            // The controls say that the batch keeps its choices.
            QVERIFY(!m_window->combo("toFormat")->isEnabled());
            QVERIFY(!m_window->field("volume")->isEnabled());
            QVERIFY(!m_window->combo("placement")->isEnabled());
            QVERIFY(m_window->checkBox("verboseSwitch")->isEnabled());
            // Disabling a control stops the user but not code, so the new values are really in the
            // controls while the batch is running.
            selectToFormat(".aiff");
            m_window->field("volume")->setText("2");
        }
    });
    QVERIFY(run());
    QVERIFY(changed);
    // Back as they were, each with its own state: a type without a quality offers none.
    QVERIFY(m_window->combo("toFormat")->isEnabled());
    QVERIFY(!m_window->combo("quality")->isEnabled());
    QVERIFY(!m_window->field("fromSampleRate")->isEnabled());
    const auto vectors = fakeVectors();
    // The second file still has the type .wav and no volume option, or the vector would begin with
    // -v. The sixth word, the staging name, is left out of the comparison.
    QCOMPARE(vectors.at(1).mid(0, 5),
             (QStringList{"--no-glob", in("2.wav"), "-t", ".wav", "--no-glob"}));
    QVERIFY(QFile::exists(out("2.wav")));
    QVERIFY(run());
    // The new volume arrives with the next batch, whose vectors begin with "-v", "2".
    QCOMPARE(fakeVectors().last().at(1), QStringLiteral("2"));
    QCOMPARE(m_window->soxView->outputFiles().last(), out("2.aiff"));
}

// Only the start of each sequence is listed: 5 when the batch begins, then the share of files
// ended. The odd literals are float results widened to double. A third of 100 is 33.333336 as a
// float, and the lists are compared exactly, so a double literal would not match.
void BatchTest::progressSteps_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QList<double>>("expectedStart");
    QTest::newRow("one") << 1 << QList<double>{5.0, 0.0};
    QTest::newRow("three") << 3 << QList<double>{5.0, double(33.333336f), double(66.66667f), 0.0};
    QTest::newRow("four") << 4 << QList<double>{5.0, 25.0, 50.0, 75.0, 0.0};
    QTest::newRow("forty") << 40 << QList<double>{5.0, 2.5, 5.0, double(7.5000005f)};
}

void BatchTest::progressSteps()
{
    QFETCH(int, files);
    QFETCH(QList<double>, expectedStart);
    useFakeSox();
    QStringList inputs;
    for (int i = 0; i < files; ++i)
        inputs << in(QStringLiteral("f%1.wav").arg(i));
    m_window->soxView->addFilesToArray(inputs);
    QList<double> values;
    connect(m_window->soxView, &SoxView::progressChanged, this,
            [&](double value) { values << value; });
    QVERIFY(run());
    // There is one value for the start, one for each file except the last, and the closing 0.
    // Three files give 5, 33.3, 66.7 and 0, which is four values. The last file resets the bar and
    // does not report 100.
    QCOMPARE(values.size(), files + 1);
    QCOMPARE(values.mid(0, expectedStart.size()), expectedStart);
    QCOMPARE(values.last(), 0.0);
    QCOMPARE(m_window->child<QProgressBar>("progressBar")->value(), 0);
    QCOMPARE(m_window->soxView->globalCounter(), files);
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
    QVERIFY(m_window->isIdle());
    QVERIFY(m_window->button("changeOutputButton")->isEnabled());
}

// Only what follows the last dot of the file name is replaced, so live.2004.mp3 keeps its 2004. A
// leading dot does not count as the start of an extension when another dot follows.
void BatchTest::outputNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::newRow("plain") << "/a/b/song.flac"
                           << "/out"
                           << "/out/song.wav";
    QTest::newRow("two dots") << "/a/b/live.2004.mp3"
                              << "/out"
                              << "/out/live.2004.wav";
    QTest::newRow("no extension") << "/a/b/take1"
                                  << "/out"
                                  << "/out/take1.wav";
    // Folder and name are joined with a slash whatever the folder ends in, so the root folder
    // gives two slashes.
    QTest::newRow("root folder") << "/a/song.flac"
                                 << "/"
                                 << "//song.wav";
    QTest::newRow("hidden") << "/a/.hidden.wav"
                            << "/out"
                            << "/out/.hidden.wav";
    // The dot belongs to the folder a.b. A search for the last dot in the whole path would cut the
    // name there.
    QTest::newRow("dot in folder only") << "/a.b/song"
                                        << "/out"
                                        << "/out/song.wav";
}

void BatchTest::outputNames()
{
    QFETCH(QString, input);
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QCOMPARE(OutputNaming::outputFileFor(input, folder, ".wav"), output);
}

// The existing column stands in for the files on disk, and outputs holds the names wanted, in
// input order. A taken name gets the lowest free number before its extension, starting at 1.
void BatchTest::existingAndSharedOutputNamesAreNeverReused_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("free") << QStringList{} << QStringList{"/o/song.wav"}
                          << QStringList{"/o/song.wav"};
    QTest::newRow("exists") << QStringList{"/o/song.wav"} << QStringList{"/o/song.wav"}
                            << QStringList{"/o/song1.wav"};
    QTest::newRow("the 1 exists too") << QStringList{"/o/song.wav", "/o/song1.wav"}
                                      << QStringList{"/o/song.wav"} << QStringList{"/o/song2.wav"};
    QTest::newRow("same name from two folders")
        << QStringList{} << QStringList{"/o/song.wav", "/o/song.wav", "/o/song.wav"}
        << QStringList{"/o/song.wav", "/o/song1.wav", "/o/song2.wav"};
    // A number never gives one input the name another gets by itself.
    QTest::newRow("a later input already named like a renamed one")
        << QStringList{"/o/a.wav"} << QStringList{"/o/a.wav", "/o/a1.wav"}
        << QStringList{"/o/a2.wav", "/o/a1.wav"};
    // The first input wants s1, which exists. It passes s11 and s12, which exist too, and s13,
    // which the second input gets by itself, and ends at s14. The number is added to the whole
    // name "s1", so s2 is never tried.
    QTest::newRow("s1 numbered up to a real s13")
        << QStringList{"/o/s1.wav", "/o/s11.wav", "/o/s12.wav"}
        << QStringList{"/o/s1.wav", "/o/s13.wav"} << QStringList{"/o/s14.wav", "/o/s13.wav"};
}

void BatchTest::existingAndSharedOutputNamesAreNeverReused()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, expected);
    const QSet<QString> present(existing.cbegin(), existing.cend());
    // Changes the list in place. The existence check is passed in as a function, so these rows
    // need no files.
    OutputNaming::avoidCollisions(outputs,
                                  [&](const QString &path) { return present.contains(path); });
    QCOMPARE(outputs, expected);
}

void BatchTest::realBatchLeavesExistingFilesAlone()
{
    QDir().mkpath(in("a"));
    QDir().mkpath(in("b"));
    // Each tone has its own length, which later tells whose sound ended up in which output: 0.3
    // seconds for a, 0.6 for b and 0.1 for the file already there.
    QVERIFY(makeTone(in("a/song.flac"), {}, 0.3));
    QVERIFY(makeTone(in("b/song.flac"), {}, 0.6));
    QVERIFY(makeTone(out("song.wav"), {}, 0.1));
    // Not audio at all, which shows that a name counts as taken because the file exists, whatever
    // it holds. With song and song1 both taken, numbering starts at song2.
    QFile keep(out("song1.wav"));
    QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("mine") == 4);
    keep.close();
    m_window->soxView->addFilesToArray({in("a/song.flac"), in("b/song.flac")});
    QVERIFY(run());
    QCOMPARE(m_window->soxView->outputFiles(), (QStringList{out("song2.wav"), out("song3.wav")}));
    QCOMPARE(soxi(out("song.wav"), 'D').toDouble(), 0.1);
    QFile mine(out("song1.wav"));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
    QCOMPARE(soxi(out("song2.wav"), 'D').toDouble(), 0.3);
    QCOMPARE(soxi(out("song3.wav"), 'D').toDouble(), 0.6);
}

// The names contain spaces, quotes, accents, a leading dash and wildcards. Read as a pattern,
// a[1].flac would match a1.flac, so that file alone is 0.3 seconds long: a mix-up would show as a
// wrong length and not pass unseen.
void BatchTest::awkwardNamesAreTakenLiterally()
{
    const QStringList names{"a b.flac",        "caf\u00e9 \u00e0 l'\u00e9t\u00e9.flac",
                            "it's \"q\".flac", "-dash.flac",
                            "a[1].flac",       "a1.flac",
                            "*.flac",          "?.flac"};
    for (const QString &name : names)
        QVERIFY2(makeTone(in(name), {}, name == "a1.flac" ? 0.3 : 0.6), qPrintable(name));
    m_window->soxView->addFilesToArray({m_dir->filePath("in")});
    QCOMPARE(m_window->soxView->inputFiles().size(), names.size());
    m_window->checkBox("verboseSwitch")->setChecked(true);
    QVERIFY(run());
    QVERIFY2(m_platform->logLines.isEmpty(), qPrintable(m_window->consoleText()));
    // As many outputs as inputs, so no name has replaced another and none was expanded into
    // several.
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files).size(), names.size());
    for (const QString &name : names) {
        // Drops the five characters of ".flac" before adding the new extension.
        const QString output = out(name.chopped(5) + ".wav");
        QCOMPARE(soxi(output, 'D').toDouble(), name == "a1.flac" ? 0.3 : 0.6);
    }
    QVERIFY(m_window->consoleText().contains("caf\u00e9 \u00e0 l'\u00e9t\u00e9"));
}

// The list accepts any text, and -d on its own is an option to sox. The entry has to reach sox as
// an absolute path below the current folder, while the list and the output name keep it as typed.
void BatchTest::editedEntryCanNeverBeReadAsAnOption()
{
    useFakeSox();
    m_window->soxView->addFilesToArray({in("x.wav")});
    m_window->soxView->setObjectValue("-d", "files", 0);
    QVERIFY(run());
    const QStringList vector = fakeVectors().value(0);
    QVERIFY(!vector.contains("-d"));
    QVERIFY(vector.contains(QDir::currentPath() + "/-d"));
    QCOMPARE(m_window->soxView->inputFiles(), QStringList{"-d"});
    QCOMPARE(m_window->soxView->outputFiles(), QStringList{out("-d.wav")});
}

void BatchTest::cancelDuringTheThirdOfFiveStopsTheRest()
{
    useFakeSox();
    // The fake stays busy on the input that matches f3.wav, so the batch stands still at its third
    // file until it is cancelled.
    m_fake->set("SLOW_MATCH", "f3.wav");
    QStringList inputs;
    for (int i = 1; i <= 5; ++i)
        inputs << in(QStringLiteral("f%1.wav").arg(i));
    m_window->soxView->addFilesToArray(inputs);
    QList<double> values;
    connect(m_window->soxView, &SoxView::progressChanged, this,
            [&](double value) { values << value; });
    m_window->button("runButton")->click();
    // Waits for the third output file and not for a fixed time, so the cancel comes while that
    // conversion is running, however slow the machine is.
    QVERIFY(QTest::qWaitFor([this] { return FakeSox::filesWritten(out("")) == 3; }, 20000));
    QVERIFY(!m_window->isIdle());
    m_window->button("cancelButton")->click();

    QVERIFY(m_window->waitForIdle());
    // Three files have ended as far as the counter goes: two converted and one cancelled. The last
    // two never started, as the three vectors below show.
    QCOMPARE(m_window->soxView->globalCounter(), 3);
    QCOMPARE(fakeVectors().size(), 3);
    // Nothing of the cancelled one is left, under its name or beside it.
    QCOMPARE(FakeSox::allFiles(out("")), (QStringList{"f1.wav", "f2.wav"}));
    // A conversion started late, or a file written late, gets time to appear before the same
    // checks are made again.
    QTest::qWait(300);
    QCOMPARE(FakeSox::allFiles(out("")), (QStringList{"f1.wav", "f2.wav"}));
    QCOMPARE(fakeVectors().size(), 3);
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
    QVERIFY(m_window->consoleText().contains("slow one started"));
    QCOMPARE(values.last(), 0.0);
    QCOMPARE(m_platform->diagnostics.count("Done"), 1);
    // Said as it is, on the bar and in the summary.
    QCOMPARE(m_window->child<QProgressBar>("progressBar")->text(), QStringLiteral("Cancelled"));
    // The three cancelled are f3, which was running, and f4 and f5, which had not started.
    QVERIFY2(m_window->statusText().startsWith("Cancelled: 2 converted, 3 cancelled in "),
             qPrintable(m_window->statusText()));
}

void BatchTest::cancelWithoutAChildDoesNothing()
{
    m_window->soxView->cancelTask();
    QVERIFY(m_platform->diagnostics.isEmpty());
    QVERIFY(m_window->isIdle());
    QCOMPARE(m_window->consoleText(), QString());
}

void BatchTest::closingTheWindowAsksFirst_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stop and quit") << true;
    QTest::newRow("keep converting") << false;
}

void BatchTest::closingTheWindowAsksFirst()
{
    QFETCH(bool, stop);
    useFakeSox();
    m_fake->set("SLOW_MATCH", "f2.wav");
    // Slow for only a second, so that with "keep converting" the batch can end by itself within
    // the test.
    m_fake->set("SLOW_SECONDS", "1");
    m_window->soxView->addFilesToArray({in("f1.wav"), in("f2.wav"), in("f3.wav")});
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([this] { return FakeSox::filesWritten(out("")) == 2; }, 20000));
    // The answer has to be queued before the close, because the question is asked during close()
    // and the scripted platform takes its answer from here.
    m_platform->confirmAnswers << stop;
    m_window->window->close();
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.at(0).message, QStringLiteral("Stop the batch and quit?"));
    QCOMPARE(m_platform->answersOffered.at(0), (QStringList{"Stop and quit", "Keep converting"}));
    // The window stays until the batch has ended; stopped, it then closes by itself.
    QVERIFY(m_window->window->isVisible());
    QVERIFY(m_window->waitForIdle());
    // Gives the window time to close after the batch has ended, and in the other row shows that it
    // stays open.
    QTest::qWait(100);
    QCOMPARE(m_window->window->isVisible(), !stop);
    // Stopped, the batch keeps f1, drops the half-written f2 and does not start f3. Otherwise all
    // three are converted.
    QCOMPARE(FakeSox::allFiles(out("")),
             stop ? QStringList{"f1.wav"} : (QStringList{"f1.wav", "f2.wav", "f3.wav"}));
    QCOMPARE(fakeVectors().size(), stop ? 2 : 3);
}

void BatchTest::aSignalToQuitDoesNotAsk()
{
    useFakeSox();
    m_fake->set("SLOW_MATCH", "f1.wav");
    m_window->soxView->addFilesToArray({in("f1.wav")});
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([this] { return FakeSox::filesWritten(out("")) == 1; }, 20000));
    // No answer has been queued here, and no question may be asked. The batch must still end
    // before the window disappears.
    m_window->window->closeWithoutAsking();
    QVERIFY(m_platform->questions.isEmpty());
    QVERIFY(m_window->waitForIdle());
    QVERIFY(QTest::qWaitFor([this] { return !m_window->window->isVisible(); }, 5000));
}

// A worker process stands between the window and sox. Frozen, it cannot act on a cancel, so the
// window has to end the batch without its help.
void BatchTest::cancelEndsAStoppedWorkersBatchWithinTwoSeconds()
{
    useFakeSox();
    m_fake->set("SLOW_MATCH", "f1.wav");
    m_window->soxView->addFilesToArray({in("f1.wav"), in("f2.wav")});
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([this] { return FakeSox::filesWritten(out("")) == 1; }, 20000));
    // The worker whose sox runs, stopped: it hears neither the stop nor anything else.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(getpid()));
    QVERIFY(children.open(QIODevice::ReadOnly));
    qint64 worker = 0;
    // The worker is the child that has a child of its own, namely the running sox. The list may
    // end in a space, which gives an empty piece; that reads as 0, and no such file opens.
    for (const QByteArray &pid : children.readAll().split(' ')) {
        QFile below(QStringLiteral("/proc/%1/task/%1/children").arg(pid.trimmed().toLongLong()));
        if (below.open(QIODevice::ReadOnly) && !below.readAll().trimmed().isEmpty())
            worker = pid.trimmed().toLongLong();
    }
    QVERIFY(worker > 0);
    // SIGSTOP cannot be caught or ignored, so the worker is certain to stand still.
    QCOMPARE(::kill(pid_t(worker), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    m_window->button("cancelButton")->click();
    // The wait is longer than the two seconds allowed, so a batch that ends late fails the next
    // check with its measured time and not just as a timeout.
    QVERIFY(m_window->waitForIdle(5000));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_window->stateOfRow(0), FileResult::State::Cancelled);
    // The batch may count as ended before the last files are gone, so the folder is polled until
    // it is empty.
    QTRY_COMPARE_WITH_TIMEOUT(FakeSox::allFiles(out("")), QStringList(), 5000);
}

void BatchTest::theStallLimitIsChosenInTheMenuAndRemembered()
{
    const auto *menu = m_window->child<QMenu>("stallLimitMenu");
    QVERIFY(menu);
    QAction *checked = nullptr;
    QAction *twoMinutes = nullptr;
    // The choices are found by the seconds stored in their data, so the wording of the menu does
    // not matter here.
    for (QAction *choice : menu->actions()) {
        if (choice->isChecked())
            checked = choice;
        if (choice->data().toInt() == 120)
            twoMinutes = choice;
    }
    QVERIFY(checked && twoMinutes);
    QCOMPARE(checked->data().toInt(), Settings::defaultStallSeconds);
    QCOMPARE(m_window->soxView->choices().batchChoices().stallSeconds,
             Settings::defaultStallSeconds);
    // Acts like a click on the entry, which has to change both the stored setting and the choice a
    // batch will use.
    twoMinutes->trigger();
    QCOMPARE(m_platform->settings.value(Settings::stallSecondsKey).toInt(), 120);
    QCOMPARE(m_window->soxView->choices().batchChoices().stallSeconds, 120);
    // The next window starts with it.
    m_window = std::make_unique<TestWindow>(*m_platform);
    const auto *again = m_window->child<QMenu>("stallLimitMenu");
    QVERIFY(again);
    const QList<QAction *> choices = again->actions();
    QVERIFY(std::any_of(choices.cbegin(), choices.cend(), [](const QAction *choice) {
        return choice->isChecked() && choice->data().toInt() == 120;
    }));
}

// The fake exits with code 2 for every file. Each failure brings its own log line, beep and sox
// message, while the batch still reaches its single "Finished."
void BatchTest::failuresAreReportedAndTheBatchGoesOn()
{
    useFakeSox("exit");
    m_window->soxView->addFilesToArray({in("1.wav"), in("2.wav"), in("3.wav")});
    QVERIFY(run());
    QCOMPARE(m_platform->logLines, QStringList(3, "Error: Task exited with code 2"));
    QCOMPARE(m_platform->beeps, 3);
    QCOMPARE(m_window->consoleText().count("failing on purpose"), 3);
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
}

void BatchTest::missingSoxEndsTheBatchIdle()
{
    m_platform->soxPath = m_dir->filePath("no/sox/here");
    m_window->soxView->addFilesToArray({in("1.wav"), in("2.wav")});
    QVERIFY(run());
    QVERIFY(m_window->consoleText().contains(m_dir->filePath("no/sox/here")));
    QVERIFY(m_window->consoleText().contains("SoX must be installed"));
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
    // Two files but one lookup, so the path is found once for the batch and then kept.
    QCOMPARE(m_platform->soxLookups, 1);
    QCOMPARE(m_window->soxView->progress(), 0.0);
}

void BatchTest::soxNowhereSaysSoAndHowToInstallIt()
{
    m_platform->soxPath.clear();
    // Three slots find sox missing at about the same time, which is what could print the message
    // three times.
    m_window->setJobs(3);
    m_window->soxView->addFilesToArray({in("1.wav"), in("2.wav"), in("3.wav")});
    QVERIFY(run());
    const QString text = m_window->consoleText();
    // Once for the batch, not once for every conversion slot that found it so.
    QCOMPARE(text.count("SoX was not found"), 1);
    QVERIFY2(text.contains("SoX was not found: it is neither beside this program nor on PATH") &&
                 text.contains("apt-get install sox libsox-fmt-all"),
             qPrintable(text));
    // That message belongs to a known path that fails to start. Here there is no path to name.
    QVERIFY(!text.contains("Could not start SoX at"));
    const QString summary = m_window->statusText();
    QVERIFY2(summary.startsWith("0 converted, 3 not started in"), qPrintable(summary));
}

void BatchTest::consoleKeepsEveryLineSoxWrote_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("jobs");
    QTest::newRow("quiet, one at a time") << false << 1;
    QTest::newRow("verbose, one at a time") << true << 1;
    QTest::newRow("verbose, three at once") << true << 3;
}

// Compares quiet and verbose runs, and three at once, where the messages of different sox
// processes could run into each other.
void BatchTest::consoleKeepsEveryLineSoxWrote()
{
    QFETCH(bool, verbose);
    QFETCH(int, jobs);
    QStringList inputs;
    for (const char *name : {"bad1.flac", "bad2.flac", "bad3.flac"}) {
        QFile file(in(name));
        // The first four bytes are the FLAC marker, but no valid stream follows, so sox fails on
        // each file with a message of its own.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("fLaC but nothing after it") > 0);
        inputs << in(name);
    }
    m_window->soxView->addFilesToArray(inputs);
    m_window->checkBox("verboseSwitch")->setChecked(verbose);
    m_window->setJobs(jobs);
    QVERIFY(run());
    const QString text = m_window->consoleText();
    // Each of sox's messages starts a line of its own; none is glued to the one before.
    const QString fail = m_platform->soxPath + " FAIL";
    QCOMPARE(text.count(fail), 3);
    // Looks at every occurrence: each must be at the very start of the text or right after a line
    // break.
    for (qsizetype at = text.indexOf(fail); at >= 0; at = text.indexOf(fail, at + 1))
        QVERIFY2(at == 0 || text.at(at - 1) == '\n', qPrintable(text));
    QVERIFY(text.endsWith("\nFinished.\n"));
}

void BatchTest::repeatedNamesCostAboutTheSameAsUniqueOnes()
{
    // 2,000 inputs of one name: every name is tried about once, not once for every earlier one.
    QStringList outputs(2000, "/o/song.wav");
    int looks = 0;
    // Nothing exists on disk here, so the collisions come only from the list itself. The function
    // counts how often it is asked.
    OutputNaming::avoidCollisions(outputs, [&](const QString &) {
        ++looks;
        return false;
    });
    QCOMPARE(outputs.at(1), QStringLiteral("/o/song1.wav"));
    QCOMPARE(outputs.last(), QStringLiteral("/o/song1999.wav"));
    // Twice per name is allowed, 4,000 in all. Starting again from 1 for every name would take
    // about two million tries.
    QVERIFY2(looks <= 2 * 2000, qPrintable(QString::number(looks)));
    QCOMPARE(QSet<QString>(outputs.cbegin(), outputs.cend()).size(), 2000);
}

void BatchTest::finishedBatchSaysSoOnTheBar()
{
    useFakeSox();
    m_window->soxView->addFilesToArray({in("1.wav"), in("2.wav")});
    auto *bar = m_window->child<QProgressBar>("progressBar");
    QString during;
    // Keeps the bar's text from the moment the value is 5 and leaves it alone for later values,
    // since after the batch the bar shows something else.
    connect(m_window->soxView, &SoxView::progressChanged, this,
            [&](double value) { during = value == 5.0 ? bar->text() : during; });
    QVERIFY(run());
    QCOMPARE(during, QStringLiteral("5%"));
    // The value is back at 0 while the text says Finished, so the text cannot be the usual
    // percentage.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->text(), QStringLiteral("Finished"));
}

void BatchTest::statusCountsTheFilesTheBarShows()
{
    useFakeSox();
    m_fake->set("SLOW_MATCH", "f2.wav");
    m_fake->set("SLOW_SECONDS", "2");
    // Three at once lets f1 and f3 end while f2 is still busy.
    m_window->setJobs(3);
    m_window->soxView->addFilesToArray({in("f1.wav"), in("f2.wav"), in("f3.wav")});
    auto *bar = m_window->child<QProgressBar>("progressBar");
    m_window->button("runButton")->click();
    // Two of three ended, the third still converting: the line below says the same as the bar.
    QVERIFY(QTest::qWaitFor([bar] { return bar->value() == 67; }, 20000));
    const QString status = m_window->statusText();
    QVERIFY2(status.startsWith("2 of 3 files"), qPrintable(status));
    QVERIFY(m_window->waitForIdle());
}

void BatchTest::childrenRunNicerUnlessTurnedOff()
{
    useFakeSox("nice");
    m_window->soxView->addFilesToArray({in("a.wav")});
    m_window->checkBox("verboseSwitch")->setChecked(true);
    // The expected values are relative to the test's own niceness, because the test may itself
    // have been started with a raised one.
    const int own = getpriority(PRIO_PROCESS, 0);
    QVERIFY(run());
    QVERIFY2(m_window->consoleText().contains(
                 QStringLiteral("niceness=%1").arg(own + Settings::childNiceIncrement)),
             qPrintable(m_window->consoleText()));
    // Changed in the settings without a new window, so the second batch has to read the value
    // afresh.
    m_platform->settings.insert(Settings::lowerChildPriorityKey, "0");
    QVERIFY(run());
    // The line break ends the number. Without it, an own niceness of 1 would also be found in
    // "niceness=10".
    QVERIFY2(m_window->consoleText().contains(QStringLiteral("niceness=%1\n").arg(own)),
             qPrintable(m_window->consoleText()));
}

// A batch works on the list as it was when it started. Edits, removals and additions made
// meanwhile change only what the window shows and what the next batch converts.
void BatchTest::listChangedDuringABatchAppliesToTheNextOne()
{
    useFakeSox();
    m_fake->set("SLOW_MATCH", "f2.wav");
    m_fake->set("SLOW_SECONDS", "1");
    m_window->soxView->addFilesToArray({in("f1.wav"), in("f2.wav"), in("f3.wav")});
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([this] { return FakeSox::filesWritten(out("")) == 2; }, 20000));
    // Mid-batch: edit the third entry, remove the first, add one.
    m_window->soxView->setObjectValue(in("edited.wav"), "files", 2);
    m_window->table()->selectRow(0);
    m_window->soxView->removeFile();
    m_window->soxView->addFilesToArray({in("added.wav")});
    QVERIFY(m_window->waitForIdle());

    const auto vectors = fakeVectors();
    QCOMPARE(vectors.size(), 3);
    // Word 0 of the vector is --no-glob and word 1 the input. The third file is still f3.wav,
    // although its entry was edited before it started.
    QCOMPARE(vectors.at(2).mid(1, 1), QStringList{in("f3.wav")});
    QCOMPARE(m_window->soxView->outputFiles().at(2), out("f3.wav"));
    QCOMPARE(m_window->soxView->inputFiles(),
             (QStringList{in("f2.wav"), in("edited.wav"), in("added.wav")}));
    QVERIFY(run());
    // The first batch left three vectors and the second adds three. Index 4 is therefore the
    // second file of the second batch, the edited entry.
    QCOMPARE(fakeVectors().size(), 6);
    QCOMPARE(fakeVectors().at(4).mid(1, 1), QStringList{in("edited.wav")});
}

// Supplies main() with the application object that the widgets need. The generated .moc is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(BatchTest)
#include "tst_batch.moc"
