#include "SoxView.h"

#include "AudioFiles.h"
#include "ListText.h"
#include "OptionWords.h"
#include "OutputNaming.h"
#include "task/Console.h"
#include "task/TaskWrap.h"
#include "ui/FileTableModel.h"
#include "ui/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace
{

const QString pathKey = QStringLiteral("path");

QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// The stored folder, or the home folder when nothing usable is stored: only an absolute path
// may ever end up in front of an output file name.
QString restoredOutputPath(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QString) {
        const QString path = stored.toString();
        if (path.startsWith(QLatin1Char('/')))
            return path;
    }
    return QDir::homePath();
}

bool somethingExistsAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// 100 × done ÷ count, computed in single precision as the progress bar has always shown it.
double percent(qsizetype done, qsizetype count)
{
    return double(float(done) / float(count) * 100.0f);
}

} // namespace

SoxView::SoxView(Platform &platform, QObject *parent)
    : QObject(parent), m_platform(platform),
      m_outputPath(restoredOutputPath(platform.setting(pathKey)))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_progressRefresh.setSingleShot(true);
    m_progressRefresh.setInterval(FileTableModel::refreshIntervalMs);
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
    m_tableModel = new FileTableModel(*this, this);
    QTableView *table = m_outlets.inputTable;
    table->setModel(m_tableModel);
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DropOnly);
    table->setDefaultDropAction(Qt::CopyAction);
    table->setDropIndicatorShown(false);
    m_outlets.channels->setCurrentIndex(0);
    if (QSpinBox *jobs = m_outlets.parallelJobs) {
        jobs->setRange(1, std::max(1, QThread::idealThreadCount()));
        const QVariant stored = m_platform.setting(jobsKey);
        jobs->setValue(stored.canConvert<int>() ? stored.toInt() : 1);
        connect(jobs, &QSpinBox::valueChanged, this,
                [this](int value) { m_platform.setSetting(jobsKey, value); });
    }
}

void SoxView::changeOutputPath()
{
    const auto chosen = m_platform.chooseFolder(m_outlets.window, tr("Choose Output Folder"));
    if (!chosen)
        return;
    m_outputPath = *chosen;
    m_outlets.outputPathLine->setText(m_outputPath);
    m_platform.setSetting(pathKey, expandTilde(m_outputPath));
}

QString SoxView::resolveFromFormat() const
{
    const QComboBox *popup = m_outlets.fromFormat;
    return popup->currentIndex() == 0 ? OptionWords::noInputType : popup->currentText();
}

QString SoxView::resolveToFormat() const
{
    return m_outlets.toFormat->currentText();
}

QString SoxView::resolveFromDataEncoding() const
{
    return OptionWords::encodingWord(m_outlets.fromDataEncoding->currentIndex());
}

QString SoxView::resolveToDataEncoding() const
{
    return OptionWords::encodingWord(m_outlets.toDataEncoding->currentIndex());
}

QString SoxView::resolveFromDataSize() const
{
    return OptionWords::sizeWord(m_outlets.fromDataSize->currentIndex());
}

QString SoxView::resolveToDataSize() const
{
    return OptionWords::sizeWord(m_outlets.toDataSize->currentIndex());
}

QString SoxView::resolveChannels() const
{
    return OptionWords::channelWord(m_outlets.channels->currentIndex());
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
         m_outlets.toSampleRate->text(), resolveChannels()});
}

void SoxView::addFile()
{
    if (const auto chosen =
            m_platform.chooseFiles(m_outlets.window, AudioFiles::audioFileExtensions()))
        addFilesToArray(*chosen);
    reloadData();
}

void SoxView::addFolder()
{
    if (const auto chosen = m_platform.chooseFolder(m_outlets.window, tr("Add Folder")))
        addFilesToArray({*chosen});
    reloadData();
}

void SoxView::addFilesToArray(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (m_inputFiles.contains(path))
            continue;
        if (QFileInfo(path).isDir())
            scanDirectory(path);
        else
            m_inputFiles.appendUnique(path);
    }
    m_platform.diagnostic(QStringLiteral("Input files ") + describeList(m_inputFiles.entries()));
    reloadData();
}

void SoxView::scanDirectory(const QString &folder)
{
    AudioFiles::walkFolder(folder,
                           [this](const QString &path) { m_inputFiles.appendUnique(path); });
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
    if (column == filesColumn && row >= 0 && row < m_inputFiles.size())
        m_inputFiles.replace(row, value);
}

