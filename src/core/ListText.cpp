// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListText.h"

QString describeList(const QStringList &list)
{
    qsizetype length = 2;
    for (const QString &word : list)
        length += word.size() + 4;
    QString text;
    text.reserve(length);
    text += QLatin1Char('(');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QLatin1Char('"');
        text += list.at(i);
        text += QLatin1Char('"');
    }
    return text + QLatin1Char(')');
}
