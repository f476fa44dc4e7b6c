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
            const qsizetype dot = extensionDot(output);
            const QString base = dot >= 0 ? output.left(dot) : output;
            const QString extension = dot >= 0 ? output.mid(dot) : QString();
            QString candidate;
            for (int n = 1;; ++n) {
                candidate = base + QString::number(n) + extension;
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
