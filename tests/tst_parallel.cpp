// SPDX-License-Identifier: GPL-3.0-or-later
// Several conversions side by side, the result of every file and the run summary.
#include "FakeSox.h"
#include "SoxTools.h"
#include "TestWindow.h"
#include "app/FileTableModel.h"
#include "core/TaskWrap.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace
{

using State = FileResult::State;

int openFileDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

class ParallelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void jobsControlIsRememberedAndBoundedByTheCores();
    void twelveRealFilesWithFourJobsAllConvertInWholeBlocks();
    void neverMoreChildrenThanJobsAndAChangeWaitsForTheNextRun();
    void cancelWithFourRunningLeavesNoPartialFile();
    void cancelNeverWaitsForChildrenIgnoringTerminate_data();
    void cancelNeverWaitsForChildrenIgnoringTerminate();
    void failuresMixedWithSuccessesShowInRowsAndSummary_data();
    void failuresMixedWithSuccessesShowInRowsAndSummary();
    void resultsClearAtTheNextRunAndEditsLoseThem();
    void aResultUpdatesOnlyItsOwnRow();
    void theListFollowsTheStartingFileUntilThePersonScrollsIt();
    void aRunningFileCannotBeRemoved();
    void missingSoxEndsAParallelBatchOnce();

private:
    QString in(const QString &name) const { return m_dir->filePath("in/" + name); }
    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }
    // The pool is tested with more slots than a small machine's cores, which is all the control
    // offers there.
    void setJobs(int jobs) { m_window->setJobs(jobs); }
    void useFakeSox(const QString &mode)
    {
        m_fake.reset();
        m_fake = std::make_unique<FakeSox>(*m_platform, *m_dir, mode);
    }
    QStringList addFakeInputs(int count);
    State stateOfRow(int row) const { return m_window->stateOfRow(row); }
    QString tipOfRow(int row) const { return m_window->tipOfRow(row); }
    QString summary() const { return m_window->statusText(); }
    int fakeRuns() const { return m_fake->runs(); }
    bool run() { return m_window->run(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
    std::unique_ptr<FakeSox> m_fake;
};

void ParallelTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char *folder : {"in", "out"})
        QVERIFY(QDir().mkpath(m_dir->filePath(QLatin1String(folder))));
    m_platform = std::make_unique<ScriptedPlatform>();
    m_platform->settings.insert("path", m_dir->filePath("out"));
    m_window = std::make_unique<TestWindow>(*m_platform);
}

void ParallelTest::cleanup()
{
    m_window.reset();
    m_fake.reset();
    m_platform.reset();
    m_dir.reset();
}

QStringList ParallelTest::addFakeInputs(int count)
{
    QStringList inputs;
    for (int i = 0; i < count; ++i)
        inputs << in(QStringLiteral("f%1.wav").arg(i, 2, 10, QChar('0')));
    m_window->soxView->addFilesToArray(inputs);
    return inputs;
}

void ParallelTest::jobsControlIsRememberedAndBoundedByTheCores()
{
    QSpinBox *jobs = m_window->child<QSpinBox>("parallelJobs");
    QCOMPARE(jobs->value(), 1);
    QCOMPARE(jobs->minimum(), 1);
    QCOMPARE(jobs->maximum(), std::max(1, QThread::idealThreadCount()));
    jobs->setValue(jobs->maximum());
    QCOMPARE(m_platform->settings.value("jobs").toInt(), jobs->maximum());
    TestWindow next(*m_platform);
    QCOMPARE(next.child<QSpinBox>("parallelJobs")->value(), jobs->maximum());
    m_platform->settings.insert("jobs", 100000);
    TestWindow clamped(*m_platform);
    QCOMPARE(clamped.child<QSpinBox>("parallelJobs")->value(), jobs->maximum());
}

