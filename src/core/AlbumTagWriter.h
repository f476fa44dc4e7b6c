// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <memory>

class Platform;
class WorkerProcess;

// Has albums' gains written into their outputs by a worker process of its own, one album after
// another: an output that breaks the worker costs its own write only, and a new worker goes on
// with the rest. Never waits.
class AlbumTagWriter : public QObject
{
    Q_OBJECT

public:
    explicit AlbumTagWriter(Platform &platform, QObject *parent = nullptr);
    ~AlbumTagWriter() override;

    // Queued behind the albums given before.
    void write(int album, const QList<WorkerProtocol::AlbumTagOrder> &outputs);
    bool busy() const { return !m_albums.empty(); }

signals:
    // Why each output (in the order given) did not get its album's tags; empty where it did.
    void written(int album, const QStringList &errors);

private:
    struct Pending {
        int album = -1;
        QList<WorkerProtocol::AlbumTagOrder> outputs;
        QStringList errors;
    };
    // Asks a worker for the outputs of the first album not answered yet.
    void writeRest();
    void received(WorkerProtocol::Kind kind, const QByteArray &message);
    void albumDone();

    const QString m_program;
    std::deque<Pending> m_albums;
    std::unique_ptr<WorkerProcess> m_worker;
};
