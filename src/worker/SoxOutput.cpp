// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxOutput.h"

#include <utility>

// Sorts a program's output as chunks arrive, wherever they happen to be cut. take() first drops
// the hidden line, if one is set, then scans what is left for marked lines, and last splits it
// between the part returned at once and the tail. hideWarning() has to come before the output it
// should filter. Text cut in mid-line is carried over to the next chunk by both the filter and the
// scan.
SoxOutput::SoxOutput(const QByteArray &program, qsizetype budget)
    : m_failPrefix(program + " FAIL "), m_warnPrefix(program + " WARN "), m_budget(budget)
{
}

void SoxOutput::hideWarning(const QByteArray &words)
{
    m_hiddenLine = m_warnPrefix + words + '\n';
}

QByteArray SoxOutput::withoutHidden(QByteArrayView bytes)
{
    // The held start of a line is joined to the new bytes and judged afresh; m_atLineStart was
    // left true when it was held.
    const QByteArray data = std::exchange(m_heldLine, {}) + bytes.toByteArray();
    QByteArray shown;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        const QByteArrayView piece =
            QByteArrayView(data).sliced(start, (end < 0 ? data.size() : end + 1) - start);
        // An unfinished piece is held only while it could still become the hidden line; the first
        // byte that differs releases all of it.
        if (m_atLineStart && end < 0 && m_hiddenLine.startsWith(piece)) {
            m_heldLine = piece.toByteArray();
            break;
        }
        // The rest of a line whose start was already shown is shown too, even if it reads like the
        // hidden line.
        if (!m_atLineStart || piece != m_hiddenLine)
            shown += piece;
        m_atLineStart = end >= 0;
        start += piece.size();
    }
    return shown;
}

QByteArray SoxOutput::take(QByteArrayView given)
{
    const QByteArray filtered = m_hiddenLine.isEmpty() ? QByteArray() : withoutHidden(given);
    const QByteArrayView bytes = m_hiddenLine.isEmpty() ? given : QByteArrayView(filtered);
    if (bytes.isEmpty())
        return {};
    scanLines(bytes);
    constexpr qsizetype recentKept = 4096;
    m_recent += bytes.last(std::min(bytes.size(), recentKept));
    // Between 4096 and 8192 bytes may stay here, so that small chunks do not each cost a move of
    // the buffer.
    if (m_recent.size() > 2 * recentKept)
        m_recent.remove(0, m_recent.size() - recentKept);
    // With a budget of 100 and two chunks of 60, the first is returned whole, the second gives 40
    // and sends 20 to the tail.
    const qsizetype head = std::min(bytes.size(), m_budget - m_headBytes);
    m_headBytes += head;
    if (head < bytes.size()) {
        m_tail += bytes.sliced(head);
        // Trimmed in steps of a budget, so that a flood costs a copy per budget, not per chunk.
        if (m_tail.size() > 2 * m_budget) {
            // With a budget of 100, a tail of 201 drops 101 and keeps 100. Until a trim the tail
            // may exceed the budget, which tail() and leftOut() allow for.
            const qsizetype drop = m_tail.size() - m_budget;
            m_leftOut += drop;
            m_tail.remove(0, drop);
        }
    }
    return bytes.first(head).toByteArray();
}

QString SoxOutput::lastLine() const
{
    const QList<QByteArray> lines = m_recent.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->trimmed().isEmpty())
            return QString::fromUtf8(line->trimmed());
    return {};
}

void SoxOutput::scanLines(QByteArrayView bytes)
{
    constexpr qsizetype longestLineKept = 4096;
    constexpr qsizetype warningsKept = 10;
    const auto check = [this](QByteArrayView line) {
        if (m_firstLines.size() < warningsKept && !line.trimmed().isEmpty())
            m_firstLines << QString::fromUtf8(line).trimmed();
        // Only the first FAIL line with text is kept.
        if (m_failLine.isEmpty() && line.startsWith(m_failPrefix))
            m_failLine = QString::fromUtf8(line.sliced(m_failPrefix.size())).trimmed();
        else if (m_warnings.size() < warningsKept && line.startsWith(m_warnPrefix))
            m_warnings << QString::fromUtf8(line.sliced(m_warnPrefix.size())).trimmed();
    };
    qsizetype start = 0;
    // A chunk ending in a newline brings start to its size: the last piece is then empty, finds no
    // newline and ends the loop.
    while (start <= bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const QByteArrayView piece = bytes.sliced(start, (end < 0 ? bytes.size() : end) - start);
        if (end >= 0 && m_lineCarry.isEmpty()) {
            // A whole line within this chunk, as nearly all are: looked at where it lies.
            check(piece.first(std::min(piece.size(), longestLineKept)));
        } else {
            // A line longer than the limit is cut, not dropped: its mark is at the front and
            // survives.
            if (m_lineCarry.size() < longestLineKept)
                m_lineCarry +=
                    piece.first(std::min(piece.size(), longestLineKept - m_lineCarry.size()));
            if (end < 0)
                break;
            check(m_lineCarry);
            m_lineCarry.clear();
        }
        start = end + 1;
    }
}
