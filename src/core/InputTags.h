// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputReading.h"
#include "TagNaming.h"

// The tags that outputs are named from, read from a batch's inputs by a worker, as their lengths
// are.
class InputTags : public InputReading
{
    Q_OBJECT

public:
    InputTags(Platform &platform, const QStringList &paths, const QString &inputType,
              QObject *parent = nullptr);

signals:
    // Empty fields where a file's tags could not be read.
    void read(const QList<TagNaming::Fields> &fields);

private:
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;

    QList<TagNaming::Fields> m_fields;
};
