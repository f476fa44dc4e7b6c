// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// The console's text and its rules, without a widget. Every change is returned as one edit so
// that a view can apply it without being rebuilt.
class ConsoleText
{
public:
    struct Edit {
        qsizetype position = 0;
        qsizetype removed = 0;
        QString inserted;
    };

    const QString &text() const { return m_text; }

    // Empties the console; returns the edit that does it.
    Edit clear();

    // The append rule: at the end, so that every line sox wrote stays a line.
    Edit append(const QString &addition);

    // Removes every occurrence of pattern with the same result as searching the whole text from
    // its start, removing the first occurrence and starting again until none is left. Only the
    // part of the text that may still hold an occurrence is scanned, so the cost follows what was
    // added since the last removal, not the console's length. Nothing when the text is unchanged.
    std::optional<Edit> removeAll(const QString &pattern);

    // Keeps the text within limit characters: past it, the oldest lines go, down to three
    // quarters of the limit, and a first line says so. Nothing while within.
    std::optional<Edit> trimFront(qsizetype limit = defaultLimit);
    static constexpr qsizetype defaultLimit = 5 * 1024 * 1024;

    // Text as the console can show it one character for one: line ends become "\n" and the
    // document's frame markers are replaced.
    static QString displayable(QString text);

private:
    QString m_text;
    // Length of the leading part known to hold no occurrence of m_cleanPattern.
    qsizetype m_cleanLength = 0;
    QString m_cleanPattern;
};
