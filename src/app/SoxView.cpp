// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxView.h"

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
    if (QCheckBox *forDevices = m_outlets.forDevicesSwitch) {
        forDevices->setChecked(m_settings.forDevices());
        connect(forDevices, &QCheckBox::toggled, this, [this](bool on) {
            settingSaved(m_settings.setForDevices(on));
            showNameExample();
        });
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
    AudioFiles::Collected collected = AudioFiles::collect(
        paths, [this](const QString &path) { return m_inputFiles.contains(path); }, outputFolder);
    AudioFiles::sortNaturally(collected);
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
                                                                resolveToFormat(), forDevices())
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
    // Folders are walked as Add Folder walks them; a file must be one the program converts.
    if (!std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) {
            return AudioFiles::isAudioFile(path) || NativePath::isDirectory(path);
        }))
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
    if (row < 0 || row >= m_inputFiles.size())
        return {};
    const QString &path = m_inputFiles.at(row);
    if (column == filesColumn)
        return path;
    if (column != folderColumn)
        return {};
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    const QString &root = m_inputFiles.root(row);
    if (!root.isEmpty() && folder.startsWith(root) && folder.size() > root.size() &&
        (root.endsWith(QLatin1Char('/')) || folder.at(root.size()) == QLatin1Char('/')))
        return folder.mid(root.size() + (root.endsWith(QLatin1Char('/')) ? 0 : 1));
    return folder.isEmpty() && path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : folder;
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
    int firstShown = -1;
    if (const QItemSelectionModel *selection = m_outlets.inputTable->selectionModel())
        for (const QModelIndex &index : selection->selectedIndexes()) {
            rows << listRow(index);
            firstShown = firstShown < 0 ? index.row() : std::min(firstShown, index.row());
        }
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
    // The keyboard cursor goes to the row that followed the first removed one, as the table
    // shows them, so that Down and Delete go on from there.
    QTableView *table = m_outlets.inputTable;
    if (!table->model() || table->model()->rowCount() == 0)
        return;
    const int row = std::min(firstShown, table->model()->rowCount() - 1);
    table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                             QItemSelectionModel::NoUpdate);
}

void SoxView::selectNextFailure()
{
    QTableView *table = m_outlets.inputTable;
    if (!table->model() || table->model()->rowCount() == 0) {
        m_dialogs.beep();
        showStatus(tr("No file failed or converted with warnings"));
        return;
    }
    const auto failed = [this](qsizetype row) {
        const FileResult::State state = m_inputFiles.result(row).state;
        return state == FileResult::State::Failed || state == FileResult::State::NotStarted ||
               state == FileResult::State::ConvertedWithWarnings;
    };
    // In the order the table shows the rows.
    const int count = table->model()->rowCount();
    const int from = std::max(table->currentIndex().row(), -1);
    for (int step = 1; step <= count; ++step) {
        const QModelIndex index = table->model()->index((from + step) % count, 0);
        const int row = listRow(index);
        if (row >= 0 && failed(row)) {
            table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
            table->scrollTo(index);
            showStatus(NativePath::display(m_inputFiles.result(row).detail.section('\n', 0, 0)));
            return;
        }
    }
    m_dialogs.beep();
    showStatus(tr("No file failed or converted with warnings"));
}

QModelIndex SoxView::tableIndex(qsizetype row) const
{
    QAbstractItemModel *model = m_outlets.inputTable ? m_outlets.inputTable->model() : nullptr;
    if (!model)
        return {};
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        return proxy->mapFromSource(proxy->sourceModel()->index(int(row), 0));
    return model->index(int(row), 0);
}

bool SoxView::runningRowInView() const
{
    const QAbstractItemView *table = m_outlets.inputTable;
    if (!table || !table->model())
        return false;
    const int top = table->indexAt(QPoint(0, 0)).row();
    if (top < 0)
        return false;
    int bottom = table->indexAt(QPoint(0, table->viewport()->height() - 1)).row();
    if (bottom < 0)
        bottom = table->model()->rowCount() - 1;
    for (int shown = top; shown <= bottom; ++shown) {
        const int row = listRow(table->model()->index(shown, 0));
        if (row >= 0 && row < m_inputFiles.size() &&
            m_inputFiles.entry(row).result.state == FileResult::State::Converting)
            return true;
    }
    return false;
}

int SoxView::listRow(const QModelIndex &index) const
{
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        return proxy->mapToSource(index).row();
    return index.row();
}

