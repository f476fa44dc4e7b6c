// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputDurations.h"

using namespace WorkerProtocol;

// Gathers audio lengths in path order until finish() emits them; one Length frame may bring
// several, and take() returns how many so that the base class knows which path comes next.
InputDurations::InputDurations(Platform &platform, const QStringList &paths,
                               const QString &inputType, QObject *parent)
    : InputReading(platform, paths, inputType, Kind::Lengths, parent)
{
    m_seconds.reserve(paths.size());
    readRest();
}

qsizetype InputDurations::take(Kind kind, const QByteArray &message)
{
    qint32 first = 0;
    QList<double> seconds;
    if (kind != Kind::Length || !WorkerProtocol::read(message, first, seconds))
        return 0;
    m_seconds << seconds;
    return seconds.size();
}

void InputDurations::skip(qsizetype count, const QString &)
{
    // The placeholder keeps each later length at its path's index.
    m_seconds << QList<double>(count, -1.0);
}

void InputDurations::finish()
{
    emit read(m_seconds);
}
