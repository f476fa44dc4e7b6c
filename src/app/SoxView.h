// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AudioFiles.h"
#include "core/BatchProgress.h"
#include "core/BatchRun.h"
#include "core/InputDurations.h"
#include "core/InputFileList.h"
#include "core/InputTags.h"
#include "core/OutputNaming.h"
#include "core/Settings.h"
#include "core/TaskClient.h"
#include "core/TimeLeft.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class ConsoleSink;
class Dialogs;
class Platform;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;
class QWidget;

// The controls the controller works with; set once the window exists.
struct SoxOutlets {
    QWidget *window = nullptr;
    QTableView *inputTable = nullptr;
    QComboBox *fromFormat = nullptr;
    QComboBox *toFormat = nullptr;
    QComboBox *fromDataEncoding = nullptr;
    QComboBox *toDataEncoding = nullptr;
    QComboBox *fromDataSize = nullptr;
    QComboBox *toDataSize = nullptr;
    QLineEdit *volume = nullptr;
    QComboBox *channels = nullptr;
    QComboBox *quality = nullptr;
    QComboBox *placement = nullptr;
    QComboBox *whenTaken = nullptr;
    // The pattern of names from tags, and an example name under it.
    QLineEdit *namePattern = nullptr;
    QLabel *nameExample = nullptr;
    QLineEdit *fromSampleRate = nullptr;
    QLineEdit *toSampleRate = nullptr;
    QCheckBox *fromSampleRateSwitch = nullptr;
    QCheckBox *toSampleRateSwitch = nullptr;
    QPushButton *runButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QCheckBox *verboseSwitch = nullptr;
    QCheckBox *keepTagsSwitch = nullptr;
    // Names, tags and covers for portable players and car stereos; remembered.
    QCheckBox *forDevicesSwitch = nullptr;
    QAction *verifyOutputs = nullptr;
    QProgressBar *progressBar = nullptr;
    QLineEdit *outputPathLine = nullptr;
    QPushButton *changeOutputButton = nullptr;
    ConsoleSink *textBox = nullptr;
    QSpinBox *parallelJobs = nullptr;
    QStatusBar *statusBar = nullptr;
    // The status bar's own line: what an add or a batch says stays there, whatever a menu's
    // hints show meanwhile.
    QLabel *statusLine = nullptr;
    // What holds the choices a batch is started with (the format boxes, the placement pop-ups,
    // …): disabled while it runs.
    QList<QWidget *> batchChoices;
    // Opens and closes the input options (inputOptions), which most files do not need.
    QToolButton *inputOptionsToggle = nullptr;
    QWidget *inputOptions = nullptr;
    // Between the file list and what is below it; where it stands is remembered.
    QSplitter *listSplitter = nullptr;
    // Shows only the files with a problem; remembered.
    QAction *problemsOnly = nullptr;
};

// The controller: owns the input list, the option lists, the output names and the output
// folder, and turns Run into a batch run by the engine and its outcome into rows and messages.
class SoxView : public QObject, public TaskClient
{
    Q_OBJECT

public:
    // Creates the lists and restores the output folder; touches no control.
    SoxView(Platform &platform, Dialogs &dialogs, QObject *parent = nullptr);
    ~SoxView() override;

    void setOutlets(const SoxOutlets &outlets) { m_outlets = outlets; }

    // Start-up and the output folder.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void changeOutputPath();
    // Shows the output folder in the file manager; for "next to each input", the folder of the
    // first input.
    void openOutputFolder();
    // Shows the folder that holds a converted row's output; false for a row without one.
    bool openResultFolder(int row);
    const QString &outputPath() const { return m_outputPath; }

    // Format option mapping.
    QString resolveFromFormat() const;
    QString resolveToFormat() const;
    QString resolveFromDataEncoding() const;
    QString resolveToDataEncoding() const;
    QString resolveFromDataSize() const;
    QString resolveToDataSize() const;
    QString resolveChannels() const;
    QString resolveQuality() const;
    OutputNaming::Placement resolvePlacement() const;
    OutputNaming::WhenTaken resolveWhenTaken() const;
    void toggleFromSampleRate();
    void toggleToSampleRate();
    void fillInputFormatOptions();
    void fillOutputFormatOptions();
    const QStringList &inputFormatOptions() const { return m_inputFormatOptions; }
    const QStringList &outputFormatOptions() const { return m_outputFormatOptions; }

    // Input file collection.
    void addFile();
    void addFolder();
    void addFilesToArray(const QStringList &paths);
    void scanDirectory(const QString &folder);
    bool validateDrop(const QMimeData *data) const;
    bool acceptDrop(const QMimeData *data);
    QStringList inputFiles() const { return m_inputFiles.paths(); }
    // The list as the file table shows it; it announces every change.
    const InputFileList &inputList() const { return m_inputFiles; }

