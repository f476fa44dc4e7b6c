// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListText.h"

#include <algorithm>

// Renders the list in two passes, first adding up the exact length and then filling a string of
// that size; quotes inside a word are not escaped.
QString describeList(const QStringList &list)
{
    qsizetype length = 2;
    for (const QString &word : list)
        length += word.size() + 2;
    // ("-t", "wav") takes 2 + 4 + 5 + 2 = 13 characters; an empty list takes 2, for "()".
    if (list.size() > 1)
        length += 2 * (list.size() - 1);
    // Written in place: the list of a walk's files runs to megabytes.
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    *out++ = QLatin1Char('(');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) {
            *out++ = QLatin1Char(',');
            *out++ = QLatin1Char(' ');
        }
        *out++ = QLatin1Char('"');
        const QString &word = list.at(i);
        std::copy(word.cbegin(), word.cend(), out);
        out += word.size();
        *out++ = QLatin1Char('"');
    }
    *out = QLatin1Char(')');
    return text;
}
