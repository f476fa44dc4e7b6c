// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncSession.h"

#include "FolderListing.h"
#include "InputHashes.h"
#include "NativePath.h"
#include "Shards.h"
#include "SyncLock.h"
#include "SyncRemoval.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

namespace
{

// Every file below the output folder (the sync's own folder aside), by its path relative to the
// folder, listed without a look at each: what every decision of the plan looks at, read once.
QSet<QString> listOutputs(const QString &folder)
{
    QSet<QString> found;
    const QByteArray native = NativePath::encode(folder);
    struct stat info;
    if (stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return found;
    // Stays without a value where the sync's own folder cannot be looked at; the comparison below
    // then holds no folder back.
    std::optional<FolderListing::FolderId> own;
    struct stat syncInfo;
    if (stat(NativePath::encode(SyncManifest::syncFolder(folder)).constData(), &syncInfo) == 0)
        own = FolderListing::FolderId{syncInfo.st_dev, syncInfo.st_ino};
    FolderListing::Names names;
    names.looked = [](const char *) { return false; };
    names.othersUnlooked = true;
    const FolderListing::FolderId root{info.st_dev, info.st_ino};
    const FolderListing::Tree tree = FolderListing::list(native.toStdString(), root, own, names);
    // A folder still to visit carries its path with a trailing slash, so a file's name is the
    // prefix and the entry put together: entry 01.opus met with prefix A/B/ is stored as
    // A/B/01.opus, relative to the output folder as the plan asks for it.
    struct Pending {
        FolderListing::FolderId id;
        QString prefix;
    };
    QList<Pending> folders{{root, QString()}};
    QSet<quint64> seen;
    while (!folders.isEmpty()) {
        const Pending at = folders.takeLast();
        const auto listing = tree.find(at.id);
        if (listing == tree.end())
            continue;
        for (const FolderListing::Entry &entry : listing->second.entries) {
            const QString name =
                at.prefix + NativePath::decode(QByteArray::fromStdString(entry.name));
            if (!entry.isFolder)
                found.insert(name);
            else if (entry.id != own)
                folders.append({*entry.id, name + QLatin1Char('/')});
        }
    }
    return found;
}

// The size and time of what is at a name below folder; unknown where nothing is.
FileStamp stampOf(const QString &folder, const QString &name)
{
    const auto status = NativePath::status(folder + QLatin1Char('/') + name);
    return status ? FileStamp{status->size, status->modified} : FileStamp{};
}

} // namespace

// The manifest and the lock, in the session's thread.
class SyncSession::Keeper : public QObject
{
    Q_OBJECT

public:
    explicit Keeper(const QString &outputFolder)
        : m_outputFolder(outputFolder), manifest(std::make_unique<SyncManifest>(outputFolder))
    {
    }

    // Runs each piece of work in this thread and says when it is done.
    void work(quint64 ticket, const std::function<QString(Keeper &)> &piece)
    {
        emit done(ticket, piece(*this));
    }

