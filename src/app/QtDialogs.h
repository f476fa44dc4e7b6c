// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Dialogs.h"

// The real dialogs: QFileDialog, QMessageBox, the desktop's beep and its notifications.
class QtDialogs : public Dialogs
{
public:
    // Both choosers wait for the person and give nullopt on a cancel, so that a caller can leave
    // its state as it was.
    std::optional<QString> chooseFolder(QWidget *parent, const QString &title) override;
    std::optional<QStringList> chooseFiles(QWidget *parent, const QStringList &extensions) override;
    void alert(QWidget *parent, const QString &message, const QString &informative) override;
    // Without a text for reject, the box offers Qt's standard Cancel button; true means accept was
    // pressed.
    bool confirm(QWidget *parent, const QString &message, const QString &informative,
                 const QString &accept, const QString &reject = {}) override;
    bool openFolder(const QString &folder) override;
    void beep() override;
    void notifyFinished(QWidget *window, const QString &summary) override;
};
