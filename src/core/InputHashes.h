// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputReading.h"

// The content hashes of a sync's inputs, read by a worker, where a sync is told to look at what
// files hold and not only at their sizes and times.
class InputHashes : public InputReading
{
    Q_OBJECT

public:
    InputHashes(Platform &platform, const QStringList &paths, QObject *parent = nullptr);

signals:
    // Hex, in the order of the paths; empty where a file could not be read.
    void read(const QList<QByteArray> &hashes);

private:
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;

    QList<QByteArray> m_hashes;
};