    const QString m_outputFolder;
    // Declared before the manifest and so destroyed after it: the lock is still held while the
    // manifest goes, the same order as in close.
    SyncLock lock;
    std::unique_ptr<SyncManifest> manifest;

signals:
    void done(quint64 ticket, const QString &error);
    void waiting(const QString &why);
};

namespace
{

// The sessions' threads still running: the program waits for them as it ends, so that none is
// still closing its manifest while the program's libraries go away.
QList<QPointer<QThread>> &running()
{
    // No mutex guards the list, so sessions have to be made in the thread that runs waitForThreads
    // at the program's end.
    static QList<QPointer<QThread>> threads;
    return threads;
}

void waitForThreads()
{
    for (const QPointer<QThread> &thread : std::as_const(running()))
        if (thread) {
            thread->quit();
            thread->wait();
        }
    running().clear();
}

} // namespace

// What the keeper's thread gathers for the plan. One shared copy serves both sides: a piece of
// work fills it in that thread, and the session reads it once that piece has reported done, so no
// lock is needed. The rows must stay untouched after the look, because the looks hold pointers
// into them.
struct SyncSession::Snapshot {
    QHash<QString, SyncManifest::Row> rows;
    QList<SyncManifest::Stale> stale;
    QList<QString> claimed;
    // What the output folder holds, and the size and time of the outputs the plan asks about.
    QSet<QString> present;
    // Empty until name has run its piece, so during the look every output's stamp reads as
    // unknown.
    QHash<QString, FileStamp> stamps;
    // Keys of inputs the walk did not meet that are gone.
    QSet<QString> gone;
};

SyncSession::SyncSession(Platform &platform, Setup setup, QObject *parent)
    : QObject(parent), m_platform(platform), m_setup(std::move(setup))
{
    qRegisterMetaType<SyncSession::Removed>();
    // A static is set once per process, so the routine is added once however many sessions are
    // made. Qt runs it as the application object is destroyed.
    static const bool waited = [] {
        qAddPostRoutine(waitForThreads);
        return true;
    }();
    Q_UNUSED(waited);
    // Has no parent, because the session may be destroyed while the thread still runs, and
    // destroying a running QThread aborts the program. It is deleted after finished instead.
    m_thread = new QThread;
    running().removeAll(nullptr);
    running().append(m_thread);
    m_keeper = new Keeper(m_setup.outputFolder);
    m_keeper->moveToThread(m_thread);
    // Qt still carries out the deferred deletions of a thread's objects as it finishes, so the
    // manifest and the lock are let go in the thread that used them.
    connect(m_thread, &QThread::finished, m_keeper, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(m_keeper, &Keeper::done, this, [this](quint64 ticket, const QString &error) {
        if (const auto then = m_waiting.take(ticket))
            then(error);
    });
    connect(m_keeper, &Keeper::waiting, this,
            [this](const QString &why) { emit waiting(tr("waiting: %1").arg(why)); });
    m_thread->start();
}

SyncSession::~SyncSession()
{
    // The thread ends once what it holds is done, and takes the manifest and the lock with it;
    // nothing here waits for it.
    m_thread->quit();
}

// Pieces are queued to one object in one thread, so they run one at a time in the order sent;
// close relies on that. then runs afterwards in the session's thread, and not at all if the
// session is destroyed first.
void SyncSession::inThread(const std::function<QString(Keeper &)> &work,
                           const std::function<void(const QString &)> &then)
{
    const quint64 ticket = m_nextTicket++;
    if (then)
        m_waiting.insert(ticket, then);
    Keeper *keeper = m_keeper;
    QMetaObject::invokeMethod(
        keeper, [keeper, ticket, work] { keeper->work(ticket, work); }, Qt::QueuedConnection);
}

// m_walked maps a first folder to the directory that holds it, so the folder's own name stays in
// the path: with Music mapped to /mnt/a, Music/A/01.flac becomes /mnt/a/Music/A/01.flac. A whole
// path, or a key whose folder was not walked, is returned as it stands.
QString SyncSession::inputPathOf(const QString &key) const
{
    const QString scope = SyncPlan::scopeOf(key);
    const auto root = m_walked.constFind(scope);
    if (scope.isEmpty() || root == m_walked.cend())
        return key;
    return *root + QLatin1Char('/') + key;
}

bool SyncSession::mine(const QString &key) const
{
    return m_setup.shards <= 1 || Shards::shardOf(key, m_setup.shards) == m_setup.shard;
}

bool SyncSession::inScope(const QString &key) const
{
    // A row of another shard, or of a folder this run did not walk, is out of scope: that the walk
    // did not meet its input says nothing about it.
    return mine(key) && m_walked.contains(SyncPlan::scopeOf(key));
}

SyncPlan::Disk SyncSession::disk() const
{
    const std::shared_ptr<Snapshot> snapshot = m_snapshot;
    return {[snapshot](const QString &name) { return snapshot->present.contains(name); },
            [snapshot](const QString &name) { return snapshot->stamps.value(name); },
            [snapshot](const QString &key) { return snapshot->gone.contains(key); }};
}

// May be called ahead of look, to read the manifest and the output folder early; look calls it
// too, and a second call does nothing. Whichever ends last starts lookedAt: the follow-up here if
// look has already come, look itself if the preparation was done before it.
void SyncSession::prepare()
{
    if (m_preparing)
        return;
    m_preparing = true;
    auto snapshot = std::make_shared<Snapshot>();
    const Setup setup = m_setup;
    const auto mineOf = [setup](const QString &key) {
        return setup.shards <= 1 || Shards::shardOf(key, setup.shards) == setup.shard;
    };
    inThread(
        [snapshot, setup, mineOf](Keeper &keeper) -> QString {
            // The lock comes before the manifest is opened and read, so the snapshot is not built
            // until the lock is held. A dry run goes without the lock and leaves out the recover
            // step below.
            if (!setup.dryRun)
                if (QString refused = keeper.lock.take(
                        SyncManifest::syncFolder(setup.outputFolder), setup.shard, setup.shards,
                        SyncLock::waitMs,
                        [&keeper](const QString &why) { emit keeper.waiting(why); });
                    !refused.isEmpty())
                    return tr("%1: nothing was done").arg(refused);
            if (const QString error = keeper.manifest->open(setup.dryRun); !error.isEmpty())
                return error;
            // The folder is listed while the manifest is read. The lister writes nothing but
            // present and borrows setup by reference, so every way out of this piece has to join
            // it first; a std::thread destroyed unjoined ends the program.
            std::thread lister(
                [snapshot, &setup] { snapshot->present = listOutputs(setup.outputFolder); });
            QList<SyncManifest::Row> rows = keeper.manifest->rows();
            QList<SyncManifest::Pending> pending = keeper.manifest->pending();
            snapshot->stale = keeper.manifest->stale();
            if (const QString damaged = keeper.manifest->readProblem(); !damaged.isEmpty()) {
                lister.join();
                return damaged;
            }
            const SyncManifest::Recovery recovery =
                SyncManifest::recovery(pending, rows, mineOf, [&setup](const QString &name) {
                    return stampOf(setup.outputFolder, name);
                });
            lister.join();
            if (!setup.dryRun)
                if (const QString error = keeper.manifest->recover(recovery); !error.isEmpty())
                    return error;
            snapshot->rows.reserve(rows.size());
            snapshot->claimed.reserve(rows.size() + pending.size() + snapshot->stale.size());
            for (SyncManifest::Row &row : rows) {
                snapshot->claimed << row.output;
                snapshot->rows.insert(row.input, std::move(row));
            }
            // Adopted rows come after the manifest's own, so one with the same input replaces the
            // older row. Both output names stay claimed: a row naming a.opus and an adopted one
            // naming b.opus leave both in the list.
            for (const SyncManifest::Row &row : recovery.adopted) {
                snapshot->claimed << row.output;
                snapshot->rows.insert(row.input, row);
            }
            if (setup.dryRun)
                snapshot->stale << recovery.superseded;
            for (const SyncManifest::Pending &claim : std::as_const(pending))
                if (!recovery.ended.contains(claim.input))
                    snapshot->claimed << claim.output;
            for (const SyncManifest::Stale &old : std::as_const(snapshot->stale))
                snapshot->claimed << old.output;
            return {};
        },
        [this, snapshot](const QString &error) {
            m_snapshot = snapshot;
            // A failed preparation is not tried again: m_preparing stays set, and a look that
            // comes later is answered with the same error.
            m_prepared = error.isEmpty() ? Prepared::Ready : Prepared::Failed;
            m_prepareError = error;
            if (m_looking)
                lookedAt();
        });
}

void SyncSession::look(QList<Input> inputs, QHash<QString, QString> walked, QSet<QString> filled,
                       bool keysMayRepeat)
{
    m_inputs = std::move(inputs);
    m_keysMayRepeat = keysMayRepeat;
    m_walked = std::move(walked);
    m_filled = std::move(filled);
    m_looking = true;
    prepare();
    if (m_prepared != Prepared::Not)
        lookedAt();
}

void SyncSession::lookedAt()
{
    if (m_prepared == Prepared::Failed) {
        emit failed(m_prepareError);
        return;
    }
    // The inputs whose size and time the face does not know are looked at in the thread.
    QList<qsizetype> unknown;
    QStringList paths;
    for (qsizetype i = 0; i < m_inputs.size(); ++i)
        if (!m_inputs.at(i).stamp.known()) {
            unknown << i;
            paths << m_inputs.at(i).path;
        }
    if (unknown.isEmpty()) {
        readHashes();
        return;
    }
    // Stamps come back in the order of paths, and unknown turns a position there into an input's:
    // with inputs 1 and 4 unknown, stamps 0 and 1 are theirs. A file without a status still adds
    // an unknown stamp, or the positions after it would shift.
    auto stamps = std::make_shared<QList<FileStamp>>();
    inThread(
        [paths, stamps](Keeper &) {
            for (const QString &path : paths) {
                const auto status = NativePath::status(path);
                *stamps << (status ? FileStamp{status->size, status->modified} : FileStamp{});
            }
            return QString();
        },
        [this, unknown, stamps](const QString &) {
            for (qsizetype i = 0; i < unknown.size(); ++i)
                m_inputs[unknown.at(i)].stamp = stamps->value(i);
            readHashes();
        });
}

void SyncSession::readHashes()
{
    // Holds an entry for each input from the start, empty where no content is read, since
    // planInputs takes a hash at every position whether or not checksums were asked for.
    m_inputHashes = QList<QByteArray>(m_inputs.size());
    if (!m_setup.checksum) {
        decide();
        return;
    }
    // Only an input whose size and time are as recorded is read: any other is made again
    // anyway.
    QStringList paths;
    m_hashed.clear();
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        const auto row = m_snapshot->rows.constFind(m_inputs.at(i).key);
        if (row != m_snapshot->rows.cend() &&
            FileStamps::same(m_inputs.at(i).stamp, row->inputStamp)) {
            m_hashed << i;
            paths << m_inputs.at(i).path;
        }
    }
    if (paths.isEmpty()) {
        decide();
        return;
    }
    m_hashes = std::make_unique<InputHashes>(m_platform, paths);
    connect(m_hashes.get(), &InputHashes::read, this, &SyncSession::hashed);
}

void SyncSession::hashed(const QList<QByteArray> &hashes)
{
    // This runs inside a signal of the object being let go, so its deletion is left to the event
    // loop; deleting it here would destroy it in the middle of its own call.
    m_hashes.release()->deleteLater();
    for (qsizetype i = 0; i < m_hashed.size() && i < hashes.size(); ++i)
        m_inputHashes[m_hashed.at(i)] = hashes.at(i);
    decide();
}

QList<SyncPlan::Input> SyncSession::planInputs() const
{
    QList<SyncPlan::Input> inputs;
    inputs.reserve(m_inputs.size());
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        const Input &input = m_inputs.at(i);
        inputs.append({input.key, input.stamp, m_inputHashes.at(i), input.fingerprint});
    }
    return inputs;
}

