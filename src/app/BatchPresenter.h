// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

class Batch;
class ConsoleSink;
class Dialogs;
class InputFileList;
class QLabel;
class QProgressBar;
class QTableView;
class QWidget;

// The window's face of a running batch: puts each file's state into its row of the list, a
// failure into the console, the progress into the bar, the count and the time left into the
// status line, and the summary there once it ends (with a desktop notification). Decides
// nothing: every word comes from the batch.
class BatchPresenter : public QObject
{
    Q_OBJECT

public:
    struct Outlets {
        QWidget *window = nullptr;
        QTableView *table = nullptr;
        ConsoleSink *console = nullptr;
        QProgressBar *progressBar = nullptr;
        QLabel *statusLine = nullptr;
    };

    BatchPresenter(const Batch &batch, InputFileList &list, Dialogs &dialogs, Outlets outlets,
                   QObject *parent = nullptr);

    // How far the batch is, 0 to 100, as the bar shows it (a moment later).
    double progress() const { return m_progress; }

    // Rows and the progress bar repaint at most this often while a batch runs.
    static constexpr int refreshIntervalMs = 50;
    // The status bar's count and time left follow the batch this often.
    static constexpr int statusIntervalMs = 500;

private:
    void fileChanged(int index);
    void fileEnded(int index);
    void setProgress(double value);
    void showStatus();
    void finished();
    // "song.flac failed: Damaged or incomplete file (…)" in the console.
    void tellFailure(int index);
    // Whether a row of a file being converted is in the list's view.
    bool runningRowInView() const;

    const Batch &m_batch;
    InputFileList &m_list;
    Dialogs &m_dialogs;
    const Outlets m_outlets;
    double m_progress = 0.0;
    // The bar follows the progress at most every refresh interval, and at once at start and end.
    QTimer m_progressRefresh;
    QTimer m_statusRefresh;
    // A file that starts is brought into view until the person scrolls the list themselves.
    bool m_personScrolled = false;
    bool m_scrollingToStart = false;
};
