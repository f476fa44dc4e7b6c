#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

class ConsoleSink;
class Platform;
class TaskClient;

// Runs sox as a child process, one conversion at a time, and shows what it prints in the
// console. Standard output and error arrive merged; standard input is a pipe never written.
class TaskWrap : public QObject
{
    Q_OBJECT

public:
    // How the last conversion ended.
    enum class Outcome { None, Running, Succeeded, Failed, Killed, NotStarted };

    TaskWrap(Platform &platform, ConsoleSink &console, QObject *parent = nullptr);
    ~TaskWrap() override;

    void setSoxView(TaskClient *soxView) { m_soxView = soxView; }

    bool taskIsValid() const { return m_taskValid; }
    // Prepares a fresh child; does not start it.
    void initializeTask();
    void runTask(const QStringList &arguments);
    // Stops the running child: terminate, then kill if it does not end within graceMs.
    void killTask(int graceMs = terminateGraceMs);
    // Only asks the running child to stop, so that several can be stopped at once.
    void terminateTask();

    Outcome outcome() const { return m_outcome; }
    int exitStatus() const { return m_exitStatus; }
    // The last line of text the conversion printed, or why it could not start.
    QString lastLine() const;
    // The sox prefix of the current conversion: its program path followed by ":".
    QString soxPrefix() const { return m_soxPath + QLatin1Char(':'); }

    // How long a cancelled child may take to end before it is killed.
    static constexpr int terminateGraceMs = 3000;

private:
    void taskDataAvailable();
    void scroll();
    void taskCompleted(int exitCode, QProcess::ExitStatus exitStatus);
    void taskErrorOccurred(QProcess::ProcessError error);
    void cleanupTask(std::optional<int> status);
    void showOutput(const QByteArray &bytes);
    void stopTimer();
    void releaseTask();

    Platform &m_platform;
    ConsoleSink &m_console;
    TaskClient *m_soxView = nullptr;
    std::unique_ptr<QProcess> m_task;
    QTimer m_scroller;
    QStringDecoder m_decoder;
    QString m_soxPath;
    bool m_taskValid = false;
    bool m_timerValid = false;
    bool m_readingStopped = false;
    Outcome m_outcome = Outcome::None;
    int m_exitStatus = 0;
    // The end of the conversion's output, enough to find its last line.
    QString m_recentOutput;
};
