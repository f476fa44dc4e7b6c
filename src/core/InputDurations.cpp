#include "InputDurations.h"

#include "CachedFileStream.h"
#include "NativePath.h"
#include "TagLibAccess.h"

#include <QtConcurrent/QtConcurrentRun>
#include <audioproperties.h>
#include <fileref.h>

InputDurations::InputDurations(const QStringList &paths, QObject *parent)
    : QObject(parent), m_stop(std::make_shared<std::atomic_bool>(false))
{
    connect(&m_watcher, &QFutureWatcher<QList<double>>::finished, this, [this] {
        if (!m_stop->load() && m_watcher.future().resultCount() > 0)
            emit read(m_watcher.result());
    });
    m_watcher.setFuture(QtConcurrent::run([paths, stop = m_stop] {
        QList<double> seconds;
        seconds.reserve(paths.size());
        for (const QString &path : paths) {
            if (stop->load())
                break;
            seconds << secondsOf(path);
        }
        return seconds;
    }));
}

InputDurations::~InputDurations()
{
    m_stop->store(true);
    m_watcher.waitForFinished();
}

double InputDurations::secondsOf(const QString &path)
{
    // Opening a FIFO would wait for a writer that never comes; the batch refuses those anyway.
    if (!NativePath::isRegularFile(path))
        return -1;
    const auto tagLib = TagLibAccess::lock();
    CachedFileStream stream(NativePath::encode(path), true);
    const TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Fast);
    if (file.isNull() || !file.audioProperties())
        return -1;
    const int milliseconds = file.audioProperties()->lengthInMilliseconds();
    return milliseconds > 0 ? milliseconds / 1000.0 : -1;
}
