#include "OutputNaming.h"

#include "AudioFiles.h"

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
    for (QString &output : outputs) {
        if (exists(output) || taken.contains(output)) {
            QString candidate;
            for (int n = 1;; ++n) {
                candidate = NativePath::numbered(output, n);
                if (!taken.contains(candidate) && !exists(candidate))
                    break;
            }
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