void SyncSession::decide()
{
    m_planInputs = planInputs();
    m_looked = SyncPlan::look(m_planInputs, m_snapshot->rows, disk(), m_keysMayRepeat);
    emit looked();
}

void SyncSession::name(const QStringList &wanted)
{
    // What the plan looks at beyond what the output folder's listing says: the size and time
    // of the outputs made before of what is made again, of those whose inputs the walk did not
    // meet, and of the stale ones; and whether those inputs are gone.
    QStringList outputs;
    QList<std::pair<QString, QString>> unmet;
    qsizetype rowsMet = 0;
    for (const SyncPlan::Look &look : std::as_const(m_looked.looks)) {
        if (look.makes() && look.row)
            outputs << look.row->output;
        // A repeated key belongs to a row already counted for its first input, so it is left out.
        // With three rows and the inputs a, a again and b, the count is 2, below 3, and the unmet
        // row is looked for.
        if (look.row && look.why != SyncPlan::Why::SameKey)
            ++rowsMet;
    }
    // Where every row met its input, no input is gone.
    m_met.clear();
    m_allMet = rowsMet >= m_snapshot->rows.size();
    if (!m_allMet) {
        m_met.reserve(m_inputs.size());
        for (const Input &input : std::as_const(m_inputs))
            m_met.insert(input.key);
        for (const SyncManifest::Row &row : std::as_const(m_snapshot->rows))
            if (!m_met.contains(row.input) && inScope(row.input)) {
                unmet.append({row.input, inputPathOf(row.input)});
                outputs << row.output;
            }
    }
    for (const SyncManifest::Stale &old : std::as_const(m_snapshot->stale))
        outputs << old.output;
    const std::shared_ptr<Snapshot> snapshot = m_snapshot;
    const QString folder = m_setup.outputFolder;
    inThread(
        [snapshot, folder, outputs, unmet](Keeper &) {
            for (const QString &name : outputs)
                if (snapshot->present.contains(name))
                    snapshot->stamps.insert(name, stampOf(folder, name));
            // What the walk did not meet is gone only if nothing is at its path: a file left
            // out of this run (not given, in a folder that could not be read) stays synced.
            for (const auto &[key, path] : unmet) {
                // lstat does not follow links, so an input that is a link to a missing target
                // still counts as there. An error other than ENOENT, such as a refused permission,
                // does not make it gone either.
                struct stat info;
                if (lstat(NativePath::encode(path).constData(), &info) != 0 && errno == ENOENT)
                    snapshot->gone.insert(key);
            }
            return QString();
        },
        [this, wanted](const QString &) { nameLooked(wanted); });
}

