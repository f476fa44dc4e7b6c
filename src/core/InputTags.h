// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TagNaming.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class Platform;
class WorkerProcess;

// The tags that outputs are named from, read from a batch's inputs by a worker process of their
// own, as their lengths are: a file that breaks its parser costs its own tags only, and a new
// worker reads on after it. They arrive together, in the order of the paths.
class InputTags : public QObject
{
    Q_OBJECT

public:
    InputTags(Platform &platform, const QStringList &paths, const QString &inputType,
              QObject *parent = nullptr);
    // Stops the reading; never waits.
    ~InputTags() override;

signals:
    // Empty fields where a file's tags could not be read.
    void read(const QList<TagNaming::Fields> &fields);

private:
    void readRest();
    void received(const QByteArray &message);

    const QString m_program;
    const QString m_inputType;
    QList<QByteArray> m_paths;
    std::unique_ptr<WorkerProcess> m_worker;
    QList<TagNaming::Fields> m_fields;
};
