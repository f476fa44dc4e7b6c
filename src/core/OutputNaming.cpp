// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputNaming.h"

#include "AudioFiles.h"
#include "Pipeline.h"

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
    return outputFolder + stem + QLatin1Char('.') + Pipeline::extensionFor(outputTypeTitle);
}

QString outputFolderFor(const QString &input, const QString &root, const QString &outputFolder,
                        Placement placement)
{
    const qsizetype slash = input.lastIndexOf(QLatin1Char('/'));
    switch (placement) {
    case Placement::OutputFolder:
    case Placement::NamedFromTags:
        break;
    case Placement::BesideInput:
        return slash > 0 ? input.left(slash) : QStringLiteral("/");
    case Placement::KeepStructure:
        if (!root.isEmpty() && input.startsWith(root + QLatin1Char('/'))) {
            const qsizetype below = root.size() + 1;
            if (slash > below)
                return outputFolder + QLatin1Char('/') + input.mid(below, slash - below);
        }
        break;
    }
    return outputFolder;
}

namespace
{

// FAT's long names hold 255 UTF-16 units; the last part keeps room for "1", "2", … of a taken
// name.
constexpr qsizetype longestDevicePart = 255;
constexpr qsizetype counterRoom = 4;

// Cut to units, never between the two halves of a character.
QString cutUnits(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    return text.left(units > 0 && text.at(units - 1).isHighSurrogate() ? units - 1 : units);
}

QString withoutTrailingDotsAndSpaces(QString text)
{
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString devicePart(const QString &part, bool last)
{
    QString safe = part;
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar character = safe.at(i);
        // A lone low surrogate is a byte that is not UTF-8 (NativePath).
        const bool strayByte =
            character.isLowSurrogate() && (i == 0 || !safe.at(i - 1).isHighSurrogate());
        if (character.unicode() < 0x20 || strayByte ||
            QStringView(u"?*:<>\"|\\").contains(character))
            safe[i] = QLatin1Char('_');
    }
    QString stem = safe;
    QString extension;
    if (const qsizetype dot = extensionDot(safe); last && dot > 0) {
        stem = safe.left(dot);
        extension = safe.mid(dot);
    }
    const qsizetype room =
        (last ? longestDevicePart - counterRoom : longestDevicePart) - extension.size();
    stem = withoutTrailingDotsAndSpaces(cutUnits(stem, room));
    if (stem.isEmpty())
        stem = QStringLiteral("_");
    return stem + extension;
}

} // namespace

QString deviceSafe(const QString &relativePath)
{
    QStringList parts = relativePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        parts[i] = devicePart(parts.at(i), i + 1 == parts.size());
    return parts.join(QLatin1Char('/'));
}

namespace
{

// output in folder, as a card takes what is made below the output folder; the folder itself is
// the person's.
QString forDevice(const QString &output, const QString &folder, const QString &outputFolder)
{
    const qsizetype below =
        folder.startsWith(outputFolder + QLatin1Char('/')) ? outputFolder.size() : folder.size();
    return output.left(below + 1) + deviceSafe(output.mid(below + 1));
}

} // namespace

QStringList wantedOutputs(const QStringList &inputs, const QStringList &roots,
                          const QString &outputFolder, Placement placement,
                          const QString &outputTypeTitle, bool forDevices)
{
    QStringList outputs;
    outputs.reserve(inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString folder =
            outputFolderFor(inputs.at(i), roots.value(i), outputFolder, placement);
        const QString output = outputFileFor(inputs.at(i), folder, outputTypeTitle);
        outputs << (forDevices ? forDevice(output, folder, outputFolder) : output);
    }
    return outputs;
}

