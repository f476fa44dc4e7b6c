#include "SoxView.h"

#include "Dialogs.h"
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

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace
{

// The word an item carries; the marker for a pop-up without one.
QString wordOf(const QComboBox *popup)
{
    const QVariant word = popup->currentData();
    return word.isValid() ? word.toString() : OptionWords::noOption;
}

} // namespace

SoxView::SoxView(Platform &platform, Dialogs &dialogs, QObject *parent)
    : QObject(parent), m_platform(platform), m_dialogs(dialogs), m_settings(platform),
      m_outputPath(m_settings.outputFolder())
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_progressRefresh.setSingleShot(true);
    m_progressRefresh.setInterval(refreshIntervalMs);
    connect(&m_progressRefresh, &QTimer::timeout, this, [this] {
        m_outlets.progressBar->setValue(qRound(m_progress));
        // The count below moves with the bar, not up to a status tick after it.
        showBatchStatus();
    });
    m_statusRefresh.setInterval(statusIntervalMs);
    connect(&m_statusRefresh, &QTimer::timeout, this, &SoxView::showBatchStatus);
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
    rememberChoices();
    if (QSpinBox *jobs = m_outlets.parallelJobs) {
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
    if (resolvePlacement() == OutputNaming::Placement::BesideInput && !m_inputFiles.isEmpty())
        m_dialogs.openFolder(OutputNaming::outputFolderFor(
            OutputNaming::absoluteEntry(m_inputFiles.at(0), QDir::currentPath()), {}, {},
            OutputNaming::Placement::BesideInput));
    else
        m_dialogs.openFolder(m_outputPath);
}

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
    m_dialogs.openFolder(output.left(std::max<qsizetype>(output.lastIndexOf('/'), 1)));
    return true;
}

void SoxView::rememberChoices()
{
    // Each choice comes back from its own key; a stored value the control does not offer
    // leaves the control as it is.
    const auto popup = [this](QComboBox *control, const QString &key, auto word) {
        if (!control)
            return;
        const QString stored = m_settings.choice(key);
        int index = stored.isEmpty() ? -1 : control->findData(stored);
        if (index < 0 && !stored.isEmpty())
            index = control->findText(stored);
        if (stored == OptionWords::noInputType && control == m_outlets.fromFormat)
            index = 0;
        if (index >= 0)
            control->setCurrentIndex(index);
        connect(control, &QComboBox::currentIndexChanged, this,
                [this, key, word] { settingSaved(m_settings.setChoice(key, word())); });
    };
    const auto field = [this](QLineEdit *control, const QString &key) {
        const QString stored = m_settings.choice(key);
        if (!stored.isEmpty())
            control->setText(stored);
        connect(control, &QLineEdit::textChanged, this, [this, key](const QString &text) {
            settingSaved(m_settings.setChoice(key, text));
        });
    };
    const auto rateSwitch = [this](QCheckBox *control, QLineEdit *rate, const QString &key) {
        if (m_settings.choice(key) == QLatin1String("1")) {
            control->setChecked(true);
            rate->setEnabled(true);
        }
        // After the toggle: what is kept is whether the rate is taken.
        connect(control, &QCheckBox::clicked, this, [this, rate, key] {
            settingSaved(m_settings.setChoice(key, rate->isEnabled() ? QStringLiteral("1")
                                                                     : QStringLiteral("0")));
        });
    };
    popup(m_outlets.fromFormat, QStringLiteral("inputType"),
          [this] { return resolveFromFormat(); });
    popup(m_outlets.fromDataEncoding, QStringLiteral("inputEncoding"),
          [this] { return resolveFromDataEncoding(); });
    popup(m_outlets.fromDataSize, QStringLiteral("inputSize"),
          [this] { return resolveFromDataSize(); });
    popup(m_outlets.toFormat, QStringLiteral("outputType"), [this] { return resolveToFormat(); });
    popup(m_outlets.toDataEncoding, QStringLiteral("outputEncoding"),
          [this] { return resolveToDataEncoding(); });
    popup(m_outlets.toDataSize, QStringLiteral("outputSize"),
          [this] { return resolveToDataSize(); });
    popup(m_outlets.channels, QStringLiteral("channels"), [this] { return resolveChannels(); });
    popup(m_outlets.quality, QStringLiteral("quality"), [this] { return resolveQuality(); });
    popup(m_outlets.placement, QStringLiteral("placement"),
          [this] { return wordOf(m_outlets.placement); });
    popup(m_outlets.whenTaken, QStringLiteral("whenTaken"),
          [this] { return wordOf(m_outlets.whenTaken); });
    field(m_outlets.volume, QStringLiteral("volume"));
    if (m_outlets.namePattern) {
        field(m_outlets.namePattern, QStringLiteral("namePattern"));
        // The pattern and its example show while names come from tags.
        const auto shown = [this] {
            const bool named = resolvePlacement() == OutputNaming::Placement::NamedFromTags;
            m_outlets.namePattern->setVisible(named);
            m_outlets.nameExample->setVisible(named);
            showNameExample();
        };
        connect(m_outlets.placement, &QComboBox::currentIndexChanged, this, shown);
        connect(m_outlets.namePattern, &QLineEdit::textChanged, this, &SoxView::showNameExample);
        connect(m_outlets.toFormat, &QComboBox::currentIndexChanged, this,
                &SoxView::showNameExample);
        shown();
    }
    field(m_outlets.fromSampleRate, QStringLiteral("inputRate"));
    field(m_outlets.toSampleRate, QStringLiteral("outputRate"));
    rateSwitch(m_outlets.fromSampleRateSwitch, m_outlets.fromSampleRate,
               QStringLiteral("inputRateOn"));
    rateSwitch(m_outlets.toSampleRateSwitch, m_outlets.toSampleRate,
               QStringLiteral("outputRateOn"));
    if (m_settings.choice(QStringLiteral("verbose")) == QLatin1String("1"))
        m_outlets.verboseSwitch->setChecked(true);
    if (QCheckBox *keepTags = m_outlets.keepTagsSwitch) {
        keepTags->setChecked(m_settings.keepTags());
        connect(keepTags, &QCheckBox::toggled, this,
                [this](bool on) { settingSaved(m_settings.setKeepTags(on)); });
    }
    if (QAction *verify = m_outlets.verifyOutputs) {
        verify->setChecked(m_settings.verifyOutputs());
        connect(verify, &QAction::toggled, this,
                [this](bool on) { settingSaved(m_settings.setVerifyOutputs(on)); });
    }
    connect(m_outlets.verboseSwitch, &QCheckBox::toggled, this, [this](bool on) {
        settingSaved(m_settings.setChoice(QStringLiteral("verbose"),
                                          on ? QStringLiteral("1") : QStringLiteral("0")));
    });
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
    return popup->currentIndex() == 0 ? OptionWords::noInputType : popup->currentText();
}

