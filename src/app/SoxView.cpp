// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxView.h"

#include "BatchPresenter.h"
#include "Dialogs.h"
#include "DisclosureButton.h"
#include "OptionPopup.h"
#include "PlainReason.h"
#include "core/AddReport.h"
#include "core/AudioFiles.h"
#include "core/ConsoleSink.h"
#include "core/ListText.h"
#include "core/NativePath.h"
#include "core/OptionWords.h"
#include "core/OutputNaming.h"
#include "core/Platform.h"
#include "core/SoxCommand.h"
#include "core/TagNaming.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

// Members are built in the order in which the class declares them: m_choices and m_outputPath read
// m_settings, and m_editor takes m_inputFiles. A declaration moved in the header could hand one of
// them an object not yet built.
SoxView::SoxView(Platform &platform, Dialogs &dialogs, QObject *parent)
    : QObject(parent), m_platform(platform), m_dialogs(dialogs), m_settings(platform),
      m_choices(platform, m_settings, [this](bool saved) { settingSaved(saved); }),
      m_outputPath(m_settings.outputFolder()),
      m_editor(m_inputFiles, dialogs,
               {[this] {
                    // Worked out at each call, so a placement or an output folder changed later
                    // counts at once. Empty stands for outputs saved beside their inputs, where
                    // m_outputPath plays no part.
                    return m_choices.resolvePlacement() == OutputNaming::Placement::BesideInput
                               ? QString()
                               : m_outputPath;
                },
                [this](const QString &message) { showStatus(message); },
                [this](qsizetype row) { return inRunningBatch(row); }})
{
    connect(&m_editor, &InputListEditor::listChanged, this, &SoxView::showNameExample);
    connect(&m_choices, &ChoiceControls::namingChanged, this, &SoxView::showNameExample);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

SoxView::~SoxView() = default;

void SoxView::setOutlets(const SoxOutlets &outlets)
{
    m_outlets = outlets;
    m_choices.setOutlets(outlets);
    m_editor.setWindow(outlets.window, outlets.inputTable);
    // showPhase also reads m_choices.isSync() for the CUE switch, so a change here must run it
    // again although the phase stays the same.
    if (m_outlets.whenTaken)
        connect(m_outlets.whenTaken, &QComboBox::currentIndexChanged, this, &SoxView::showPhase);
}

void SoxView::applicationWillFinishLaunching()
{
    m_outlets.outputPathLine->setText(m_outputPath);
    showPhase();
}

void SoxView::applicationDidFinishLaunching()
{
    QTableView *table = m_outlets.inputTable;
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DropOnly);
    table->setDefaultDropAction(Qt::CopyAction);
    table->setDropIndicatorShown(false);
    m_outlets.channels->setCurrentIndex(0);
    // Restoring gives back what it could not use. The message waits until the layout is restored
    // too, so it replaces one about a failed save that came earlier.
    const QStringList dropped = m_choices.restore();
    rememberLayout();
    if (!dropped.isEmpty())
        showStatus(tr("Remembered values that could not be used were dropped: %1")
                       .arg(dropped.join(QStringLiteral(", "))));
    if (QSpinBox *jobs = m_outlets.parallelJobs) {
        // The range comes before the value, since a spin box clamps what it is given to its
        // present range; the connection comes last, so that restoring does not write the setting
        // back.
        jobs->setRange(1, Settings::maxJobs());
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

void SoxView::openOutputFolder()
{
    // An empty list has no first input to take a folder from, so even with outputs beside their
    // inputs the chosen output folder is opened then.
    if (m_choices.resolvePlacement() == OutputNaming::Placement::BesideInput &&
        !m_inputFiles.isEmpty())
        showFolder(OutputNaming::outputFolderFor(
            OutputNaming::absoluteEntry(m_inputFiles.at(0), QDir::currentPath()), {}, {},
            OutputNaming::Placement::BesideInput));
    else
        showFolder(m_outputPath);
}

void SoxView::showFolder(const QString &folder)
{
    if (!m_dialogs.openFolder(folder))
        showStatus(
            tr("Could not open %1: no file manager took it").arg(NativePath::display(folder)));
}

// The row counts in m_inputFiles, not in a sorted or filtered view of it. Only the two converted
// states carry an output path in their detail; for the others nothing is opened.
bool SoxView::openResultFolder(int row)
{
    if (row < 0 || row >= m_inputFiles.size())
        return false;
    const FileResult &result = m_inputFiles.result(row);
    if (result.state != FileResult::State::Converted &&
        result.state != FileResult::State::ConvertedWithWarnings)
        return false;
    // The detail starts with the output's path.
    const QString output = result.detail.section(QLatin1Char('\n'), 0, 0);
    // Cuts the file name off: "/music/a.flac" has its last slash at 6 and gives "/music". For
    // "/a.flac" that slash is at 0, and the minimum of 1 keeps "/" instead of an empty path.
    showFolder(output.left(std::max<qsizetype>(output.lastIndexOf('/'), 1)));
    return true;
}

void SoxView::rememberLayout()
{
    if (DisclosureButton *toggle = m_outlets.inputOptionsToggle) {
        // Each control here is set from its remembered state before its signal is connected, so
        // that restoring does not save the same state again.
        toggle->setOpen(m_settings.isOn(Settings::inputOptionsShown));
        m_outlets.inputOptions->setVisible(toggle->isOpen());
        connect(toggle, &DisclosureButton::openChanged, this, [this](bool shown) {
            m_outlets.inputOptions->setVisible(shown);
            settingSaved(m_settings.setOn(Settings::inputOptionsShown, shown));
        });
    }
    if (QSplitter *splitter = m_outlets.listSplitter) {
        // The list takes what room there is; the console below starts small. Measured as the
        // pane below is now, the input options perhaps just closed.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        QWidget *pane = splitter->widget(1);
        // Hiding the input options only marks the layout as outdated; activating it now makes
        // minimumSizeHint below count without them.
        if (pane->layout())
            pane->layout()->activate();
        // The state is binary, hence base64 in a text setting. With nothing remembered, or a state
        // the splitter does not accept, restoreState gives false and the sizes are worked out
        // here.
        if (!splitter->restoreState(
                QByteArray::fromBase64(m_settings.text(Settings::listSplitter).toLatin1()))) {
            const int below = pane->minimumSizeHint().height();
            // A splitter 600 high over a pane that needs 180 gives the list 420. Where the pane
            // needs more than there is, the list still gets 1, never zero or less.
            splitter->setSizes({std::max(splitter->height() - below, 1), below});
        }
        connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
            settingSaved(m_settings.setText(Settings::listSplitter,
                                            QString::fromLatin1(splitter->saveState().toBase64())));
        });
    }
    // The list's sort and its columns' widths, as the person left them.
    if (QTableView *table = m_outlets.inputTable) {
        QHeaderView *header = table->horizontalHeader();
        header->restoreState(
            QByteArray::fromBase64(m_settings.text(Settings::listColumns).toLatin1()));
        // Sort and widths share one saved state, so a change of either writes both. The lambda is
        // connected after restoreState, which would otherwise trigger it.
        const auto save = [this, header] {
            settingSaved(m_settings.setText(Settings::listColumns,
                                            QString::fromLatin1(header->saveState().toBase64())));
        };
        connect(header, &QHeaderView::sortIndicatorChanged, this, save);
        connect(header, &QHeaderView::sectionResized, this, save);
    }
    if (QAction *problemsOnly = m_outlets.problemsOnly) {
        problemsOnly->setChecked(m_settings.problemsOnly());
        connect(problemsOnly, &QAction::toggled, this,
                [this](bool only) { settingSaved(m_settings.setProblemsOnly(only)); });
    }
}

