// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleText.h"

#include <QCoreApplication>
#include <algorithm>

ConsoleText::Edit ConsoleText::clear()
{
    Edit edit{0, m_text.size(), {}};
    m_text.clear();
    m_cleanLength = 0;
    return edit;
}

ConsoleText::Edit ConsoleText::append(const QString &addition)
{
    const qsizetype position = m_text.size();
    m_text.append(addition);
    // The text before the addition is unchanged; the removal looks back into it for an
    // occurrence that ends in the addition.
    m_cleanLength = std::min(m_cleanLength, position);
    return {position, 0, addition};
}

std::optional<ConsoleText::Edit> ConsoleText::removeAll(const QString &pattern)
{
    if (pattern.isEmpty())
        return std::nullopt;
    if (pattern != m_cleanPattern) {
        m_cleanPattern = pattern;
        m_cleanLength = 0;
    }
    // Repeatedly removing the leftmost occurrence equals a single pass that drops an occurrence
    // as soon as it is complete: all occurrences are equally long, so the leftmost one is also
    // the first to end, and what lies before it never holds one.
    const qsizetype oldSize = m_text.size();
    const qsizetype length = pattern.size();
    const QChar last = pattern.back();
    QChar *data = m_text.data();
    qsizetype write = m_cleanLength;
    qsizetype firstChange = oldSize;
    for (qsizetype read = m_cleanLength; read < oldSize; ++read) {
        data[write++] = data[read];
        if (data[write - 1] == last && write >= length &&
            QStringView(data + write - length, length) == pattern) {
            write -= length;
            firstChange = std::min(firstChange, write);
        }
    }
    m_text.truncate(write);
    m_cleanLength = write;
    if (firstChange == oldSize)
        return std::nullopt;
    return Edit{firstChange, oldSize - firstChange, m_text.mid(firstChange)};
}

std::optional<ConsoleText::Edit> ConsoleText::trimFront(qsizetype limit)
{
    if (m_text.size() <= limit)
        return std::nullopt;
    qsizetype cut = m_text.size() - limit / 4 * 3;
    const qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), cut);
    if (lineEnd >= 0 && lineEnd < m_text.size() - 1)
        cut = lineEnd + 1;
    const QString notice =
        QCoreApplication::translate("ConsoleText", "[Earlier output was trimmed.]") +
        QLatin1Char('\n');
    m_text.replace(0, cut, notice);
    m_cleanLength = 0;
    return Edit{0, cut, notice};
}

QString ConsoleText::displayable(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : text) {
        if (c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
        // A NUL would end the text wherever it is read as a C string (a screen reader's copy
        // of it, for one); shown as U+FFFD, the same on screen and for the screen reader.
        else if (c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1 || c.isNull())
            c = QChar::ReplacementCharacter;
    }
    return text;
}