void SoxView::removeFile()
{
    QList<int> rows;
    if (const QItemSelectionModel *selection = m_outlets.inputTable->selectionModel())
        for (const QModelIndex &index : selection->selectedIndexes())
            rows << index.row();
    if (rows.isEmpty()) {
        m_platform.beep();
        return;
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows)
        m_inputFiles.removeAt(row);
    reloadData();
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
    if (!m_outlets.runButton->isEnabled())
        return;
    m_globalCounter = 0;
    m_outlets.textBox->clear();
    if (m_inputFiles.isEmpty()) {
        m_platform.alert(m_outlets.window, QStringLiteral("Input File Needed"),
                         QStringLiteral("You must specify a file to run SoX on."));
        return;
    }
    changeButtonStates();
    m_batchClock.start();
    m_batchRunning = true;
    m_stopping = false;
    m_finishedCount = 0;
    m_batchJobs = m_outlets.parallelJobs ? m_outlets.parallelJobs->value() : 1;
    const QString workingFolder = QDir::currentPath();
    m_batchInputs.clear();
    m_batchIds.clear();
    for (qsizetype row = 0; row < m_inputFiles.size(); ++row) {
        m_batchInputs << OutputNaming::absoluteEntry(m_inputFiles.at(row), workingFolder);
        m_batchIds << m_inputFiles.id(row);
    }
    m_batchStates = QList<FileResult::State>(m_batchInputs.size(), FileResult::State::None);
    m_inputFiles.clearResults();
    if (m_tableModel)
        m_tableModel->resultsChanged();
    if (m_outlets.statusBar)
        m_outlets.statusBar->clearMessage();

    fillInputFormatOptions();
    fillOutputFormatOptions();
    fillOutputFiles();
    checkOverwrite();
    m_platform.diagnostic(QStringLiteral("Input Options ") + describeList(m_inputFormatOptions));
    m_platform.diagnostic(QStringLiteral("Output Options ") + describeList(m_outputFormatOptions));
    if (m_batchJobs > 1) {
        if (!m_pool)
            m_pool = new ConversionPool(m_platform, *m_outlets.textBox, *this, this);
        m_pool->resize(m_batchJobs);
        setProgress(5.0);
        for (int slot = 0;
             slot < m_batchJobs && m_globalCounter < m_batchInputs.size() && !m_stopping; ++slot)
            startInSlot(slot);
        return;
    }
    setProgress(5.0);
    startNext();
}

void SoxView::cancelTask()
{
    if (m_pool && m_pool->running() > 0) {
        setProgress(0.0);
        m_stopping = true;
        m_pool->cancelAll();
        finishTask();
        return;
    }
    if (!m_outlets.taskWrap->taskIsValid())
        return;
    setProgress(0.0);
    const QString partial = m_outputFiles.value(m_globalCounter - 1);
    m_outlets.taskWrap->killTask();
    // The child was stopped mid-write: leave no truncated file under the final name. The name
    // was free when the batch started, so nothing of the user's is removed.
    if (!partial.isEmpty())
        QFile::remove(partial);
}

void SoxView::continueTask()
{
    recordOutcome(m_globalCounter - 1, *m_outlets.taskWrap);
    const auto count = m_batchInputs.size();
    if (m_globalCounter >= count) {
        finishTask();
        return;
    }
    setProgress(percent(m_globalCounter, count));
    startNext();
}

void SoxView::startNext()
{
    const int position = m_globalCounter;
    const QStringList arguments = argumentVector(position);
    m_outlets.taskWrap->initializeTask();
    markConverting(position);
    ++m_globalCounter;
    m_outlets.taskWrap->runTask(arguments);
}

void SoxView::finishTask()
{
    if (m_batchJobs <= 1 && m_globalCounter > 0)
        recordOutcome(m_globalCounter - 1, *m_outlets.taskWrap);
    m_batchRunning = false;
    m_platform.diagnostic(QStringLiteral("Done"));
    changeButtonStates();
    m_outlets.textBox->append(QStringLiteral("\nFinished.\n"));
    setProgress(0.0);
    m_outlets.textBox->scrollToEnd();
    showSummary();
}

void SoxView::startInSlot(int slot)
{
    const int position = m_globalCounter++;
    markConverting(position);
    m_pool->start(slot, position, argumentVector(position));
}

