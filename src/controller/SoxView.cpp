/*
 * Ties the window's controls to the conversion: it gathers input paths, reads the format controls
 * into sox options, runs a batch and writes each outcome back to its row. runSox copies the list
 * first, and from then on a position indexes the batch inputs, ids, states and output files alike,
 * while the table may change underneath. The batch's signals lead back through markConverting,
 * continueTask and finishTask, which all record through setResult. The outlets must be set before
 * the launch methods run, since these use them at once.
 */
#include "SoxView.h"

#include "AudioFiles.h"
#include "Dialogs.h"
#include "ListText.h"
#include "OptionWords.h"
#include "OutputNaming.h"
#include "platform/NativePath.h"
#include "platform/Platform.h"
#include "task/ConsoleSink.h"
#include "task/SoxInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>
#include <algorithm>

namespace
{

// The word an item carries; the marker for a pop-up without one.
QString wordOf(const QComboBox *popup)
{
    // currentData is invalid when no item is current or the item has no data set.
    const QVariant word = popup->currentData();
    return word.isValid() ? word.toString() : OptionWords::noOption;
}

} // namespace

// The output path is read from m_settings, so that member must stay declared before m_outputPath:
// members are built in the order of their declaration.
SoxView::SoxView(Platform &platform, Dialogs &dialogs, QObject *parent)
    : QObject(parent), m_platform(platform), m_dialogs(dialogs), m_settings(platform),
      m_outputPath(m_settings.outputFolder())
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Limits redraws of the bar: setProgress starts the timer, and the value shown is the newest
    // one when it fires.
    m_progressRefresh.setSingleShot(true);
    m_progressRefresh.setInterval(refreshIntervalMs);
    connect(&m_progressRefresh, &QTimer::timeout, this,
            [this] { m_outlets.progressBar->setValue(qRound(m_progress)); });
}

SoxView::~SoxView() = default;

void SoxView::applicationWillFinishLaunching()
{
    m_outlets.outputPathLine->setText(m_outputPath);
    m_outlets.cancelButton->setEnabled(false);
}

void SoxView::applicationDidFinishLaunching()
{
    QTableView *table = m_outlets.inputTable;
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DropOnly);
    table->setDefaultDropAction(Qt::CopyAction);
    table->setDropIndicatorShown(false);
    m_outlets.channels->setCurrentIndex(0);
    // The jobs box is optional; without it runSox uses one slot.
    if (QSpinBox *jobs = m_outlets.parallelJobs) {
        jobs->setRange(1, Settings::maxJobs());
        // Set before the signal is connected, so that loading the saved number does not write it
        // straight back.
        jobs->setValue(m_settings.jobs());
        connect(jobs, &QSpinBox::valueChanged, this,
                [this](int value) { settingSaved(m_settings.setJobs(value)); });
    }
}

void SoxView::changeOutputPath()
{
    const auto chosen = m_dialogs.chooseFolder(m_outlets.window, tr("Choose Output Folder"));
    if (!chosen)
        return;
    m_outputPath = *chosen;
    m_outlets.outputPathLine->setText(m_outputPath);
    settingSaved(m_settings.setOutputFolder(m_outputPath));
}

void SoxView::settingSaved(bool saved)
{
    // Said once: every later choice would fail alike.
    if (saved || m_toldSettingsUnsaved)
        return;
    m_toldSettingsUnsaved = true;
    showStatus(tr("Your choices could not be saved: the settings file cannot be written."));
}

QString SoxView::resolveFromFormat() const
{
    const QComboBox *popup = m_outlets.fromFormat;
    // The first item is told apart by its position, not its text; the text of any other item is
    // itself the type word for sox.
    return popup->currentIndex() == 0 ? OptionWords::noInputType : popup->currentText();
}

QString SoxView::resolveToFormat() const
{
    return m_outlets.toFormat->currentText();
}

QString SoxView::resolveFromDataEncoding() const
{
    return wordOf(m_outlets.fromDataEncoding);
}