// Takes the outcome of every save, those of m_choices included. A later success does not reset the
// flag, so the message comes at most once in the life of this object.
void SoxView::settingSaved(bool saved)
{
    // Said once: every later choice would fail alike.
    if (saved || m_toldSettingsUnsaved)
        return;
    m_toldSettingsUnsaved = true;
    showStatus(tr("Your choices could not be saved: the settings file cannot be written."));
}

void SoxView::addFile()
{
    m_editor.addFile();
}

void SoxView::addFolder()
{
    m_editor.addFolder();
}

void SoxView::addFilesToArray(const QStringList &paths)
{
    m_editor.addPaths(paths);
    m_platform.diagnostic(QStringLiteral("Input files ") + describeList(m_inputFiles.paths()));
}

void SoxView::addGivenPaths(const QStringList &paths)
{
    m_editor.addGivenPaths(paths);
    m_platform.diagnostic(QStringLiteral("Input files ") + describeList(m_inputFiles.paths()));
}

// Runs whenever the list or the naming choices change. A bad pattern, an empty list and a track
// from a CUE sheet are answered at once; for other files the tags are read first and the name
// follows when they arrive.
void SoxView::showNameExample()
{
    if (!m_outlets.nameExample ||
        m_choices.resolvePlacement() != OutputNaming::Placement::NamedFromTags)
        return;
    // Drops a reading still under way. Its connection goes with it, so a late answer for an
    // earlier file or pattern cannot overwrite the newer example.
    m_exampleTags.reset();
    const QString pattern = m_outlets.namePattern->text();
    if (const QString problem = TagNaming::patternProblem(pattern); !problem.isEmpty()) {
        m_outlets.nameExample->setText(problem);
        return;
    }
    if (m_inputFiles.isEmpty()) {
        m_outlets.nameExample->setText(tr("Add a file to see the name it gets"));
        return;
    }
    const QString first = OutputNaming::absoluteEntry(m_inputFiles.at(0), QDir::currentPath());
    const bool forDevices = m_outlets.forDevices && m_outlets.forDevices->isChecked();
    // A track is named from its CUE sheet, which was read already.
    if (const std::optional<CueTrack> &track = m_inputFiles.entry(0).track) {
        // The output folder is passed empty, so the name begins with the separator that would
        // follow it; mid(1) takes that off.
        const QString name =
            OutputNaming::namedOutputs({first}, {track->fields()}, QString(), pattern,
                                       m_choices.resolveToFormat(), forDevices)
                .constFirst();
        m_outlets.nameExample->setText(tr("For example: %1").arg(name.mid(1)));
        return;
    }
    const QString told = m_choices.resolveFromFormat();
    m_exampleTags = std::make_unique<InputTags>(
        m_platform, QStringList{first}, told == OptionWords::noInputType ? QString() : told);
    // The lambda keeps file, pattern and device choice as they were when the reading began; the
    // output format is looked up only when the tags arrive.
    connect(m_exampleTags.get(), &InputTags::read, this,
            [this, first, pattern, forDevices](const QList<TagNaming::Fields> &fields) {
                // This runs inside a signal of the object that m_exampleTags owns. Deleting it
                // here would destroy the sender, and this lambda with its captures, in mid-call,
                // so ownership is given up and the deletion left to the event loop.
                m_exampleTags.release()->deleteLater();
                const QString name =
                    OutputNaming::namedOutputs({first}, fields, QString(), pattern,
                                               m_choices.resolveToFormat(), forDevices)
                        .constFirst();
                m_outlets.nameExample->setText(tr("For example: %1").arg(name.mid(1)));
            });
}