QString SoxView::resolveToFormat() const
{
    // The type's title; the item shows its name.
    const QVariant title = m_outlets.toFormat->currentData();
    return title.isValid() ? title.toString() : m_outlets.toFormat->currentText();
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

QString SoxView::resolveQuality() const
{
    return m_outlets.quality ? wordOf(m_outlets.quality) : OptionWords::noOption;
}

OutputNaming::Placement SoxView::resolvePlacement() const
{
    const QString word = m_outlets.placement ? wordOf(m_outlets.placement) : QString();
    if (word == QLatin1String("keep-structure"))
        return OutputNaming::Placement::KeepStructure;
    if (word == QLatin1String("beside-input"))
        return OutputNaming::Placement::BesideInput;
    if (word == QLatin1String("named-from-tags"))
        return OutputNaming::Placement::NamedFromTags;
    return OutputNaming::Placement::OutputFolder;
}

OutputNaming::WhenTaken SoxView::resolveWhenTaken() const
{
    const QString word = m_outlets.whenTaken ? wordOf(m_outlets.whenTaken) : QString();
    if (word == QLatin1String("skip"))
        return OutputNaming::WhenTaken::Skip;
    if (word == QLatin1String("replace"))
        return OutputNaming::WhenTaken::Replace;
    return OutputNaming::WhenTaken::Rename;
}

void SoxView::toggleFromSampleRate()
{
    m_outlets.fromSampleRate->setEnabled(!m_outlets.fromSampleRate->isEnabled());
}

void SoxView::toggleToSampleRate()
{
    m_outlets.toSampleRate->setEnabled(!m_outlets.toSampleRate->isEnabled());
}

void SoxView::fillInputFormatOptions()
{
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
    m_outputFormatOptions = OptionWords::outputOptions(
        {resolveToFormat(), resolveToDataEncoding(), resolveToDataSize(), rateEnabled,
         m_outlets.toSampleRate->text(), resolveChannels(), resolveQuality()});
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
    // The outputs of earlier runs are not inputs.
    const QString outputFolder =
        resolvePlacement() == OutputNaming::Placement::BesideInput ? QString() : m_outputPath;
    const AudioFiles::Collected collected = AudioFiles::collect(
        paths, [this](const QString &path) { return m_inputFiles.contains(path); }, outputFolder);
    const qsizetype before = m_inputFiles.size();
    m_inputFiles.appendUnique(collected.files);
    m_platform.diagnostic(QStringLiteral("Input files ") + describeList(m_inputFiles.paths()));
    showStatus(AddReport::text(int(m_inputFiles.size() - before), collected));
    showNameExample();
}

void SoxView::showNameExample()
{
    if (!m_outlets.nameExample || resolvePlacement() != OutputNaming::Placement::NamedFromTags)
        return;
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
    const QString told = resolveFromFormat();
    m_exampleTags = std::make_unique<InputTags>(
        m_platform, QStringList{first}, told == OptionWords::noInputType ? QString() : told);
    connect(m_exampleTags.get(), &InputTags::read, this,
            [this, first, pattern](const QList<TagNaming::Fields> &fields) {
                m_exampleTags.release()->deleteLater();
                const QString name = OutputNaming::namedOutputs({first}, fields, QString(), pattern,
                                                                resolveToFormat())
                                         .constFirst();
                m_outlets.nameExample->setText(tr("For example: %1").arg(name.mid(1)));
            });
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
    if (AudioFiles::isPlaylistName(value)) {
        showStatus(AddReport::playlistRefusal(value, 1));
        return;
    }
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
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Highest first, one removal for every run of adjacent rows.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        while (end + 1 < rows.size() && rows.at(end + 1) == rows.at(end) - 1)
            ++end;
        m_inputFiles.removeRows(rows.at(end), rows.at(i));
        i = end + 1;
    }
    showNameExample();
    // The keyboard cursor goes to the entry that followed the first removed row, so that Down
    // and Delete go on from there.
    QTableView *table = m_outlets.inputTable;
    if (m_inputFiles.isEmpty() || !table->model())
        return;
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
    m_batch.reset();
    m_outlets.textBox->clear();
    if (m_inputFiles.isEmpty()) {
        m_dialogs.alert(m_outlets.window, tr("Input File Needed"),
                        tr("You must specify a file to run SoX on."));
        return;
    }
    if (!readyToRun())
        return;
    changeButtonStates();
    m_outlets.progressBar->setFormat(QStringLiteral("%p%"));
    m_batchClock.start();
    const QString workingFolder = QDir::currentPath();
    m_batchEntries.clear();
    m_batchEntries.reserve(m_inputFiles.size());
    for (qsizetype row = 0; row < m_inputFiles.size(); ++row) {
        const InputEntry &entry = m_inputFiles.entry(row);
        m_batchEntries.append({OutputNaming::absoluteEntry(entry.path, workingFolder),
                               entry.root,
                               entry.id,
                               {},
                               {},
                               entry.size});
    }
    m_inputFiles.clearResults();
    if (m_outlets.statusBar)
        m_outlets.statusBar->clearMessage();
    if (resolvePlacement() != OutputNaming::Placement::NamedFromTags) {
        startBatch();
        return;
    }
    // Named from tags: a worker reads them first; the window goes on meanwhile.
    const QString pattern = m_outlets.namePattern ? m_outlets.namePattern->text() : QString();
    if (const QString problem = TagNaming::patternProblem(pattern); !problem.isEmpty()) {
        m_dialogs.alert(m_outlets.window, tr("The names cannot be made"), problem);
        changeButtonStates();
        return;
    }
    const QString told = resolveFromFormat();
    m_nameTags = std::make_unique<InputTags>(m_platform, batchInputs(),
                                             told == OptionWords::noInputType ? QString() : told);
    connect(m_nameTags.get(), &InputTags::read, this,
            [this](const QList<TagNaming::Fields> &fields) {
                m_nameTags.release()->deleteLater();
                m_batchTags = fields;
                startBatch();
            });
}

