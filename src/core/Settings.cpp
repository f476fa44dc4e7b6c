// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include "Platform.h"

#include <QDir>
#include <QThread>
#include <algorithm>

namespace
{

QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

QString Settings::outputFolder() const
{
    const QVariant stored = m_platform.setting(outputFolderKey);
    if (stored.typeId() == QMetaType::QString) {
        const QString path = stored.toString();
        if (path.startsWith(QLatin1Char('/')))
            return path;
    }
    return QDir::homePath();
}

bool Settings::setOutputFolder(const QString &folder)
{
    return m_platform.setSetting(outputFolderKey, expandTilde(folder));
}

int Settings::jobs() const
{
    const QVariant stored = m_platform.setting(jobsKey);
    bool ok = false;
    const int value = stored.toInt(&ok);
    return ok ? std::clamp(value, 1, maxJobs()) : 1;
}

bool Settings::setJobs(int jobs)
{
    return m_platform.setSetting(jobsKey, std::clamp(jobs, 1, maxJobs()));
}

int Settings::maxJobs()
{
    return std::max(1, QThread::idealThreadCount());
}

QString Settings::choice(const QString &key) const
{
    const QVariant stored = m_platform.setting(key);
    return stored.typeId() == QMetaType::QString ? stored.toString() : QString();
}

bool Settings::setChoice(const QString &key, const QString &value)
{
    return m_platform.setSetting(key, value);
}

bool Settings::isOn(const QString &key) const
{
    const QVariant stored = m_platform.setting(key);
    return !stored.isValid() || (stored.toString() != QLatin1String("0") && stored.toBool());
}

bool Settings::keepTags() const
{
    return isOn(keepTagsKey);
}

bool Settings::verifyOutputs() const
{
    return isStoredOn(verifyOutputsKey);
}

bool Settings::isStoredOn(const QString &key) const
{
    const QVariant stored = m_platform.setting(key);
    return stored.isValid() && stored.toString() != QLatin1String("0") && stored.toBool();
}

bool Settings::problemsOnly() const
{
    return isStoredOn(problemsOnlyKey);
}

bool Settings::setProblemsOnly(bool only)
{
    return m_platform.setSetting(problemsOnlyKey, only);
}

bool Settings::setVerifyOutputs(bool verify)
{
    return m_platform.setSetting(verifyOutputsKey, verify);
}

bool Settings::forDevices() const
{
    return isStoredOn(forDevicesKey);
}

bool Settings::setForDevices(bool on)
{
    return m_platform.setSetting(forDevicesKey, on);
}

bool Settings::timeLeft() const
{
    return isOn(timeLeftKey);
}

bool Settings::setKeepTags(bool keep)
{
    return m_platform.setSetting(keepTagsKey, keep);
}

bool Settings::lowerChildPriority() const
{
    return isOn(lowerChildPriorityKey);
}