void SoxView::showStatus(const QString &message)
{
    // An empty message leaves the last one standing rather than clearing the line.
    if (m_outlets.statusLine && !message.isEmpty())
        m_outlets.statusLine->setText(message);
}

void SoxView::scanDirectory(const QString &folder)
{
    addFilesToArray({folder});
}

bool SoxView::validateDrop(const QMimeData *data) const
{
    return m_editor.validateDrop(data);
}

bool SoxView::acceptDrop(const QMimeData *data)
{
    return m_editor.acceptDrop(data);
}

int SoxView::numberOfRowsInTableView() const
{
    return int(m_inputFiles.size());
}

QString SoxView::objectValueForTableColumn(const QString &column, int row) const
{
    if (row < 0 || row >= m_inputFiles.size())
        return {};
    if (column == filesColumn)
        return m_inputFiles.at(row);
    return column == folderColumn ? m_inputFiles.shownFolder(row) : QString();
}

void SoxView::setObjectValue(const QString &value, const QString &column, int row)
{
    // Only the files column can be edited; a value for any other column is dropped.
    if (column == filesColumn)
        m_editor.editPath(row, value);
}

void SoxView::removeFile()
{
    m_editor.removeSelected();
}

void SoxView::selectNextFailure()
{
    m_editor.selectNextFailure();
}

