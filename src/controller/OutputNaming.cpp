#include "OutputNaming.h"

#include "AudioFiles.h"

#include <QHash>
#include <QSet>

namespace OutputNaming
{

using AudioFiles::extensionDot;

QString outputFileFor(const QString &input, const QString &outputFolder,
                      const QString &outputTypeTitle)
{
    QString stem = QLatin1Char('/') + input.mid(input.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = extensionDot(stem);
    if (dot >= 0)
        stem.truncate(dot);
    return outputFolder + stem + QLatin1Char('.') + outputTypeTitle.mid(1);
}

void avoidCollisions(QStringList &outputs, const std::function<bool(const QString &)> &exists)
{
    QSet<QString> taken;
    taken.reserve(outputs.size());
    // Per wanted name, the next number to try: every lower one is taken already, so a thousand
    // inputs of one name cost a thousand tries, not half a million.
    QHash<QString, int> nextNumber;
    for (QString &output : outputs) {
        if (taken.contains(output) || exists(output)) {
            int &n = nextNumber[output];
            QString candidate;
            do
                candidate = NativePath::numbered(output, ++n);
            while (taken.contains(candidate) || exists(candidate));
            output = candidate;
        }
        taken.insert(output);
    }
}

QString absoluteEntry(const QString &entry, const QString &workingFolder)
{
    if (entry.startsWith(QLatin1Char('/')))
        return entry;
    return workingFolder + QLatin1Char('/') + entry;
}

} // namespace OutputNaming
