#pragma once

#include "CliOptions.h"
#include "core/BatchRun.h"
#include "core/InputTags.h"
#include "core/TaskClient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <memory>

class Platform;
class QuitOnSignal;

// The command line's face of a batch: the same collection, naming and engine as the window,
// reported as lines (or JSON) instead of rows. Ends the program with the exit status.
class CliBatch : public QObject, public TaskClient
{
    Q_OBJECT

public:
    CliBatch(Platform &platform, CliOptions options, QObject *parent = nullptr);
    ~CliBatch() override;

    // Starts; the event loop ends with the exit status when the batch has ended.
    void start();
    bool isVerbose() const override { return m_options.verbose; }

private:
    // Resolves the wanted outputs by the policy and runs the batch.
    void run(const QStringList &inputs, const QStringList &wanted, const QString &folder);
    void jobStarted(int job);
    void jobEnded(int job, const BatchRun::JobEnd &end);
    void finished();
    void interrupted();
    void drawProgress();
    void line(const QString &text);

    Platform &m_platform;
    const CliOptions m_options;
    std::unique_ptr<ConsoleSink> m_console;
    std::unique_ptr<BatchRun> m_batch;
    std::unique_ptr<InputTags> m_tags;
    QuitOnSignal *m_interrupt = nullptr;
    QList<BatchJob> m_jobs;
    QHash<int, qint64> m_startedAt;
    QElapsedTimer m_clock;
    const bool m_terminal;
    int m_converted = 0;
    int m_failed = 0;
    int m_skipped = 0;
    int m_cancelled = 0;
    bool m_interrupted = false;
};