void SoxView::clearList()
{
    if (!m_inputFiles.isEmpty())
        m_inputFiles.removeRows(0, m_inputFiles.size() - 1);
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
    if (m_inputFiles.isEmpty()) {
        m_batch.reset();
        m_outlets.textBox->clear();
        m_dialogs.alert(m_outlets.window, tr("Input File Needed"),
                        tr("You must specify a file to run SoX on."));
        return;
    }
    // Until the batch really starts, the last one's rows, console and summary stay as they are.
    if (!readyToRun())
        return;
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
    if (resolvePlacement() != OutputNaming::Placement::NamedFromTags) {
        startBatch();
        return;
    }
    // Named from tags: a worker reads them first; the window goes on meanwhile, in the running
    // state, so that Cancel ends the reading.
    const QString pattern = m_outlets.namePattern ? m_outlets.namePattern->text() : QString();
    if (const QString problem = TagNaming::patternProblem(pattern); !problem.isEmpty()) {
        m_dialogs.alert(m_outlets.window, tr("The names cannot be made"), problem);
        return;
    }
    changeButtonStates();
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
        // Back from the running state the tags were read in.
        if (!m_outlets.runButton->isEnabled())
            changeButtonStates();
        showStatus(tr("Nothing was started"));
        return;
    }
    m_batch.reset();
    m_outlets.textBox->clear();
    m_inputFiles.clearResults();
    if (m_outlets.statusLine)
        m_outlets.statusLine->clear();
    if (m_outlets.runButton->isEnabled())
        changeButtonStates();
    m_cancelled = false;
    m_outlets.progressBar->setFormat(QStringLiteral("%p%"));
    m_batchClock.start();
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
                          m_outlets.verifyOutputs && m_outlets.verifyOutputs->isChecked(),
                          forDevices()},
        slotCount);
    connect(m_batch.get(), &BatchRun::jobStarted, this,
            [this](int position) { markConverting(position); });
    connect(m_batch.get(), &BatchRun::jobProgress, this, &SoxView::showProgress);
    connect(m_batch.get(), &BatchRun::jobEnded, this, &SoxView::continueTask);
    m_barProgress = BatchProgress(m_batchEntries.size());
    connect(m_batch.get(), &BatchRun::conversionDone, this,
            [this](int position) { m_barProgress.setEnded(position); });
    connect(m_batch.get(), &BatchRun::progressChanged, this,
            [this] { setProgress(m_barProgress.percent()); });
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
                        m_barProgress.setDurations(seconds);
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
    m_cancelled = true;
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
                                 tr("%1\nWarnings:\n%2")
                                     .arg(NativePath::display(end.output),
                                          end.warnings.join(QLatin1Char('\n')))});
        break;
    case BatchRun::Result::Cancelled:
        setResult(position, {FileResult::State::Cancelled, end.detail});
        break;
    case BatchRun::Result::Failed:
        setResult(position, {FileResult::State::Failed, end.detail});
        tellFailure(position, end.detail);
        m_dialogs.beep();
        break;
    case BatchRun::Result::NotStarted:
        setResult(position, {FileResult::State::NotStarted, end.detail});
        tellFailure(position, end.detail);
        m_dialogs.beep();
        break;
    case BatchRun::Result::Skipped:
        setResult(position, {FileResult::State::Skipped,
                             tr("Skipped: %1 exists").arg(NativePath::display(end.output))});
        break;
    }
}

void SoxView::tellFailure(int position, const QString &detail)
{
    // In the console too, where a file refused before sox started would otherwise leave no
    // word at all: the plain reason, or the words it was decided by where they are not sox's
    // own, which the console shows already.
    const QString name =
        NativePath::display(m_batchEntries.at(position).input.section(QLatin1Char('/'), -1));
    const QString first = NativePath::display(detail.section(QLatin1Char('\n'), 0, 0));
    // The verdict's own openings of those, in the language shown.
    const auto opening = [](const char *text) {
        return QCoreApplication::translate("Verdict", text).section(QLatin1Char('%'), 0, 0);
    };
    const bool soxsWords = first.startsWith(opening("SoX exited with status %1: %2")) ||
                           first.startsWith(opening("SoX reported a failure: %1"));
    QString reason = PlainReason::of(detail);
    if (reason.isEmpty() && !soxsWords)
        reason = first;
    if (!reason.isEmpty())
        m_outlets.textBox->append(QLatin1Char('\n') + tr("%1 failed: %2").arg(name, reason) +
                                  QLatin1Char('\n'));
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
    // The bar keeps its 0, and says how the batch ended rather than 0 %.
    m_outlets.progressBar->setFormat(m_cancelled ? tr("Cancelled") : tr("Finished"));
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
    // A file that starts is brought into view, as little as it takes, unless one that runs is
    // in view already: scrolling at every start repaints the whole list, which in a batch of
    // short files cost more of the window's time than all the rest.
    if (percent < 0 && m_outlets.inputTable && !runningRowInView()) {
        const qsizetype row = m_inputFiles.rowOf(m_batchEntries.at(position).id, position);
        if (const QModelIndex index = row >= 0 ? tableIndex(row) : QModelIndex(); index.isValid())
            m_outlets.inputTable->scrollTo(index);
    }
    setResult(position,
              {FileResult::State::Converting,
               tr("Converting to %1").arg(m_batchEntries.at(position).resolved.output), percent});
}

