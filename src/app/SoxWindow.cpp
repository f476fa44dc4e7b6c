// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxWindow.h"

#include "AboutBox.h"
#include "Console.h"
#include "Dialogs.h"
#include "ElidedLabel.h"
#include "FileTableFilter.h"
#include "FileTableModel.h"
#include "LoudnessControls.h"
#include "OptionPopup.h"
#include "SoxView.h"
#include "StallLimitMenu.h"
#include "core/OptionWords.h"
#include "core/Pipeline.h"
#include "core/Platform.h"
#include "core/TagNaming.h"
#include "ui_SoxWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <utility>

namespace
{

constexpr char16_t deleteCharacter = 127;
} // namespace

SoxWindow::SoxWindow(Platform &platform, Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::SoxWindow>()), m_dialogs(dialogs),
      m_platform(platform)
{
    m_ui->setupUi(this);
    setAcceptDrops(true);
    // The console would take a dropped file's name as text; the window adds the file instead.
    m_ui->textBox->setAcceptDrops(false);
    m_ui->textBox->viewport()->setAcceptDrops(false);
    // A few lines are enough for the console to start with; the list takes the rest.
    m_ui->textBox->setMinimumHeight(m_ui->textBox->fontMetrics().lineSpacing() * 4);
    fillPopups();
    addNamePattern();
    showOutputFolderAsADisplay();
    addLoudnessControls();
    m_ui->inputTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_ui->inputTable->installEventFilter(this);
    m_ui->inputTable->viewport()->installEventFilter(this);
    m_console = std::make_unique<Console>(m_ui->textBox);
    m_soxView = new SoxView(platform, dialogs, this);
    m_tableModel = new FileTableModel(m_soxView->inputList(), m_soxView->listEditor(), this);
    m_tableFilter = new FileTableFilter(this);
    m_tableFilter->setSourceModel(m_tableModel);
    m_ui->inputTable->setModel(m_tableFilter);
    // A click on a header sorts by it, a second the other way, a third back to the list's order.
    QHeaderView *header = m_ui->inputTable->horizontalHeader();
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_ui->inputTable->setSortingEnabled(true);
    // The name takes the room; the status, the folder and the output's name what they need.
    // Not sized to their contents: that measures every row's cell at each row's change, which
    // made a long batch's window thread seven times busier.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileTableModel::StatusColumn, QHeaderView::Interactive);
    header->resizeSection(FileTableModel::StatusColumn,
                          m_ui->inputTable->fontMetrics().horizontalAdvance(
                              FileTableModel::tr("Converted with warnings")) +
                              m_ui->inputTable->style()->pixelMetric(QStyle::PM_SmallIconSize) +
                              24);
    header->setSectionResizeMode(FileTableModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FileTableModel::FolderColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(FileTableModel::OutputColumn, QHeaderView::Interactive);
    header->resizeSection(FileTableModel::FolderColumn, 160);
    header->resizeSection(FileTableModel::OutputColumn, 180);
    connect(m_ui->actionProblemsOnly, &QAction::toggled, m_tableFilter,
            &FileTableFilter::setProblemsOnly);

    SoxOutlets outlets;
    outlets.window = this;
    outlets.inputTable = m_ui->inputTable;
    outlets.fromFormat = m_ui->fromFormat;
    outlets.toFormat = m_ui->toFormat;
    outlets.fromDataEncoding = m_ui->fromDataEncoding;
    outlets.toDataEncoding = m_ui->toDataEncoding;
    outlets.fromDataSize = m_ui->fromDataSize;
    outlets.toDataSize = m_ui->toDataSize;
    outlets.volume = m_ui->volume;
    outlets.channels = m_ui->channels;
    outlets.quality = m_ui->quality;
    outlets.placement = m_ui->placement;
    outlets.whenTaken = m_ui->whenTaken;
    outlets.namePattern = m_ui->namePattern;
    outlets.nameExample = m_ui->nameExample;
    outlets.namePatternRow = m_ui->namePatternRow;
    outlets.fromSampleRate = m_ui->fromSampleRate;
    outlets.toSampleRate = m_ui->toSampleRate;
    outlets.fromSampleRateSwitch = m_ui->fromSampleRateSwitch;
    outlets.toSampleRateSwitch = m_ui->toSampleRateSwitch;
    outlets.runButton = m_ui->runButton;
    outlets.cancelButton = m_ui->cancelButton;
    outlets.verboseSwitch = m_ui->verboseSwitch;
    outlets.keepTagsSwitch = m_ui->keepTagsSwitch;
    outlets.alsoCopy = m_ui->alsoCopy;
    outlets.copyLossySwitch = m_copyLossy;
    outlets.forDevices = m_ui->actionForDevices;
    outlets.splitCueSwitch = m_ui->splitCueSwitch;
    outlets.loudness = m_loudness;
    outlets.verifyOutputs = m_ui->actionVerifyOutputs;
    outlets.progressBar = m_ui->progressBar;
    outlets.outputPathLine = m_ui->outputPathLine;
    outlets.changeOutputButton = m_ui->changeOutputButton;
    outlets.textBox = m_console.get();
    outlets.parallelJobs = m_ui->parallelJobs;
    outlets.batchChoices = {m_ui->inputBox,
                            m_ui->outputBox,
                            m_ui->placement,
                            m_ui->whenTaken,
                            m_ui->keepTagsSwitch,

                            m_ui->splitCueSwitch,
                            m_ui->parallelJobs,
                            m_ui->namePattern,
                            m_ui->outputPathLine,
                            m_loudness};
    outlets.inputOptionsToggle = m_ui->inputOptionsToggle;
    outlets.inputOptions = m_ui->inputBox;
    outlets.listSplitter = m_ui->listSplitter;
    outlets.problemsOnly = m_ui->actionProblemsOnly;
    outlets.statusBar = m_ui->statusbar;
    auto *statusLine = new ElidedLabel(m_ui->statusbar);
    statusLine->setElideMode(Qt::ElideRight);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Unnamed, as the example name is: a screen reader reads a label by what it shows, and is
    // told whenever that changes.
    m_ui->statusbar->addPermanentWidget(statusLine, 1);
    outlets.statusLine = statusLine;
    m_soxView->setOutlets(outlets);
    if (!m_missingPrograms.isEmpty())
        m_ui->statusbar->showMessage(m_missingPrograms);
    for (QPushButton *button : {m_ui->runButton, m_ui->cancelButton, m_ui->changeOutputButton})
        button->installEventFilter(this);
    for (QCheckBox *box : findChildren<QCheckBox *>())
        box->installEventFilter(this);
    connect(m_soxView, &SoxView::batchFinished, this, [this] {
        if (std::exchange(m_closeWhenIdle, false))
            close();
    });
    connectActions();
}

SoxWindow::~SoxWindow()
{
    // The table lets go of the model, and the model of the controller, before the controller
    // goes; the batch may still hold children, ended before the console they write to goes.
    m_ui->inputTable->setModel(nullptr);
    delete m_tableFilter;
    delete m_tableModel;
    delete m_soxView;
}

void SoxWindow::fillPopups()
{
    // sox's own types, then those whose encoder is installed; the status bar says what a
    // missing one would add.
    const auto installed = [this](const QString &program) {
        return !m_platform.helperProgram(program).isEmpty();
    };
    for (const QString &title : OptionWords::offeredOutputTypeTitles(installed))
        m_ui->toFormat->addItem(OptionWords::outputTypeName(title), title);
    m_ui->toFormat->setCurrentIndex(m_ui->toFormat->findData(OptionWords::defaultOutputType));
    m_missingPrograms = Pipeline::missingPrograms(installed).join(QLatin1Char(' '));
    fillOptionPopup(m_ui->fromDataEncoding, OptionWords::encodingChoices());
    fillOptionPopup(m_ui->toDataEncoding, OptionWords::encodingChoices());
    fillOptionPopup(m_ui->fromDataSize, OptionWords::sizeChoices());
    fillOptionPopup(m_ui->toDataSize, OptionWords::sizeChoices());
    fillOptionPopup(m_ui->channels, OptionWords::channelChoices());
    fillOptionPopup(m_ui->placement, OptionWords::placementChoices());
    fillOptionPopup(m_ui->whenTaken, OptionWords::whenTakenChoices());
    fillOptionPopup(m_ui->quality,
                    OptionWords::qualityChoices(m_ui->toFormat->currentData().toString()));
}

void SoxWindow::addNamePattern()
{
    // In a row of its own, shown while names come from tags: the pattern, and beside it the
    // name the first file would get.
    m_ui->namePattern->setToolTip(
        tr("Fields: %1. \"/\" makes folders.").arg(TagNaming::fieldNames().join(QLatin1Char(' '))));
}

void SoxWindow::showOutputFolderAsADisplay()
{
    // The chosen folder, which Choose… changes: drawn on the window's own colour, not as a
    // field to type in; its text can still be selected and copied.
    QLineEdit *folder = m_ui->outputPathLine;
    QPalette palette = folder->palette();
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    folder->setPalette(palette);
}

void SoxWindow::addLoudnessControls()
{
    // Under the output format's pop-ups, in the tab order after them; the lossy copies at the
    // end of their second row.
    m_loudness = new LoudnessControls(m_ui->outputBox);
    m_ui->outputLayout->addWidget(m_loudness, 3, 0, 1, 4);
    m_copyLossy = new QCheckBox(tr("Copy lossy files as they are"), m_loudness);
    m_copyLossy->setObjectName(QStringLiteral("copyLossySwitch"));
    m_copyLossy->setAccessibleName(tr("Copy lossy files as they are"));
    m_copyLossy->setToolTip(tr("An MP3, Ogg Vorbis, Opus, AAC or WMA input is copied byte for "
                               "byte where the output type is lossy too, instead of being "
                               "encoded again"));
    m_loudness->placeAfterNormalisation(m_copyLossy);
    QWidget *previous = m_ui->quality;
    for (const char *name :
         {"replayGainSwitch", "albumGrouping", "normalizeSwitch", "normalizeTarget"}) {
        QWidget *next = m_loudness->findChild<QWidget *>(QLatin1String(name));
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, m_copyLossy);
}

void SoxWindow::connectActions()
{
    SoxView *view = m_soxView;
    connect(m_ui->runButton, &QPushButton::clicked, view, &SoxView::runSox);
    connect(m_ui->cancelButton, &QPushButton::clicked, view, &SoxView::cancelTask);
    connect(m_ui->changeOutputButton, &QPushButton::clicked, view, &SoxView::changeOutputPath);
    connect(m_ui->addButton, &QPushButton::clicked, view, &SoxView::addFile);
    connect(m_ui->addFolderButton, &QPushButton::clicked, view, &SoxView::addFolder);
    connect(m_ui->removeButton, &QPushButton::clicked, view, &SoxView::removeFile);
    connect(m_ui->fromSampleRateSwitch, &QCheckBox::clicked, &view->choices(),
            &ChoiceControls::toggleFromSampleRate);
    connect(m_ui->toSampleRateSwitch, &QCheckBox::clicked, &view->choices(),
            &ChoiceControls::toggleToSampleRate);

    connect(m_ui->actionAddFiles, &QAction::triggered, view, &SoxView::addFile);
    connect(m_ui->actionAddFolder, &QAction::triggered, view, &SoxView::addFolder);
    connect(m_ui->actionChooseOutputFolder, &QAction::triggered, view, &SoxView::changeOutputPath);
    connect(m_ui->actionOpenOutputFolder, &QAction::triggered, view, &SoxView::openOutputFolder);
    connect(m_ui->openOutputButton, &QPushButton::clicked, view, &SoxView::openOutputFolder);
    connect(m_ui->actionRemove, &QAction::triggered, view, &SoxView::removeFile);
    connect(m_ui->actionClearList, &QAction::triggered, view, &SoxView::clearList);
    connect(m_ui->actionNextFailure, &QAction::triggered, view, &SoxView::selectNextFailure);
    connect(m_ui->actionSelectAll, &QAction::triggered, m_ui->inputTable,
            &QAbstractItemView::selectAll);
    connect(m_ui->actionRun, &QAction::triggered, view, &SoxView::runSox);
    connect(m_ui->actionCancel, &QAction::triggered, view, &SoxView::cancelTask);
    connect(m_ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    auto *stallLimit = new StallLimitMenu(m_platform, m_ui->menuBatch);
    connect(stallLimit, &StallLimitMenu::notSaved, this, [this] {
        m_ui->statusbar->showMessage(
            tr("Your choice could not be saved: the settings file cannot be written."));
    });
    connect(m_ui->actionAbout, &QAction::triggered, this, [this] {
        auto *about = new AboutBox(m_platform.soxProgram(), this);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->open();
    });
    syncActions();
}

void SoxWindow::syncActions()
{
    // The menu offers exactly what the buttons offer at the moment.
    m_ui->actionRun->setEnabled(m_ui->runButton->isEnabled());
    m_ui->actionCancel->setEnabled(m_ui->cancelButton->isEnabled());
    m_ui->actionChooseOutputFolder->setEnabled(m_ui->changeOutputButton->isEnabled());
}

bool SoxWindow::keyDown(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || text.front() != QChar(deleteCharacter))
        return false;
    m_soxView->removeFile();
    return true;
}

void SoxWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program: a running batch is cancelled first and the window
    // closes when its last child has ended, so that no sox is orphaned and no half-written file
    // is left behind. The window stays responsive meanwhile.
    if (m_soxView->isRunning()) {
        event->ignore();
        if (m_closeWhenIdle)
            return;
        if (!m_closeWithoutAsking &&
            !m_dialogs.confirm(this, tr("Stop the batch and quit?"),
                               tr("The file being converted is not kept; the files converted so "
                                  "far are."),
                               tr("Stop and quit"), tr("Keep converting")))
            return;
        // The batch may have ended while the question was open.
        if (!m_soxView->isRunning()) {
            close();
            return;
        }
        m_closeWhenIdle = true;
        m_soxView->cancelTask();
        return;
    }
    QMainWindow::closeEvent(event);
}