void ParallelTest::twelveRealFilesWithFourJobsAllConvertInWholeBlocks()
{
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("tone %1").arg(i);
        QVERIFY(SoxTools::makeTone(in(names.last() + ".flac"), {"-r", "44100", "-c", "2"}, 0.3));
    }
    m_window->soxView->addFilesToArray({m_dir->filePath("in")});
    setJobs(4);
    m_window->checkBox("verboseSwitch")->setChecked(true);
    m_window->combo("channels")->setCurrentIndex(1);
    QList<double> progress;
    connect(m_window->soxView, &SoxView::progressChanged, this,
            [&](double value) { progress << value; });
    QVERIFY(run());

    const QString text = m_window->consoleText();
    QCOMPARE(text.count("Finished."), 1);
    for (const QString &name : names) {
        QCOMPARE(SoxTools::soxi(out(name + ".wav"), 'c'), QStringLiteral("1"));
        const qsizetype start = text.indexOf("Input File     : '" + in(name + ".flac") + "'");
        const qsizetype end = text.indexOf("Output File    : '", start);
        QVERIFY2(start >= 0 && end > start, qPrintable(name));
        // Nothing of another conversion inside this one's block.
        QCOMPARE(text.mid(start, end - start).count("Input File"), 1);
    }
    // The same series as one at a time: 5, then 100 × ended ÷ 12 after every file but the last.
    QCOMPARE(progress.size(), 12 + 1);
    QCOMPARE(progress.first(), 5.0);
    for (int ended = 1; ended < 12; ++ended)
        QCOMPARE(progress.at(ended), double(float(ended) / 12.0f * 100.0f));
    QCOMPARE(progress.last(), 0.0);
    for (int row = 0; row < 12; ++row) {
        QCOMPARE(stateOfRow(row), State::Converted);
        QCOMPARE(tipOfRow(row), m_window->soxView->outputFiles().at(row));
    }
    QVERIFY2(summary().startsWith("12 converted in "), qPrintable(summary()));
}

void ParallelTest::neverMoreChildrenThanJobsAndAChangeWaitsForTheNextRun()
{
    useFakeSox("alive");
    m_fake->set("SECONDS", "0.3");
    addFakeInputs(8);
    int most = 0;
    QTimer counter;
    connect(&counter, &QTimer::timeout, this, [&] { most = std::max(most, m_fake->alive()); });
    counter.start(5);

    // How many overlap depends on the machine's load; never more than asked for.
    setJobs(3);
    QVERIFY(run());
    QVERIFY2(most > 1 && most <= 3, qPrintable(QString::number(most)));
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files).size(), 8);

    // Raised during a batch: that batch keeps its count.
    most = 0;
    setJobs(1);
    bool raised = false;
    connect(m_window->soxView, &SoxView::progressChanged, this, [&](double value) {
        if (value > 0 && !raised) {
            raised = true;
            setJobs(4);
        }
    });
    QVERIFY(run());
    QCOMPARE(most, 1);
    most = 0;
    QVERIFY(run());
    QVERIFY2(most > 1 && most <= 4, qPrintable(QString::number(most)));
}

void ParallelTest::cancelWithFourRunningLeavesNoPartialFile()
{
    useFakeSox("args");
    m_fake->set("SLOW_MATCH", "/in/");
    addFakeInputs(8);
    setJobs(4);
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return FakeSox::filesWritten(out("")) == 4; }, 20000));
    const int descriptors = openFileDescriptors();
    m_window->button("cancelButton")->click();

    QVERIFY(m_window->waitForIdle());
    QVERIFY(FakeSox::allFiles(out("")).isEmpty());
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
    QCOMPARE(m_platform->diagnostics.count("Done"), 1);
    QCOMPARE(m_window->soxView->progress(), 0.0);
    QTest::qWait(300);
    QCOMPARE(fakeRuns(), 4);
    QVERIFY(FakeSox::allFiles(out("")).isEmpty());
    for (int row = 0; row < 4; ++row)
        QCOMPARE(stateOfRow(row), State::Cancelled);
    // Never started: marked too, with the reason.
    QCOMPARE(stateOfRow(5), State::Cancelled);
    QCOMPARE(tipOfRow(5), QStringLiteral("Cancelled before it started"));
    QVERIFY2(summary().startsWith("Cancelled: 0 converted, 8 cancelled in "),
             qPrintable(summary()));
    QVERIFY(openFileDescriptors() < descriptors);
}

void ParallelTest::cancelNeverWaitsForChildrenIgnoringTerminate_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("four at once") << 4;
}

