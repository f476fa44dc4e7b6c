// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchRun.h"
#include "FileStamp.h"
#include "SyncManifest.h"
#include "SyncPlan.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class InputHashes;
class Platform;
class QThread;
class SyncRemoval;

// One sync of a batch from its look to its end: the lock, the manifest and every look at the
// output folder in a thread of its own (the window's thread does no file work), the content
// hashes and the removals in worker processes, and the planner's decisions in between. The batch
// asks in order: look(), name(), then for every output made placed() or notPlaced(), then
// removeGone() and close(). Each answer comes as a signal.
class SyncSession : public QObject
{
    Q_OBJECT

public:
    struct Setup {
        // Absolute.
        QString outputFolder;
        int shard = 1;
        int shards = 1;
        // Reads and says; claims, records and removes nothing, and takes no lock.
        bool dryRun = false;
        // Inputs whose size and time are as recorded are compared by their content too.
        bool checksum = false;
    };
    struct Input {
        QString key;
        QString path;
        // Unknown where the face does not know it: looked at in the thread.
        FileStamp stamp;
        QByteArray fingerprint;
    };
    // What became of a removal: its output is gone (removed now, or before) and the manifest
    // forgot it; or it is kept (someone changed it, its folder is empty now); or it could not be
    // removed, and is tried again next time.
    struct Removed {
        enum Outcome { Gone, Kept, Failed };
        Outcome outcome = Gone;
        QString why;
    };

    SyncSession(Platform &platform, Setup setup, QObject *parent = nullptr);
    ~SyncSession() override;

    // Takes the lock, opens the manifest (a killed sync's claims found or dropped), reads it and
    // lists the output folder: what needs no input, and may go on while the face walks them.
    void prepare();
    // Then, once prepared, looks at the inputs (with checksum, reads the hashes it needs);
    // looked() or failed(). walked: the first folders of the keys that were walked, by name,
    // with the folder they are below: what a removal may look at (a key outside them is never
    // removed); filled: those of them in which the walk met any input at all; keysMayRepeat:
    // two walked folders share a name, so that two inputs may share a key.
    void look(QList<Input> inputs, QHash<QString, QString> walked, QSet<QString> filled,
              bool keysMayRepeat);
    const QList<Input> &inputs() const { return m_inputs; }
    const SyncPlan::Looked &looks() const { return m_looked; }
    // The name each input whose output is made wants, relative to the output folder (anything
    // for the others); names and claims them; named() or failed().
    void name(const QStringList &wanted);
    const QList<std::optional<SyncPlan::Naming>> &namings() const { return m_namings; }
    const QList<SyncPlan::Removal> &plannedRemovals() const { return m_removals; }
    // Why a planned removal would not remove anything, for a person; empty where it would.
    QString endingText(int removal) const;
    // Where a key's input is, for a person: below the folder it was walked in, else the key.
    QString inputPathOf(const QString &key) const;

    // An input's output took its name (end is its job's), or it did not.
    void placed(int input, const BatchRun::JobEnd &end);
    void notPlaced(int input);
    // The planned removals: removed(index) each, then removalsDone().
    void removeGone();
    // Writes what is left and lets go of the lock; closed() follows.
    void close();

    // How long what the manifest learns may wait to be written with what comes after it.
    static constexpr int writeIntervalMs = 200;

    // The first trouble writing the manifest, if any: the run goes on, and the next sync finds
    // what this one made by its claims.
    const QString &trouble() const { return m_trouble; }

signals:
    // Another sync holds the folder: this one waits a while for it.
    void waiting(const QString &why);
    void looked();
    void named();
    void failed(const QString &why);
    void removed(int index, const SyncSession::Removed &removed);
    void removalsDone();
    void closed();

private:
    class Keeper;
    struct Snapshot;

    // Runs work in the keeper's thread; its answer (a message on failure) comes back here.
    void inThread(const std::function<QString(Keeper &)> &work,
                  const std::function<void(const QString &)> &then = {});
    void lookedAt();
    void readHashes();
    void hashed(const QList<QByteArray> &hashes);
    void decide();
    void nameLooked(const QStringList &wanted);
    QList<SyncPlan::Input> planInputs() const;
    bool inScope(const QString &key) const;
    bool mine(const QString &key) const;
    SyncPlan::Disk disk() const;
    void noteTrouble(const QString &error);
    // What the manifest learns goes to it together, a few times a second.
    SyncManifest::Changes &changes();
    void writeChanges();
    void forgetRemoval(const SyncPlan::Removal &removal);

    Platform &m_platform;
    const Setup m_setup;
    QThread *m_thread = nullptr;
    Keeper *m_keeper = nullptr;
    // What comes next once the keeper has done a piece of work, by its ticket.
    QHash<quint64, std::function<void(const QString &)>> m_waiting;
    quint64 m_nextTicket = 1;
    QList<Input> m_inputs;
    QList<SyncPlan::Input> m_planInputs;
    QHash<QString, QString> m_walked;
    // The keys of the inputs met, where some row did not meet its input (none may be met).
    QSet<QString> m_met;
    bool m_allMet = true;
    bool m_keysMayRepeat = false;
    QSet<QString> m_filled;
    bool m_preparing = false;
    bool m_looking = false;
    enum class Prepared { Not, Ready, Failed };
    Prepared m_prepared = Prepared::Not;
    QString m_prepareError;
    std::shared_ptr<Snapshot> m_snapshot;
    std::unique_ptr<InputHashes> m_hashes;
    QList<qsizetype> m_hashed;
    QList<QByteArray> m_inputHashes;
    SyncPlan::Looked m_looked;
    QList<std::optional<SyncPlan::Naming>> m_namings;
    QList<SyncPlan::Removal> m_removals;
    std::unique_ptr<SyncRemoval> m_removal;
    QList<int> m_removing;
    QString m_trouble;
    SyncManifest::Changes m_changes;
    QTimer m_writeSoon;
};

Q_DECLARE_METATYPE(SyncSession::Removed)
