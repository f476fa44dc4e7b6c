// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputProblems.h"

#include "Pipeline.h"
#include "Platform.h"

using namespace WorkerProtocol;

InputProblems::InputProblems(Platform &platform, const QStringList &paths, const QString &inputType,
                             QObject *parent)
    : InputReading(platform, paths, inputType, Kind::Problems, parent),
      m_decoder(platform.helperProgram(Pipeline::decoderProgram()).toLocal8Bit()),
      m_probe(platform.helperProgram(Pipeline::probeProgram()).toLocal8Bit())
{
    m_problems.reserve(paths.size());
    // Told once the receiver is connected.
    QMetaObject::invokeMethod(this, &InputProblems::readRest, Qt::QueuedConnection);
}

QByteArray InputProblems::request(const QList<QByteArray> &paths, qsizetype,
                                  const QStringList &types) const
{
    return payload(paths, types, m_decoder, m_probe);
}

qsizetype InputProblems::take(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    QString problem;
    if (kind != Kind::Problem || !WorkerProtocol::read(message, index, problem))
        return 0;
    m_problems << problem;
    return 1;
}

void InputProblems::skip(qsizetype count, const QString &)
{
    // One file: the one it was reading ended the worker, as it would end the conversion's. More:
    // no worker could be started to look.
    if (count == 1)
        m_problems << tr("reading its header ended the worker that read it");
    else
        m_problems << QStringList(count);
}

void InputProblems::finish()
{
    emit read(m_problems);
}
