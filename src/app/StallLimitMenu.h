// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Settings.h"

#include <QObject>

class QActionGroup;
class QMenu;
class Platform;

// The menu of how long a conversion's programs may read and write nothing before its file is
// given up on (the batch goes on), one choice checked: the remembered one, used by the next
// batch.
class StallLimitMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the menu at the end of parent.
    StallLimitMenu(Platform &platform, QMenu *parent);

    // The seconds offered, in their order.
    static const QList<int> &choices();

signals:
    // A choice could not be stored.
    void notSaved();

private:
    Settings m_settings;
    QActionGroup *m_group = nullptr;
};
