// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputTags.h"

#include "NativePath.h"
#include "Platform.h"
#include "WorkerProcess.h"
#include "WorkerProtocol.h"

using namespace WorkerProtocol;

InputTags::InputTags(Platform &platform, const QStringList &paths, const QString &inputType,
                     QObject *parent)
    : QObject(parent), m_program(platform.workerProgram()), m_inputType(inputType)
{
    m_paths.reserve(paths.size());
    for (const QString &path : paths)
        m_paths << NativePath::encode(path);
    m_fields.reserve(paths.size());
    // Told once the receiver is connected.
    QMetaObject::invokeMethod(this, &InputTags::readRest, Qt::QueuedConnection);
}

InputTags::~InputTags() = default;

void InputTags::readRest()
{
    if (m_fields.size() >= m_paths.size()) {
        emit read(m_fields);
        return;
    }
    m_worker = std::make_unique<WorkerProcess>(m_program);
    connect(m_worker.get(), &WorkerProcess::received, this,
            [this](Kind kind, const QByteArray &message) {
                if (kind == Kind::TagsRead)
                    received(message);
            });
    connect(m_worker.get(), &WorkerProcess::died, this, [this](const QString &, bool neverStarted) {
        m_worker.release()->deleteLater();
        const qsizetype unknown = neverStarted ? m_paths.size() - m_fields.size() : 1;
        m_fields << QList<TagNaming::Fields>(unknown);
        readRest();
    });
    const QList<QByteArray> rest = m_paths.mid(m_fields.size());
    m_worker->send(Kind::Tags, payload(rest, QStringList(rest.size(), m_inputType)));
}

void InputTags::received(const QByteArray &message)
{
    qint32 index = 0;
    QStringList values;
    if (!WorkerProtocol::read(message, index, values) || !m_worker ||
        values.size() != namingTagKeys().size())
        return;
    m_fields.append({values.at(0), values.at(1), values.at(2), values.at(3), values.at(4),
                     values.at(5), values.at(6), values.at(7)});
    if (m_fields.size() >= m_paths.size()) {
        m_worker.release()->deleteLater();
        emit read(m_fields);
    }
}