QString SoxView::resolveToDataEncoding() const
{
    return wordOf(m_outlets.toDataEncoding);
}

QString SoxView::resolveFromDataSize() const
{
    return wordOf(m_outlets.fromDataSize);
}

QString SoxView::resolveToDataSize() const
{
    return wordOf(m_outlets.toDataSize);
}

QString SoxView::resolveChannels() const
{
    return wordOf(m_outlets.channels);
}

void SoxView::toggleFromSampleRate()
{
    // The field's enabled state is the setting itself: the option builders add -r exactly when the
    // field is enabled.
    m_outlets.fromSampleRate->setEnabled(!m_outlets.fromSampleRate->isEnabled());
}

void SoxView::toggleToSampleRate()
{
    m_outlets.toSampleRate->setEnabled(!m_outlets.toSampleRate->isEnabled());
}

void SoxView::fillInputFormatOptions()
{
    // The values fill InputChoices by position, so their order must follow its fields: type,
    // encoding, size, volume, rate flag, rate.
    m_inputFormatOptions = OptionWords::inputOptions(
        {resolveFromFormat(), resolveFromDataEncoding(), resolveFromDataSize(),
         m_outlets.volume->text(), m_outlets.fromSampleRate->isEnabled(),
         m_outlets.fromSampleRate->text()});
}

void SoxView::fillOutputFormatOptions()
{
    const bool rateEnabled = m_outlets.toSampleRate->isEnabled();
    if (rateEnabled)
        m_platform.diagnostic(QStringLiteral("Adding"));
    // Filled by position as well, but OutputChoices has no volume and ends with the channels.
    m_outputFormatOptions = OptionWords::outputOptions(
        {resolveToFormat(), resolveToDataEncoding(), resolveToDataSize(), rateEnabled,
         m_outlets.toSampleRate->text(), resolveChannels()});
}

void SoxView::addFile()
{
    if (const auto chosen =
            m_dialogs.chooseFiles(m_outlets.window, AudioFiles::audioFileExtensions()))
        addFilesToArray(*chosen);
}

void SoxView::addFolder()
{
    if (const auto chosen = m_dialogs.chooseFolder(m_outlets.window, tr("Add Folder")))
        addFilesToArray({*chosen});
}

void SoxView::addFilesToArray(const QStringList &paths)
{
    // Gathered first and added in one step, so that the table takes a walk of thousands of files
    // as one insertion.
    QStringList found;
    QStringList playlists;
    QStringList folders;
    AudioFiles::WalkReport missed;
    for (const QString &path : paths) {
        // Checked before the disk is looked at, so a path already listed costs no walk and appears
        // in no part of the report.
        if (m_inputFiles.contains(path))
            continue;
        if (NativePath::isDirectory(path)) {
            folders << path;
            const AudioFiles::WalkReport report =
                AudioFiles::walkFolder(path, [&found](const QString &file) { found << file; });
            // The counts add up over all folders, while the examples come from the first folder
            // that has one.
            missed.unreadable += report.unreadable;
            missed.tooLong += report.tooLong;
            missed.caseOnly += report.caseOnly;
            if (missed.example.isEmpty())
                missed.example = report.example;
            if (missed.caseExample.isEmpty())
                missed.caseExample = report.caseExample;
        } else if (SoxInput::isPlaylistName(path)) {
            playlists << path;
        } else {
            found << path;
        }
    }
    // What was really added is the difference in size, since paths already listed or found twice
    // are dropped.
    const qsizetype before = m_inputFiles.size();
    m_inputFiles.appendUnique(found);
    m_platform.diagnostic(QStringLiteral("Input files ") + describeList(m_inputFiles.entries()));
    showStatus(addReport(int(m_inputFiles.size() - before), folders, playlists, missed));
}

