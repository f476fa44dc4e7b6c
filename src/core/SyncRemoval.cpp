// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncRemoval.h"

#include "NativePath.h"

#include <QCoreApplication>

using namespace WorkerProtocol;

namespace
{

QStringList pathsOf(const QList<SyncRemoval::Removal> &removals)
{
    QStringList paths;
    paths.reserve(removals.size());
    for (const SyncRemoval::Removal &removal : removals)
        paths << removal.path;
    return paths;
}

} // namespace

SyncRemoval::SyncRemoval(Platform &platform, const QList<Removal> &removals, const QString &within,
                         QObject *parent)
    : InputReading(platform, pathsOf(removals), {}, Kind::Remove, parent), m_removals(removals),
      m_within(NativePath::encode(within))
{
    // Queued rather than called here, so the caller can connect to removed and finished before the
    // first outcome arrives.
    QMetaObject::invokeMethod(this, &SyncRemoval::readRest, Qt::QueuedConnection);
}

QByteArray SyncRemoval::request(const QList<QByteArray> &rest, qsizetype first,
                                const QStringList &) const
{
    RemovalOrder order;
    order.within = m_within;
    order.paths = rest;
    // rest begins at removal number first, so the stamps are read from there to stay in step with
    // the paths: with five removals and first at 3, rest holds two paths and the stamps are those
    // of 3 and 4.
    for (qsizetype i = first; i < first + rest.size(); ++i) {
        order.sizes << m_removals.at(i).recorded.size;
        order.modified << m_removals.at(i).recorded.modified;
    }
    return payload(order);
}

qsizetype SyncRemoval::take(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    quint8 outcome = 0;
    QString why;
    if (kind != Kind::Removed || !WorkerProtocol::read(message, index, outcome, why))
        return 0;
    // Outcomes are numbered by m_told, so answers must come in the order asked. skip counts on
    // from the same number, which keeps later indexes in step after a worker stopped.
    emit removed(m_told++, {RemovalOutcome(outcome), why});
    return 1;
}

void SyncRemoval::skip(qsizetype count, const QString &)
{
    for (qsizetype i = 0; i < count; ++i)
        emit removed(m_told++,
                     {RemovalOutcome::Failed,
                      QCoreApplication::translate("SyncRemoval", "the worker process stopped")});
}

void SyncRemoval::finish()
{
    emit finished();
}
