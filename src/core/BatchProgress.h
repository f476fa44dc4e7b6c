// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// How far a batch is, 0 to 100, as its progress bar shows it: the files that ended and the
// fractions of those converting, each file weighing as much as its audio is long. Files of one
// length (or of lengths not known) weigh alike, and then a file's end gives exactly
// 100 × ended ÷ files. Until anything is known of how far the batch is the bar shows 5, so that
// a started batch never looks idle; from then on it shows what is known, so that one file's row
// and the bar say the same.
class BatchProgress
{
public:
    explicit BatchProgress(qsizetype count = 0);

    // Seconds of each file in batch order; negative where unknown.
    void setDurations(const QList<double> &seconds);
    // How far a converting file is, 0 to 1.
    void setFraction(int job, double fraction);
    // The file's conversion ended, whatever its result: it counts as done.
    void setEnded(int job);

    double percent() const;

private:
    QList<double> m_weights;
    QList<double> m_done;
    bool m_anyKnown = false;
};
