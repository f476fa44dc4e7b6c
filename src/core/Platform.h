// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStandardPaths>
#include <QString>
#include <QVariant>

// What the rules need from the machine, without a widget: the system log, diagnostic lines, the
// settings store and the place where sox lives. Dialogs and the beep belong to the window.
class Platform
{
public:
    virtual ~Platform() = default;

    // One line for the system log.
    virtual void log(const QString &line) = 0;
    // One line of diagnostics on standard output.
    virtual void diagnostic(const QString &line) = 0;
    // Absolute path of the sox program to run, or empty when there is none; asked afresh for
    // every conversion.
    virtual QString soxProgram() = 0;
    // The worker program that runs conversions: where the install put it relative to this one,
    // or beside it in the build tree.
    virtual QString workerProgram() = 0;
    // Absolute path of a decoder or encoder (ffmpeg, opusenc) on PATH, or empty when there is
    // none.
    virtual QString helperProgram(const QString &name)
    {
        return QStandardPaths::findExecutable(name);
    }

    virtual QVariant setting(const QString &key) = 0;
    // False when the store could not be written.
    virtual bool setSetting(const QString &key, const QVariant &value) = 0;
};
