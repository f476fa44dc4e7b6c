// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TagNaming.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace OutputNaming
{

// outputFolder + "/" + input's last component without its extension + "." + the type's
// extension (the type title without its first character, "m4a" for AAC and Apple Lossless),
// joined as plain strings.
QString outputFileFor(const QString &input, const QString &outputFolder,
                      const QString &outputTypeTitle);

// Where outputs go.
enum class Placement {
    OutputFolder,  // all in the output folder
    KeepStructure, // below the output folder as below the folder they were found in
    BesideInput,   // next to each input; the output folder is not used
    NamedFromTags  // below the output folder, named from each input's tags (namedOutputs)
};

// What happens when an output's name is taken by a file that exists already.
enum class WhenTaken { Rename, Skip, Replace };

// The folder an input's output goes to. root is the folder the input was found under (the
// parent of a folder that was added), empty for a file added on its own.
QString outputFolderFor(const QString &input, const QString &root, const QString &outputFolder,
                        Placement placement);

// The wanted output of every input, before any name is made unique. forDevices: the names below
// the output folder are ones a card of portable players takes (deviceSafe).
QStringList wantedOutputs(const QStringList &inputs, const QStringList &roots,
                          const QString &outputFolder, Placement placement,
                          const QString &outputTypeTitle, bool forDevices = false);

// The wanted output of every input named from its tags by the pattern (TagNaming), below the
// output folder; fields holds each input's tags, in the inputs' order.
QStringList namedOutputs(const QStringList &inputs, const QList<TagNaming::Fields> &fields,
                         const QString &outputFolder, const QString &pattern,
                         const QString &outputTypeTitle, bool forDevices = false);

// The wanted output of one track of an album that a CUE sheet cuts, named "03 Title" from the
// sheet (fields) where the album's own output would go.
QString trackOutput(const QString &input, const QString &root, const QString &outputFolder,
                    Placement placement, const QString &outputTypeTitle,
                    const TagNaming::Fields &fields, bool forDevices = false);

// A path below a folder as a FAT or exFAT card takes it (portable players, car stereos): in each
// part ? * : < > " | \, control characters and bytes that are not UTF-8 become "_", dots and
// spaces at its end go, and it is cut to 255 UTF-16 units (the last part keeping its extension
// and room for the counter of a taken name).
QString deviceSafe(const QString &relativePath);

struct Resolved {
    QString output;
    // Skip: the output exists and the file is not converted.
    bool skip = false;
    // Replace: an existing file will be replaced once the conversion succeeded.
    bool replaces = false;
    // The output would have been one of the batch's inputs and was renamed.
    bool wasAnInput = false;
    // Where the output was given a number: the name the numbers count from, and the number, so
    // that a name taken meanwhile gets the next one ("song2", not "song11").
    QString numberedFrom;
    int number = 0;
};

// Applies the policy to the wanted outputs, in order. Names taken earlier in the batch, and the
// batch's own inputs, are never used twice or written over, whatever the policy: such an output
// gets "1", "2", … before its extension, never the name another output of the batch is wanted
// under by itself ("s1" numbered beside a wanted "s13" skips 3). Then an output that names an
// existing file is renamed the same way (Rename), skipped (Skip) or marked to replace it (Replace).
// Every name costs about the same whatever the others are: one counter per wanted name.
QList<Resolved> resolve(const QStringList &wanted, const QSet<QString> &inputs, WhenTaken policy,
                        const std::function<bool(const QString &)> &exists);

// Rename in place with no inputs to protect: "song.wav" becomes "song1.wav", else "song2.wav",
// and so on, so that a batch never overwrites a file and no two inputs share an output.
void avoidCollisions(QStringList &outputs, const std::function<bool(const QString &)> &exists);

// An entry that does not start with "/" is taken relative to the working folder, so that no
// entry can reach sox as an option word.
QString absoluteEntry(const QString &entry, const QString &workingFolder);

} // namespace OutputNaming
