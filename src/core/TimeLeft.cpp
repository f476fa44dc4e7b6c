// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeLeft.h"

#include <cmath>

// Estimates the time left as the remaining weight over the speed so far, where speed is finished
// weight divided by elapsed seconds. The three lists run parallel, indexed by job and sized once
// here, so the later calls fill entries and never add any.
TimeLeft::TimeLeft(qsizetype count)
    : m_seconds(count, -1.0), m_done(count, 0.0), m_counted(count, true)
{
}

void TimeLeft::setDurations(const QList<double> &seconds)
{
    double known = 0;
    int knownCount = 0;
    for (qsizetype i = 0; i < m_seconds.size() && i < seconds.size(); ++i) {
        m_seconds[i] = seconds.at(i);
        if (seconds.at(i) > 0) {
            known += seconds.at(i);
            ++knownCount;
        }
    }
    // Files of 100 s, 300 s and unknown length give a mean of 200, so the third weighs 200 and the
    // batch 600.
    m_meanKnown = knownCount > 0 ? known / knownCount : 1.0;
}

void TimeLeft::setProgress(int job, double fraction)
{
    if (job >= 0 && job < m_done.size())
        m_done[job] = std::clamp(fraction, 0.0, 1.0);
}

void TimeLeft::setEnded(int job, bool worked)
{
    if (job < 0 || job >= m_done.size())
        return;
    m_done[job] = 1.0;
    m_counted[job] = worked;
}

double TimeLeft::weight(int job) const
{
    const double seconds = m_seconds.at(job);
    return seconds > 0 ? seconds : m_meanKnown;
}

std::optional<double> TimeLeft::secondsLeft(double elapsed) const
{
    double total = 0;
    double done = 0;
    for (int job = 0; job < m_seconds.size(); ++job) {
        if (!m_counted.at(job))
            continue;
        total += weight(job);
        done += weight(job) * m_done.at(job);
    }
    // Under a second or a hundredth of the work, the speed is not known well enough.
    if (elapsed < 1.0 || done <= 0 || done < total * 0.01)
        return std::nullopt;
    // With 100 of 600 done in 20 s, this gives 500 * 20 / 100 = 100 s.
    return (total - done) * elapsed / done;
}

QString TimeLeft::describe(double seconds)
{
    if (seconds < 60) {
        // To five seconds: finer would only flicker.
        const int rounded = std::max(5, int(std::ceil(seconds / 5.0)) * 5);
        // 56 s rounds up to 60, which is worded as a minute.
        return rounded >= 60 ? tr("about 1 min left") : tr("about %n s left", nullptr, rounded);
    }
    const int minutes = int(std::ceil(seconds / 60.0));
    if (minutes < 60)
        return tr("about %n min left", nullptr, minutes);
    return tr("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}
