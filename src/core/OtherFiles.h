// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"
#include "InputReading.h"

// The other files a batch carries along (cover.jpg, *.cue), found by a worker in the folders of
// its inputs by their name patterns.
class OtherFiles : public InputReading
{
    Q_OBJECT

public:
    struct Found {
        // Its name in its folder.
        QString name;
        FileStamp stamp;
    };

    OtherFiles(Platform &platform, const QStringList &folders, const QStringList &patterns,
               QObject *parent = nullptr);

signals:
    // By folder, in the order given; nothing for a folder that could not be read.
    void read(const QList<QList<OtherFiles::Found>> &found);

private:
    QByteArray request(const QList<QByteArray> &rest, qsizetype first,
                       const QStringList &types) const override;
    qsizetype take(WorkerProtocol::Kind kind, const QByteArray &message) override;
    void skip(qsizetype count, const QString &why) override;
    void finish() override;

    const QStringList m_patterns;
    QList<QList<Found>> m_found;
};
