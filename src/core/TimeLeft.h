// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

// The time a batch has left, from how much audio it has converted so far and how fast: each
// file weighs as much as its audio is long, so that one long file among short ones does not
// mislead. Until the lengths are known, or where one is unknown, a file weighs as much as the
// known files do on average (all alike when none is known).
class TimeLeft
{
    Q_DECLARE_TR_FUNCTIONS(TimeLeft)

public:
    explicit TimeLeft(qsizetype count = 0);

    // Seconds of each file in batch order; negative where unknown.
    void setDurations(const QList<double> &seconds);
    // How far a converting file is, 0 to 1.
    void setProgress(int job, double fraction);
    // A file that ended; one that did no work (skipped, refused) leaves the reckoning.
    void setEnded(int job, bool worked);

    // Seconds left after the batch has run for elapsed seconds; nothing while too little is
    // done to tell.
    std::optional<double> secondsLeft(double elapsed) const;

    // "about 3 min left", as the status bar says it.
    static QString describe(double seconds);

private:
    double weight(int job) const;

    QList<double> m_seconds;
    QList<double> m_done;
    QList<bool> m_counted;
    double m_meanKnown = 1.0;
};
