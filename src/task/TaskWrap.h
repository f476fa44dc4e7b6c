#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

class Console;
class Platform;
class TaskClient;

// Runs sox as a child process, one conversion at a time, and shows what it prints in the
// console. Standard output and error arrive merged; standard input is a pipe never written.
class TaskWrap : public QObject
{
    Q_OBJECT

public:
    TaskWrap(Platform &platform, Console &console, QObject *parent = nullptr);
    ~TaskWrap() override;

    void setSoxView(TaskClient *soxView) { m_soxView = soxView; }

    bool taskIsValid() const { return m_taskValid; }
    // Prepares a fresh child; does not start it.
    void initializeTask();
    void runTask(const QStringList &arguments);
    // Stops the running child: terminate, then kill if it does not end within the grace time.
    void killTask();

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
    Console &m_console;
    TaskClient *m_soxView = nullptr;
    std::unique_ptr<QProcess> m_task;
    QTimer m_scroller;
    QStringDecoder m_decoder;
    QString m_soxPath;
    bool m_taskValid = false;
    bool m_timerValid = false;
    bool m_readingStopped = false;
};
