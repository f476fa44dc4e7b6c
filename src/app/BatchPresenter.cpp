// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchPresenter.h"

#include "Dialogs.h"
#include "PlainReason.h"
#include "TableRows.h"
#include "core/Batch.h"
#include "core/ConsoleSink.h"
#include "core/InputFileList.h"
#include "core/NativePath.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>

namespace
{

// A row's detail: the output and what was said of it, or why it did not convert.
QString detailOf(const BatchFile &file)
{
    switch (file.state) {
    case FileState::Converting:
    case FileState::Checking:
        return BatchPresenter::tr("Converting to %1").arg(file.output);
    case FileState::Converted:
        return file.wasAnInput
                   ? BatchPresenter::tr("%1\nRenamed: the output would have replaced its input")
                         .arg(file.output)
                   : file.output;
    case FileState::ConvertedWithWarnings:
        return BatchPresenter::tr("%1\nWarnings:\n%2")
            .arg(NativePath::display(file.output), file.warnings.join(QLatin1Char('\n')));
    case FileState::Skipped:
        return BatchPresenter::tr("Skipped: %1 exists").arg(NativePath::display(file.output));
    case FileState::Unchanged:
        return BatchPresenter::tr("Unchanged since it was synced: %1")
            .arg(NativePath::display(file.output));
    default:
        return file.reason;
    }
}

} // namespace

BatchPresenter::BatchPresenter(const Batch &batch, InputFileList &list, Dialogs &dialogs,
                               Outlets outlets, QObject *parent)
    : QObject(parent), m_batch(batch), m_list(list), m_dialogs(dialogs), m_outlets(outlets)
{
    m_progressRefresh.setSingleShot(true);
    m_progressRefresh.setInterval(refreshIntervalMs);
    connect(&m_progressRefresh, &QTimer::timeout, this, [this] {
        m_outlets.progressBar->setValue(qRound(m_progress));
        // The count below moves with the bar, not up to a status tick after it.
        showStatus();
    });
    // Once the person has scrolled the list, it stays where they left it for this batch.
    if (m_outlets.table)
        connect(m_outlets.table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (!m_scrollingToStart)
                m_personScrolled = true;
        });
    m_statusRefresh.setInterval(statusIntervalMs);
    connect(&m_statusRefresh, &QTimer::timeout, this, &BatchPresenter::showStatus);
    connect(&batch, &Batch::fileChanged, this, &BatchPresenter::fileChanged);
    connect(&batch, &Batch::fileEnded, this, &BatchPresenter::fileEnded);
    connect(&batch, &Batch::progressChanged, this, &BatchPresenter::setProgress);
    connect(&batch, &Batch::finished, this, &BatchPresenter::finished);
    m_outlets.progressBar->setFormat(QStringLiteral("%p%"));
    if (m_outlets.statusLine)
        m_outlets.statusLine->clear();
    // What needs no conversion says so from the start; what failed already (an album whose CUE
    // sheet cannot be used) in the console too, as a failure while converting is.
    for (qsizetype index = 0; index < batch.size(); ++index)
        if (batch.file(index).state != FileState::Waiting) {
            fileChanged(int(index));
            if (batch.file(index).state == FileState::Failed)
                tellFailure(int(index));
        }
    m_statusRefresh.start();
}

void BatchPresenter::fileChanged(int index)
{
    const BatchFile &file = m_batch.file(index);
    const qsizetype row = m_list.rowOf(file.key, index);
    if (row < 0)
        return;
    // A file that starts is brought into view, as little as it takes, unless one that runs is
    // in view already: scrolling at every start repaints the whole list, which in a batch of
    // short files cost more of the window's time than all the rest.
    if (file.state == FileState::Converting && file.fraction < 0 && m_outlets.table &&
        !m_personScrolled && !runningRowInView())
        if (const QModelIndex shown = TableRows::tableIndex(m_outlets.table, row);
            shown.isValid()) {
            m_scrollingToStart = true;
            m_outlets.table->scrollTo(shown);
            m_scrollingToStart = false;
        }
    const int percent =
        file.state == FileState::Converting && file.fraction >= 0 ? int(file.fraction * 100) : -1;
    const bool made = file.state == FileState::Converted ||
                      file.state == FileState::ConvertedWithWarnings ||
                      file.state == FileState::Unchanged;
    m_list.setResult(row, {file.state, detailOf(file), percent, made ? file.output : QString()});
}

