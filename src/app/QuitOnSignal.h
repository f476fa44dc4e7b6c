#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a request to quit, so that a logout or a kill ends a
// running batch the same way as the Quit command.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

signals:
    void quitRequested();

private:
    static void handle(int signal);
    void relay();

    QSocketNotifier *m_notifier = nullptr;
};