QString trackOutput(const QString &input, const QString &root, const QString &outputFolder,
                    Placement placement, const QString &outputTypeTitle,
                    const TagNaming::Fields &fields, bool forDevices)
{
    const QString folder = outputFolderFor(input, root, outputFolder, placement);
    QString name = input.mid(input.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype dot = extensionDot(name); dot >= 0)
        name.truncate(dot);
    const QString extension = Pipeline::extensionFor(outputTypeTitle);
    const QString output =
        folder + QLatin1Char('/') +
        TagNaming::relativeName(QStringLiteral("{track} {title}"), fields, name, extension) +
        QLatin1Char('.') + extension;
    return forDevices ? forDevice(output, folder, outputFolder) : output;
}

QStringList namedOutputs(const QStringList &inputs, const QList<TagNaming::Fields> &fields,
                         const QString &outputFolder, const QString &pattern,
                         const QString &outputTypeTitle, bool forDevices)
{
    const QString extension = Pipeline::extensionFor(outputTypeTitle);
    QStringList outputs;
    outputs.reserve(inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QString name = inputs.at(i).mid(inputs.at(i).lastIndexOf(QLatin1Char('/')) + 1);
        if (const qsizetype dot = extensionDot(name); dot >= 0)
            name.truncate(dot);
        const QString relative =
            TagNaming::relativeName(pattern, fields.value(i), name, extension) + QLatin1Char('.') +
            extension;
        outputs << outputFolder + QLatin1Char('/') + (forDevices ? deviceSafe(relative) : relative);
    }
    return outputs;
}

QList<Resolved> resolve(const QStringList &wanted, const QSet<QString> &inputs, WhenTaken policy,
                        const std::function<bool(const QString &)> &exists)
{
    QSet<QString> taken = inputs;
    taken.reserve(inputs.size() + wanted.size());
    const QSet<QString> natural(wanted.cbegin(), wanted.cend());
    QSet<QString> claimed;
    // Per wanted name, the last number tried: every lower one is taken already, so a thousand
    // inputs of one name cost a thousand tries, not half a million.
    QHash<QString, int> lastNumber;
    const auto next = [&](Resolved &entry, const QString &name) {
        int &n = lastNumber[name];
        do
            entry.output = NativePath::numbered(name, ++n);
        while (natural.contains(entry.output));
        entry.numberedFrom = name;
        entry.number = n;
    };
    QList<Resolved> resolved;
    resolved.reserve(wanted.size());
    for (const QString &name : wanted) {
        Resolved entry;
        entry.output = name;
        entry.wasAnInput = inputs.contains(name);
        // A name on the disk that no output of this batch has claimed is skipped, even where it
        // is an input: beside the inputs, a second run finds the first one's outputs among them
        // and must not number them. An input so met is no output of the batch: it claims
        // nothing, so that the input its name came from is skipped too.
        if (policy == WhenTaken::Skip && !claimed.contains(name) && exists(name)) {
            entry.skip = true;
            taken.insert(name);
            if (!entry.wasAnInput)
                claimed.insert(name);
            resolved.append(entry);
            continue;
        }
        while (taken.contains(entry.output) ||
               (policy == WhenTaken::Rename && exists(entry.output)))
            next(entry, name);
        if (policy != WhenTaken::Rename && exists(entry.output)) {
            entry.skip = policy == WhenTaken::Skip;
            entry.replaces = policy == WhenTaken::Replace;
        }
        taken.insert(entry.output);
        claimed.insert(entry.output);
        resolved.append(entry);
    }
    return resolved;
}

void avoidCollisions(QStringList &outputs, const std::function<bool(const QString &)> &exists)
{
    const QList<Resolved> resolved = resolve(outputs, {}, WhenTaken::Rename, exists);
    for (qsizetype i = 0; i < outputs.size(); ++i)
        outputs[i] = resolved.at(i).output;
}

QString absoluteEntry(const QString &entry, const QString &workingFolder)
{
    if (entry.startsWith(QLatin1Char('/')))
        return entry;
    return workingFolder + QLatin1Char('/') + entry;
}

} // namespace OutputNaming