void SoxWindow::closeWithoutAsking()
{
    m_closeWithoutAsking = true;
    close();
}

void SoxWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_soxView->validateDrop(event->mimeData()))
        event->acceptProposedAction();
}

void SoxWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_soxView->validateDrop(event->mimeData()))
        event->acceptProposedAction();
}

void SoxWindow::dropEvent(QDropEvent *event)
{
    if (m_soxView->acceptDrop(event->mimeData()))
        event->acceptProposedAction();
}

void SoxWindow::keyPressEvent(QKeyEvent *event)
{
    if (!keyDown(event))
        QMainWindow::keyPressEvent(event);
}

bool SoxWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && qobject_cast<QPushButton *>(watched))
        syncActions();
    // A check box's mnemonic brings the focus to it; only Space changes the setting.
    if (event->type() == QEvent::Shortcut && qobject_cast<QCheckBox *>(watched)) {
        static_cast<QWidget *>(watched)->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // The table would take the Delete character for a keyboard search; it belongs to the window.
    if (watched == m_ui->inputTable && event->type() == QEvent::KeyPress &&
        keyDown(static_cast<QKeyEvent *>(event)))
        return true;
    // A double-click on a row's result or its output's name opens the folder of its output;
    // on its name it edits the path as always.
    if (watched == m_ui->inputTable->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_ui->inputTable->indexAt(at);
        if ((index.column() == FileTableModel::StatusColumn ||
             index.column() == FileTableModel::OutputColumn) &&
            m_soxView->openResultFolder(m_tableFilter->mapToSource(index).row()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
