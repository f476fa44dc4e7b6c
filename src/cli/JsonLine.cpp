// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonLine.h"

#include <cmath>

QString JsonLine::quoted(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const char16_t code = c.unicode();
        // Both halves go out together, and ++i steps over the second, which the next turn would
        // otherwise escape as a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
        } else if (code == '"' || code == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (code < 0x20 || c.isSurrogate()) {
            // A lone surrogate is a byte of a name that is not UTF-8.
            out += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

JsonLine &JsonLine::member(const QString &key, const QString &json)
{
    // The comma goes before every member but the first. Here json is pasted in unescaped, so
    // callers must pass finished JSON text; a repeated key is not detected.
    if (!m_members.isEmpty())
        m_members += QLatin1Char(',');
    m_members += quoted(key) + QLatin1Char(':') + json;
    return *this;
}

JsonLine &JsonLine::add(const QString &key, const QString &value)
{
    return member(key, quoted(value));
}

JsonLine &JsonLine::add(const QString &key, const QStringList &values)
{
    QStringList items;
    for (const QString &value : values)
        items << quoted(value);
    return member(key, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
}

JsonLine &JsonLine::add(const QString &key, double value)
{
    // JSON has no infinity or NaN, so those become null; 1.0/3 gives 0.333333333333.
    return member(key,
                  std::isfinite(value) ? QString::number(value, 'g', 12) : QStringLiteral("null"));
}

JsonLine &JsonLine::add(const QString &key, int value)
{
    return member(key, QString::number(value));
}

JsonLine &JsonLine::add(const QString &key, bool value)
{
    return member(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

JsonLine &JsonLine::add(const QString &key, const JsonLine &object)
{
    // Taken as text now: members added to object later do not appear here.
    return member(key, object.text());
}