void SoxView::slotEnded(int slot)
{
    const TaskWrap &wrap = m_pool->wrap(slot);
    const int position = m_pool->position(slot);
    recordOutcome(position, wrap);
    switch (wrap.outcome()) {
    case TaskWrap::Outcome::Killed:
        // Stopped mid-write by a cancel: no truncated file stays under the final name.
        QFile::remove(m_outputFiles.value(position));
        return;
    case TaskWrap::Outcome::NotStarted:
        // sox is missing: every other file would fail alike. Stop once control is back in the
        // event loop, since this may be reached from inside a start.
        if (!m_stopping) {
            m_stopping = true;
            QTimer::singleShot(0, this, &SoxView::stopParallelBatch);
        }
        return;
    default:
        break;
    }
    ++m_finishedCount;
    const auto count = m_batchInputs.size();
    setProgress(percent(m_finishedCount, count));
    if (!m_stopping && m_globalCounter < count)
        startInSlot(slot);
    else if (!m_stopping && m_pool->running() == 0)
        finishTask();
}

void SoxView::stopParallelBatch()
{
    if (!m_batchRunning)
        return;
    m_pool->cancelAll();
    finishTask();
}

void SoxView::setResult(int position, const FileResult &result)
{
    m_batchStates[position] = result.state;
    const qsizetype row = m_inputFiles.rowOf(m_batchIds.at(position), position);
    if (row < 0)
        return;
    m_inputFiles.setResult(row, result);
    if (m_tableModel)
        m_tableModel->rowChanged(int(row));
}

void SoxView::markConverting(int position)
{
    setResult(position, {FileResult::State::Converting,
                         tr("Converting to %1").arg(m_outputFiles.at(position))});
}

void SoxView::recordOutcome(int position, const TaskWrap &wrap)
{
    const QString lastLine = wrap.lastLine();
    switch (wrap.outcome()) {
    case TaskWrap::Outcome::Succeeded:
        setResult(position, {FileResult::State::Converted, m_outputFiles.at(position)});
        break;
    case TaskWrap::Outcome::Failed:
        setResult(position,
                  {FileResult::State::Failed,
                   lastLine.isEmpty()
                       ? tr("SoX exited with status %1").arg(wrap.exitStatus())
                       : tr("SoX exited with status %1: %2").arg(wrap.exitStatus()).arg(lastLine)});
        break;
    case TaskWrap::Outcome::Killed:
        setResult(position, {FileResult::State::Cancelled, tr("Cancelled")});
        break;
    case TaskWrap::Outcome::NotStarted:
        setResult(position, {FileResult::State::Failed, lastLine});
        break;
    case TaskWrap::Outcome::None:
    case TaskWrap::Outcome::Running:
        break;
    }
}

void SoxView::showSummary()
{
    if (!m_outlets.statusBar)
        return;
    const auto count = [this](FileResult::State state) { return int(m_batchStates.count(state)); };
    const int converted = count(FileResult::State::Converted);
    const int failed = count(FileResult::State::Failed);
    const int cancelled = int(m_batchStates.size()) - converted - failed;
    QString summary = tr("%n converted", nullptr, converted);
    if (failed > 0)
        summary += tr(", %n failed", nullptr, failed);
    if (cancelled > 0)
        summary += tr(", %n cancelled", nullptr, cancelled);
    summary += tr(" in %1 s").arg(m_batchClock.elapsed() / 1000.0, 0, 'f', 1);
    m_outlets.statusBar->showMessage(summary);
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

void SoxView::fillOutputFiles()
{
    m_outputFiles.clear();
    for (const QString &input : std::as_const(m_batchInputs))
        m_outputFiles << OutputNaming::outputFileFor(input, m_outputPath, resolveToFormat());
}

void SoxView::checkOverwrite()
{
    OutputNaming::avoidCollisions(m_outputFiles, somethingExistsAt);
}

QStringList SoxView::argumentVector(int position) const
{
    QStringList arguments;
    if (isVerbose())
        arguments << QStringLiteral("-V");
    // --no-glob: sox would otherwise expand wildcards in a file name and read or overwrite
    // some other file.
    arguments << m_inputFormatOptions << QStringLiteral("--no-glob") << m_batchInputs.at(position)
              << m_outputFormatOptions << QStringLiteral("--no-glob") << m_outputFiles.at(position);
    return arguments;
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

void SoxView::reloadData()
{
    if (m_tableModel)
        m_tableModel->reload();
}
