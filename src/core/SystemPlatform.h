// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Platform.h"

#include <QSettings>

// The real machine: QSettings, syslog and standard output, sox beside the program or on PATH.
class SystemPlatform : public Platform
{
public:
    void log(const QString &line) override;
    void diagnostic(const QString &line) override;
    QString soxProgram() override;
    QString workerProgram() override;
    QVariant setting(const QString &key) override;
    bool setSetting(const QString &key, const QVariant &value) override;

private:
    QSettings m_settings;
};
