// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChoiceControls.h"
#include "InputListEditor.h"
#include "SoxOutlets.h"
#include "core/AudioFiles.h"
#include "core/Batch.h"
#include "core/InputFileList.h"
#include "core/InputTags.h"
#include "core/OutputNaming.h"
#include "core/Settings.h"
#include "core/TaskClient.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class BatchPresenter;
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
class QWidget;

// The controller: owns the input list, the option lists, the output names and the output
// folder, and turns Run into a batch run by the engine and its outcome into rows and messages.
class SoxView : public QObject, public TaskClient
{
    Q_OBJECT

public:
    // Creates the lists and restores the output folder; touches no control.
    SoxView(Platform &platform, Dialogs &dialogs, QObject *parent = nullptr);
    ~SoxView() override;

    void setOutlets(const SoxOutlets &outlets);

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

    // The conversion choices of the controls.
    ChoiceControls &choices() { return m_choices; }

    // Input file collection.
    void addFile();
    void addFolder();
    void addFilesToArray(const QStringList &paths);
    // Files and folders handed over at start; those that are not there are refused.
    void addGivenPaths(const QStringList &paths);
    void scanDirectory(const QString &folder);
    bool validateDrop(const QMimeData *data) const;
    bool acceptDrop(const QMimeData *data);
    QStringList inputFiles() const { return m_inputFiles.paths(); }
    // The list as the file table shows it; it announces every change.
    const InputFileList &inputList() const { return m_inputFiles; }
    InputListEditor &listEditor() { return m_editor; }

    // The file table's data source.
    static inline const QString filesColumn = QStringLiteral("files");
    static inline const QString folderColumn = QStringLiteral("folder");
    int numberOfRowsInTableView() const;
    QString objectValueForTableColumn(const QString &column, int row) const;
    void setObjectValue(const QString &value, const QString &column, int row);
    void removeFile();
    // Selects the next row, after the current one, that failed or converted with warnings.
    void selectNextFailure();
    // Takes every file off the list.
    void clearList();
    void applicationOpenFiles(const QStringList &files);

    // The batch.
    // What the window is doing, which every control's enabled state follows.
    enum class Phase { Idle, ReadingTags, Running, Stopping };
    Phase phase() const;
    void runSox();
    void cancelTask();
    // After the batch ended, by itself or by a cancel.
    void finishTask();
    bool isVerbose() const override;
    bool isRunning() const;
    // The example name under the pattern, for the first file in the list.
    void showNameExample();
    // Where the last batch's outputs went, or go, in the list's order at its start.
    QStringList outputFiles() const;
    int globalCounter() const;
    double progress() const;

signals:
    void progressChanged(double value);
    void batchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The planned batch, once every output is named: asked to replace, then run.
    void startBatch();
    // Each album a CUE sheet cut gets a row per track in the list, in place of its own.
    void showTracks();
    // Shows the phase in every control that depends on it.
    void showPhase();
    bool inRunningBatch(qsizetype row) const;
    // The checks before anything starts: one alert or question instead of a failure per file.
    bool readyToRun();
    // The list's splitter, columns and filter, and whether the input options are open.
    void rememberLayout();
    void showStatus(const QString &message);
    // In the file manager, or a word in the status bar why not.
    void showFolder(const QString &folder);
    void settingSaved(bool saved);

    Platform &m_platform;
    Dialogs &m_dialogs;
    Settings m_settings;
    SoxOutlets m_outlets;
    ChoiceControls m_choices;
    InputFileList m_inputFiles;
    QString m_outputPath;
    InputListEditor m_editor;
    bool m_toldSettingsUnsaved = false;
    // A batch being planned (its tags read, its names made) and the last one that ran.
    std::unique_ptr<Batch> m_planning;
    std::unique_ptr<Batch> m_batch;
    std::unique_ptr<BatchPresenter> m_presenter;
    std::unique_ptr<InputTags> m_exampleTags;
};
