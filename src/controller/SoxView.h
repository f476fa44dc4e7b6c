#pragma once

#include "ConversionPool.h"
#include "InputFileList.h"
#include "task/TaskClient.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class Console;
class FileTableModel;
class Platform;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableView;
class QWidget;
class TaskWrap;

// The controls and the wrapper the controller works with; set once the window exists.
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
    QLineEdit *fromSampleRate = nullptr;
    QLineEdit *toSampleRate = nullptr;
    QCheckBox *fromSampleRateSwitch = nullptr;
    QCheckBox *toSampleRateSwitch = nullptr;
    QPushButton *runButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QCheckBox *verboseSwitch = nullptr;
    QProgressBar *progressBar = nullptr;
    QLineEdit *outputPathLine = nullptr;
    QPushButton *changeOutputButton = nullptr;
    Console *textBox = nullptr;
    TaskWrap *taskWrap = nullptr;
    QSpinBox *parallelJobs = nullptr;
    QStatusBar *statusBar = nullptr;
};

// The controller: owns the input list, the option lists, the output names and the output
// folder, and runs a batch: one sox child after another, or several side by side.
class SoxView : public QObject, public TaskClient, public ConversionPool::Listener
{
    Q_OBJECT

public:
    // Creates the lists and restores the output folder; touches no control.
    explicit SoxView(Platform &platform, QObject *parent = nullptr);
    ~SoxView() override;

    void setOutlets(const SoxOutlets &outlets) { m_outlets = outlets; }

    // Start-up and the output folder.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void changeOutputPath();
    const QString &outputPath() const { return m_outputPath; }

    // Format option mapping.
    QString resolveFromFormat() const;
    QString resolveToFormat() const;
    QString resolveFromDataEncoding() const;
    QString resolveToDataEncoding() const;
    QString resolveFromDataSize() const;
    QString resolveToDataSize() const;
    QString resolveChannels() const;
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
    const QStringList &inputFiles() const { return m_inputFiles.entries(); }

    // The file table's data source.
    static inline const QString filesColumn = QStringLiteral("files");
    int numberOfRowsInTableView() const;
    QString objectValueForTableColumn(const QString &column, int row) const;
    void setObjectValue(const QString &value, const QString &column, int row);
    const FileResult &resultForRow(int row) const { return m_inputFiles.result(row); }
    void removeFile();
    void applicationOpenFiles(const QStringList &files);

    // The batch.
    void runSox();
    void cancelTask();
    void continueTask() override;
    void finishTask() override;
    bool isVerbose() const override;
    void changeButtonStates();
    void fillOutputFiles();
    void checkOverwrite();
    const QStringList &outputFiles() const { return m_outputFiles; }
    int globalCounter() const { return m_globalCounter; }
    double progress() const { return m_progress; }
    // Conversions at once, as the control says; read at every Run.
    static inline const QString jobsKey = QStringLiteral("jobs");
    void slotEnded(int slot) override;

signals:
    void progressChanged(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList argumentVector(int position) const;
    void setProgress(double value);
    void reloadData();
    // Starts the file at globalCounter with the single wrapper.
    void startNext();
    void startInSlot(int slot);
    void stopParallelBatch();
    void setResult(int position, const FileResult &result);
    void markConverting(int position);
    void recordOutcome(int position, const TaskWrap &wrap);
    void showSummary();

    Platform &m_platform;
    SoxOutlets m_outlets;
    FileTableModel *m_tableModel = nullptr;
    QStringList m_inputFormatOptions;
    QStringList m_outputFormatOptions;
    InputFileList m_inputFiles;
    QStringList m_outputFiles;
    // The inputs of the running batch as they were at Run, made absolute; edits of the list
    // during a batch apply to the next one.
    QStringList m_batchInputs;
    QList<quint64> m_batchIds;
    QList<FileResult::State> m_batchStates;
    QString m_outputPath;
    int m_globalCounter = 0;
    double m_progress = 0.0;
    ConversionPool *m_pool = nullptr;
    int m_batchJobs = 1;
    int m_finishedCount = 0;
    bool m_batchRunning = false;
    bool m_stopping = false;
    QElapsedTimer m_batchClock;
    // The bar follows the progress at most every refresh interval, and at once at start and end.
    QTimer m_progressRefresh;
};
