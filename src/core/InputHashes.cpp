// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputHashes.h"

using namespace WorkerProtocol;

// Gathers one hash a frame in path order and emits the list at the end; skipped files get an empty
// one, so that positions still match the paths.
InputHashes::InputHashes(Platform &platform, const QStringList &paths, QObject *parent)
    : InputReading(platform, paths, {}, Kind::Hashes, parent)
{
    m_hashes.reserve(paths.size());
    // Queued, so that the creator can connect to read() first: an empty batch finishes within
    // readRest() itself.
    QMetaObject::invokeMethod(this, &InputHashes::readRest, Qt::QueuedConnection);
}

qsizetype InputHashes::take(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    QByteArray hash;
    if (kind != Kind::Hashed || !WorkerProtocol::read(message, index, hash))
        return 0;
    m_hashes << hash;
    return 1;
}

void InputHashes::skip(qsizetype count, const QString &)
{
    m_hashes << QList<QByteArray>(count);
}

void InputHashes::finish()
{
    emit read(m_hashes);
}
