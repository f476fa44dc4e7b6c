// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"
#include "core/BatchRun.h"
#include "core/InputTags.h"
#include "core/TaskClient.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

class InputDurations;
class InputProblems;
class Platform;
class QuitOnSignal;

// The command line's face of a batch: the same collection, naming and engine as the window,
// reported as lines (or JSON) instead of rows; every input is accounted for, converted or not.
// Ends the program with the exit status.
class CliBatch : public QObject, public TaskClient
{
    Q_OBJECT

public:
    CliBatch(Platform &platform, CliOptions options, QObject *parent = nullptr);
    ~CliBatch() override;

    // Starts; the event loop ends with the exit status when the batch has ended.
    void start();
    bool isVerbose() const override { return m_options.verbose; }

    // What became of an input.
    enum class State {
        Open,
        Planned,
        Converted,
        Failed,
        Skipped,
        Refused,
        LeftOut,
        Cancelled,
        NotStarted
    };

private:
    // One input, or one path left out, in the order reported.
    struct Input {
        QString path;
        QString root;
        qint64 size = -1;
        State state = State::Open;
        QString reason;
        QString output;
        QStringList warnings;
        double seconds = 0;
        // Its position in the batch; -1 when it does not go there.
        int job = -1;
        // Its output replaces a file that is there.
        bool replaces = false;
    };

    static Input ended(const QString &path, State state, const QString &reason);
    // A check that stops every file: the message, and exit 2 with nothing made.
    void stopEarly(const QString &message);
    // Collects, shares out and refuses; false when the inputs cannot be read.
    bool gather();
    // Names the outputs of the inputs that go to the batch, then runs it (or says what it
    // would do).
    void planAndRun();
    void plan();
    // A dry run: a worker opens each input that would convert and reads its header, and what
    // would fail is said with the plan.
    void foretell();
    void reportPlan();
    void runBatch();
    void jobStarted(int job);
    void jobEnded(int job, const BatchRun::JobEnd &end);
    // Reports the input as it ended: a line (standard error for what went wrong) or, in list
    // order, its JSON object.
    void report(qsizetype index);
    void flushJson();
    void finished();
    void interrupted();
    void drawProgress();
    void line(FILE *stream, const QString &text);
    void checkOutput();
    void exitLater(int status);
    int count(State state) const;

    Platform &m_platform;
    const CliOptions m_options;
    std::unique_ptr<ConsoleSink> m_console;
    // The output folder, absolute; empty when each output goes beside its input.
    const QString m_folder;
    std::unique_ptr<BatchRun> m_batch;
    std::unique_ptr<InputDurations> m_durations;
    // The tags outputs are named from, where they are, read before the plan.
    std::unique_ptr<InputTags> m_tags;
    std::unique_ptr<InputProblems> m_problems;
    QList<TagNaming::Fields> m_nameTags;
    QuitOnSignal *m_interrupt = nullptr;
    QList<Input> m_inputs;
    QList<qsizetype> m_inputOfJob;
    QList<qint64> m_startedAt;
    qsizetype m_jsonWritten = 0;
    int m_ended = 0;
    QElapsedTimer m_clock;
    const bool m_terminal;
    bool m_interrupted = false;
    bool m_outputLost = false;
};
