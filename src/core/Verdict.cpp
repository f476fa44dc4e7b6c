// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verdict.h"

#include "Pipeline.h"
#include "SystemTrouble.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Verdict
{

namespace
{

// Free functions have no class to supply a translation context, so the context is named here;
// catalogue entries for these texts are found under "Verdict".
QString tr(const char *text)
{
    return QCoreApplication::translate("Verdict", text);
}

Decided failed(const QString &why)
{
    return {Result::Failed, why, {}};
}

// The last line sox printed, for a status that says nothing by itself.
QString statusText(const WorkerProtocol::JobRecord &record)
{
    return record.lastLine.isEmpty()
               ? tr("SoX exited with status %1").arg(record.exitStatus)
               : tr("SoX exited with status %1: %2").arg(record.exitStatus).arg(record.lastLine);
}

using WorkerProtocol::StageRecord;

// A stage that failed only because the stage after it had gone: not where a failure started.
bool brokenPipe(int status, const QString &line)
{
    // 128 + 13 is how a shell reports death by signal 13, SIGPIPE. The text is tested too, for a
    // program that catches the failed write itself and exits with a status of its own.
    return status == 128 + 13 || line.contains(QLatin1String("Broken pipe"));
}

// The words of a write that failed for the disk's sake.
bool writeTroubleIn(const QString &line)
{
    return line.contains(QLatin1String("No space left")) ||
           line.contains(QLatin1String("Input/output error")) ||
           line.contains(QLatin1String("File too large"));
}

// A decoder prints only its errors: one that printed any found the input broken, whatever its
// status. An encoder whose last write failed has failed too, even where it exits 0 (ffmpeg, when
// the MP4's index at the end finds no room).
bool stageFailed(const StageRecord &stage)
{
    return stage.exitStatus != 0 ||
           (stage.role == StageRecord::Role::Decoder && !stage.errorLine.isEmpty()) ||
           (stage.role == StageRecord::Role::Encoder && writeTroubleIn(stage.lastLine));
}

// Expects a stage that stageFailed() accepted. That is why status 0 needs no further test: a
// decoder then has an error line, and an encoder has a last line that tells of write trouble.
QString stageText(const StageRecord &stage)
{
    const bool decoder = stage.role == StageRecord::Role::Decoder;
    if (decoder && stage.exitStatus == 0)
        return tr("the decoder %1 reported an error: %2").arg(stage.program, stage.errorLine);
    if (stage.exitStatus == 0)
        return tr("the encoder %1 reported an error: %2").arg(stage.program, stage.lastLine);
    if (stage.lastLine.isEmpty())
        return (decoder ? tr("the decoder %1 exited with status %2")
                        : tr("the encoder %1 exited with status %2"))
            .arg(stage.program)
            .arg(stage.exitStatus);
    return (decoder ? tr("the decoder %1 exited with status %2: %3")
                    : tr("the encoder %1 exited with status %2: %3"))
        .arg(stage.program)
        .arg(stage.exitStatus)
        .arg(stage.lastLine);
}

// Called only with a nonzero status or a line in failLine, so past the status test failLine is not
// empty.
QString soxFailure(const WorkerProtocol::JobRecord &record)
{
    if (record.exitStatus != 0)
        return statusText(record);
    return record.failLine.contains(QLatin1String("No space left on device"))
               ? tr("disk full: %1").arg(record.failLine)
               : tr("SoX reported a failure: %1").arg(record.failLine);
}

// The failure of a chain, where one stage failed: the first in the chain's order that did not
// fail only for a stage after it, else the first; empty when every stage ended well.
QString chainFailure(const WorkerProtocol::JobRecord &record)
{
    // A consequence is a stage that ended on a broken pipe. Example: the encoder fills the disk
    // and exits 1, and sox, writing to it, ends with 141. Sox comes first in the list but is a
    // consequence, so the encoder's text is the one told.
    struct Failure {
        QString text;
        bool consequence;
    };
    QList<Failure> failures;
    // Called once per role, with sox's own failure added between the two calls, so the list
    // follows the data from decoder to sox to encoder whatever order record.stages has.
    const auto addStages = [&](StageRecord::Role role) {
        for (const StageRecord &stage : record.stages)
            if (stage.role == role && stageFailed(stage))
                failures.append({stageText(stage), brokenPipe(stage.exitStatus, stage.lastLine)});
    };
    addStages(StageRecord::Role::Decoder);
    // Sox counts as failed even at status 0 when it left a failure line. Both lines are searched
    // for the broken pipe, since either may hold it.
    if (record.exitStatus != 0 || !record.failLine.isEmpty())
        failures.append(
            {soxFailure(record), brokenPipe(record.exitStatus, record.failLine + record.lastLine)});
    addStages(StageRecord::Role::Encoder);
    QString text;
    for (const Failure &failure : std::as_const(failures))
        if (!failure.consequence) {
            text = failure.text;
            break;
        }
    // Every failure was a consequence, yet the chain did fail: the first one is told, so that the
    // result is not empty, which decideFirst() takes for success.
    if (text.isEmpty() && !failures.isEmpty())
        text = failures.first().text;
    // The decoder read what sox refused: both said no.
    const bool decoderFailed =
        std::any_of(record.stages.cbegin(), record.stages.cend(), [](const StageRecord &stage) {
            return stage.role == StageRecord::Role::Decoder && stageFailed(stage);
        });
    if (!text.isEmpty() && decoderFailed && !record.soxRefusal.isEmpty())
        return tr("SoX cannot read it (%1), and %2").arg(record.soxRefusal, text);
    return text;
}

// The first test that matches decides, so the order carries meaning: causes stand before the
// effects they bring about. A worker lost or a job refused says more than the empty fields that
// follow from it, and the checks of the output count only once the chain itself ended well. A new
// test belongs after whatever could cause what it looks for.
Decided decideFirst(const WorkerProtocol::JobRecord &record)
{
    // A worker that died after a stop was asked for counts as cancelled, not as a failure of the
    // file.
    if (!record.workerLost.isEmpty())
        return record.stopRequested ? Decided{Result::Cancelled, tr("Cancelled"), {}}
                                    : failed(record.workerLost);
    if (!record.refusal.isEmpty())
        return failed(record.refusal);
    if (!record.stagingError.isEmpty())
        return failed(tr("cannot write to %1: %2")
                          .arg(QString::fromLocal8Bit(record.stagingFolder), record.stagingError));
    // Stands before the tests of the chain, because a stopped sox or stage may leave a nonzero
    // status or a missing output that would otherwise read as a failure.
    if (record.stopRequested)
        return {Result::Cancelled, tr("Cancelled"), {}};
    if (!record.missingProgram.isEmpty())
        return failed(tr("needs %1, which is not installed (package %2)")
                          .arg(record.missingProgram, Pipeline::packageOf(record.missingProgram)));
    if (!record.started && record.startErrno != 0 && !record.startProgram.isEmpty()) {
        const QString plain = SystemTrouble::words(record.startErrno);
        return failed(tr("%1 could not be started: %2")
                          .arg(record.startProgram,
                               plain.isEmpty()
                                   ? QString::fromLocal8Bit(std::strerror(record.startErrno))
                                   : plain));
    }
    // Tested before started, so that a failed copy is told as such even where no child ran.
    if (!record.copyError.isEmpty())
        return failed(tr("copying it failed: %1").arg(record.copyError));
    // From here on the child is known to have started, so the status and output fields can be
    // judged.
    if (!record.started)
        return {Result::NotStarted, record.lastLine, {}};
    // Before chainFailure(), which would otherwise tell only how the stopped chain ended and not
    // why.
    if (record.stalledSeconds > 0)
        return failed(tr("made no progress for %1 s: it read and wrote nothing, and was stopped")
                          .arg(record.stalledSeconds));
    if (const QString failure = chainFailure(record); !failure.isEmpty())
        return failed(failure);
    if (!record.loudnessFailure.isEmpty())
        return failed(tr("its loudness could not be measured: %1").arg(record.loudnessFailure));
    if (!record.outputExists)
        return failed(tr("the output file was not written"));
    if (record.inputChanged)
        return failed(tr("the input file was changed while it was converted"));
    // Compared only when both lengths are known. For an input of 10.00 s, an output of 9.96 s
    // passes and one of 9.90 s fails, the limit being 9.95 s. A longer output passes.
    if (record.inputSeconds && record.outputSeconds &&
        *record.outputSeconds < *record.inputSeconds - toleranceSeconds)
        return failed(tr("output is %1 s of %2 s")
                          .arg(*record.outputSeconds, 0, 'f', 2)
                          .arg(*record.inputSeconds, 0, 'f', 2));
    if (!record.damage.isEmpty())
        return failed(tr("the output is damaged: %1").arg(record.damage));
    if (!record.tagWriteError.isEmpty())
        return failed(tr("writing the tags failed: %1").arg(record.tagWriteError));
    if (record.tagsDamaged)
        return failed(tr("copying the tags damaged the output"));
    if (!record.syncError.isEmpty())
        return failed(tr("the output could not be written to disk: %1").arg(record.syncError));
    // A record judged before the move passes here; judged again after a move that left placedAt
    // empty, it fails.
    if (record.moveAttempted && record.placedAt.isEmpty())
        return failed(tr("could not be moved into place: %1").arg(record.moveError));
    Decided converted{Result::Converted, {}, {}};
    if (record.downMixedFrom > 0)
        converted.warnings << tr("down-mixed from %1 channels to stereo, the most the output type "
                                 "holds (ITU-R BS.775: centre and surrounds at -3 dB, the LFE left "
                                 "out)")
                                  .arg(record.downMixedFrom);
    if (!record.soxRefusal.isEmpty())
        converted.warnings << tr("SoX cannot read it (%1), so %2 decoded it")
                                  .arg(record.soxRefusal, Pipeline::decoderProgram());
    if (record.statedSeconds && record.inputSeconds)
        converted.warnings << tr("its header says %1 s; it holds %2 s")
                                  .arg(*record.statedSeconds, 0, 'f', 2)
                                  .arg(*record.inputSeconds, 0, 'f', 2);
    // A 24-bit input kept as 16 bits is warned about. An outputBits of 0 gives no warning.
    if (record.outputBits > 0 && record.inputBits > record.outputBits)
        converted.warnings << tr("the output type keeps %1 of the input's %2 bits per sample")
                                  .arg(record.outputBits)
                                  .arg(record.inputBits);
    converted.warnings << record.warnings << record.tagWarnings << record.loudnessWarnings;
    if (!record.tagProblem.isEmpty())
        converted.warnings << tr("tags not copied: %1").arg(record.tagProblem);
    return converted;
}

} // namespace

// Takes the verdict of decideFirst() and rewords only failures; the other results pass through
// unchanged. The plain words come from noSpaceLeft if it is set, otherwise from what the detail
// itself says, and they are put in front only if the detail does not hold them already, so nothing
// is said twice.
Decided decide(const WorkerProtocol::JobRecord &record)
{
    Decided decided = decideFirst(record);
    if (decided.result != Result::Failed)
        return decided;
    // The machine ran short: said first in plain words, whichever stage's words tell it.
    const QString plain =
        record.noSpaceLeft ? SystemTrouble::words(ENOSPC) : SystemTrouble::wordsIn(decided.detail);
    if (!plain.isEmpty() && !decided.detail.contains(plain))
        decided.detail = tr("%1: %2").arg(plain, decided.detail);
    return decided;
}

// Looks at the record alone and not at the verdict, so a job can show trouble whatever decide()
// makes of it. The match on "write" ignores case and is broad on purpose of the caller's rule: a
// false alarm costs an extra decoding, a miss could let a bad output through.
bool showsWriteTrouble(const WorkerProtocol::JobRecord &record)
{
    const QString &line = record.failLine;
    return writeTroubleIn(line) || line.contains(QLatin1String("write"), Qt::CaseInsensitive) ||
           !record.tagWriteError.isEmpty() || !record.syncError.isEmpty() ||
           !record.damage.isEmpty() ||
           std::any_of(record.stages.cbegin(), record.stages.cend(), [](const StageRecord &stage) {
               // What writes the output, where sox does not.
               return stage.role == StageRecord::Role::Encoder && writeTroubleIn(stage.lastLine);
           });
}

} // namespace Verdict