void ParallelTest::cancelNeverWaitsForChildrenIgnoringTerminate()
{
    QFETCH(int, jobs);
    useFakeSox("stubborn");
    addFakeInputs(jobs + 2);
    setJobs(jobs);
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return FakeSox::filesWritten(out("")) == jobs; }, 20000));
    QElapsedTimer timer;
    timer.start();
    m_window->button("cancelButton")->click();
    const qint64 clickTook = timer.elapsed();
    QVERIFY2(clickTook < 500, qPrintable(QString::number(clickTook)));
    QVERIFY(!m_window->button("cancelButton")->isEnabled());
    QVERIFY(!m_window->button("runButton")->isEnabled());

    // The event loop keeps turning while the children take their grace time.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(100);
    QVERIFY(m_window->waitForIdle(4 * BatchRun::stopGraceMs));
    const qint64 ended = timer.elapsed();
    QVERIFY2(ended >= BatchRun::stopGraceMs - 200 && ended < 2 * BatchRun::stopGraceMs,
             qPrintable(QString::number(ended)));
    QVERIFY2(ticks > 2, qPrintable(QString::number(ticks)));
    QVERIFY(FakeSox::allFiles(out("")).isEmpty());
    QCOMPARE(fakeRuns(), jobs);
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
    for (int row = 0; row < jobs; ++row)
        QCOMPARE(stateOfRow(row), State::Cancelled);
}

void ParallelTest::failuresMixedWithSuccessesShowInRowsAndSummary_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("three at once") << 3;
}

void ParallelTest::failuresMixedWithSuccessesShowInRowsAndSummary()
{
    QFETCH(int, jobs);
    QStringList inputs;
    for (int i = 0; i < 4; ++i) {
        inputs << in(QStringLiteral("good%1.flac").arg(i));
        QVERIFY(SoxTools::makeTone(inputs.last()));
    }
    QFile junk(in("junk.wav"));
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not audio at all") > 0);
    junk.close();
    inputs.insert(1, in("missing.flac"));
    inputs.insert(4, in("junk.wav"));
    m_window->soxView->addFilesToArray(inputs);
    setJobs(jobs);
    QVERIFY(run());

    QCOMPARE(m_platform->logLines.size(), 2);
    QCOMPARE(m_platform->beeps, 2);
    for (int row = 0; row < inputs.size(); ++row) {
        const bool bad = row == 1 || row == 4;
        QCOMPARE(stateOfRow(row), bad ? State::Failed : State::Converted);
        QVERIFY(!m_window->table()->model()->index(row, 0).data(Qt::DecorationRole).isNull());
        if (!bad)
            QCOMPARE(tipOfRow(row), m_window->soxView->outputFiles().at(row));
    }
    QVERIFY2(tipOfRow(1).startsWith("SoX exited with status 2: "), qPrintable(tipOfRow(1)));
    QVERIFY2(tipOfRow(1).contains("can't open input file"), qPrintable(tipOfRow(1)));
    // A plain reason first, in the row itself; SoX's own words stay in its tooltip.
    const auto cell = [this](int row) { return m_window->table()->model()->index(row, 0); };
    QCOMPARE(cell(1).data().toString(), QStringLiteral("Failed \u2014 File not found"));
    QCOMPARE(cell(4).data(FileTableModel::PlainReasonRole).toString(),
             QStringLiteral("Not an audio file SoX can read"));
    QVERIFY(cell(4)
                .data(Qt::AccessibleDescriptionRole)
                .toString()
                .startsWith("Failed, Not an audio file SoX can read: "));
    QVERIFY(cell(0).data(FileTableModel::PlainReasonRole).toString().isEmpty());
    // And in the console, once for each.
    QCOMPARE(m_window->consoleText().count("missing.flac failed: File not found"), 1);
    QCOMPARE(m_window->consoleText().count("junk.wav failed: Not an audio file SoX can read"), 1);
    // The status in a word, and the name each output got, in columns of their own.
    const auto column = [this](int row, int at) {
        return m_window->table()->model()->index(row, at).data().toString();
    };
    QCOMPARE(column(0, FileTableModel::StatusColumn), QStringLiteral("Converted"));
    QCOMPARE(column(1, FileTableModel::NameColumn), QStringLiteral("missing.flac"));
    QCOMPARE(column(0, FileTableModel::OutputColumn),
             QFileInfo(m_window->soxView->outputFiles().at(0)).fileName());
    QCOMPARE(column(1, FileTableModel::OutputColumn), QString());
    QVERIFY2(summary().startsWith("4 converted, 2 failed in "), qPrintable(summary()));
    // Next Failure goes from one failed row to the next, round the end; the summary stays,
    // each failure's words are in its row.
    QAction *next = m_window->child<QAction>("actionNextFailure");
    const QString summaryBefore = summary();
    for (const int row : {1, 4, 1}) {
        next->trigger();
        QCOMPARE(m_window->table()->currentIndex().row(), row);
        QCOMPARE(summary(), summaryBefore);
    }

    // Sorted by name the other way round, each row keeps its file, and Next Failure goes down
    // the rows as shown.
    QTableView *table = m_window->table();
    table->sortByColumn(FileTableModel::NameColumn, Qt::DescendingOrder);
    QCOMPARE(column(0, FileTableModel::NameColumn), QStringLiteral("missing.flac"));
    QCOMPARE(column(1, FileTableModel::NameColumn), QStringLiteral("junk.wav"));
    QCOMPARE(column(5, FileTableModel::NameColumn), QStringLiteral("good0.flac"));
    QCOMPARE(column(1, FileTableModel::StatusColumn).left(6), QStringLiteral("Failed"));
    table->setCurrentIndex(table->model()->index(3, 0));
    for (const int row : {0, 1, 0}) {
        next->trigger();
        QCOMPARE(table->currentIndex().row(), row);
    }
    // Only the problems; a shown row removed takes its own file off the list.
    m_window->child<QAction>("actionProblemsOnly")->trigger();
    QCOMPARE(table->model()->rowCount(), 2);
    table->selectRow(1);
    m_window->soxView->removeFile();
    QCOMPARE(m_window->soxView->inputFiles().size(), 5);
    QVERIFY(!m_window->soxView->inputFiles().contains(in("junk.wav")));
    QCOMPARE(column(0, FileTableModel::NameColumn), QStringLiteral("missing.flac"));
    // Back to the list's order, every row again.
    m_window->child<QAction>("actionProblemsOnly")->trigger();
    table->sortByColumn(-1, Qt::AscendingOrder);
    QCOMPARE(table->model()->rowCount(), 5);
    QCOMPARE(column(1, FileTableModel::NameColumn), QStringLiteral("missing.flac"));
}

