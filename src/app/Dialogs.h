// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// What the controller asks of the person at the desktop: modal choices, the alert and the beep.
// The window provides them; a headless test scripts them.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A folder picked by the user, or nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &title) = 0;
    // Files picked by the user (absolute paths), or nothing when cancelled.
    virtual std::optional<QStringList> chooseFiles(QWidget *parent,
                                                   const QStringList &extensions) = 0;
    virtual void alert(QWidget *parent, const QString &message, const QString &informative) = 0;
    // A question with two answers: true when the person chose accept, false for the other
    // (reject, or Cancel when reject is empty).
    virtual bool confirm(QWidget *parent, const QString &message, const QString &informative,
                         const QString &accept, const QString &reject = {}) = 0;
    // Shows a folder in the desktop's file manager; false when no file manager took it.
    virtual bool openFolder(const QString &folder) = 0;
    virtual void beep() = 0;
    // Tells the person that a batch ended, where the window is not in front: a desktop
    // notification saying what the status bar says.
    virtual void notifyFinished(QWidget *window, const QString &summary) = 0;
};
