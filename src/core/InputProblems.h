// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputReading.h"

// What would stop each of a batch's inputs from converting, foretold by a worker that opens it
// as its conversion would and reads its header (libsox for sox's types, TagLib or the probe for
// those a decoder reads): for a dry run, which then says what the run would fail.
class InputProblems : public InputReading
{
    Q_OBJECT

public:
    InputProblems(Platform &platform, const QStringList &paths, const QString &inputType,
                  QObject *parent = nullptr);

signals:
    // Why each input would fail, in the order of the paths; empty where it would not.
    void read(const QStringList &problems);

private:
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;
    QByteArray request(const QList<QByteArray> &paths, qsizetype,
                       const QStringList &types) const override;

    QByteArray m_decoder;
    QByteArray m_probe;
    QStringList m_problems;
};
