// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSox.h"

#include "ScriptedPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

// Drives a scripted sox through environment variables and learns what its children did from the
// files they leave. The constructor makes the folder and sets the variables before a child can
// start; set() remembers each name so that the destructor can unset it. The queries read the disk
// afresh at each call, so their answers change while children run.
FakeSox::FakeSox(ScriptedPlatform &platform, const QTemporaryDir &dir, const QString &mode)
    : m_log(dir.filePath(QStringLiteral("fake-sox-vectors.log"))),
      m_aliveFolder(dir.filePath(QStringLiteral("fake-sox-alive")))
{
    QDir().mkpath(m_aliveFolder);
    platform.soxPath = QStringLiteral(FAKE_SOX);
    setMode(mode);
    set("LOG", QFile::encodeName(m_log));
    set("ALIVE", QFile::encodeName(m_aliveFolder));
}

FakeSox::~FakeSox()
{
    for (const QString &name : std::as_const(m_set))
        qunsetenv(name.toLatin1().constData());
}

void FakeSox::setMode(const QString &mode)
{
    set("MODE", mode.toUtf8());
}

void FakeSox::set(const char *name, const QByteArray &value)
{
    const QString variable = QStringLiteral("FAKE_SOX_") + QLatin1String(name);
    qputenv(variable.toLatin1().constData(), value);
    // A name set again, as by a second setMode(), changes its value but is listed once.
    if (!m_set.contains(variable))
        m_set << variable;
}

QList<QStringList> FakeSox::vectors() const
{
    QFile log(m_log);
    QList<QStringList> result;
    // No log yet means no vectors, so runs() gives 0.
    if (!log.open(QIODevice::ReadOnly))
        return result;
    // One line a run, its arguments parted by 0x1f, so that spaces within an argument survive.
    for (const QByteArray &line : log.readAll().split('\n'))
        if (!line.isEmpty())
            result << QString::fromUtf8(line).split(QChar(0x1f));
    return result;
}

int FakeSox::alive() const
{
    return int(QDir(m_aliveFolder).entryList(QDir::Files).size());
}

int FakeSox::filesWritten(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    return int(std::count_if(files.cbegin(), files.cend(),
                             [](const QFileInfo &file) { return file.size() > 0; }));
}

QStringList FakeSox::allFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