void SyncSession::nameLooked(const QStringList &wanted)
{
    m_namings = SyncPlan::name(m_planInputs, m_looked.looks, wanted, m_snapshot->claimed, disk());
    m_removals.clear();
    // When every row was met, m_met is left empty, but no key was added to gone either, so a call
    // made for the stale outputs alone finds no row's input gone.
    if (!m_allMet || !m_snapshot->stale.isEmpty())
        m_removals = SyncPlan::removals(
            m_met, m_snapshot->rows, m_snapshot->stale,
            [this](const QString &key) { return inScope(key); }, m_filled, disk());
    // Leftover outputs another one took the place of are removed whatever was walked.
    for (const SyncManifest::Stale &old : std::as_const(m_snapshot->stale))
        if (mine(old.input) && !inScope(old.input)) {
            // An unknown stamp means nothing was found at the name, the recorded one that it is as
            // it was made, any other that it was changed. Stale outputs in scope are left to
            // removals above, so none is listed twice.
            const FileStamp there = m_snapshot->stamps.value(old.output);
            m_removals.append({!there.known() ? SyncPlan::Ending::AlreadyGone
                               : FileStamps::same(there, old.stamp)
                                   ? SyncPlan::Ending::Remove
                                   : SyncPlan::Ending::KeptAsEdited,
                               old.input, old.output, old.stamp, true});
        }
    if (m_setup.dryRun) {
        emit named();
        return;
    }
    // claims and claimed run in step: the entry at c belongs to input claimed[c]. The list is
    // shared with the thread because claim may put another output name in it, which the follow-up
    // reads back.
    auto claims = std::make_shared<QList<SyncManifest::Pending>>();
    QList<qsizetype> claimed;
    for (qsizetype i = 0; i < m_namings.size(); ++i)
        if (const auto &naming = m_namings.at(i)) {
            claims->append({m_inputs.at(i).key, naming->wanted, naming->output,
                            m_inputs.at(i).stamp, m_inputs.at(i).fingerprint});
            claimed << i;
        }
    const auto learned = m_looked.learned;
    const QString folder = m_setup.outputFolder;
    inThread(
        [claims, learned, folder](Keeper &keeper) {
            SyncManifest::Changes hashes;
            hashes.hashes = learned;
            // Hashes learned in the look are recorded even when there is nothing to claim, so a
            // run that makes no output still keeps them.
            if (const QString error = keeper.manifest->record(hashes); !error.isEmpty())
                return error;
            if (claims->isEmpty())
                return QString();
            // The check asks the disk as it is now, not the listing, which was read at the start
            // and may have aged.
            return keeper.manifest->claim(*claims, [folder](const QString &name) {
                return NativePath::exists(folder + QLatin1Char('/') + name);
            });
        },
        [this, claims, claimed](const QString &error) {
            if (!error.isEmpty()) {
                emit failed(tr("%1: nothing was done").arg(error));
                return;
            }
            // Another shard may have claimed a name since the plan: the claim's is the name.
            for (qsizetype c = 0; c < claimed.size(); ++c) {
                SyncPlan::Naming &naming = *m_namings[claimed.at(c)];
                if (naming.output != claims->at(c).output) {
                    naming.output = claims->at(c).output;
                    // The flag spoke of an earlier output under the planned name, so it does not
                    // carry over to another name.
                    naming.replaces = false;
                }
            }
            emit named();
        });
}

