// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

class Batch;

// A batch in the words both faces show: its status line and its summaries.
class BatchWords
{
    Q_DECLARE_TR_FUNCTIONS(BatchWords)

public:
    // "3 of 20 files · about 2 min left · Removed 2 files left by an earlier run that stopped".
    static QString status(const Batch &batch);
    // "18 converted, 2 failed in 4.2 s".
    static QString summary(const Batch &batch);
    // What a dry run would do: "12 to convert, 3 skipped, 0 refused (dry run)".
    static QString dryRunSummary(const Batch &batch);
    // "Removed 2 files left by an earlier run that stopped"; empty for none.
    static QString leftovers(int removed);
};
