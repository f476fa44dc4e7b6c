// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OptionWords.h"

#include <QComboBox>
#include <QCoreApplication>

// Fills a pop-up from its table: each label translated, each item carrying its word.
inline void fillOptionPopup(QComboBox *popup, const QList<OptionWords::Choice> &choices)
{
    popup->clear();
    for (const OptionWords::Choice &choice : choices)
        popup->addItem(QCoreApplication::translate("OptionWords", choice.label), choice.word);
}