void ParallelTest::resultsClearAtTheNextRunAndEditsLoseThem()
{
    useFakeSox("exit");
    addFakeInputs(4);
    setJobs(2);
    QVERIFY(run());
    for (int row = 0; row < 4; ++row)
        QCOMPARE(stateOfRow(row), State::Failed);
    QCOMPARE(tipOfRow(0), QStringLiteral("SoX exited with status 2: fake sox: failing on purpose"));

    m_window->soxView->setObjectValue(in("edited.wav"), "files", 1);
    QCOMPARE(stateOfRow(1), State::None);
    m_window->table()->selectRow(0);
    m_window->soxView->removeFile();
    QCOMPARE(stateOfRow(0), State::None);
    QCOMPARE(stateOfRow(1), State::Failed);
    QCOMPARE(m_window->table()
                 ->model()
                 ->index(0, FileTableModel::NameColumn)
                 .data(Qt::EditRole)
                 .toString(),
             in("edited.wav"));

    useFakeSox("args");
    bool sawOldResult = false;
    connect(m_window->soxView, &SoxView::progressChanged, this, [&](double value) {
        if (value == 5.0)
            for (int row = 0; row < 3; ++row)
                sawOldResult = sawOldResult || stateOfRow(row) == State::Failed;
    });
    QVERIFY(run());
    QVERIFY(!sawOldResult);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(stateOfRow(row), State::Converted);
}

