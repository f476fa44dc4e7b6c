// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlbumTagWriter.h"

#include "Platform.h"
#include "WorkerProcess.h"

using namespace WorkerProtocol;

AlbumTagWriter::AlbumTagWriter(Platform &platform, QObject *parent)
    : QObject(parent), m_program(platform.workerProgram())
{
}

// The worker is told to go; it ends its write by itself.
AlbumTagWriter::~AlbumTagWriter() = default;

void AlbumTagWriter::write(int album, const QList<AlbumTagOrder> &outputs)
{
    m_albums.push_back({album, outputs, {}});
    if (m_albums.size() == 1)
        writeRest();
}

void AlbumTagWriter::writeRest()
{
    while (!m_albums.empty() && m_albums.front().errors.size() >= m_albums.front().outputs.size())
        albumDone();
    if (m_albums.empty())
        return;
    if (!m_worker) {
        m_worker = std::make_unique<WorkerProcess>(m_program);
        connect(m_worker.get(), &WorkerProcess::received, this, &AlbumTagWriter::received);
        connect(m_worker.get(), &WorkerProcess::died, this,
                [this](const QString &reason, bool neverStarted) {
                    m_worker.release()->deleteLater();
                    // Between albums nothing was lost with it.
                    if (m_albums.empty())
                        return;
                    // The output it was writing is what stopped it; without a worker at all,
                    // none gets its tags.
                    Pending &front = m_albums.front();
                    do
                        front.errors << reason;
                    while (neverStarted && front.errors.size() < front.outputs.size());
                    writeRest();
                });
    }
    const Pending &front = m_albums.front();
    m_worker->send(Kind::AlbumTags, payload(front.outputs.mid(front.errors.size())));
    // One that stops answering while it writes is ended, and its output has no album gain.
    m_worker->setAwaiting(true);
}

void AlbumTagWriter::received(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    QString error;
    if (kind != Kind::AlbumTagsWritten || m_albums.empty() || !read(message, index, error))
        return;
    Pending &front = m_albums.front();
    front.errors << error;
    if (front.errors.size() < front.outputs.size())
        return;
    albumDone();
    if (!m_albums.empty())
        writeRest();
    else
        m_worker->setAwaiting(false);
}

void AlbumTagWriter::albumDone()
{
    const Pending done = std::move(m_albums.front());
    m_albums.pop_front();
    emit written(done.album, done.errors);
}
