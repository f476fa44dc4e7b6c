// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <functional>

// The outputs of a sync whose inputs are gone: each removed where it is still the regular file
// that was recorded (its size, its time within the coarse tolerance), left where anything
// changed it. A Removed frame each, once the removals have reached the disk.
namespace OutputRemoval
{

using Reply = std::function<void(WorkerProtocol::Kind kind, const QByteArray &payload)>;

void remove(const QByteArray &request, const Reply &reply);

struct Removed {
    WorkerProtocol::RemovalOutcome outcome = WorkerProtocol::RemovalOutcome::Failed;
    QString why;
};
// One output, removed where it is the regular file recorded; its folder is not flushed.
Removed removeAsRecorded(const QByteArray &path, qint64 size, qint64 modified);

} // namespace OutputRemoval
