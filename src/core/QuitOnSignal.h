#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a request to quit, delivered by the event loop, so that a
// logout, a Ctrl+C or a kill ends a running batch the way Quit or Cancel does. One per program.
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