void SoxView::startBatch()
{
    fillInputFormatOptions();
    fillOutputFormatOptions();
    fillOutputFiles();
    checkOverwrite();
    const auto replaced =
        std::count_if(m_batchEntries.cbegin(), m_batchEntries.cend(),
                      [](const BatchEntry &entry) { return entry.resolved.replaces; });
    if (replaced > 0 &&
        !m_dialogs.confirm(m_outlets.window,
                           replaced == 1 ? tr("Replace 1 existing file?")
                                         : tr("Replace %1 existing files?").arg(replaced),
                           tr("Each is replaced only once its new version has been written "
                              "completely."),
                           tr("Replace"))) {
        changeButtonStates();
        return;
    }
    m_platform.diagnostic(QStringLiteral("Input Options ") + describeList(m_inputFormatOptions));
    m_platform.diagnostic(QStringLiteral("Output Options ") + describeList(m_outputFormatOptions));

    QList<BatchJob> jobs;
    jobs.reserve(m_batchEntries.size());
    for (const BatchEntry &entry : std::as_const(m_batchEntries))
        jobs.append({entry.input, entry.resolved.output, entry.resolved.skip,
                     entry.resolved.replaces, entry.size});
    const int slotCount = m_outlets.parallelJobs ? m_outlets.parallelJobs->value() : 1;
    m_batch = std::make_unique<BatchRun>(
        m_platform, *m_outlets.textBox, *this, std::move(jobs),
        BatchRun::Command{m_inputFormatOptions, m_outputFormatOptions,
                          m_settings.lowerChildPriority() ? Settings::childNiceIncrement : 0,
                          m_outlets.keepTagsSwitch && m_outlets.keepTagsSwitch->isChecked(),
                          m_outlets.verifyOutputs && m_outlets.verifyOutputs->isChecked()},
        slotCount);
    connect(m_batch.get(), &BatchRun::jobStarted, this,
            [this](int position) { markConverting(position); });
    connect(m_batch.get(), &BatchRun::jobProgress, this, &SoxView::showProgress);
    connect(m_batch.get(), &BatchRun::jobEnded, this, &SoxView::continueTask);
    connect(m_batch.get(), &BatchRun::progressChanged, this, &SoxView::setProgress);
    connect(m_batch.get(), &BatchRun::finished, this, &SoxView::finishTask);
    m_leftoversRemoved = 0;
    connect(m_batch.get(), &BatchRun::leftoversRemoved, this,
            [this](int count) { m_leftoversRemoved = count; });
    m_timeLeft = TimeLeft(m_batchEntries.size());
    m_batch->start();
    // Read while the first files convert: the estimate waits for them, the batch does not.
    if (isRunning()) {
        // The lengths also put the longest first when several convert at once.
        if (m_settings.timeLeft() || slotCount > 1) {
            m_durations = std::make_unique<InputDurations>(
                m_platform, batchInputs(), SoxCommand::typeWord(m_inputFormatOptions));
            connect(m_durations.get(), &InputDurations::read, this,
                    [this](const QList<double> &seconds) {
                        if (m_settings.timeLeft())
                            m_timeLeft.setDurations(seconds);
                        if (m_batch)
                            m_batch->setLengths(seconds);
                    });
        }
        m_statusRefresh.start();
    }
}

