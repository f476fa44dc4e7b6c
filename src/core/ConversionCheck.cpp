/*
 * Turns the facts of a finished conversion into a translated reason for its failure, or an empty
 * string when nothing speaks against it. The tests run in a fixed order and the first that applies
 * gives the reason.
 */
#include "ConversionCheck.h"

#include <QCoreApplication>

namespace ConversionCheck
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("ConversionCheck", text);
}

} // namespace

QString failure(const Facts &facts)
{
    if (facts.exitStatus != 0)
        return facts.lastLine.isEmpty()
                   ? tr("SoX exited with status %1").arg(facts.exitStatus)
                   : tr("SoX exited with status %1: %2").arg(facts.exitStatus).arg(facts.lastLine);
    if (!facts.failLine.isEmpty())
        return facts.failLine.contains(QLatin1String("No space left on device"))
                   ? tr("disk full: %1").arg(facts.failLine)
                   : tr("SoX reported a failure: %1").arg(facts.failLine);
    if (!facts.outputExists)
        return tr("the output file was not written");
    // Both lengths must be known, else the comparison is passed over. For a 10 s input the bound
    // is 9.95 s: 9.96 s passes, 9.90 s is reported.
    if (facts.inputSeconds && facts.outputSeconds &&
        *facts.outputSeconds < *facts.inputSeconds - toleranceSeconds)
        return tr("output is %1 s of %2 s")
            .arg(*facts.outputSeconds, 0, 'f', 2)
            .arg(*facts.inputSeconds, 0, 'f', 2);
    return {};
}

} // namespace ConversionCheck
