// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class Platform;
class WorkerProcess;

// Something read of each of a batch's inputs by a worker process of its own: a file that breaks
// its parser costs its own answer only, and a new worker reads on after it. The answers arrive
// in the order of the paths; a subclass keeps them and says when they are all there.
class InputReading : public QObject
{
    Q_OBJECT

public:
    // Stops the reading; never waits.
    ~InputReading() override;

protected:
    InputReading(Platform &platform, const QStringList &paths, const QString &inputType,
                 WorkerProtocol::Kind request, QObject *parent);

    // Starts a worker on the paths not answered yet, or, with none left, finishes.
    void readRest();

    // Keeps the answers one frame brings and returns how many; 0 for a frame of another kind.
    virtual qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) = 0;
    // That many paths, next in order, have no answer: the worker ended on the first, or, with
    // why, none could be started.
    virtual void skip(qsizetype count, const QString &why) = 0;
    // Every path has its answer, or is known to have none.
    virtual void finish() = 0;
    // The request's payload for the paths from the first'th on (rest) and their types.
    virtual QByteArray request(const QList<QByteArray> &rest, qsizetype first,
                               const QStringList &types) const;

    qsizetype pathCount() const { return m_paths.size(); }

private:
    void received(WorkerProtocol::Kind kind, const QByteArray &message);

    const QString m_program;
    const QString m_inputType;
    const WorkerProtocol::Kind m_request;
    QList<QByteArray> m_paths;
    std::unique_ptr<WorkerProcess> m_worker;
    qsizetype m_answered = 0;
};