void SoxView::cancelTask()
{
    // Still reading the tags to name the outputs: nothing has started.
    if (m_nameTags) {
        m_nameTags.reset();
        changeButtonStates();
        return;
    }
    if (!isRunning() || m_batch->isStopping())
        return;
    setProgress(0.0);
    // Pressed once; the batch ends, and the buttons come back, when its last child has ended.
    m_outlets.cancelButton->setEnabled(false);
    m_batch->cancel();
}

void SoxView::continueTask(int position, const BatchRun::JobEnd &end)
{
    m_timeLeft.setEnded(position, end.result == BatchRun::Result::Converted ||
                                      end.result == BatchRun::Result::Failed);
    switch (end.result) {
    case BatchRun::Result::Converted:
        m_batchEntries[position].resolved.output = end.output;
        if (m_batchEntries.at(position).resolved.wasAnInput)
            setResult(
                position,
                {FileResult::State::Converted,
                 tr("%1\nRenamed: the output would have replaced its input").arg(end.output)});
        else if (end.warnings.isEmpty())
            setResult(position, {FileResult::State::Converted, end.output});
        else
            setResult(position, {FileResult::State::ConvertedWithWarnings,
                                 tr("%1\nConverted with warnings:\n%2")
                                     .arg(NativePath::display(end.output),
                                          end.warnings.join(QLatin1Char('\n')))});
        break;
    case BatchRun::Result::Cancelled:
        setResult(position, {FileResult::State::Cancelled, end.detail});
        break;
    case BatchRun::Result::Failed:
        setResult(position, {FileResult::State::Failed, end.detail});
        m_dialogs.beep();
        break;
    case BatchRun::Result::NotStarted:
        setResult(position, {FileResult::State::NotStarted, end.detail});
        m_dialogs.beep();
        break;
    case BatchRun::Result::Skipped:
        setResult(position, {FileResult::State::Skipped, end.detail});
        break;
    }
}

