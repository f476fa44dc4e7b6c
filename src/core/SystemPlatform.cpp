// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <syslog.h>

void SystemPlatform::log(const QString &line)
{
    const QByteArray text = line.toUtf8();
    syslog(LOG_ERR, "%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
}

void SystemPlatform::diagnostic(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString SystemPlatform::soxProgram()
{
    // A sox shipped beside the program wins over the one on PATH.
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/sox");
    const QFileInfo info(bundled);
    if (info.isFile() && info.isExecutable())
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("sox"));
}

QString SystemPlatform::workerProgram()
{
    // Installed, the worker lies where the install put it, relative to the program (so that a
    // moved or relocated prefix still holds both); in the build tree it lies beside it.
    const QString folder = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(
        folder + QStringLiteral("/" BATCH_CONVERTER_WORKER_FOLDER "/batch-converter-worker"));
    const QString beside = folder + QStringLiteral("/batch-converter-worker");
    return QFileInfo::exists(installed) || !QFileInfo::exists(beside) ? installed : beside;
}

QVariant SystemPlatform::setting(const QString &key)
{
    return m_settings.value(key);
}

bool SystemPlatform::setSetting(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    // Written at once, so that a store that cannot be written is known while the person is
    // still there to be told.
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
