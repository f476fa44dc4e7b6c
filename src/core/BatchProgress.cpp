// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchProgress.h"

#include <algorithm>

BatchProgress::BatchProgress(qsizetype count) : m_weights(count, 1.0), m_done(count, 0.0) {}

void BatchProgress::setDurations(const QList<double> &seconds)
{
    double known = 0;
    int knownCount = 0;
    for (qsizetype i = 0; i < m_weights.size() && i < seconds.size(); ++i) {
        if (seconds.at(i) > 0) {
            known += seconds.at(i);
            ++knownCount;
        }
    }
    const double mean = knownCount > 0 ? known / knownCount : 1.0;
    // In units of the mean, so that files of one length count as whole numbers and a file's end
    // lands exactly where counting files would put it.
    for (qsizetype i = 0; i < m_weights.size(); ++i) {
        const double own = i < seconds.size() && seconds.at(i) > 0 ? seconds.at(i) : mean;
        m_weights[i] = own / mean;
    }
}

void BatchProgress::setFraction(int job, double fraction)
{
    if (job < 0 || job >= m_done.size() || m_done.at(job) >= 1.0)
        return;
    m_done[job] = std::clamp(fraction, 0.0, 1.0);
    m_anyKnown = true;
}

void BatchProgress::setEnded(int job)
{
    if (job < 0 || job >= m_done.size())
        return;
    m_done[job] = 1.0;
    m_anyKnown = true;
}

double BatchProgress::percent() const
{
    double done = 0;
    double total = 0;
    for (qsizetype i = 0; i < m_weights.size(); ++i) {
        done += m_done.at(i) * m_weights.at(i);
        total += m_weights.at(i);
    }
    if (total <= 0)
        return 0.0;
    // In single precision, as the steps of a batch of equal files have always been given.
    const double value = double(float(done) / float(total) * 100.0f);
    return m_anyKnown ? value : std::max(value, 5.0);
}
