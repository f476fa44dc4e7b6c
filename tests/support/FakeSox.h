// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTemporaryDir;
class ScriptedPlatform;

// The stand-in sox of support/fake-sox, for what real sox cannot do on demand (fail, hang,
// ignore SIGTERM, flood): points the platform at it, gives it a log of the argument vectors it
// got and a folder where running children mark themselves, and clears its environment again.
class FakeSox
{
public:
    FakeSox(ScriptedPlatform &platform, const QTemporaryDir &dir, const QString &mode = "args");
    ~FakeSox();
    FakeSox(const FakeSox &) = delete;
    FakeSox &operator=(const FakeSox &) = delete;

    void setMode(const QString &mode);
    // Sets FAKE_SOX_<name> for the children started from now on.
    void set(const char *name, const QByteArray &value);

    // The argument vectors the fake sox was started with, in order.
    QList<QStringList> vectors() const;
    int runs() const { return int(vectors().size()); }
    // How many fake children are alive now (mode "alive").
    int alive() const;

    // Files in folder, hidden ones (staged outputs) included, that hold something: how many
    // children have written their first bytes.
    static int filesWritten(const QString &folder);
    // Every name in folder, hidden ones included.
    static QStringList allFiles(const QString &folder);

private:
    QString m_log;
    QString m_aliveFolder;
    QStringList m_set;
};
