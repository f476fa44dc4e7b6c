// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputReading.h"

// The audio lengths of a batch's inputs, read from their headers by a worker, so that a batch of
// thousands starts at once.
class InputDurations : public InputReading
{
    Q_OBJECT

public:
    InputDurations(Platform &platform, const QStringList &paths, const QString &inputType,
                   QObject *parent = nullptr);

signals:
    // Seconds of each file; negative where its header does not tell.
    void read(const QList<double> &seconds);

private:
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;

    QList<double> m_seconds;
};
