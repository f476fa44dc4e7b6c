// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputDurations.h"

#include "NativePath.h"
#include "Platform.h"
#include "WorkerProcess.h"

using namespace WorkerProtocol;

InputDurations::InputDurations(Platform &platform, const QStringList &paths,
                               const QString &inputType, QObject *parent)
    : QObject(parent), m_program(platform.workerProgram()), m_inputType(inputType)
{
    m_paths.reserve(paths.size());
    for (const QString &path : paths)
        m_paths << NativePath::encode(path);
    m_seconds.reserve(paths.size());
    readRest();
}

InputDurations::~InputDurations() = default;

void InputDurations::readRest()
{
    if (m_seconds.size() >= m_paths.size()) {
        emit read(m_seconds);
        return;
    }
    m_worker = std::make_unique<WorkerProcess>(m_program);
    connect(m_worker.get(), &WorkerProcess::received, this, &InputDurations::received);
    connect(m_worker.get(), &WorkerProcess::died, this, [this](const QString &, bool neverStarted) {
        m_worker.release()->deleteLater();
        // The file it was reading is what stopped it: that one is not known, and a new worker
        // reads the rest. Without a worker at all, none is known.
        const qsizetype unknown = neverStarted ? m_paths.size() - m_seconds.size() : 1;
        m_seconds << QList<double>(unknown, -1.0);
        readRest();
    });
    const QList<QByteArray> rest = m_paths.mid(m_seconds.size());
    m_worker->send(Kind::Lengths, payload(rest, QStringList(rest.size(), m_inputType)));
}

void InputDurations::received(Kind kind, const QByteArray &message)
{
    qint32 first = 0;
    QList<double> seconds;
    if (kind != Kind::Length || !WorkerProtocol::read(message, first, seconds) || !m_worker)
        return;
    m_seconds << seconds;
    if (m_seconds.size() >= m_paths.size()) {
        m_worker.release()->deleteLater();
        emit read(m_seconds);
    }
}
