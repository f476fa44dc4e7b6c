// SPDX-License-Identifier: GPL-3.0-or-later
#include "StallLimitMenu.h"

#include <QActionGroup>
#include <QMenu>

// Builds a submenu from choices(), ticks the entry equal to the stored limit and writes a picked
// one back through the settings, emitting notSaved when that write fails. The stored value is read
// once, here.
StallLimitMenu::StallLimitMenu(Platform &platform, QMenu *parent)
    : QObject(parent), m_settings(platform)
{
    QMenu *menu = parent->addMenu(tr("&Give Up on a Stalled File After"));
    menu->setObjectName(QStringLiteral("stallLimitMenu"));
    menu->setToolTipsVisible(true);
    m_group = new QActionGroup(menu);
    const int stored = m_settings.stallSeconds();
    for (const int seconds : choices()) {
        // 120 is shown as 2 minutes; the division drops a remainder, so 90 would read as 1.
        QAction *choice = menu->addAction(seconds < 60 ? tr("%n seconds", nullptr, seconds)
                                                       : tr("%n minutes", nullptr, seconds / 60));
        choice->setCheckable(true);
        choice->setChecked(seconds == stored);
        choice->setData(seconds);
        choice->setToolTip(tr("A file whose conversion reads and writes nothing for this long "
                              "fails, and the batch goes on"));
        m_group->addAction(choice);
        // triggered does not fire for setChecked, so building the menu stores nothing.
        connect(choice, &QAction::triggered, this, [this, seconds] {
            if (!m_settings.setStallSeconds(seconds))
                emit notSaved();
        });
    }
}

const QList<int> &StallLimitMenu::choices()
{
    static const QList<int> seconds{30, 60, 120, 300, 600};
    return seconds;
}