QString SoxView::addReport(int added, const QStringList &folders, const QStringList &playlists,
                           const AudioFiles::WalkReport &missed) const
{
    QStringList notes;
    // A single folder is named by its last component, with empty ones skipped, so "/music/live/"
    // reads "live" despite its trailing slash.
    const QString from = folders.size() == 1
                             ? NativePath::display(folders.constFirst().section(
                                   QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty))
                             : tr("the folders");
    // With folders given, a count of 0 is worth saying; without them it adds no note, and an empty
    // report leaves the status bar as it was.
    if (!folders.isEmpty() && added == 0)
        notes << tr("No audio files found in %1").arg(from);
    else if (!folders.isEmpty())
        notes << (added == 1 ? tr("Added 1 file from %1").arg(from)
                             : tr("Added %1 files from %2").arg(added).arg(from));
    else if (added > 0)
        notes << (added == 1 ? tr("Added 1 file") : tr("Added %1 files").arg(added));
    if (missed.caseOnly > 0)
        notes << (missed.caseOnly == 1
                      ? tr("1 file with the extension %1 was not added: extensions are matched "
                           "in lower case")
                            .arg(missed.caseExample)
                      : tr("%1 files with extensions such as %2 were not added: extensions are "
                           "matched in lower case")
                            .arg(missed.caseOnly)
                            .arg(missed.caseExample));
    if (!playlists.isEmpty())
        notes << playlistRefusal(playlists.constFirst(), int(playlists.size()));
    // Both kinds of missed path share one note and one example, as in "1 folder could not be read,
    // 2 paths too long to open were left out, for example ...".
    QStringList unread;
    if (missed.unreadable > 0)
        unread << (missed.unreadable == 1
                       ? tr("1 folder could not be read")
                       : tr("%1 folders could not be read").arg(missed.unreadable));
    if (missed.tooLong > 0)
        unread << (missed.tooLong == 1
                       ? tr("1 path too long to open was left out")
                       : tr("%1 paths too long to open were left out").arg(missed.tooLong));
    if (!unread.isEmpty())
        notes << unread.join(QStringLiteral(", ")) +
                     tr(", for example %1").arg(NativePath::display(missed.example));
    return notes.join(QStringLiteral(". "));
}

QString SoxView::playlistRefusal(const QString &example, int count) const
{
    const QString shown = NativePath::display(example);
    return count == 1 ? tr("Not added: %1 is a playlist; playlists are not converted").arg(shown)
                      : tr("Not added: %1 playlists, for example %2; playlists are not converted")
                            .arg(count)
                            .arg(shown);
}

void SoxView::showStatus(const QString &message)
{
    if (m_outlets.statusBar && !message.isEmpty())
        m_outlets.statusBar->showMessage(message);
}

void SoxView::scanDirectory(const QString &folder)
{
    addFilesToArray({folder});
}

bool SoxView::validateDrop(const QMimeData *data) const
{
    return data && data->hasUrls();
}

bool SoxView::acceptDrop(const QMimeData *data)
{
    // A drop is taken whole or not at all: one remote address, or one name without an audio
    // extension, refuses everything. isAudioFile looks at the name alone, so a folder with an
    // ordinary name is refused too.
    if (!validateDrop(data))
        return false;
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return false;
        paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return false;
    if (!std::all_of(paths.cbegin(), paths.cend(), AudioFiles::isAudioFile))
        return false;
    addFilesToArray(paths);
    return true;
}

int SoxView::numberOfRowsInTableView() const
{
    return int(m_inputFiles.size());
}

QString SoxView::objectValueForTableColumn(const QString &column, int row) const
{
    if (column != filesColumn || row < 0 || row >= m_inputFiles.size())
        return {};
    return m_inputFiles.at(row);
}

void SoxView::setObjectValue(const QString &value, const QString &column, int row)
{
    if (column != filesColumn || row < 0 || row >= m_inputFiles.size())
        return;
    // An edited cell must pass the same playlist rule as added files; on refusal the old entry
    // stays.
    if (SoxInput::isPlaylistName(value)) {
        showStatus(playlistRefusal(value, 1));
        return;
    }
    // The row gets a new id, so a running batch's result for the old path does not land on the new
    // one.
    m_inputFiles.replace(row, value);
}

