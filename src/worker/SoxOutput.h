// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one sox prints, taken in as it comes: every line is looked at for sox's FAIL and WARN
// marks, but only the first budget bytes are passed on as they arrive and the last budget bytes
// kept for the end, so that a child printing without end costs bounded memory.
class SoxOutput
{
public:
    SoxOutput(const QByteArray &program, qsizetype budget);

    // The part of bytes to pass on now; the rest is kept or left out.
    QByteArray take(QByteArrayView bytes);
    // A warning of the program's that says nothing of the file (sox's of the WAV it writes to a
    // pipe, whose length it cannot go back to fix): the line is left out of everything.
    void hideWarning(const QByteArray &words);

    // The first line marked FAIL and the lines marked WARN (the first few), each without the
    // program path in front.
    const QString &failLine() const { return m_failLine; }
    const QStringList &warnings() const { return m_warnings; }
    // The last line that holds more than blanks.
    QString lastLine() const;
    // The first lines that hold more than blanks (a few), whatever their marks.
    const QStringList &firstLines() const { return m_firstLines; }
    QByteArray tail() const { return m_tail.right(m_budget); }
    qint64 leftOut() const { return m_leftOut + std::max<qsizetype>(0, m_tail.size() - m_budget); }

private:
    void scanLines(QByteArrayView bytes);
    QByteArray withoutHidden(QByteArrayView bytes);

    const QByteArray m_failPrefix;
    const QByteArray m_warnPrefix;
    const qsizetype m_budget;
    qsizetype m_headBytes = 0;
    QByteArray m_tail;
    qint64 m_leftOut = 0;
    QByteArray m_lineCarry;
    QString m_failLine;
    QStringList m_warnings;
    QStringList m_firstLines;
    QByteArray m_recent;
    QByteArray m_hiddenLine;
    // A line begun that may be the hidden one, and whether the next byte starts a line.
    QByteArray m_heldLine;
    bool m_atLineStart = true;
};
