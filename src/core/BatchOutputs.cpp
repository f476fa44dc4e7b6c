// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchOutputs.h"

#include "AudioFiles.h"
#include "NativePath.h"

#include <QCryptographicHash>
#include <algorithm>

namespace BatchOutputs
{

// Works out the output path of each file in a batch, and a short hash of the choices that shape
// that output. The wanted() function collects inputs, roots and naming fields in step, has
// OutputNaming name them all in one call, then replaces the entries of tracks, other files and
// copies that need different treatment. It takes its fields from fieldsOf(). The fingerprint()
// function stands apart and reads only the choices and the file's kind, not the paths. Nothing is
// kept between calls.
TagNaming::Fields fieldsOf(const QList<BatchFile> &files, int index,
                           const QHash<int, TagNaming::Fields> &tags)
{
    const BatchFile &file = files.at(index);
    // An index missing from tags gives default-constructed fields, so tags need not hold an entry
    // for each file.
    return file.track ? file.track->fields() : tags.value(index);
}

QStringList wanted(const Batch::Choices &choices, const QList<BatchFile> &files,
                   const QList<int> &indexes, const QHash<int, TagNaming::Fields> &tags)
{
    const bool fromTags = choices.placement == OutputNaming::Placement::NamedFromTags;
    QStringList inputs;
    QStringList roots;
    QList<TagNaming::Fields> fields;
    // From here on, position i in these lists and in wanted belongs to files.at(indexes.at(i)),
    // not to files.at(i).
    for (const int index : indexes) {
        inputs << files.at(index).input;
        roots << files.at(index).root;
        fields << fieldsOf(files, index, tags);
    }
    QStringList wanted =
        fromTags
            ? OutputNaming::namedOutputs(inputs, fields, choices.outputFolder, choices.namePattern,
                                         choices.outputTypeTitle, choices.forDevices)
            : OutputNaming::wantedOutputs(inputs, roots, choices.outputFolder, choices.placement,
                                          choices.outputTypeTitle, choices.forDevices);
    // Where each input folder's audio goes, the first file's, for the other files beside it.
    QHash<QString, QString> folderOfOutputs;
    const bool others = std::any_of(indexes.cbegin(), indexes.cend(),
                                    [&files](int index) { return files.at(index).extra; });
    const auto note = [&](const BatchFile &file, const QString &output) {
        if (!file.extra && !output.isEmpty())
            folderOfOutputs.insert(NativePath::folderOf(file.input), NativePath::folderOf(output));
    };
    if (fromTags && others) {
        // Runs backwards because insert() overwrites: if two files of one folder go to A and then
        // B, B is noted first and A replaces it, so the earliest wins.
        for (qsizetype i = indexes.size() - 1; i >= 0; --i)
            note(files.at(indexes.at(i)), wanted.at(i));
        // Runs second, so where a folder has unchanged files, their existing output folder
        // replaces the one noted above.
        for (qsizetype i = files.size() - 1; i >= 0; --i)
            if (files.at(i).state == FileState::Unchanged)
                note(files.at(i), files.at(i).output);
    }
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const BatchFile &file = files.at(indexes.at(i));
        // With names from tags, a track keeps the name it already has unless a later branch
        // applies.
        if (file.track && !fromTags) {
            wanted[i] = OutputNaming::trackOutput(file.input, file.root, choices.outputFolder,
                                                  choices.placement, choices.outputTypeTitle,
                                                  fields.at(i), choices.forDevices);
        } else if (file.extra) {
            const QString folder =
                fromTags
                    ? folderOfOutputs.value(NativePath::folderOf(file.input), choices.outputFolder)
                    : OutputNaming::outputFolderFor(file.input, file.root, choices.outputFolder,
                                                    choices.placement);
            // The part taken from the input starts at its last slash, which serves as the
            // separator: "/in/a/cover.jpg" adds "/cover.jpg".
            wanted[i] = folder + file.input.mid(file.input.lastIndexOf(QLatin1Char('/')));
        } else if (file.kind == WorkerProtocol::JobKind::Copy) {
            // A copy keeps its own type, and so its extension.
            QString &name = wanted[i];
            name = name.left(NativePath::extensionDot(name)) + QLatin1Char('.') +
                   AudioFiles::pathExtension(file.input);
        }
    }
    return wanted;
}

// Word order and separators are part of the print: changing either changes the print of files
// already synced.
QByteArray fingerprint(const Batch::Choices &choices, const BatchFile &file)
{
    // Everything that makes an output what it is; for a copy, only where it goes.
    // The name pattern only where it names the outputs: the window keeps one for when it does.
    QStringList words{QString::number(int(choices.placement)),
                      choices.placement == OutputNaming::Placement::NamedFromTags
                          ? choices.namePattern
                          : QString()};
    if (file.kind == WorkerProtocol::JobKind::Copy)
        words << (file.extra ? QStringLiteral("other file") : QStringLiteral("copy"));
    else
        words << QStringLiteral("convert") << choices.outputTypeTitle
              << choices.inputOptions.join(QChar(0x1f)) << choices.outputOptions.join(QChar(0x1f))
              << QString::number(int(choices.keepTags));
    // Said only where chosen, so that what was synced before these choices keeps its print.
    if (file.kind != WorkerProtocol::JobKind::Copy && choices.normalizeTo)
        words << QStringLiteral("normalize %1").arg(*choices.normalizeTo);
    // Counts for copies too, since their names are also made with forDevices.
    if (choices.forDevices)
        words << QStringLiteral("for devices");
    // Keeps 32 of the 64 hex digits, which is 128 bits of the hash.
    return QCryptographicHash::hash(words.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

} // namespace BatchOutputs