void ParallelTest::aResultUpdatesOnlyItsOwnRow()
{
    useFakeSox("args");
    addFakeInputs(30);
    setJobs(4);
    // Worker threads hold a descriptor each while they live: the shared pool's go as soon as
    // they are idle, and a first batch starts the rest, so that what is counted is what a
    // second batch leaves behind.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    QVERIFY(run());
    QTest::qWait(2 * FileTableModel::refreshIntervalMs);
    QAbstractItemModel *model = m_window->table()->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    const int descriptors = openFileDescriptors();
    QVERIFY(run());
    QTest::qWait(2 * FileTableModel::refreshIntervalMs);
    QCOMPARE(resets.size(), 0);
    // One change clears the old results; every other one touches a single row, and at most
    // three times (converting, checking, converted), fewer where they fell into one refresh.
    QVERIFY(changes.size() > 30 && changes.size() <= 1 + 30 * 3);
    QSet<int> touched;
    for (qsizetype i = 1; i < changes.size(); ++i) {
        const int row = changes.at(i).at(0).toModelIndex().row();
        QCOMPARE(changes.at(i).at(1).toModelIndex().row(), row);
        touched << row;
    }
    QCOMPARE(touched.size(), 30);
    // What the children and their threads held is let go soon after the end; a leak never is.
    QVERIFY(QTest::qWaitFor([&] { return openFileDescriptors() <= descriptors + 2; }, 5000));
    QThreadPool::globalInstance()->setExpiryTimeout(30000);
}

void ParallelTest::theListFollowsTheStartingFileUntilThePersonScrollsIt()
{
    useFakeSox("alive");
    m_fake->set("SECONDS", "0.1");
    addFakeInputs(40);
    setJobs(1);
    QTableView *table = m_window->table();
    QScrollBar *bar = table->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const auto started = [this](int row) { return stateOfRow(row) != State::Waiting; };
    // The person looks at the end of the list while the first files run: the list comes back
    // to the file that starts.
    bar->setValue(bar->maximum());
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return started(1); }, 20000));
    QCOMPARE(bar->value(), 0);
    // Scrolled during the batch, it stays where the person left it.
    bar->setValue(bar->maximum());
    const int fileNow = m_fake->runs();
    QVERIFY(QTest::qWaitFor([&] { return m_fake->runs() >= fileNow + 3; }, 20000));
    QCOMPARE(bar->value(), bar->maximum());
    m_window->button("cancelButton")->click();
    QVERIFY(m_window->waitForIdle());
    // Until the next batch.
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return started(1); }, 20000));
    QCOMPARE(bar->value(), 0);
    m_window->button("cancelButton")->click();
    QVERIFY(m_window->waitForIdle());
}

void ParallelTest::aRunningFileCannotBeRemoved()
{
    // Gone from the list, a file of the running batch would go on converting out of sight:
    // Remove keeps it and says why, and takes the rest of the selection.
    useFakeSox("args");
    m_fake->set("SLOW_MATCH", "slow");
    const QStringList inputs{in("slow.wav"), in("b.wav"), in("c.wav")};
    m_window->soxView->addFilesToArray(inputs);
    m_window->button("runButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return stateOfRow(0) == State::Converting; }, 20000));
    QTableView *table = m_window->table();
    table->selectRow(0);
    m_window->child<QAction>("actionRemove")->trigger();
    QCOMPARE(m_window->soxView->inputFiles(), inputs);
    QCOMPARE(m_platform->beeps, 1);
    QCOMPARE(m_window->statusText(),
             QStringLiteral("A file of the running batch stays in the list until it has ended; "
                            "Cancel stops the batch"));
    // One added during the batch is not in it.
    m_window->soxView->addFilesToArray({in("later.wav")});
    table->selectAll();
    m_window->soxView->removeFile();
    QCOMPARE(m_window->soxView->inputFiles(), inputs);
    QCOMPARE(stateOfRow(0), State::Converting);
    m_window->button("cancelButton")->click();
    QVERIFY(m_window->waitForIdle());
    QCOMPARE(stateOfRow(0), State::Cancelled);
    // Once the batch has ended, they may go.
    table->selectAll();
    m_window->soxView->removeFile();
    QVERIFY(m_window->soxView->inputFiles().isEmpty());
}

void ParallelTest::missingSoxEndsAParallelBatchOnce()
{
    m_platform->soxPath = m_dir->filePath("no/sox");
    addFakeInputs(6);
    setJobs(3);
    QVERIFY(run());
    QTest::qWait(100);
    QVERIFY(m_window->isIdle());
    QCOMPARE(m_window->consoleText().count("Finished."), 1);
    QCOMPARE(m_platform->diagnostics.count("Done"), 1);
    QVERIFY(m_window->consoleText().contains("SoX must be installed"));
    QVERIFY2(summary().startsWith("0 converted, 6 not started"), qPrintable(summary()));
}

QTEST_MAIN(ParallelTest)
#include "tst_parallel.moc"