void SyncSession::placed(int input, const BatchRun::JobEnd &end)
{
    const std::optional<SyncPlan::Naming> &naming = m_namings.value(input);
    if (!naming || m_setup.dryRun)
        return;
    SyncManifest::Row row;
    row.input = m_inputs.at(input).key;
    row.inputStamp = end.input;
    row.inputHash = end.inputHash;
    row.fingerprint = m_inputs.at(input).fingerprint;
    row.wanted = naming->wanted;
    // Cuts off the folder and its slash: with /out as the folder, /out/A/1.opus loses 5 characters
    // and is stored as A/1.opus. The folder in the setup must therefore have no trailing slash.
    row.output = end.output.mid(m_setup.outputFolder.size() + 1);
    row.outputStamp = end.placed;
    changes().placed.append(row);
}

void SyncSession::notPlaced(int input)
{
    if (!m_namings.value(input) || m_setup.dryRun)
        return;
    changes().droppedClaims.append(m_inputs.at(input).key);
}

SyncManifest::Changes &SyncSession::changes()
{
    // A timer already running is left alone, so a steady flow of changes joins the batch without
    // pushing its write back.
    if (!m_writeSoon.isActive())
        m_writeSoon.start();
    return m_changes;
}

void SyncSession::writeChanges()
{
    m_writeSoon.stop();
    if (m_changes.isEmpty())
        return;
    // The batch is swapped for an empty one, so changes that arrive while it is being written
    // gather in the next.
    const SyncManifest::Changes changes = std::exchange(m_changes, {});
    inThread([changes](Keeper &keeper) { return keeper.manifest->record(changes); },
             [this](const QString &error) { noteTrouble(error); });
}

