#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QWidget;

// Everything the program needs from the desktop that a headless test must be able to script:
// modal dialogs, the beep, the system log, diagnostic lines, the settings store and the place
// where sox lives.
class Platform
{
public:
    virtual ~Platform() = default;

    // A folder picked by the user, or nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &title) = 0;
    // Files picked by the user (absolute paths), or nothing when cancelled.
    virtual std::optional<QStringList> chooseFiles(QWidget *parent,
                                                   const QStringList &extensions) = 0;
    virtual void alert(QWidget *parent, const QString &message, const QString &informative) = 0;
    virtual void beep() = 0;
    // One line for the system log.
    virtual void log(const QString &line) = 0;
    // One line of diagnostics on standard output.
    virtual void diagnostic(const QString &line) = 0;
    // Absolute path of the sox program to run; asked afresh for every conversion.
    virtual QString soxProgram() = 0;

    virtual QVariant setting(const QString &key) = 0;
    virtual void setSetting(const QString &key, const QVariant &value) = 0;
};