void SoxView::showProgress(int position, double fraction)
{
    m_timeLeft.setProgress(position, fraction);
    markConverting(position, int(fraction * 100));
    m_barProgress.setFraction(position, fraction);
    if (isRunning() && !m_batch->isStopping())
        setProgress(m_barProgress.percent());
}

void SoxView::showBatchStatus()
{
    if (!m_outlets.statusLine || !isRunning())
        return;
    QString status =
        tr("%1 of %n files", nullptr, int(m_batchEntries.size())).arg(m_batch->conversionsEnded());
    if (const auto left = m_timeLeft.secondsLeft(m_batchClock.elapsed() / 1000.0))
        status += QStringLiteral(" · ") + TimeLeft::describe(*left);
    if (m_leftoversRemoved > 0)
        status += QStringLiteral(" · ") + leftoversText();
    m_outlets.statusLine->setText(status);
}

void SoxView::showSummary()
{
    const QString summary = summaryText();
    showStatus(summary);
    m_dialogs.notifyFinished(m_outlets.window, summary);
}

QString SoxView::summaryText() const
{
    const auto count = [this](FileResult::State state) {
        return int(
            std::count_if(m_batchEntries.cbegin(), m_batchEntries.cend(),
                          [state](const BatchEntry &entry) { return entry.state == state; }));
    };
    const int warned = count(FileResult::State::ConvertedWithWarnings);
    const int converted = count(FileResult::State::Converted) + warned;
    const int failed = count(FileResult::State::Failed);
    const int notStarted = count(FileResult::State::NotStarted);
    const int skipped = count(FileResult::State::Skipped);
    const int cancelled = int(m_batchEntries.size()) - converted - failed - notStarted - skipped;
    QString summary = tr("%n converted", nullptr, converted);
    if (warned > 0)
        summary += tr(" (%n with warnings)", nullptr, warned);
    if (failed > 0)
        summary += tr(", %n failed", nullptr, failed);
    if (skipped > 0)
        summary += tr(", %n skipped", nullptr, skipped);
    if (cancelled > 0)
        summary += tr(", %n cancelled", nullptr, cancelled);
    if (notStarted > 0)
        summary += tr(", %n not started", nullptr, notStarted);
    summary += tr(" in %1 s").arg(QLocale().toString(m_batchClock.elapsed() / 1000.0, 'f', 1));
    if (m_leftoversRemoved > 0)
        summary += QStringLiteral(" · ") + leftoversText();
    return m_cancelled ? tr("Cancelled: %1").arg(summary) : summary;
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
    // A batch keeps the choices it started with; the controls say so by not taking others.
    // Their own enabled states (a sample rate's, a quality's) come back with them.
    for (QWidget *choices : std::as_const(m_outlets.batchChoices))
        choices->setEnabled(!toRunning);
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

bool SoxView::forDevices() const
{
    return m_outlets.forDevicesSwitch && m_outlets.forDevicesSwitch->isChecked();
}

void SoxView::fillOutputFiles()
{
    const QStringList wanted =
        resolvePlacement() == OutputNaming::Placement::NamedFromTags
            ? OutputNaming::namedOutputs(batchInputs(), m_batchTags, m_outputPath,
                                         m_outlets.namePattern->text(), resolveToFormat(),
                                         forDevices())
            : OutputNaming::wantedOutputs(
                  batchInputs(), batchField([](const BatchEntry &entry) { return entry.root; }),
                  m_outputPath, resolvePlacement(), resolveToFormat(), forDevices());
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
