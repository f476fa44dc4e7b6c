// SPDX-License-Identifier: GPL-3.0-or-later
#include "OtherFiles.h"

#include "NativePath.h"

using namespace WorkerProtocol;

OtherFiles::OtherFiles(Platform &platform, const QStringList &folders, const QStringList &patterns,
                       QObject *parent)
    : InputReading(platform, folders, {}, Kind::Others, parent), m_patterns(patterns)
{
    m_found.reserve(folders.size());
    // Queued, so that reading starts from the event loop, after the constructor has returned and
    // the creator could connect to read().
    QMetaObject::invokeMethod(this, &OtherFiles::readRest, Qt::QueuedConnection);
}

QByteArray OtherFiles::request(const QList<QByteArray> &rest, qsizetype, const QStringList &) const
{
    return payload(rest, m_patterns);
}

// Takes one folder's answer and returns 1, or 0 for a message of another kind or with lists of
// unequal length, which the loop below indexes together.
qsizetype OtherFiles::take(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    QList<QByteArray> names;
    QList<qint64> sizes;
    QList<qint64> times;
    if (kind != Kind::OthersFound || !WorkerProtocol::read(message, index, names, sizes, times) ||
        sizes.size() != names.size() || times.size() != names.size())
        return 0;
    QList<Found> found;
    for (qsizetype i = 0; i < names.size(); ++i)
        found.append({NativePath::decode(names.at(i)), {sizes.at(i), times.at(i)}});
    m_found << found;
    return 1;
}

// Adds an empty list for each folder skipped, so that positions in m_found still match the folders
// given.
void OtherFiles::skip(qsizetype count, const QString &)
{
    m_found << QList<QList<Found>>(count);
}

void OtherFiles::finish()
{
    emit read(m_found);
}
