#include "Verdict.h"

#include <QCoreApplication>

namespace Verdict
{

namespace
{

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

} // namespace

Decided decide(const WorkerProtocol::JobRecord &record)
{
    if (!record.workerLost.isEmpty())
        return record.stopRequested ? Decided{Result::Cancelled, tr("Cancelled"), {}}
                                    : failed(record.workerLost);
    if (!record.refusal.isEmpty())
        return failed(record.refusal);
    if (!record.stagingError.isEmpty())
        return failed(tr("cannot write to %1: %2")
                          .arg(QString::fromLocal8Bit(record.stagingFolder), record.stagingError));
    if (record.stopRequested)
        return {Result::Cancelled, tr("Cancelled"), {}};
    if (!record.started)
        return {Result::NotStarted, record.lastLine, {}};
    if (record.exitStatus != 0)
        return failed(statusText(record));
    if (!record.failLine.isEmpty())
        return failed(record.failLine.contains(QLatin1String("No space left on device"))
                          ? tr("disk full: %1").arg(record.failLine)
                          : tr("SoX reported a failure: %1").arg(record.failLine));
    if (!record.outputExists)
        return failed(tr("the output file was not written"));
    if (record.inputChanged)
        return failed(tr("the input file was changed while it was converted"));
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
    if (record.moveAttempted && record.placedAt.isEmpty())
        return failed(tr("could not be moved into place: %1").arg(record.moveError));
    Decided converted{Result::Converted, {}, record.warnings};
    converted.warnings << record.tagWarnings;
    if (!record.tagProblem.isEmpty())
        converted.warnings << tr("tags not copied: %1").arg(record.tagProblem);
    return converted;
}

} // namespace Verdict
