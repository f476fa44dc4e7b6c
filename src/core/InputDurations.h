// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class Platform;
class WorkerProcess;

// The audio lengths of a batch's inputs, read from their headers by a worker process of their
// own, so that a batch of thousands starts at once; a file that breaks its parser costs its own
// length only, and a new worker reads on after it. They arrive together, in the order of the
// paths.
class InputDurations : public QObject
{
    Q_OBJECT

public:
    InputDurations(Platform &platform, const QStringList &paths, const QString &inputType,
                   QObject *parent = nullptr);
    // Stops the reading; never waits.
    ~InputDurations() override;

signals:
    // Seconds of each file; negative where its header does not tell.
    void read(const QList<double> &seconds);

private:
    // Starts a worker on the paths not read yet.
    void readRest();
    void received(WorkerProtocol::Kind kind, const QByteArray &message);

    const QString m_program;
    const QString m_inputType;
    QList<QByteArray> m_paths;
    std::unique_ptr<WorkerProcess> m_worker;
    QList<double> m_seconds;
};
