// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxView.h"

#include "BatchPresenter.h"
#include "Dialogs.h"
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
#include <QToolButton>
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
      m_outputPath(m_settings.outputFolder()),
      m_editor(m_inputFiles, dialogs,
               {[this] {
                    return resolvePlacement() == OutputNaming::Placement::BesideInput
                               ? QString()
                               : m_outputPath;
                },
                [this](const QString &message) { showStatus(message); },
                [this](qsizetype row) { return inRunningBatch(row); }})
{
    connect(&m_editor, &InputListEditor::listChanged, this, &SoxView::showNameExample);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

SoxView::~SoxView() = default;

void SoxView::setOutlets(const SoxOutlets &outlets)
{
    m_outlets = outlets;
    m_editor.setWindow(outlets.window, outlets.inputTable);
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
    showFolder(output.left(std::max<qsizetype>(output.lastIndexOf('/'), 1)));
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
    // What the output type offers follows it, each choice kept where the type has it: the
    // quality for each type, the encoding and size for the types that store plain samples.
    outputTypeChanged();
    connect(m_outlets.toFormat, &QComboBox::currentIndexChanged, this, &SoxView::outputTypeChanged);
    const auto typeChoice = [this](QComboBox *control, const std::function<QString()> &key,
                                   auto word) {
        connect(control, &QComboBox::currentIndexChanged, this,
                [this, key, word] { settingSaved(m_settings.setChoice(key(), word())); });
    };
    typeChoice(
        m_outlets.toDataEncoding, [] { return QStringLiteral("outputEncoding"); },
        [this] { return resolveToDataEncoding(); });
    typeChoice(
        m_outlets.toDataSize, [] { return QStringLiteral("outputSize"); },
        [this] { return resolveToDataSize(); });
    if (m_outlets.quality)
        typeChoice(
            m_outlets.quality, [this] { return qualityKey(); },
            [this] { return resolveQuality(); });
    popup(m_outlets.channels, QStringLiteral("channels"), [this] { return resolveChannels(); });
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
    if (QToolButton *toggle = m_outlets.inputOptionsToggle) {
        const auto show = [this, toggle](bool shown) {
            m_outlets.inputOptions->setVisible(shown);
            toggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        };
        toggle->setChecked(m_settings.choice(QStringLiteral("inputOptionsShown")) ==
                           QLatin1String("1"));
        show(toggle->isChecked());
        connect(toggle, &QToolButton::toggled, this, [this, show](bool shown) {
            show(shown);
            settingSaved(m_settings.setChoice(QStringLiteral("inputOptionsShown"),
                                              shown ? QStringLiteral("1") : QStringLiteral("0")));
        });
    }
    if (QSplitter *splitter = m_outlets.listSplitter) {
        // The list takes what room there is; the console below starts small. Measured as the
        // pane below is now, the input options perhaps just closed.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        QWidget *pane = splitter->widget(1);
        if (pane->layout())
            pane->layout()->activate();
        if (!splitter->restoreState(QByteArray::fromBase64(
                m_settings.choice(QStringLiteral("listSplitter")).toLatin1()))) {
            const int below = pane->minimumSizeHint().height();
            splitter->setSizes({std::max(splitter->height() - below, 1), below});
        }
        connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
            settingSaved(
                m_settings.setChoice(QStringLiteral("listSplitter"),
                                     QString::fromLatin1(splitter->saveState().toBase64())));
        });
    }
    // The list's sort and its columns' widths, as the person left them.
    if (QTableView *table = m_outlets.inputTable) {
        QHeaderView *header = table->horizontalHeader();
        header->restoreState(
            QByteArray::fromBase64(m_settings.choice(QStringLiteral("listColumns")).toLatin1()));
        const auto save = [this, header] {
            settingSaved(m_settings.setChoice(QStringLiteral("listColumns"),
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
    const QVariant title = m_outlets.toFormat->currentData();
    return title.isValid() ? title.toString() : m_outlets.toFormat->currentText();
}

QString SoxView::qualityKey() const
{
    // Each type has its own scale; the key without a type is where one quality for all was kept.
    return QStringLiteral("quality") + resolveToFormat();
}

void SoxView::outputTypeChanged()
{
    const auto refill = [this](QComboBox *control, const QList<OptionWords::Choice> &choices,
                               const QString &stored) {
        if (!control)
            return;
        // Refilled without a word to the settings: the choice stored stays for the next type
        // that offers it.
        const QSignalBlocker quiet(control);
        fillOptionPopup(control, choices);
        const int index = stored.isEmpty() ? -1 : control->findData(stored);
        control->setCurrentIndex(std::max(index, 0));
        control->setEnabled(choices.size() > 1);
    };
    // The encoders' types (not in the table) choose their own encoding and size.
    const OptionWords::OutputType *type = OptionWords::outputType(resolveToFormat());
    const QList<OptionWords::Choice> none{OptionWords::encodingChoices().constFirst()};
    refill(m_outlets.toDataEncoding, type && type->samples ? OptionWords::encodingChoices() : none,
           m_settings.choice(QStringLiteral("outputEncoding")));
    refill(m_outlets.toDataSize, type ? OptionWords::sizeChoicesFor(*type) : none,
           m_settings.choice(QStringLiteral("outputSize")));
    QString quality = m_settings.choice(qualityKey());
    if (quality.isEmpty())
        quality = m_settings.choice(QStringLiteral("quality"));
    refill(m_outlets.quality, OptionWords::qualityChoices(resolveToFormat()), quality);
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

void SoxView::runSox()
{
    // Run is offered only while idle; a stray shortcut must not start a second batch.
    if (phase() != Phase::Idle)
        return;
    if (m_inputFiles.isEmpty()) {
        m_presenter.reset();
        m_batch.reset();
        m_outlets.textBox->clear();
        m_dialogs.alert(m_outlets.window, tr("Input File Needed"),
                        tr("You must specify a file to run SoX on."));
        return;
    }
    // Until the batch really starts, the last one's rows, console and summary stay as they are.
    if (!readyToRun())
        return;
    const OutputNaming::Placement placement = resolvePlacement();
    const QString pattern = m_outlets.namePattern ? m_outlets.namePattern->text() : QString();
    if (placement == OutputNaming::Placement::NamedFromTags)
        if (const QString problem = TagNaming::patternProblem(pattern); !problem.isEmpty()) {
            m_dialogs.alert(m_outlets.window, tr("The names cannot be made"), problem);
            return;
        }
    const QString workingFolder = QDir::currentPath();
    QList<BatchFile> files;
    files.reserve(m_inputFiles.size());
    for (qsizetype row = 0; row < m_inputFiles.size(); ++row) {
        const InputEntry &entry = m_inputFiles.entry(row);
        BatchFile file;
        file.input = OutputNaming::absoluteEntry(entry.path, workingFolder);
        file.root = entry.root;
        file.size = entry.size;
        file.key = entry.id;
        files.append(file);
    }
    fillInputFormatOptions();
    fillOutputFormatOptions();
    Batch::Choices choices;
    choices.inputOptions = m_inputFormatOptions;
    choices.outputOptions = m_outputFormatOptions;
    choices.outputTypeTitle = resolveToFormat();
    choices.placement = placement;
    choices.whenTaken = resolveWhenTaken();
    choices.namePattern = pattern;
    choices.outputFolder = m_outputPath;
    choices.keepTags = m_outlets.keepTagsSwitch && m_outlets.keepTagsSwitch->isChecked();
    choices.verifyAll = m_outlets.verifyOutputs && m_outlets.verifyOutputs->isChecked();
    choices.slotCount = m_outlets.parallelJobs ? m_outlets.parallelJobs->value() : 1;
    choices.niceIncrement = m_settings.lowerChildPriority() ? Settings::childNiceIncrement : 0;
    choices.timeLeft = m_settings.timeLeft();
    // The batch in the making: the last one's rows stay until it really starts.
    m_planning = std::make_unique<Batch>(m_platform, *m_outlets.textBox, *this, std::move(files),
                                         std::move(choices));
    connect(m_planning.get(), &Batch::planned, this, &SoxView::startBatch);
    // Named from tags, a worker reads them first; the window goes on meanwhile, so that Cancel
    // ends the reading.
    connect(m_planning.get(), &Batch::finished, this, [this] {
        m_planning.release()->deleteLater();
        showPhase();
    });
    m_planning->plan();
    showPhase();
}

void SoxView::startBatch()
{
    std::unique_ptr<Batch> batch = std::move(m_planning);
    batch->disconnect(this);
    if (const int replaced = batch->replacing();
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
    m_presenter.reset();
    m_batch = std::move(batch);
    m_outlets.textBox->clear();
    m_inputFiles.clearResults();
    m_platform.diagnostic(QStringLiteral("Input Options ") + describeList(m_inputFormatOptions));
    m_platform.diagnostic(QStringLiteral("Output Options ") + describeList(m_outputFormatOptions));
    m_presenter = std::make_unique<BatchPresenter>(
        *m_batch, m_inputFiles, m_dialogs,
        BatchPresenter::Outlets{m_outlets.window, m_outlets.inputTable, m_outlets.textBox,
                                m_outlets.progressBar, m_outlets.statusLine});
    connect(m_batch.get(), &Batch::progressChanged, this, &SoxView::progressChanged);
    connect(m_batch.get(), &Batch::finished, this, &SoxView::finishTask);
    m_batch->run();
    showPhase();
}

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

void SoxView::finishTask()
{
    m_platform.diagnostic(QStringLiteral("Done"));
    showPhase();
    emit batchFinished();
}

SoxView::Phase SoxView::phase() const
{
    if (m_planning && m_planning->phase() == Batch::Phase::ReadingTags)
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
    m_outlets.cancelButton->setEnabled(now == Phase::ReadingTags || now == Phase::Running);
    m_outlets.changeOutputButton->setEnabled(idle);
    // A batch keeps the choices it started with; the controls say so by not taking others.
    // Their own enabled states (a sample rate's, a quality's) come back with them.
    for (QWidget *choices : std::as_const(m_outlets.batchChoices))
        choices->setEnabled(idle);
}

QStringList SoxView::outputFiles() const
{
    QStringList outputs;
    if (m_batch)
        for (qsizetype i = 0; i < m_batch->size(); ++i)
            outputs << m_batch->file(i).output;
    return outputs;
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