void SoxView::finishTask()
{
    // Files never started are marked too, so that every row the summary counts says why.
    const FileResult unstarted =
        m_batch && m_batch->soxMissing()
            ? FileResult{FileResult::State::NotStarted, tr("Not started: SoX was not found")}
        : m_batch && m_batch->workerMissing()
            ? FileResult{FileResult::State::NotStarted,
                         tr("Not started: the program's worker process could not be started")}
            : FileResult{FileResult::State::Cancelled, tr("Cancelled before it started")};
    for (qsizetype position = 0; position < m_batchEntries.size(); ++position)
        if (m_batchEntries.at(position).state == FileResult::State::None)
            setResult(int(position), unstarted);
    m_platform.diagnostic(QStringLiteral("Done"));
    m_statusRefresh.stop();
    m_durations.reset();
    changeButtonStates();
    m_outlets.textBox->append(QLatin1Char('\n') + tr("Finished.") + QLatin1Char('\n'));
    setProgress(0.0);
    // The bar keeps its 0, and says that the batch is over rather than 0 %.
    m_outlets.progressBar->setFormat(tr("Finished"));
    m_outlets.textBox->scrollToEnd();
    showSummary();
    emit batchFinished();
}

void SoxView::setResult(int position, const FileResult &result)
{
    m_batchEntries[position].state = result.state;
    const qsizetype row = m_inputFiles.rowOf(m_batchEntries.at(position).id, position);
    if (row >= 0)
        m_inputFiles.setResult(row, result);
}

void SoxView::markConverting(int position, int percent)
{
    setResult(position,
              {FileResult::State::Converting,
               tr("Converting to %1").arg(m_batchEntries.at(position).resolved.output), percent});
}

void SoxView::showProgress(int position, double fraction)
{
    m_timeLeft.setProgress(position, fraction);
    markConverting(position, int(fraction * 100));
}

void SoxView::showBatchStatus()
{
    if (!m_outlets.statusBar || !isRunning())
        return;
    QString status =
        tr("%1 of %n files", nullptr, int(m_batchEntries.size())).arg(m_batch->conversionsEnded());
    if (const auto left = m_timeLeft.secondsLeft(m_batchClock.elapsed() / 1000.0))
        status += QStringLiteral(" · ") + TimeLeft::describe(*left);
    if (m_leftoversRemoved > 0)
        status += QStringLiteral(" · ") + leftoversText();
    m_outlets.statusBar->showMessage(status);
}

void SoxView::showSummary()
{
    const QString summary = summaryText();
    if (m_outlets.statusBar)
        m_outlets.statusBar->showMessage(summary);
    m_dialogs.notifyFinished(m_outlets.window, summary);
}

QString SoxView::summaryText() const
{
    const auto count = [this](FileResult::State state) {
        return int(
            std::count_if(m_batchEntries.cbegin(), m_batchEntries.cend(),
                          [state](const BatchEntry &entry) { return entry.state == state; }));
    };
    const int converted =
        count(FileResult::State::Converted) + count(FileResult::State::ConvertedWithWarnings);
    const int failed = count(FileResult::State::Failed);
    const int notStarted = count(FileResult::State::NotStarted);
    const int skipped = count(FileResult::State::Skipped);
    const int cancelled = int(m_batchEntries.size()) - converted - failed - notStarted - skipped;
    QString summary = tr("%n converted", nullptr, converted);
    if (failed > 0)
        summary += tr(", %n failed", nullptr, failed);
    if (skipped > 0)
        summary += tr(", %n skipped", nullptr, skipped);
    if (cancelled > 0)
        summary += tr(", %n cancelled", nullptr, cancelled);
    if (notStarted > 0)
        summary += tr(", %n not started", nullptr, notStarted);
    summary += tr(" in %1 s").arg(m_batchClock.elapsed() / 1000.0, 0, 'f', 1);
    if (m_leftoversRemoved > 0)
        summary += QStringLiteral(" · ") + leftoversText();
    return summary;
}

