// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"
#include "SyncManifest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What a sync does, decided from what the walk found (each input's size and time, its hash
// where asked for, the fingerprint of the choices it would be made with), what the manifest
// holds and what the output folder holds, without opening a file: which inputs get an output
// made (new, changed, chosen otherwise, or their output is missing), under which name (the one
// given before is kept; a new one is the first free of the wanted name and its numbered forms),
// which outputs go (their input gone, or another output took their place) and which are kept
// because someone changed them since they were made. Pure: every look at the disk is a function
// given.
namespace SyncPlan
{

// One input as the walk found it.
struct Input {
    // As the manifest knows it: its path below the folder it was found under, or its whole path.
    QString key;
    FileStamp stamp;
    // Its content hash, where it was read; empty where not.
    QByteArray hash;
    QByteArray fingerprint;
};

// What the output folder holds and what the person's tree holds, as the plan may ask.
struct Disk {
    // Whether anything is at a name relative to the output folder.
    std::function<bool(const QString &)> exists;
    // An output's size and time, by its name; unknown where nothing is there.
    std::function<FileStamp(const QString &)> output;
    // Whether an input the walk did not meet is gone (nothing at its path) rather than only not
    // given or not read this time.
    std::function<bool(const QString &key)> inputGone;
};

enum class Why {
    // Its output stays as it is.
    Unchanged,
    New,
    Changed,
    // Made with other choices than these.
    Rechosen,
    OutputMissing,
    // The manifest knows the key already from another input of this run (two added folders of
    // one name): it is not synced.
    SameKey
};

// The first step, for every input: whether its output is to be made, and why.
struct Look {
    Why why = Why::New;
    // Its row in the manifest, where it has one (in the rows looked at, which must stay as they
    // are while this is used).
    const SyncManifest::Row *row = nullptr;
    bool makes() const { return why != Why::Unchanged && why != Why::SameKey; }
};

struct Looked {
    QList<Look> looks;
    // Hashes learned for unchanged inputs whose rows had none.
    QList<std::pair<QString, QByteArray>> learned;
};

// keysMayRepeat: two inputs may have one key (two added folders of one name); where they cannot,
// the keys are not compared.
Looked look(const QList<Input> &inputs, const QHash<QString, SyncManifest::Row> &rows,
            const Disk &disk, bool keysMayRepeat = true);

// Where an input's output goes, decided in the second step.
struct Naming {
    // Relative to the output folder, before any number.
    QString wanted;
    // The name it gets.
    QString output;
    // A file made before for it is there under that name, as recorded: it is replaced once the
    // new one is whole.
    bool replaces = false;
    // Its output made before has another name and is removed once the new one took its name.
    std::optional<SyncManifest::Stale> superseded;
    // Its output made before was changed since by someone: it is kept as it is, forgotten, and
    // the new output gets a name of its own.
    QString keptAsEdited;
};

// Names the outputs of the inputs the looks make, in the inputs' order, each with its wanted
// name (wanted, by input). claimed: every name the manifest holds, made or claimed, by any
// input or shard.
QList<std::optional<Naming>> name(const QList<Input> &inputs, const QList<Look> &looks,
                                  const QStringList &wanted, const QList<QString> &claimed,
                                  const Disk &disk);

enum class Ending {
    // Its input is gone (or another output took its place) and it is as it was made: it goes.
    Remove,
    // Its input is gone but someone changed it since: it stays, and is forgotten.
    KeptAsEdited,
    // Its input is gone and so is it: it is forgotten.
    AlreadyGone,
    // Its input's folder holds no input at all now (a drive not mounted?): nothing of it goes.
    KeptFolderEmpty
};

struct Removal {
    Ending ending = Ending::Remove;
    // The input's key, and the output relative to the output folder with its stamp as
    // recorded.
    QString key;
    QString output;
    FileStamp recorded;
    // From the outputs another took the place of, not from a gone input's row.
    bool stale = false;
};

// The outputs that go: the rows in scope (the folders walked and this shard's) whose inputs
// the walk did not meet (met: the keys of those it did) and that are gone, and the stale outputs
// in scope. filled: the first folders (scopeOf) in which the walk met any input, of any shard.
QList<Removal> removals(const QSet<QString> &met, const QHash<QString, SyncManifest::Row> &rows,
                        const QList<SyncManifest::Stale> &stale,
                        const std::function<bool(const QString &key)> &inScope,
                        const QSet<QString> &filled, const Disk &disk);

// The first folder of a key below its root ("Music" of "Music/A/01.flac"); empty for a whole
// path (a file given on its own).
QString scopeOf(const QString &key);

} // namespace SyncPlan