void SoxView::removeFile()
{
    QList<int> rows;
    if (const QItemSelectionModel *selection = m_outlets.inputTable->selectionModel())
        for (const QModelIndex &index : selection->selectedIndexes())
            rows << index.row();
    if (rows.isEmpty()) {
        m_dialogs.beep();
        return;
    }
    // Rows 2, 5, 4, 4 become 5, 4, 2, which the loop removes as 4 to 5 and then 2. Going from the
    // highest down keeps the numbers still to be removed valid.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Highest first, one removal for every run of adjacent rows.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        while (end + 1 < rows.size() && rows.at(end + 1) == rows.at(end) - 1)
            ++end;
        // The list runs downwards, so rows.at(end) is the lowest row of the run and rows.at(i) the
        // highest.
        m_inputFiles.removeRows(rows.at(end), rows.at(i));
        i = end + 1;
    }
    // The keyboard cursor goes to the entry that followed the first removed row, so that Down
    // and Delete go on from there.
    QTableView *table = m_outlets.inputTable;
    if (m_inputFiles.isEmpty() || !table->model())
        return;
    // The lowest removed row now holds the entry that followed it; when the end of the list was
    // removed, the last remaining row is used. NoUpdate moves the cursor without selecting
    // anything.
    const int row = std::min(rows.constLast(), int(m_inputFiles.size()) - 1);
    table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                             QItemSelectionModel::NoUpdate);
}

void SoxView::applicationOpenFiles(const QStringList &)
{
    m_platform.diagnostic(QStringLiteral("HERE"));
}