void SoxView::clearList()
{
    m_editor.clear();
}

bool SoxView::inRunningBatch(qsizetype row) const
{
    if (!isRunning() || row < 0 || row >= m_inputFiles.size())
        return false;
    // Looked up by the row's id, not its position, so the answer holds when rows move or go. A row
    // added after the start has no file in the batch and is free.
    const BatchFile *file = m_batch->fileByKey(m_inputFiles.id(row));
    // One whose conversion has ended is only being put in place: it may go.
    return file && (file->state == FileState::Waiting || file->state == FileState::Converting);
}

void SoxView::applicationOpenFiles(const QStringList &)
{
    m_platform.diagnostic(QStringLiteral("HERE"));
}

bool SoxView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen && watched == QCoreApplication::instance()) {
        applicationOpenFiles({static_cast<QFileOpenEvent *>(event)->file()});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Checks the choices, copies the list into a new batch and has it planned; nothing is converted
// here. The plan ends in startBatch once the outputs are named, or in the finished handler below
// if it is cancelled.
void SoxView::runSox()
{
    // Run is offered only while idle; a stray shortcut must not start a second batch.
    if (phase() != Phase::Idle)
        return;
    if (m_inputFiles.isEmpty()) {
        // The presenter holds a reference to the batch, so it must go first; startBatch keeps the
        // same order.
        m_presenter.reset();
        m_batch.reset();
        m_outlets.textBox->clear();
        // An empty list may come from a folder that the editor refused. The alert then names it by
        // its last part: "/home/me/Converted/" gives "Converted", as SectionSkipEmpty passes over
        // the trailing slash.
        if (const QString &folder = m_editor.refusedOutputFolder(); !folder.isEmpty())
            m_dialogs.alert(m_outlets.window,
                            tr("The files of %1 were not added")
                                .arg(NativePath::display(folder.section(
                                    QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty))),
                            tr("%1. Choose another output folder, or save next to each input "
                               "file, then add the folder again.")
                                .arg(AddReport::outputFolderRefusal(folder)));
        else
            m_dialogs.alert(m_outlets.window, tr("Input File Needed"),
                            tr("You must specify a file to run SoX on."));
        return;
    }
    // Until the batch really starts, the last one's rows, console and summary stay as they are.
    if (!readyToRun())
        return;
    Batch::Choices choices = m_choices.batchChoices();
    if (choices.placement == OutputNaming::Placement::NamedFromTags)
        if (const QString problem = TagNaming::patternProblem(choices.namePattern);
            !problem.isEmpty()) {
            m_dialogs.alert(m_outlets.window, tr("The names cannot be made"), problem);
            return;
        }
    const QString workingFolder = QDir::currentPath();
    QList<BatchFile> files;
    files.reserve(m_inputFiles.size());
    // The batch works on copies, so later edits of the list do not reach it. The entry's id
    // becomes the file's key, the one link back to its row.
    for (qsizetype row = 0; row < m_inputFiles.size(); ++row) {
        const InputEntry &entry = m_inputFiles.entry(row);
        BatchFile file;
        file.input = OutputNaming::absoluteEntry(entry.path, workingFolder);
        file.root = entry.root;
        file.size = entry.size;
        file.key = entry.id;
        file.track = entry.track;
        files.append(file);
    }
    choices.outputFolder = m_outputPath;
    choices.slotCount = m_outlets.parallelJobs ? m_outlets.parallelJobs->value() : 1;
    choices.niceIncrement = m_settings.lowerChildPriority() ? Settings::childNiceIncrement : 0;
    choices.timeLeft = m_settings.timeLeft();
    // The batch in the making: the last one's rows stay until it really starts.
    m_planning = std::make_unique<Batch>(m_platform, *m_outlets.textBox, *this, std::move(files),
                                         std::move(choices));
    // Both connections are made before plan(), so a plan that ends at once is not missed.
    connect(m_planning.get(), &Batch::planned, this, &SoxView::startBatch);
    // Named from tags, a worker reads them first; the window goes on meanwhile, so that Cancel
    // ends the reading.
    connect(m_planning.get(), &Batch::finished, this, [this] {
        // Read before the planned batch is given up. It is the sender of this signal, so it may
        // only be deleted later; with m_planning empty, phase() falls back to the last batch and
        // showPhase can offer Run again.
        const bool cancelled = m_planning->wasCancelled();
        m_planning.release()->deleteLater();
        showPhase();
        if (cancelled)
            showStatus(tr("Nothing was started"));
    });
    m_planning->plan();
    showPhase();
}

void SoxView::startBatch()
{
    // Taking the batch out of m_planning ends the planning phase. From here it is either moved on
    // to m_batch or dropped when the person declines, which leaves the last batch's rows and
    // console untouched.
    std::unique_ptr<Batch> batch = std::move(m_planning);
    // Removes the planning handlers. Left connected, the one for finished would run at the end of
    // the conversion and reach through m_planning, which is null by then.
    batch->disconnect(this);
    // A sync replaces only outputs it made, as it was asked to.
    if (const int replaced = batch->choices().sync ? 0 : batch->replacing();
        replaced > 0 &&
        !m_dialogs.confirm(m_outlets.window,
                           replaced == 1 ? tr("Replace 1 existing file?")
                                         : tr("Replace %1 existing files?").arg(replaced),
                           tr("Each is replaced only once its new version has been written "
                              "completely."),
                           tr("Replace"))) {
        showPhase();
        showStatus(tr("Nothing was started"));
        return;
    }
    // The old presenter refers to the old batch, which the next assignment destroys.
    m_presenter.reset();
    m_batch = std::move(batch);
    // Needs m_batch in place, and comes before the presenter is made, so that the presenter starts
    // with the final rows and keys.
    showTracks();
    m_outlets.textBox->clear();
    m_inputFiles.clearResults();
    m_platform.diagnostic(QStringLiteral("Input Options ") +
                          describeList(m_batch->choices().inputOptions));
    m_platform.diagnostic(QStringLiteral("Output Options ") +
                          describeList(m_batch->choices().outputOptions));
    m_presenter = std::make_unique<BatchPresenter>(
        *m_batch, m_inputFiles, m_dialogs,
        BatchPresenter::Outlets{m_outlets.window, m_outlets.inputTable, m_outlets.textBox,
                                m_outlets.progressBar, m_outlets.statusLine});
    // Connected before run(), so that even a batch that ends at once reaches finishTask.
    connect(m_batch.get(), &Batch::progressChanged, this, &SoxView::progressChanged);
    connect(m_batch.get(), &Batch::finished, this, &SoxView::finishTask);
    m_batch->run();
    showPhase();
}

// Take an album with key 7 cut into three tracks, followed by a plain file. The batch has four
// files and the list two rows. At index 0 the album's row is not a track yet, so the three files
// with key 7 are gathered and the row is split in three. The index moves on to 3, where the plain
// file is passed over.
void SoxView::showTracks()
{
    // The list and the batch are in one order, each of the batch's files at its row, but for
    // the tracks that stand at an album's row, with its key.
    for (qsizetype index = 0; index < m_batch->size();) {
        const BatchFile &file = m_batch->file(index);
        const qsizetype row = file.track ? m_inputFiles.rowOf(file.key, index) : -1;
        // Passed over are files without a track, files whose row has left the list since planning,
        // and rows that are tracks already, from an earlier run.
        if (row < 0 || m_inputFiles.entry(row).track) {
            ++index;
            continue;
        }
        QList<CueTrack> tracks;
        for (qsizetype next = index;
             next < m_batch->size() && m_batch->file(next).key == file.key &&
             m_batch->file(next).track;
             ++next)
            tracks << *m_batch->file(next).track;
        const QList<quint64> ids = m_inputFiles.split(row, tracks);
        // The tracks shared the album's key until now. Each takes the id of its own new row,
        // without which inRunningBatch could not find a track's file by that id.
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_batch->setKey(index + i, ids.at(i));
        index += ids.size();
        // The first row may be a track now.
        if (row == 0)
            showNameExample();
    }
}

// While planning, only the plan is cancelled, and its finished handler tidies up. A running batch
// is asked to stop and the controls are refreshed at once; a second call while it is stopping does
// nothing.
void SoxView::cancelTask()
{
    if (m_planning) {
        m_planning->cancel();
        return;
    }
    if (phase() != Phase::Running)
        return;
    m_batch->cancel();
    showPhase();
}

// The controls are brought up to date before batchFinished goes out, so its listeners find them
// set. The batch itself is kept: outputFiles and globalCounter go on answering from it until the
// next one replaces it.
void SoxView::finishTask()
{
    m_platform.diagnostic(QStringLiteral("Done"));
    showPhase();
    emit batchFinished();
}

// Planning is looked at first, because the last batch stays in m_batch meanwhile and would give
// Idle. A planned batch in another phase than these two does not count, and m_batch decides.
SoxView::Phase SoxView::phase() const
{
    // A sync looking at its manifest and the outputs is planning as one reading tags is.
    if (m_planning && (m_planning->phase() == Batch::Phase::ReadingTags ||
                       m_planning->phase() == Batch::Phase::Looking))
        return Phase::ReadingTags;
    if (!m_batch)
        return Phase::Idle;
    switch (m_batch->phase()) {
    case Batch::Phase::Running:
        return Phase::Running;
    case Batch::Phase::Stopping:
        return Phase::Stopping;
    default:
        return Phase::Idle;
    }
}

// A batch that is still being planned does not count, so inRunningBatch holds back no row during
// that time.
bool SoxView::isRunning() const
{
    return m_batch && m_batch->isBusy();
}

int SoxView::globalCounter() const
{
    return m_batch ? m_batch->started() : 0;
}

double SoxView::progress() const
{
    return m_presenter ? m_presenter->progress() : 0.0;
}

bool SoxView::isVerbose() const
{
    return m_outlets.verboseSwitch->checkState() == Qt::Checked;
}

void SoxView::showPhase()
{
    // Every control that depends on whether a batch runs follows from its phase, here alone.
    const Phase now = phase();
    const bool idle = now == Phase::Idle;
    m_outlets.runButton->setEnabled(idle);
    // Cancel is off while stopping, as the batch has been told already, and on while tags are
    // read, so that a long reading can be ended.
    m_outlets.cancelButton->setEnabled(now == Phase::ReadingTags || now == Phase::Running);
    m_outlets.changeOutputButton->setEnabled(idle);
    // A batch keeps the choices it started with; the controls say so by not taking others.
    // Their own enabled states (a sample rate's, a quality's) come back with them.
    for (QWidget *choices : std::as_const(m_outlets.batchChoices))
        choices->setEnabled(idle);
    // A sync keeps one output for each input: it converts an album with a CUE sheet whole.
    if (QCheckBox *splitCue = m_outlets.splitCueSwitch)
        splitCue->setEnabled(idle && !m_choices.isSync());
}

QStringList SoxView::outputFiles() const
{
    QStringList outputs;
    if (m_batch)
        for (qsizetype i = 0; i < m_batch->size(); ++i)
            outputs << m_batch->file(i).output;
    return outputs;
}

// Checks from the cheapest to the one that touches the disk, and stops at the first problem,
// having told the person. It may create the output folder, so it is more than a test.
bool SoxView::readyToRun()
{
    if (const auto problem = m_choices.problem()) {
        m_dialogs.alert(m_outlets.window, problem->message, problem->informative);
        return false;
    }
    // Beside each input, m_outputPath is not written to, so whether it exists or can be written
    // does not matter.
    if (m_choices.resolvePlacement() == OutputNaming::Placement::BesideInput)
        return true;
    const QString folder = NativePath::display(m_outputPath);
    if (!NativePath::exists(m_outputPath)) {
        if (!m_dialogs.confirm(m_outlets.window, tr("The output folder does not exist"),
                               tr("Create %1?").arg(folder), tr("Create"))) {
            showStatus(tr("Nothing was started"));
            return false;
        }
        // The result is not looked at here: if the folder could not be made, the isDirectory check
        // below fails and the alert tells of it.
        QDir().mkpath(m_outputPath);
    }
    if (!NativePath::isDirectory(m_outputPath) ||
        access(NativePath::encode(m_outputPath).constData(), W_OK | X_OK) != 0) {
        m_dialogs.alert(m_outlets.window, tr("Cannot write to the output folder"),
                        tr("%1 is not a folder this program may write to. Choose another "
                           "output folder.")
                            .arg(folder));
        return false;
    }
    return true;
}
