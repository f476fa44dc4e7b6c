// SPDX-License-Identifier: GPL-3.0-or-later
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

    // While the program works before its event loop runs (reading a list that may never end,
    // walking folders), a signal cannot wait for the loop: it ends the program at once with
    // status 130. Only for work that has made nothing on disk yet.
    static void setEndAtOnce(bool atOnce);

signals:
    void quitRequested();

private:
    static void handle(int signal);
    void relay();

    QSocketNotifier *m_notifier = nullptr;
};