    // The file table's data source.
    static inline const QString filesColumn = QStringLiteral("files");
    // A file's folder below the parent of the folder it was added from, so that it starts with
    // that folder's name; for a file added on its own or edited, its whole folder.
    static inline const QString folderColumn = QStringLiteral("folder");
    int numberOfRowsInTableView() const;
    QString objectValueForTableColumn(const QString &column, int row) const;
    void setObjectValue(const QString &value, const QString &column, int row);
    const FileResult &resultForRow(int row) const { return m_inputFiles.result(row); }
    void removeFile();
    // Selects the next row, after the current one, that failed or converted with warnings.
    void selectNextFailure();
    // Takes every file off the list.
    void clearList();
    void applicationOpenFiles(const QStringList &files);

    // The batch.
    void runSox();
    void cancelTask();
    // After every conversion that ended, whatever its outcome.
    void continueTask(int position, const BatchRun::JobEnd &end);
    // After the batch ended, by itself or by a cancel.
    void finishTask();
    bool isVerbose() const override;
    bool isRunning() const { return m_batch && m_batch->isRunning(); }
    void changeButtonStates();
    // What Run does once the inputs' tags are known, where outputs are named from them.
    void startBatch();
    // The example name under the pattern, for the first file in the list.
    void showNameExample();
    void fillOutputFiles();
    void checkOverwrite();
    QStringList outputFiles() const;
    int globalCounter() const { return m_batch ? m_batch->started() : 0; }
    double progress() const { return m_progress; }

    // Rows and the progress bar repaint at most this often while a batch runs.
    static constexpr int refreshIntervalMs = 50;
    // The status bar's count and time left follow the batch this often.
    static constexpr int statusIntervalMs = 500;

signals:
    void progressChanged(double value);
    void batchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setProgress(double value);
    // The table's index of a list row, invalid where the table hides it, and the list row of a
    // table's index: the table may show the list sorted, or only part of it.
    QModelIndex tableIndex(qsizetype row) const;
    int listRow(const QModelIndex &index) const;
    // Whether a row of a file being converted is in the list's view.
    bool runningRowInView() const;
    // The checks before anything starts: one alert or question instead of a failure per file.
    bool readyToRun();
    void rememberChoices();
    void showStatus(const QString &message);
    // The pop-ups that depend on the output type, filled for the one chosen.
    void outputTypeChanged();
    // Where the quality of the chosen output type is kept.
    QString qualityKey() const;
    // In the file manager, or a word in the status bar why not.
    void showFolder(const QString &folder);
    void settingSaved(bool saved);
    void setResult(int position, const FileResult &result);
    // percent: how far it is, negative while not known.
    void markConverting(int position, int percent = -1);
    // "song.flac failed: Damaged or incomplete file (…)" in the console.
    void tellFailure(int position, const QString &detail);
    void showProgress(int position, double fraction);
    // "3 of 20 files · about 2 min left" while a batch runs.
    void showBatchStatus();
    void showSummary();
    // "198 converted, 2 failed in 12.3 s".
    QString summaryText() const;
    bool forDevices() const;
    // The batch's inputs, made absolute, in order.
    QStringList batchInputs() const;
    // "Removed 2 files left by an earlier run that stopped".
    QString leftoversText() const;

    Platform &m_platform;
    Dialogs &m_dialogs;
    Settings m_settings;
    SoxOutlets m_outlets;
    QStringList m_inputFormatOptions;
    QStringList m_outputFormatOptions;
    InputFileList m_inputFiles;
    // One file of the running batch, as its entry was at Run: edits of the list during a batch
    // apply to the next one.
    struct BatchEntry {
        // Made absolute.
        QString input;
        QString root;
        // The entry's id in the input list, by which its row is found again.
        quint64 id = 0;
        // Where its output goes, and what the policy made of a taken name.
        OutputNaming::Resolved resolved;
        FileResult::State state = FileResult::State::None;
        // The input's size when it was listed, by which the longest start first.
        qint64 size = -1;
    };
    QList<BatchEntry> m_batchEntries;
    // One field of every batch entry, in order.
    QStringList batchField(const std::function<QString(const BatchEntry &)> &field) const;
    QString m_outputPath;
    double m_progress = 0.0;
    std::unique_ptr<BatchRun> m_batch;
    QElapsedTimer m_batchClock;
    // The bar follows the progress at most every refresh interval, and at once at start and end.
    QTimer m_progressRefresh;
    bool m_toldSettingsUnsaved = false;
    TimeLeft m_timeLeft;
    BatchProgress m_barProgress;
    // Cancel was pressed: the batch ends as cancelled rather than finished.
    bool m_cancelled = false;
    std::unique_ptr<InputDurations> m_durations;
    // The tags outputs are named from: of the batch's inputs while Run waits for them, and of
    // the first file for the example.
    std::unique_ptr<InputTags> m_nameTags;
    QList<TagNaming::Fields> m_batchTags;
    std::unique_ptr<InputTags> m_exampleTags;
    QTimer m_statusRefresh;
    // Staging files of an earlier run that stopped, removed as this batch started.
    int m_leftoversRemoved = 0;
};