void BatchPresenter::fileEnded(int index)
{
    const BatchFile &ended = m_batch.file(index);
    // A sync's removals have no row: the console says what became of each.
    if (ended.removal >= 0) {
        const QString output = NativePath::display(ended.output);
        const QString line =
            ended.state == FileState::Removed ? tr("Removed %1: its input is gone").arg(output)
            : ended.state == FileState::Kept
                ? tr("Kept %1: %2").arg(output, NativePath::display(ended.reason))
                : tr("%1 was not removed: %2").arg(output, NativePath::display(ended.reason));
        m_outlets.console->append(QLatin1Char('\n') + line + QLatin1Char('\n'));
        return;
    }
    const FileState state = ended.state;
    // The files a batch that stopped never reached are counted in its summary, not told one by
    // one.
    if ((state != FileState::Failed && state != FileState::NotStarted) ||
        m_batch.phase() == Batch::Phase::Finished)
        return;
    tellFailure(index);
    m_dialogs.beep();
}

void BatchPresenter::tellFailure(int index)
{
    // In the console too, where a file refused before sox started would otherwise leave no
    // word at all: the plain reason, or the words it was decided by where they are not sox's
    // own, which the console shows already.
    const BatchFile &file = m_batch.file(index);
    const QString name = NativePath::display(file.input.section(QLatin1Char('/'), -1));
    const QString first = NativePath::display(file.reason.section(QLatin1Char('\n'), 0, 0));
    // The verdict's own openings of those, in the language shown.
    const auto opening = [](const char *text) {
        return QCoreApplication::translate("Verdict", text).section(QLatin1Char('%'), 0, 0);
    };
    const bool soxsWords = first.startsWith(opening("SoX exited with status %1: %2")) ||
                           first.startsWith(opening("SoX reported a failure: %1"));
    QString reason = PlainReason::of(file.reason);
    if (reason.isEmpty() && !soxsWords)
        reason = first;
    if (!reason.isEmpty())
        m_outlets.console->append(QLatin1Char('\n') + tr("%1 failed: %2").arg(name, reason) +
                                  QLatin1Char('\n'));
}

bool BatchPresenter::runningRowInView() const
{
    return TableRows::anyShownRow(m_outlets.table, [this](int row) {
        return row >= 0 && row < m_list.size() &&
               m_list.entry(row).result.state == FileState::Converting;
    });
}

void BatchPresenter::setProgress(double value)
{
    m_progress = value;
    if (value == 0.0 || value == 5.0) {
        m_progressRefresh.stop();
        m_outlets.progressBar->setValue(qRound(value));
    } else if (!m_progressRefresh.isActive()) {
        m_progressRefresh.start();
    }
}

void BatchPresenter::showStatus()
{
    if (m_outlets.statusLine && m_batch.phase() == Batch::Phase::Running)
        m_outlets.statusLine->setText(m_batch.statusText());
}

void BatchPresenter::finished()
{
    m_statusRefresh.stop();
    m_progressRefresh.stop();
    m_progress = 0.0;
    m_outlets.console->append(QLatin1Char('\n') + tr("Finished.") + QLatin1Char('\n'));
    m_outlets.progressBar->setValue(0);
    // The bar keeps its 0, and says how the batch ended rather than 0 %.
    m_outlets.progressBar->setFormat(m_batch.wasCancelled() ? tr("Cancelled") : tr("Finished"));
    m_outlets.console->scrollToEnd();
    const QString summary = m_batch.summaryText();
    if (m_outlets.statusLine)
        m_outlets.statusLine->setText(summary);
    m_dialogs.notifyFinished(m_outlets.window, summary);
}
