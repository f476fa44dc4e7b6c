// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputReading.h"

#include "NativePath.h"
#include "Platform.h"
#include "WorkerProcess.h"

using namespace WorkerProtocol;

InputReading::InputReading(Platform &platform, const QStringList &paths, const QString &inputType,
                           Kind request, QObject *parent)
    : QObject(parent), m_program(platform.workerProgram()), m_inputType(inputType),
      m_request(request)
{
    m_paths.reserve(paths.size());
    for (const QString &path : paths)
        m_paths << NativePath::encode(path);
}

InputReading::~InputReading() = default;

void InputReading::readRest()
{
    if (m_answered >= m_paths.size()) {
        finish();
        return;
    }
    m_worker = std::make_unique<WorkerProcess>(m_program);
    connect(m_worker.get(), &WorkerProcess::received, this, &InputReading::received);
    connect(m_worker.get(), &WorkerProcess::died, this,
            [this](const QString &reason, bool neverStarted) {
                m_worker.release()->deleteLater();
                // The file it was reading is what stopped it: that one has no answer, and a new
                // worker reads the rest. Without a worker at all, none has.
                const qsizetype unknown = neverStarted ? m_paths.size() - m_answered : 1;
                skip(unknown, neverStarted ? reason : QString());
                m_answered += unknown;
                readRest();
            });
    const QList<QByteArray> rest = m_paths.mid(m_answered);
    m_worker->send(m_request, request(rest, m_answered, QStringList(rest.size(), m_inputType)));
    // Each answer comes within a header read's time limit: a worker silent for longer is ended,
    // and its file has no answer.
    m_worker->setAwaiting(true);
}

QByteArray InputReading::request(const QList<QByteArray> &rest, qsizetype,
                                 const QStringList &types) const
{
    return payload(rest, types);
}

void InputReading::received(Kind kind, const QByteArray &message)
{
    if (!m_worker)
        return;
    m_answered += take(kind, message);
    if (m_answered >= m_paths.size()) {
        m_worker.release()->deleteLater();
        finish();
    }
}