void SyncSession::noteTrouble(const QString &error)
{
    // The first error is kept and later ones are dropped, as they may only follow from it.
    if (!error.isEmpty() && m_trouble.isEmpty())
        m_trouble = error;
}

QString SyncSession::endingText(int removal) const
{
    const SyncPlan::Removal &planned = m_removals.at(removal);
    switch (planned.ending) {
    case SyncPlan::Ending::Remove:
        break;
    case SyncPlan::Ending::AlreadyGone:
        return tr("its output was gone already");
    case SyncPlan::Ending::KeptAsEdited:
        return tr("it was changed since it was made: it is kept");
    case SyncPlan::Ending::KeptFolderEmpty:
        return tr("%1 holds no input now (is it there, mounted?): nothing made from it is removed")
            .arg(NativePath::display(inputPathOf(SyncPlan::scopeOf(planned.key))));
    }
    return {};
}

// Endings that need no worker are announced at once, ahead of the others, so removed does not
// follow the order of the indexes. With nothing for a worker to do, removalsDone is emitted before
// this returns, so receivers must be connected beforehand.
void SyncSession::removeGone()
{
    // What goes without a worker is settled in the thread: the manifest forgets it.
    QList<SyncRemoval::Removal> removals;
    m_removing.clear();
    for (int i = 0; i < m_removals.size(); ++i) {
        const SyncPlan::Removal &removal = m_removals.at(i);
        switch (removal.ending) {
        case SyncPlan::Ending::Remove:
            // Ties the worker's numbering back to the plan's: with the endings Remove,
            // AlreadyGone, Remove, m_removing holds 0 and 2, so the worker's index 1 stands for
            // removal 2.
            m_removing << i;
            removals.append(
                {m_setup.outputFolder + QLatin1Char('/') + removal.output, removal.recorded});
            break;
        case SyncPlan::Ending::AlreadyGone:
        case SyncPlan::Ending::KeptAsEdited: {
            const bool gone = removal.ending == SyncPlan::Ending::AlreadyGone;
            if (!m_setup.dryRun)
                forgetRemoval(removal);
            emit removed(i, {gone ? Removed::Gone : Removed::Kept, endingText(i)});
            break;
        }
        // Nothing is forgotten here: the row stays in the manifest, so a later run can judge it
        // again once the folder holds inputs.
        case SyncPlan::Ending::KeptFolderEmpty:
            emit removed(i, {Removed::Kept, endingText(i)});
            break;
        }
    }
    if (removals.isEmpty() || m_setup.dryRun) {
        // Only a dry run has entries in m_removing at this point; it reports as gone what would
        // go, without touching it.
        for (const int i : std::as_const(m_removing))
            emit removed(i, {Removed::Gone, {}});
        emit removalsDone();
        return;
    }
    m_removal = std::make_unique<SyncRemoval>(m_platform, removals, m_setup.outputFolder);
    connect(m_removal.get(), &SyncRemoval::removed, this,
            [this](int index, const SyncRemoval::Outcome &outcome) {
                const int i = m_removing.value(index, -1);
                if (i < 0)
                    return;
                const SyncPlan::Removal &removal = m_removals.at(i);
                using WorkerProtocol::RemovalOutcome;
                // Removed, gone or changed: the manifest is done with it. One that could not be
                // removed is tried again next time.
                if (outcome.outcome != RemovalOutcome::Failed)
                    forgetRemoval(removal);
                switch (outcome.outcome) {
                case RemovalOutcome::Removed:
                    emit removed(i, {Removed::Gone, {}});
                    break;
                case RemovalOutcome::Missing:
                    emit removed(i, {Removed::Gone, tr("its output was gone already")});
                    break;
                case RemovalOutcome::Changed:
                    emit removed(
                        i, {Removed::Kept, tr("it was changed since it was made: it is kept")});
                    break;
                case RemovalOutcome::Failed:
                    emit removed(i, {Removed::Failed, outcome.why});
                    break;
                }
            });
    connect(m_removal.get(), &SyncRemoval::finished, this, [this] {
        m_removal.release()->deleteLater();
        emit removalsDone();
    });
}

// A stale output is dropped by its own name, because its input may still have a row with a newer
// output, and forgetting by key would lose that row.
void SyncSession::forgetRemoval(const SyncPlan::Removal &removal)
{
    if (removal.stale)
        changes().staleDropped.append(removal.output);
    else
        changes().forgotten.append(removal.key);
}

// The last batch is queued ahead of the closing piece and so is recorded first. The manifest goes
// before the lock is released, so the next holder does not find it still open here. Afterwards the
// keeper's manifest is null, so no piece that uses it may be sent after this.
void SyncSession::close()
{
    writeChanges();
    inThread(
        [](Keeper &keeper) {
            keeper.manifest.reset();
            keeper.lock.release();
            return QString();
        },
        [this](const QString &) { emit closed(); });
}

#include "SyncSession.moc"