QString SoxView::leftoversText() const
{
    return m_leftoversRemoved == 1
               ? tr("Removed 1 file left by an earlier run that stopped")
               : tr("Removed %1 files left by an earlier run that stopped").arg(m_leftoversRemoved);
}

bool SoxView::isVerbose() const
{
    return m_outlets.verboseSwitch->checkState() == Qt::Checked;
}

void SoxView::changeButtonStates()
{
    const bool toRunning = m_outlets.runButton->isEnabled();
    m_outlets.runButton->setEnabled(!toRunning);
    m_outlets.cancelButton->setEnabled(toRunning);
    m_outlets.changeOutputButton->setEnabled(!toRunning);
}

QStringList SoxView::batchField(const std::function<QString(const BatchEntry &)> &field) const
{
    QStringList values;
    values.reserve(m_batchEntries.size());
    for (const BatchEntry &entry : m_batchEntries)
        values << field(entry);
    return values;
}

QStringList SoxView::batchInputs() const
{
    return batchField([](const BatchEntry &entry) { return entry.input; });
}

QStringList SoxView::outputFiles() const
{
    return batchField([](const BatchEntry &entry) { return entry.resolved.output; });
}

void SoxView::fillOutputFiles()
{
    const QStringList wanted =
        resolvePlacement() == OutputNaming::Placement::NamedFromTags
            ? OutputNaming::namedOutputs(batchInputs(), m_batchTags, m_outputPath,
                                         m_outlets.namePattern->text(), resolveToFormat())
            : OutputNaming::wantedOutputs(
                  batchInputs(), batchField([](const BatchEntry &entry) { return entry.root; }),
                  m_outputPath, resolvePlacement(), resolveToFormat());
    for (qsizetype i = 0; i < m_batchEntries.size(); ++i)
        m_batchEntries[i].resolved = {wanted.at(i)};
}

void SoxView::checkOverwrite()
{
    const QStringList inputs = batchInputs();
    const QList<OutputNaming::Resolved> resolved =
        OutputNaming::resolve(outputFiles(), QSet<QString>(inputs.cbegin(), inputs.cend()),
                              resolveWhenTaken(), NativePath::exists);
    for (qsizetype i = 0; i < m_batchEntries.size(); ++i)
        m_batchEntries[i].resolved = resolved.at(i);
}

bool SoxView::readyToRun()
{
    const auto badRate = [](const QLineEdit *field) {
        return field->isEnabled() && !OptionWords::isSampleRate(field->text());
    };
    for (const QLineEdit *field : {m_outlets.fromSampleRate, m_outlets.toSampleRate}) {
        if (badRate(field)) {
            m_dialogs.alert(m_outlets.window,
                            tr("%1: \u201c%2\u201d is not a sample rate")
                                .arg(field->accessibleName(), field->text()),
                            tr("Give a positive number of samples per second, such as 44100 or "
                               "44.1k, or turn the sample rate off."));
            return false;
        }
    }
    const QString volume = m_outlets.volume->text().trimmed();
    if (!volume.isEmpty() && !OptionWords::isVolume(volume)) {
        m_dialogs.alert(m_outlets.window,
                        tr("%1: \u201c%2\u201d is not a number")
                            .arg(m_outlets.volume->accessibleName(), m_outlets.volume->text()),
                        tr("Give a factor such as 0.5 or 2, or leave the field empty."));
        return false;
    }
    if (resolvePlacement() == OutputNaming::Placement::BesideInput)
        return true;
    const QString folder = NativePath::display(m_outputPath);
    if (!NativePath::exists(m_outputPath)) {
        if (!m_dialogs.confirm(m_outlets.window, tr("The output folder does not exist"),
                               tr("Create %1?").arg(folder), tr("Create")))
            return false;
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

void SoxView::setProgress(double value)
{
    m_progress = value;
    if (value == 0.0 || value == 5.0) {
        m_progressRefresh.stop();
        m_outlets.progressBar->setValue(qRound(value));
    } else if (!m_progressRefresh.isActive()) {
        m_progressRefresh.start();
    }
    emit progressChanged(value);
}
