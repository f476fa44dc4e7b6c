// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"
#include "core/Batch.h"
#include "core/TaskClient.h"

#include <QObject>
#include <QSet>
#include <cstdio>
#include <memory>

class Platform;
class QuitOnSignal;

// The command line's face of a batch: collects the inputs as the window's Add does (plus lists
// and shards), hands them to the core batch, and reports what it says as lines (or JSON)
// instead of rows; every input is accounted for, converted or not. Ends the program with the
// exit status.
class CliBatch : public QObject, public TaskClient
{
    Q_OBJECT

public:
    CliBatch(Platform &platform, CliOptions options, QObject *parent = nullptr);
    ~CliBatch() override;

    // Starts; the event loop ends with the exit status when the batch has ended.
    void start();
    bool isVerbose() const override { return m_options.verbose; }

    // The word a state has in JSON ("converted", "not_started").
    static QString stateWord(FileState state);

private:
    // A check that stops every file: the message, and exit 2 with nothing made.
    void stopEarly(const QString &message);
    // Collects, shares out and refuses; nothing when the inputs cannot be read.
    std::optional<QList<BatchFile>> gather();
    void planned();
    void fileEnded(int index);
    // Reports the file as it ended: a line (standard error for what went wrong) or its JSON
    // object.
    void report(qsizetype index);
    void writeJson(qsizetype index);
    // The input as its lines name it: an album's track with its number.
    static QString shownInput(const BatchFile &file);
    void finished();
    void interrupted();
    void drawProgress();
    void line(FILE *stream, const QString &text);
    void checkOutput();
    void exitLater(int status);

    Platform &m_platform;
    const CliOptions m_options;
    std::unique_ptr<ConsoleSink> m_console;
    // The output folder, absolute; empty when each output goes beside its input.
    const QString m_folder;
    std::unique_ptr<Batch> m_batch;
    QuitOnSignal *m_interrupt = nullptr;
    // Files whose JSON line is written.
    QList<bool> m_reported;
    // What the walk went through, for a sync's removals.
    QStringList m_walkedFolders;
    QSet<QString> m_filledFolders;
    const bool m_terminal;
    bool m_interrupted = false;
    bool m_outputLost = false;
};
