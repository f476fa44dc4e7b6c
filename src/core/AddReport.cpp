// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddReport.h"

#include "NativePath.h"

#include <QCoreApplication>

namespace AddReport
{

// With a count of 1 the example is the whole subject of the sentence; with more it only
// illustrates the number, so three playlists read "Not added: 3 playlists, for example ...". The
// number is filled in before the name: each arg() replaces the lowest placeholder left, and a name
// holding a text such as "%2" would be altered if another arg() followed it.
QString playlistRefusal(const QString &example, int count)
{
    const QString shown = NativePath::display(example);
    return count == 1 ? QCoreApplication::translate(
                            "AddReport", "Not added: %1 is a playlist; playlists are not converted")
                            .arg(shown)
                      : QCoreApplication::translate(
                            "AddReport",
                            "Not added: %1 playlists, for example %2; playlists are not converted")
                            .arg(count)
                            .arg(shown);
}

// Only the last part of the path is shown. Empty parts are skipped, so "/home/me/Music/" gives
// "Music" despite its closing slash.
QString outputFolderRefusal(const QString &folder)
{
    return QCoreApplication::translate("AddReport",
                                       "%1 is the output folder, and what is in the output "
                                       "folder is taken for the outputs of earlier batches")
        .arg(NativePath::display(
            folder.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty)));
}

// Builds the report as a list of notes, one for each thing that happened, in a fixed order: what
// was added first, then what was refused or missed.
QString text(int added, const AudioFiles::Collected &collected)
{
    const QStringList &folders = collected.folders;
    const QStringList &playlists = collected.playlists;
    const AudioFiles::WalkReport &missed = collected.missed;
    QStringList notes;
    // Only the branches for folders below use this name. One folder is named by its last path
    // part; several share a general phrase.
    const QString from = folders.size() == 1
                             ? NativePath::display(folders.constFirst().section(
                                   QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty))
                             : QCoreApplication::translate("AddReport", "the folders");
    // Nothing added from folders has two causes, told apart by whether the walk found files. With
    // 12 files found in Music and 0 added, all were listed before; with none found, the next
    // branch says so. This test must come first, since the next one would also match. Without
    // folders, an add of 0 leaves no note here.
    if (!folders.isEmpty() && added == 0 && !collected.files.isEmpty())
        notes << QCoreApplication::translate("AddReport",
                                             "Every audio file in %1 is in the list already")
                     .arg(from);
    else if (!folders.isEmpty() && added == 0)
        notes << QCoreApplication::translate("AddReport", "No audio files found in %1").arg(from);
    else if (!folders.isEmpty())
        notes << (added == 1
                      ? QCoreApplication::translate("AddReport", "Added 1 file from %1").arg(from)
                      : QCoreApplication::translate("AddReport", "Added %1 files from %2")
                            .arg(added)
                            .arg(from));
    else if (added > 0)
        notes << (added == 1
                      ? QCoreApplication::translate("AddReport", "Added 1 file")
                      : QCoreApplication::translate("AddReport", "Added %1 files").arg(added));
    for (const QString &folder : collected.outputFolders)
        notes << QCoreApplication::translate("AddReport", "Not added: %1")
                     .arg(outputFolderRefusal(folder));
    // The list declared in the condition is also in scope in the else branch. Both branches need
    // an entry for constFirst(), which must not be called on an empty list.
    if (const QStringList &absent = collected.absent; absent.size() == 1)
        notes << QCoreApplication::translate("AddReport", "Not added: %1 does not exist")
                     .arg(NativePath::display(absent.constFirst()));
    else if (!absent.isEmpty())
        notes << QCoreApplication::translate(
                     "AddReport",
                     "Not added: %1 files or folders that do not exist, for example %2")
                     .arg(absent.size())
                     .arg(NativePath::display(absent.constFirst()));
    // The check for an empty list has to stay, as constFirst() needs an entry to take the example
    // from.
    if (!playlists.isEmpty())
        notes << playlistRefusal(playlists.constFirst(), int(playlists.size()));
    if (missed.excludedMet)
        notes << QCoreApplication::translate(
            "AddReport", "The output folder was not searched: what is in it are outputs");
    // Both kinds of unread path are gathered apart from the other notes, because they share one
    // example and so must form one sentence.
    QStringList unread;
    if (missed.unreadable > 0)
        unread << (missed.unreadable == 1
                       ? QCoreApplication::translate("AddReport", "1 folder could not be read")
                       : QCoreApplication::translate("AddReport", "%1 folders could not be read")
                             .arg(missed.unreadable));
    if (missed.tooLong > 0)
        unread << (missed.tooLong == 1 ? QCoreApplication::translate(
                                             "AddReport", "1 path too long to open was left out")
                                       : QCoreApplication::translate(
                                             "AddReport", "%1 paths too long to open were left out")
                                             .arg(missed.tooLong));
    // With 2 unreadable folders and 1 long path this gives "2 folders could not be read, 1 path
    // too long to open was left out, for example ...".
    if (!unread.isEmpty())
        notes << unread.join(QStringLiteral(", ")) +
                     QCoreApplication::translate("AddReport", ", for example %1")
                         .arg(NativePath::display(missed.example));
    // The separator stands between notes only, so the last one gets no full stop and an empty list
    // gives an empty string.
    return notes.join(QStringLiteral(". "));
}

} // namespace AddReport
