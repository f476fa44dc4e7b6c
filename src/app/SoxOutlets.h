// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

class ConsoleSink;
class DisclosureButton;
class LoudnessControls;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTableView;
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
    // What holds them and their label, shown while names come from tags.
    QWidget *namePatternRow = nullptr;
    QLineEdit *fromSampleRate = nullptr;
    QLineEdit *toSampleRate = nullptr;
    QCheckBox *fromSampleRateSwitch = nullptr;
    QCheckBox *toSampleRateSwitch = nullptr;
    QPushButton *runButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QCheckBox *verboseSwitch = nullptr;
    QCheckBox *keepTagsSwitch = nullptr;
    // The other files copied along, by their name patterns, and lossy inputs copied as they are.
    QLineEdit *alsoCopy = nullptr;
    QCheckBox *copyLossySwitch = nullptr;
    // Names, tags and covers for portable players and car stereos; remembered.
    QAction *forDevices = nullptr;
    // Albums with a CUE sheet cut into their tracks; remembered.
    QCheckBox *splitCueSwitch = nullptr;
    // ReplayGain, albums and normalisation.
    LoudnessControls *loudness = nullptr;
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
    DisclosureButton *inputOptionsToggle = nullptr;
    QWidget *inputOptions = nullptr;
    // Between the file list and what is below it; where it stands is remembered.
    QSplitter *listSplitter = nullptr;
    // Shows only the files with a problem; remembered.
    QAction *problemsOnly = nullptr;
};
