// SPDX-License-Identifier: GPL-3.0-or-later
#include "Console.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace
{

QFont consoleFont()
{
    const QString monaco = QStringLiteral("Monaco");
    // A QFont made with a family that is not installed is silently replaced by another, which need
    // not be fixed-pitch, so the family is looked up first.
    if (QFontDatabase::hasFamily(monaco))
        return QFont(monaco, 10);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10.0);
    return font;
}

} // namespace

Console::Console(QPlainTextEdit *view) : m_view(view) {}

void Console::clear()
{
    m_text.clear();
    m_view->clear();
}

void Console::append(const QString &addition)
{
    // m_text takes the addition first and hands back the edit that brings the view level. Trimming
    // follows as a second edit, whose position counts from the text after the first.
    apply(m_text.append(ConsoleText::displayable(addition)));
    if (const auto trim = m_text.trimFront())
        apply(*trim);
}

void Console::removeAll(const QString &pattern)
{
    if (const auto edit = m_text.removeAll(pattern))
        apply(*edit);
}

void Console::useConsoleFont()
{
    static const QFont font = consoleFont();
    if (m_view->font() != font)
        m_view->setFont(font);
}

void Console::scrollToEnd()
{
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
}

// Replaces the removed characters after position by inserted. With removed at 0 the selection is
// empty and the text is just inserted; position 5 and removed 3 replace characters 5 to 7. The
// offsets fit as long as the view holds the same text as m_text.
void Console::apply(const ConsoleText::Edit &edit)
{
    QTextCursor cursor(m_view->document());
    cursor.setPosition(edit.position);
    cursor.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
    cursor.insertText(edit.inserted);
}
