#include "InputDurations.h"

#include "NativePath.h"
#include "Platform.h"
#include "WorkerProcess.h"

using namespace WorkerProtocol;

InputDurations::InputDurations(Platform &platform, const QStringList &paths,
                               const QString &inputType, QObject *parent)
    : QObject(parent), m_worker(std::make_unique<WorkerProcess>(platform.workerProgram())),
      m_count(paths.size())
{
    m_seconds.reserve(paths.size());
    connect(m_worker.get(), &WorkerProcess::received, this,
            [this](Kind kind, const QByteArray &message) {
                qint32 first = 0;
                QList<double> seconds;
                if (kind != Kind::Length || !WorkerProtocol::read(message, first, seconds) ||
                    first != m_seconds.size())
                    return;
                m_seconds << seconds;
                if (m_seconds.size() >= m_count) {
                    emit read(m_seconds);
                    m_worker.release()->deleteLater();
                }
            });
    QList<QByteArray> named;
    named.reserve(paths.size());
    for (const QString &path : paths)
        named << NativePath::encode(path);
    m_worker->send(Kind::Lengths, payload(named, QStringList(paths.size(), inputType)));
}

InputDurations::~InputDurations() = default;
