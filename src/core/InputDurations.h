#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

// The audio lengths of a batch's inputs, read from their headers (TagLib) in a worker thread so
// that a batch of thousands starts at once; they arrive together, in the order of the paths.
class InputDurations : public QObject
{
    Q_OBJECT

public:
    explicit InputDurations(const QStringList &paths, QObject *parent = nullptr);
    // Stops the reading; waits at most for the file at hand.
    ~InputDurations() override;

    // Seconds of one file; negative when its header does not tell.
    static double secondsOf(const QString &path);

signals:
    void read(const QList<double> &seconds);

private:
    std::shared_ptr<std::atomic_bool> m_stop;
    QFutureWatcher<QList<double>> m_watcher;
};
