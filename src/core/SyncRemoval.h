// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"
#include "InputReading.h"

// Outputs a sync made whose inputs are gone (or which a new output took the place of), removed
// by a worker, each only where it is still what was recorded of it.
class SyncRemoval : public InputReading
{
    Q_OBJECT

public:
    struct Removal {
        QString path;
        FileStamp recorded;
    };
    struct Outcome {
        WorkerProtocol::RemovalOutcome outcome = WorkerProtocol::RemovalOutcome::Failed;
        QString why;
    };

    // within: the output folder, below which a folder the removals leave empty goes too.
    SyncRemoval(Platform &platform, const QList<Removal> &removals, const QString &within,
                QObject *parent = nullptr);

signals:
    // As each one is done, by its index.
    void removed(int index, const SyncRemoval::Outcome &outcome);
    void finished();

private:
    QByteArray request(const QList<QByteArray> &rest, qsizetype first,
                       const QStringList &types) const override;
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;

    const QList<Removal> m_removals;
    const QByteArray m_within;
    int m_told = 0;
};