bool SoxView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application object, where file-open events arrive; returning true
    // ends their handling here.
    if (event->type() == QEvent::FileOpen && watched == QCoreApplication::instance()) {
        applicationOpenFiles({static_cast<QFileOpenEvent *>(event)->file()});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SoxView::runSox()
{
    // Run is offered only while idle; a stray shortcut must not flip the buttons mid-batch.
    if (!m_outlets.runButton->isEnabled() || isRunning())
        return;
    // The previous batch is kept until the next run, because finishTask is called from its signal
    // and must not destroy it there.
    m_batch.reset();
    m_outlets.textBox->clear();
    if (m_inputFiles.isEmpty()) {
        m_dialogs.alert(m_outlets.window, tr("Input File Needed"),
                        tr("You must specify a file to run SoX on."));
        return;
    }
    // After the check for an empty list: from here on finishTask is what switches the buttons
    // back, and it runs only if a batch was started.
    changeButtonStates();
    m_outlets.progressBar->setFormat(QStringLiteral("%p%"));
    m_batchClock.start();
    const QString workingFolder = QDir::currentPath();
    m_batchInputs.clear();
    m_batchIds.clear();
    for (qsizetype row = 0; row < m_inputFiles.size(); ++row) {
        // Relative entries are fixed to the working folder of this moment: "a.wav" in /music
        // becomes "/music/a.wav".
        m_batchInputs << OutputNaming::absoluteEntry(m_inputFiles.at(row), workingFolder);
        // The list can be edited while the batch runs, so each position remembers its entry's id
        // rather than its row.
        m_batchIds << m_inputFiles.id(row);
    }
    // None means that nothing has been reported yet; finishTask looks for the positions still in
    // that state.
    m_batchStates = QList<FileResult::State>(m_batchInputs.size(), FileResult::State::None);
    m_inputFiles.clearResults();
    if (m_outlets.statusBar)
        m_outlets.statusBar->clearMessage();

    fillInputFormatOptions();
    fillOutputFormatOptions();
    // Needs m_batchInputs filled, and must come before checkOverwrite, which renames the outputs
    // in place.
    fillOutputFiles();
    checkOverwrite();
    m_platform.diagnostic(QStringLiteral("Input Options ") + describeList(m_inputFormatOptions));
    m_platform.diagnostic(QStringLiteral("Output Options ") + describeList(m_outputFormatOptions));

    QList<BatchJob> jobs;
    jobs.reserve(m_batchInputs.size());
    // Each input has exactly one output at the same index, which the renaming keeps.
    for (qsizetype i = 0; i < m_batchInputs.size(); ++i)
        jobs.append({m_batchInputs.at(i), m_outputFiles.at(i)});
    const int slotCount = m_outlets.parallelJobs ? m_outlets.parallelJobs->value() : 1;
    m_batch = std::make_unique<BatchRun>(
        m_platform, *m_outlets.textBox, *this, std::move(jobs),
        BatchRun::Command{m_inputFormatOptions, m_outputFormatOptions}, slotCount);
    // Connected before start, so that a job which ends at once is still recorded.
    connect(m_batch.get(), &BatchRun::jobStarted, this, &SoxView::markConverting);
    connect(m_batch.get(), &BatchRun::jobEnded, this, &SoxView::continueTask);
    connect(m_batch.get(), &BatchRun::progressChanged, this, &SoxView::setProgress);
    connect(m_batch.get(), &BatchRun::finished, this, &SoxView::finishTask);
    m_batch->start();
}

void SoxView::cancelTask()
{
    // A second press while the batch is already stopping does nothing.
    if (!isRunning() || m_batch->isStopping())
        return;
    setProgress(0.0);
    // Pressed once; the batch ends, and the buttons come back, when its last child has ended.
    m_outlets.cancelButton->setEnabled(false);
    m_batch->cancel();
}

void SoxView::continueTask(int position, const BatchRun::JobEnd &end)
{
    switch (end.outcome) {
    case TaskWrap::Outcome::Succeeded:
        // The output the job reports replaces the planned name, so that m_outputFiles agrees with
        // what the row shows.
        m_outputFiles[position] = end.output;
        if (end.warnings.isEmpty())
            setResult(position, {FileResult::State::Converted, end.output});
        else
            setResult(position, {FileResult::State::ConvertedWithWarnings,
                                 tr("%1\nConverted with warnings:\n%2")
                                     .arg(NativePath::display(end.output),
                                          end.warnings.join(QLatin1Char('\n')))});
        break;
    // A cancelled file is marked without a beep, unlike one that failed or could not start.
    case TaskWrap::Outcome::Killed:
        setResult(position, {FileResult::State::Cancelled, end.detail});
        break;
    case TaskWrap::Outcome::Failed:
        setResult(position, {FileResult::State::Failed, end.detail});
        m_dialogs.beep();
        break;
    case TaskWrap::Outcome::NotStarted:
        setResult(position, {FileResult::State::NotStarted, end.detail});
        m_dialogs.beep();
        break;
    // Neither of these is an end, so the row stays as it is.
    case TaskWrap::Outcome::None:
    case TaskWrap::Outcome::Running:
        break;
    }
}

void SoxView::finishTask()
{
    // Files never started are marked too, so that every row the summary counts says why.
    const bool soxMissing = m_batch && m_batch->soxMissing();
    for (qsizetype position = 0; position < m_batchStates.size(); ++position)
        if (m_batchStates.at(position) == FileResult::State::None)
            setResult(int(position), soxMissing ? FileResult{FileResult::State::NotStarted,
                                                             tr("Not started: SoX was not found")}
                                                : FileResult{FileResult::State::Cancelled,
                                                             tr("Cancelled before it started")});
    m_platform.diagnostic(QStringLiteral("Done"));
    // The controls are back to idle before batchFinished is emitted, so its receivers see a window
    // that can run again.
    changeButtonStates();
    m_outlets.textBox->append(QStringLiteral("\nFinished.\n"));
    // Zero also stops a waiting refresh, which would otherwise draw an older moment of the batch
    // later.
    setProgress(0.0);
    // The bar keeps its 0, and says that the batch is over rather than 0 %.
    m_outlets.progressBar->setFormat(tr("Finished"));
    m_outlets.textBox->scrollToEnd();
    showSummary();
    emit batchFinished();
}

void SoxView::setResult(int position, const FileResult &result)
{
    // Recorded by position even when the row has been removed, so the summary still counts that
    // file.
    m_batchStates[position] = result.state;
    // Position is a good first guess, as an entry can only have moved up since the start: entry 5
    // is found at 4 after row 2 was removed.
    const qsizetype row = m_inputFiles.rowOf(m_batchIds.at(position), position);
    if (row >= 0)
        m_inputFiles.setResult(row, result);
}

void SoxView::markConverting(int position)
{
    setResult(position, {FileResult::State::Converting,
                         tr("Converting to %1").arg(m_outputFiles.at(position))});
}

void SoxView::showSummary()
{
    if (!m_outlets.statusBar)
        return;
    const auto count = [this](FileResult::State state) { return int(m_batchStates.count(state)); };
    const int converted =
        count(FileResult::State::Converted) + count(FileResult::State::ConvertedWithWarnings);
    const int failed = count(FileResult::State::Failed);
    const int notStarted = count(FileResult::State::NotStarted);
    // Taken as the remainder, so the four numbers add up to the batch: of 10 files with 6
    // converted, 1 failed and 1 not started, 2 are cancelled.
    const int cancelled = int(m_batchStates.size()) - converted - failed - notStarted;
    QString summary = tr("%n converted", nullptr, converted);
    if (failed > 0)
        summary += tr(", %n failed", nullptr, failed);
    if (cancelled > 0)
        summary += tr(", %n cancelled", nullptr, cancelled);
    if (notStarted > 0)
        summary += tr(", %n not started", nullptr, notStarted);
    // Milliseconds to seconds with one decimal: 12345 is shown as 12.3.
    summary += tr(" in %1 s").arg(m_batchClock.elapsed() / 1000.0, 0, 'f', 1);
    m_outlets.statusBar->showMessage(summary);
}

bool SoxView::isVerbose() const
{
    return m_outlets.verboseSwitch->checkState() == Qt::Checked;
}

void SoxView::changeButtonStates()
{
    // This flips the state rather than setting it, with the run button as its memory, so calls
    // must pair up: one from runSox, one from finishTask.
    const bool toRunning = m_outlets.runButton->isEnabled();
    m_outlets.runButton->setEnabled(!toRunning);
    m_outlets.cancelButton->setEnabled(toRunning);
    m_outlets.changeOutputButton->setEnabled(!toRunning);
}

void SoxView::fillOutputFiles()
{
    m_outputFiles.clear();
    // outputFileFor drops the first character of the format's text: with ".wav" and the folder
    // /out, "/in/a.flac" gives "/out/a.wav".
    for (const QString &input : std::as_const(m_batchInputs))
        m_outputFiles << OutputNaming::outputFileFor(input, m_outputPath, resolveToFormat());
}

void SoxView::checkOverwrite()
{
    // Looks both at the disk and at outputs earlier in the batch, so two inputs called "song" get
    // different files.
    OutputNaming::avoidCollisions(m_outputFiles, NativePath::exists);
}

void SoxView::setProgress(double value)
{
    m_progress = value;
    // The values 0 and 5 are drawn at once and cancel a waiting refresh. Others wait for the
    // timer, which is not restarted while active, so a steady stream cannot put the redraw off:
    // 1.2, 1.4 and 2.6 within one interval give a single redraw, at 3.
    if (value == 0.0 || value == 5.0) {
        m_progressRefresh.stop();
        m_outlets.progressBar->setValue(qRound(value));
    } else if (!m_progressRefresh.isActive()) {
        m_progressRefresh.start();
    }
    // Sent for every value, whether or not the bar is redrawn.
    emit progressChanged(value);
}
