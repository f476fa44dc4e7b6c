// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchWords.h"

#include "Batch.h"
#include "TimeLeft.h"

#include <QLocale>

// Turns a batch's counters into translated sentences: a running status, a closing summary and a
// dry-run forecast. Each is built afresh from what the batch reports at the call, and nothing is
// kept between calls. The status and the summary both append the leftovers sentence, and only for
// a count above zero, so that no separator is left dangling.
QString BatchWords::leftovers(int removed)
{
    if (removed <= 0)
        return {};
    return removed == 1 ? tr("Removed 1 file left by an earlier run that stopped")
                        : tr("Removed %1 files left by an earlier run that stopped").arg(removed);
}

QString BatchWords::status(const Batch &batch)
{
    // tr() fills %n with the total and picks the plural form by it; arg() then fills %1. With 3 of
    // 20 ended, "%1 of 20 files" becomes "3 of 20 files".
    QString status = tr("%1 of %n files", nullptr, int(batch.size())).arg(batch.conversionsEnded());
    // Without an estimate the part is dropped together with its separator.
    if (const auto left = batch.secondsLeft())
        status += QStringLiteral(" · ") + TimeLeft::describe(*left);
    if (batch.leftoversRemoved() > 0)
        status += QStringLiteral(" · ") + leftovers(batch.leftoversRemoved());
    return status;
}

QString BatchWords::summary(const Batch &batch)
{
    // Files converted with warnings count as converted too: 15 clean and 3 warned give "18
    // converted (3 with warnings)".
    const int warned = batch.count(FileState::ConvertedWithWarnings);
    QString summary = tr("%n converted", nullptr, batch.count(FileState::Converted) + warned);
    if (warned > 0)
        summary += tr(" (%n with warnings)", nullptr, warned);
    // From here on a state is named only when it has files, whereas the converted count stands
    // even at 0.
    if (const int n = batch.count(FileState::Failed); n > 0)
        summary += tr(", %n failed", nullptr, n);
    if (const int n = batch.count(FileState::Skipped); n > 0)
        summary += tr(", %n skipped", nullptr, n);
    if (const int n = batch.count(FileState::Refused); n > 0)
        summary += tr(", %n refused", nullptr, n);
    if (const int n = batch.count(FileState::LeftOut); n > 0)
        summary += tr(", %n left out", nullptr, n);
    if (const int n = batch.count(FileState::Cancelled); n > 0)
        summary += tr(", %n cancelled", nullptr, n);
    if (const int n = batch.count(FileState::NotStarted); n > 0)
        summary += tr(", %n not started", nullptr, n);
    if (const int n = batch.count(FileState::Unchanged); n > 0)
        summary += tr(", %n unchanged", nullptr, n);
    if (const int n = batch.count(FileState::Removed); n > 0)
        summary += tr(", %n removed", nullptr, n);
    if (const int n = batch.count(FileState::Kept); n > 0)
        summary += tr(", %n kept", nullptr, n);
    // One decimal, with the decimal sign of the user's locale.
    summary += tr(" in %1 s").arg(QLocale().toString(batch.elapsedSeconds(), 'f', 1));
    if (batch.leftoversRemoved() > 0)
        summary += QStringLiteral(" · ") + leftovers(batch.leftoversRemoved());
    return batch.wasCancelled() ? tr("Cancelled: %1").arg(summary) : summary;
}

QString BatchWords::dryRunSummary(const Batch &batch)
{
    // A sync has its own sentences, which count unchanged, removed and kept files but not skipped
    // ones.
    if (batch.choices().sync) {
        // Expected failures take a separate sentence, as they shift the later placeholders. Each
        // arg() fills the lowest number left, so the calls must follow the order %1 to %6.
        if (const int failing = batch.count(FileState::Failed); failing > 0)
            return tr("%1 to convert, %2 would fail, %3 unchanged, %4 to remove, %5 kept, %6 "
                      "refused (dry run)")
                .arg(batch.count(FileState::Planned))
                .arg(failing)
                .arg(batch.count(FileState::Unchanged))
                .arg(batch.count(FileState::Removed))
                .arg(batch.count(FileState::Kept))
                .arg(batch.count(FileState::Refused) + batch.count(FileState::LeftOut));
        return tr("%1 to convert, %2 unchanged, %3 to remove, %4 kept, %5 refused (dry run)")
            .arg(batch.count(FileState::Planned))
            .arg(batch.count(FileState::Unchanged))
            .arg(batch.count(FileState::Removed))
            .arg(batch.count(FileState::Kept))
            .arg(batch.count(FileState::Refused) + batch.count(FileState::LeftOut));
    }
    if (const int failing = batch.count(FileState::Failed); failing > 0)
        return tr("%1 to convert, %2 would fail, %3 skipped, %4 refused (dry run)")
            .arg(batch.count(FileState::Planned))
            .arg(failing)
            .arg(batch.count(FileState::Skipped))
            .arg(batch.count(FileState::Refused) + batch.count(FileState::LeftOut));
    // Left-out files count as refused here, while summary() lists them apart: 2 refused and 1 left
    // out read "3 refused".
    return tr("%1 to convert, %2 skipped, %3 refused (dry run)")
        .arg(batch.count(FileState::Planned))
        .arg(batch.count(FileState::Skipped))
        .arg(batch.count(FileState::Refused) + batch.count(FileState::LeftOut));
}
