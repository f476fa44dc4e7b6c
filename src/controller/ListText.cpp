/*
 * Formats a list as one line of text, ("a", "b"), with () for an empty list.
 */
#include "ListText.h"

QString describeList(const QStringList &list)
{
    QString text = QStringLiteral("(");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QLatin1Char('"') + list.at(i) + QLatin1Char('"');
    }
    return text + QLatin1Char(')');
}
