// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncPlan.h"

#include "NativePath.h"

#include <algorithm>

namespace SyncPlan
{

// "photos/a/b.jpg" gives "photos". A key that is a whole path gives an empty scope. Without any
// slash indexOf() gives -1, for which left() returns the whole key.
QString scopeOf(const QString &key)
{
    if (key.startsWith(QLatin1Char('/')))
        return {};
    return key.left(key.indexOf(QLatin1Char('/')));
}

// Gives one look for each input, at the same index, which name() relies on. The looks hold
// pointers into rows, so rows must outlive them unchanged.
Looked look(const QList<Input> &inputs, const QHash<QString, SyncManifest::Row> &rows,
            const Disk &disk, bool keysMayRepeat)
{
    Looked looked;
    looked.looks.reserve(inputs.size());
    QSet<QString> keys;
    if (keysMayRepeat)
        keys.reserve(inputs.size());
    for (const Input &input : inputs) {
        Look look;
        const auto row = rows.constFind(input.key);
        // The first input with a key is judged as usual. Later ones get no row, so that name()
        // does not treat the recorded output as theirs too.
        if (keysMayRepeat && keys.contains(input.key)) {
            look.why = Why::SameKey;
        } else if (row == rows.cend()) {
            look.why = Why::New;
        } else {
            look.row = &*row;
            // The first reason that fits wins, and the disk is asked only when the record itself
            // matches. Hashes count only if both sides have one: equal stamps with two different
            // hashes mean Changed, while with one hash missing the stamps decide.
            if (!FileStamps::same(input.stamp, row->inputStamp) ||
                (!input.hash.isEmpty() && !row->inputHash.isEmpty() &&
                 input.hash != row->inputHash))
                look.why = Why::Changed;
            else if (row->fingerprint != input.fingerprint)
                look.why = Why::Rechosen;
            else if (!disk.exists(row->output))
                look.why = Why::OutputMissing;
            else
                look.why = Why::Unchanged;
            // An unchanged input whose row has no hash yet: the one at hand can be stored through
            // SyncManifest::record() without making the output again.
            if (look.why == Why::Unchanged && !input.hash.isEmpty() && row->inputHash.isEmpty())
                looked.learned.append({input.key, input.hash});
        }
        if (keysMayRepeat)
            keys.insert(input.key);
        looked.looks.append(look);
    }
    return looked;
}

// The lists inputs, looks and wanted run in parallel by index. An input that makes nothing keeps
// an empty entry in the result.
QList<std::optional<Naming>> name(const QList<Input> &inputs, const QList<Look> &looks,
                                  const QStringList &wanted, const QList<QString> &claimed,
                                  const Disk &disk)
{
    QList<std::optional<Naming>> namings(inputs.size());
    if (std::none_of(looks.cbegin(), looks.cend(), [](const Look &look) { return look.makes(); }))
        return namings;
    // Whose each name is: the manifest's names are nobody's here, but for an input's own output.
    QHash<QString, QString> owner;
    for (const QString &name : claimed)
        owner.insert(name, QString());
    // Must follow the loop above: it replaces "nobody" with the input's key for that input's own
    // recorded output.
    for (qsizetype i = 0; i < inputs.size(); ++i)
        if (looks.at(i).row)
            owner.insert(looks.at(i).row->output, inputs.at(i).key);
    // First the outputs that keep the name they had; the rest want a name of their own.
    QList<qsizetype> newcomers;
    QSet<QString> natural;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const Look &look = looks.at(i);
        if (!look.makes())
            continue;
        Naming naming;
        naming.wanted = wanted.at(i);
        bool keeps = false;
        if (look.row) {
            const SyncManifest::Row &row = *look.row;
            const FileStamp there = disk.output(row.output);
            // A missing file is neither as made nor edited; the known() tests around this keep the
            // three cases apart.
            const bool asMade = FileStamps::same(there, row.outputStamp);
            if (there.known() && !asMade)
                naming.keptAsEdited = row.output;
            // The old name stays if the same name is wanted and the file is missing or untouched.
            // If the row wanted "a.png" and now "a.jpg" is wanted, an untouched old output becomes
            // superseded and the input goes among the newcomers.
            keeps = row.wanted == naming.wanted && (!there.known() || asMade);
            if (keeps) {
                naming.output = row.output;
                naming.replaces = there.known();
            } else if (asMade) {
                naming.superseded = SyncManifest::Stale{row.output, row.input, row.outputStamp};
            }
            // What stays as someone's edit is no output of the sync's any more, but its name is
            // taken all the same.
            if (!naming.keptAsEdited.isEmpty())
                owner.insert(row.output, QString());
        }
        if (!keeps) {
            newcomers << i;
            natural.insert(naming.wanted);
        }
        namings[i] = naming;
    }
    // Runs after all kept names are settled, and in input order, so the earlier of two inputs that
    // want one name gets it.
    for (const qsizetype i : std::as_const(newcomers)) {
        Naming &naming = *namings[i];
        const QString &key = inputs.at(i).key;
        // A numbered name never takes a name another input gets by itself, nor one on the disk
        // that the sync did not make.
        const auto free = [&](const QString &name) {
            const auto found = owner.constFind(name);
            if (found != owner.cend())
                return *found == key;
            // The wanted name is itself in natural, so it has to be let through by the first test.
            return (name == naming.wanted || !natural.contains(name)) && !disk.exists(name);
        };
        naming.output = naming.wanted;
        // If two inputs want "x.jpg", the second finds it owned by the first and tries number 1.
        // If a third input wants just that numbered name, it is passed over for number 2.
        for (int n = 1; !free(naming.output); ++n)
            naming.output = NativePath::numbered(naming.wanted, n);
        owner.insert(naming.output, key);
    }
    return namings;
}

// Only lists what should happen to each output; nothing is removed here.
QList<Removal> removals(const QSet<QString> &met, const QHash<QString, SyncManifest::Row> &rows,
                        const QList<SyncManifest::Stale> &stale,
                        const std::function<bool(const QString &key)> &inScope,
                        const QSet<QString> &filled, const Disk &disk)
{
    // An output is to be removed only if it still has the recorded stamp. One that differs is
    // kept.
    const auto ending = [&](const QString &output, const FileStamp &recorded) {
        const FileStamp there = disk.output(output);
        if (!there.known())
            return Ending::AlreadyGone;
        return FileStamps::same(there, recorded) ? Ending::Remove : Ending::KeptAsEdited;
    };
    QList<Removal> found;
    for (const SyncManifest::Row &row : rows) {
        // An input not met is not enough: it must also be in scope and gone from the disk. The
        // disk is asked last, only for what the other tests leave.
        if (met.contains(row.input) || !inScope(row.input) || !disk.inputGone(row.input))
            continue;
        // A row whose scope is not in filled keeps its output, and the output is not even looked
        // at.
        const Ending end = filled.contains(scopeOf(row.input)) ? ending(row.output, row.outputStamp)
                                                               : Ending::KeptFolderEmpty;
        found.append({end, row.input, row.output, row.outputStamp, false});
    }
    // These were already found to be replaced, so neither met nor filled is asked. The true at the
    // end tells them from recorded rows.
    for (const SyncManifest::Stale &old : stale)
        if (inScope(old.input))
            found.append({ending(old.output, old.stamp), old.input, old.output, old.stamp, true});
    // The rows come from a hash, whose order is arbitrary; sorting by output gives the same list
    // for the same state.
    std::sort(found.begin(), found.end(),
              [](const Removal &a, const Removal &b) { return a.output < b.output; });
    return found;
}

} // namespace SyncPlan
