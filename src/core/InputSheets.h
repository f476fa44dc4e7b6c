// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CueTrack.h"
#include "InputReading.h"

// What the CUE sheets of a batch's inputs make of them (a sheet of the same name beside the
// file, or one inside a FLAC), read by a worker as their tags are.
class InputSheets : public InputReading
{
    Q_OBJECT

public:
    InputSheets(Platform &platform, const QStringList &paths, const QString &inputType,
                QObject *parent = nullptr);

signals:
    // One a path, in their order.
    void read(const QList<AlbumSheet> &sheets);

private:
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;

    QList<AlbumSheet> m_sheets;
};
