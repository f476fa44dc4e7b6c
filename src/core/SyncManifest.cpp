// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncManifest.h"

#include "NativePath.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// These are free functions and not members of a QObject, so the translation context is named here
// by hand. The messages are looked up under "SyncManifest".
QString tr(const char *text)
{
    return QCoreApplication::translate("SyncManifest", text);
}

// What the meta table says of the file's maker: a database that lacks it is no manifest.
const QString programMark = QStringLiteral("batch-converter sync manifest");

// Qt keeps connections in one table for the whole process, and adding a second under a name in use
// replaces the first. The counter gives each manifest object a name of its own: sync-manifest-0,
// then sync-manifest-1.
QString connectionName()
{
    // Atomic, so that manifests built in different threads still draw different numbers.
    static std::atomic_int next = 0;
    return QStringLiteral("sync-manifest-%1").arg(next++);
}

// A QByteArray is bound as a BLOB, which matches the column types and lets SQLite compare paths
// byte by byte. Lookups by input or output must go through this too: a TEXT value never equals a
// BLOB in SQLite.
QByteArray bytes(const QString &path)
{
    return NativePath::encode(path);
}

// The way back from bytes(), for paths read from a row.
QString path(const QVariant &value)
{
    return NativePath::decode(value.toByteArray());
}

// Nothing where a row's wanted name is the name it got, as for most.
QVariant wantedOf(const QString &wanted, const QString &output)
{
    // The null variant is bound as SQL NULL, and rows() reads NULL as "same as output". Wanted
    // "a.jpg" and got "a.jpg" stores NULL; wanted "a.jpg" but given a numbered name stores the
    // bytes of "a.jpg".
    return wanted == output ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes(wanted));
}

// Chosen over the template below when there are no values to bind; the statement runs directly,
// without a prepare.
bool exec(QSqlQuery &query, const QString &sql)
{
    return query.exec(sql);
}

// Binds the values to the question marks by position, so their order at the call must be that of
// the placeholders. On failure the reason stays in the query, where fail() looks for it.
template <typename... Values>
bool exec(QSqlQuery &query, const QString &sql, const Values &...values)
{
    // The fold over the comma operator below runs left to right, which is what keeps the values in
    // step with the placeholders. A value that is already a QVariant goes in as it is, so a null
    // one becomes NULL.
    if (!query.prepare(sql))
        return false;
    (query.addBindValue(QVariant::fromValue(values)), ...);
    return query.exec();
}

// The inserts in this file name no columns, so the column order here is part of their meaning: a
// column moved or added needs the INSERT statements changed with it. UNIQUE on output holds within
// one table only; that a name is not held by different inputs across tables is for claim() to see
// to.
const char *const schema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value BLOB NOT NULL)",
    "CREATE TABLE outputs(input BLOB PRIMARY KEY, input_size INTEGER NOT NULL, "
    "input_modified INTEGER NOT NULL, input_hash BLOB, fingerprint BLOB NOT NULL, "
    "wanted BLOB, output BLOB NOT NULL UNIQUE, output_size INTEGER NOT NULL, "
    "output_modified INTEGER NOT NULL)",
    "CREATE TABLE pending(input BLOB PRIMARY KEY, wanted BLOB NOT NULL, output BLOB NOT NULL "
    "UNIQUE, input_size INTEGER NOT NULL, input_modified INTEGER NOT NULL, fingerprint BLOB NOT "
    "NULL)",
    "CREATE TABLE stale(output BLOB PRIMARY KEY, input BLOB NOT NULL, size INTEGER NOT NULL, "
    "modified INTEGER NOT NULL)",
};

// An inode number is unique only within its device, so both are needed to tell whether two paths
// lead to one folder.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// Nothing when the path cannot be looked at or is no folder. open() takes nothing for the recorded
// path to mean that the folder is no longer there.
std::optional<FolderIdentity> identity(const QString &folder)
{
    // stat() follows symbolic links, so a folder reached through a link has the identity of the
    // folder itself.
    struct stat info;
    if (stat(NativePath::encode(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

} // namespace

// Fixed by the output folder alone, so that all shards writing to one folder meet at the same
// manifest.
QString SyncManifest::syncFolder(const QString &outputFolder)
{
    return outputFolder + QStringLiteral("/.batch-converter-sync");
}

// Touches neither the disk nor Qt's connections; open() does both.
SyncManifest::SyncManifest(const QString &outputFolder)
    : m_outputFolder(outputFolder), m_connection(connectionName())
{
}

// The connection is there only if open() got as far as adding it. The handle used for close() is a
// temporary that is gone before removeDatabase(), which wants no handle or query on the connection
// left; open() and the other methods keep theirs local for the same reason.
SyncManifest::~SyncManifest()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Reads the query's last error, so it must be called before anything else is run on that query.
// The text passed as what completes the sentence, as in "could not be written".
QString SyncManifest::fail(const QString &what, const QSqlQuery &query) const
{
    return tr("the sync's manifest in %1 %2: %3")
        .arg(NativePath::display(syncFolder(m_outputFolder)), what, query.lastError().text());
}

QString SyncManifest::damaged(const QString &why) const
{
    return tr("the sync's manifest %1 is damaged (%2): nothing was done. Move it away to begin "
              "the copy afresh; what it made is then kept as files it did not make")
        .arg(NativePath::display(syncFolder(m_outputFolder) + QStringLiteral("/manifest.db")), why);
}

// Set by rows(), pending() and stale(), and not cleared by a later read that goes well, so one
// call after all three covers them together.
QString SyncManifest::readProblem() const
{
    return m_readError.isEmpty() ? QString() : damaged(m_readError);
}

// Checks go from the file to its meaning: it can be opened, its version is known, its pages are
// sound, it is this program's, and it belongs to this folder. Only when all pass does m_open
// become true. A read-only open of no manifest also returns empty, but leaves m_open false, and
// the reading methods then give empty lists.
QString SyncManifest::open(bool readOnly)
{
    const QString folder = syncFolder(m_outputFolder);
    const QString file = folder + QStringLiteral("/manifest.db");
    // An empty file is one another shard has just begun to make.
    const auto status = NativePath::status(file);
    // This also decides below whether tables are made and whether the pages are checked.
    m_existed = status && status->size > 0;
    const QString shown = NativePath::display(file);
    if (!m_existed && readOnly)
        return {};
    // SQLite makes a missing database file, but not the folder it is to lie in.
    if (!readOnly)
        NativePath::makeFolders(folder);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // An invalid handle here means that Qt found no plugin for QSQLITE, which is another matter
    // than a file that will not open.
    if (!db.isValid())
        return tr("Qt's SQLite driver is not installed (Debian package libqt6sql6-sqlite)");
    db.setDatabaseName(file);
    // Shards of one split write the same manifest, one transaction at a time.
    db.setConnectOptions(readOnly
                             ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=60000")
                             : QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    if (!db.open())
        return tr("the sync's manifest %1 cannot be opened: %2").arg(shown, db.lastError().text());
    QSqlQuery query(db);
    if (!m_existed) {
        // Made once, under the write lock, whichever shard comes first.
        const QString made = run(
            query,
            [&] {
                // The look at the file's size was taken without a lock. Where another shard made
                // the tables since, this finds its meta table, the steps end with nothing to do,
                // and the checks further down read what that shard wrote.
                if (!exec(query, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                                "'meta'")) ||
                    !query.next())
                    return false;
                if (query.value(0).toInt() > 0)
                    return true;
                for (const char *statement : schema)
                    if (!exec(query, QString::fromLatin1(statement)))
                        return false;
                return exec(query, QStringLiteral("INSERT INTO meta VALUES ('program', ?)"),
                            programMark.toUtf8()) &&
                       exec(query, QStringLiteral("INSERT INTO meta VALUES ('folder', ?)"),
                            bytes(m_outputFolder)) &&
                       exec(query, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
            },
            tr("could not be made"));
        if (!made.isEmpty())
            return made;
    }
    if (!exec(query, QStringLiteral("PRAGMA user_version")) || !query.next())
        return damaged(query.lastError().text());
    // Only a higher version is refused: with schemaVersion 1, a file of version 2 stops here. A
    // foreign database whose version is 0 passes, and is caught by the mark in meta.
    if (const int version = query.value(0).toInt(); version > schemaVersion)
        return tr("the sync's manifest %1 was made by a newer Batch Converter (its tables' "
                  "version %2; this one knows %3): nothing was done")
            .arg(shown)
            .arg(version)
            .arg(schemaVersion);
    // Reading the rows visits only the tables' pages: a damaged index would go unseen until a
    // claim or a removal used it.
    if (m_existed) {
        // The argument 1 ends the check at the first problem, as one is enough to refuse the file.
        // A manifest just made above is not checked.
        if (!exec(query, QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
            return damaged(query.lastError().text());
        // The verdict may have several lines; the last one goes into the message.
        if (const QString verdict = query.value(0).toString(); verdict != QLatin1String("ok"))
            return damaged(verdict.section(QLatin1Char('\n'), -1));
    }
    QHash<QString, QByteArray> meta;
    if (!exec(query, QStringLiteral("SELECT key, value FROM meta")))
        return damaged(query.lastError().text());
    while (query.next())
        meta.insert(query.value(0).toString(), query.value(1).toByteArray());
    // A key that is missing gives an empty array, so a meta table without a program row is refused
    // here as well.
    if (meta.value(QStringLiteral("program")) != programMark.toUtf8())
        return damaged(tr("it is not a manifest of this program"));
    const QString madeFor = NativePath::decode(meta.value(QStringLiteral("folder")));
    // Three cases go on: the recorded folder is gone, it is the same device and inode under
    // another path, or the paths are equal. If the recorded folder exists and this one cannot be
    // identified, the manifest is refused.
    if (madeFor != m_outputFolder) {
        // A folder moved or mounted elsewhere is the same copy; one that is still there, and
        // another, is another copy whose manifest was copied here.
        const auto there = identity(madeFor);
        const auto here = identity(m_outputFolder);
        if (there && (!here || there->device != here->device || there->inode != here->inode))
            return tr("the sync's manifest %1 was made for another output folder, %2: nothing "
                      "was done. Move it away to begin the copy here afresh")
                .arg(shown, NativePath::display(madeFor));
        // With the new path stored, a later open finds the paths equal. A read-only open leaves
        // the old path and goes through the comparison again next time.
        if (!readOnly &&
            !exec(query, QStringLiteral("UPDATE meta SET value = ? WHERE key = 'folder'"),
                  bytes(m_outputFolder)))
            return fail(tr("could not be written"), query);
    }
    // A journal kept between transactions, not made and removed with each (which costs a file
    // system's journal commit every time); it works on network file systems, unlike WAL.
    if (!readOnly && !exec(query, QStringLiteral("PRAGMA journal_mode = PERSIST")))
        return fail(tr("could not be opened"), query);
    // The reading methods look at this flag; claim(), record() and recover() do not. They need an
    // earlier open(false) that returned empty.
    m_open = true;
    return {};
}

// The steps must use the same query that is passed here, since the message is made from its last
// error. Returning false from them undoes all they wrote. The result is empty only after the
// commit went through.
QString SyncManifest::run(QSqlQuery &query, const std::function<bool()> &steps, const QString &what)
{
    // IMMEDIATE: the write lock from the start, so that two shards never both read the names
    // claimed and then both claim one.
    if (!exec(query, QStringLiteral("BEGIN IMMEDIATE")))
        return fail(what, query);
    if (!steps()) {
        // The message is made first: the ROLLBACK runs on the same query and would replace the
        // error that is to be told.
        const QString error = fail(what, query);
        exec(query, QStringLiteral("ROLLBACK"));
        return error;
    }
    if (!exec(query, QStringLiteral("COMMIT"))) {
        // A COMMIT that fails, as when the database stays busy, can leave the transaction open.
        // Without the ROLLBACK the next BEGIN on this connection would fail.
        const QString error = fail(what, query);
        exec(query, QStringLiteral("ROLLBACK"));
        return error;
    }
    return {};
}

// On an error the rows read so far are returned and m_readError is set, so a short list is told
// from a whole one only through readProblem().
QList<SyncManifest::Row> SyncManifest::rows() const
{
    QList<Row> rows;
    if (!m_open)
        return rows;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Rows are visited once and in order; forward-only keeps Qt from caching the whole result
    // beside the list built here.
    query.setForwardOnly(true);
    // The count only sizes the list. If it fails, the read below goes on without it.
    if (exec(query, QStringLiteral("SELECT count(*) FROM outputs")) && query.next())
        rows.reserve(query.value(0).toLongLong());
    if (!exec(query, QStringLiteral("SELECT input, input_size, input_modified, input_hash, "
                                    "fingerprint, wanted, output, output_size, output_modified "
                                    "FROM outputs"))) {
        m_readError = query.lastError().text();
        return rows;
    }
    // The choices are those of few batches: one copy of each fingerprint is kept.
    QList<QByteArray> fingerprints;
    QByteArray last;
    while (query.next()) {
        // Each QByteArray read has a buffer of its own; assigning a known equal one shares that
        // buffer and lets the new one go. For fingerprints A, A, B, A the first A and B are added
        // to the list, the second A matches last, and the fourth is found by the search.
        QByteArray fingerprint = query.value(4).toByteArray();
        if (fingerprint == last) {
            fingerprint = last;
        } else if (const auto known =
                       std::find(fingerprints.cbegin(), fingerprints.cend(), fingerprint);
                   known != fingerprints.cend()) {
            fingerprint = last = *known;
        } else {
            fingerprints << fingerprint;
            last = fingerprint;
        }
        QString output = path(query.value(6));
        // A wanted name the same as the name given is kept once.
        const QVariant wanted = query.value(5);
        // Braced initialisers are evaluated left to right, so output is copied into wanted before
        // it is moved into its own field. Putting output ahead of wanted in Row would break this.
        rows.append({path(query.value(0)),
                     {query.value(1).toLongLong(), query.value(2).toLongLong()},
                     query.value(3).toByteArray(),
                     std::move(fingerprint),
                     wanted.isNull() ? output : path(wanted),
                     std::move(output),
                     {query.value(7).toLongLong(), query.value(8).toLongLong()}});
    }
    // next() returns false both at the end and on an error; only the last error tells them apart.
    if (query.lastError().isValid())
        m_readError = query.lastError().text();
    return rows;
}

// Reports errors as rows() does: what was read comes back, and the reason goes to m_readError.
QList<SyncManifest::Pending> SyncManifest::pending() const
{
    QList<Pending> claims;
    if (!m_open)
        return claims;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!exec(query, QStringLiteral("SELECT input, wanted, output, input_size, input_modified, "
                                    "fingerprint FROM pending"))) {
        m_readError = query.lastError().text();
        return claims;
    }
    while (query.next())
        claims.append({path(query.value(0)),
                       path(query.value(1)),
                       path(query.value(2)),
                       {query.value(3).toLongLong(), query.value(4).toLongLong()},
                       query.value(5).toByteArray()});
    if (query.lastError().isValid())
        m_readError = query.lastError().text();
    return claims;
}

QList<SyncManifest::Stale> SyncManifest::stale() const
{
    QList<Stale> stale;
    if (!m_open)
        return stale;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!exec(query, QStringLiteral("SELECT output, input, size, modified FROM stale"))) {
        m_readError = query.lastError().text();
        return stale;
    }
    while (query.next())
        stale.append({path(query.value(0)),
                      path(query.value(1)),
                      {query.value(2).toLongLong(), query.value(3).toLongLong()}});
    if (query.lastError().isValid())
        m_readError = query.lastError().text();
    return stale;
}

// UNION ALL keeps duplicates: an output being made again under its old name is in both outputs and
// pending. SyncPlan::name() puts the names into a hash, where repeats do no harm.
QList<QString> SyncManifest::claimedNames() const
{
    QList<QString> names;
    if (!m_open)
        return names;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (exec(query, QStringLiteral("SELECT output FROM outputs UNION ALL SELECT output FROM "
                                   "pending UNION ALL SELECT output FROM stale")))
        while (query.next())
            names << path(query.value(0));
    return names;
}

// The names are settled while the write lock is held, so what is read of the three tables cannot
// change before the commit. The claims are altered as it goes, also when the transaction is then
// rolled back, so their names count only if the result is empty.
QString SyncManifest::claim(QList<Pending> &claims,
                            const std::function<bool(const QString &)> &taken)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return run(
        query,
        [&] {
            // Read again under the write lock: another shard may have claimed since the plan.
            QSet<QString> inputs;
            for (const Pending &claim : std::as_const(claims))
                inputs.insert(claim.input);
            // Whose each name is; a stale output's is nobody's until it is removed.
            QHash<QString, QString> owner;
            // Stale comes last on purpose: a later insert replaces an earlier one, so a name that
            // is in both outputs and stale ends as nobody's, and no claim gets it.
            for (const char *table : {"outputs", "pending", "stale"}) {
                const QLatin1String name(table);
                if (!exec(query, QStringLiteral("SELECT input, output FROM %1").arg(name)))
                    return false;
                while (query.next()) {
                    const QString input = path(query.value(0));
                    // Old claims of these same inputs are about to be replaced, so they must not
                    // hold names against the new ones.
                    if (name == QLatin1String("pending") && inputs.contains(input))
                        continue;
                    owner.insert(path(query.value(1)),
                                 name == QLatin1String("stale") ? QString() : input);
                }
            }
            for (Pending &claim : claims) {
                // A name with an owner is free to that owner alone, and the disk is not asked: an
                // input may take its own earlier output's name though the file is there. A name
                // without an owner is free if taken() denies it.
                const auto free = [&](const QString &name) {
                    const auto found = owner.constFind(name);
                    return found != owner.cend() ? *found == claim.input : !taken(name);
                };
                // The name given is tried first, then numbers counted from the wanted name. If
                // another input holds the given name and number 1 is on the disk, number 2 is
                // tried next.
                for (int n = 1; !free(claim.output); ++n)
                    claim.output = NativePath::numbered(claim.wanted, n);
                // Entered at once, so that a later claim in the same list does not get the same
                // name.
                owner.insert(claim.output, claim.input);
                // REPLACE removes a row that clashes on input or on output. The second matters
                // when one claim takes the name that another input in this list held in its old
                // claim: that old row goes, and the other input's new one is written in its own
                // turn.
                if (!exec(
                        query,
                        QStringLiteral("INSERT OR REPLACE INTO pending VALUES (?, ?, ?, ?, ?, ?)"),
                        bytes(claim.input), bytes(claim.wanted), bytes(claim.output),
                        claim.inputStamp.size, claim.inputStamp.modified, claim.fingerprint))
                    return false;
            }
            return true;
        },
        tr("could not be written"));
}

// All lists go into one transaction, so one failing statement undoes the whole set.
QString SyncManifest::record(const Changes &changes)
{
    if (changes.isEmpty())
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const auto each = [&](const QStringList &keys, const QString &statement) {
        for (const QString &key : keys)
            if (!exec(query, statement, bytes(key)))
                return false;
        return true;
    };
    return run(
        query,
        [&] {
            // The claim goes and the row comes in the same transaction, so a kill leaves one or
            // the other, and the output is not lost sight of. An empty hash is stored as NULL and
            // reads back as empty, which SyncPlan::look() takes as not known.
            for (const Row &row : changes.placed)
                if (!exec(query, QStringLiteral("DELETE FROM pending WHERE input = ?"),
                          bytes(row.input)) ||
                    !exec(query,
                          QStringLiteral("INSERT OR REPLACE INTO outputs VALUES (?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?)"),
                          bytes(row.input), row.inputStamp.size, row.inputStamp.modified,
                          row.inputHash.isEmpty() ? QVariant() : QVariant(row.inputHash),
                          row.fingerprint, wantedOf(row.wanted, row.output), bytes(row.output),
                          row.outputStamp.size, row.outputStamp.modified))
                    return false;
            // For an input without a row this changes nothing and is no error.
            for (const auto &[input, hash] : changes.hashes)
                if (!exec(query,
                          QStringLiteral("UPDATE outputs SET input_hash = ? WHERE input = ?"), hash,
                          bytes(input)))
                    return false;
            // These run after the placed rows are written, so an input listed in both placed and
            // forgotten would end without a row.
            return each(changes.droppedClaims,
                        QStringLiteral("DELETE FROM pending WHERE input = ?")) &&
                   each(changes.forgotten, QStringLiteral("DELETE FROM outputs WHERE input = ?")) &&
                   each(changes.staleDropped, QStringLiteral("DELETE FROM stale WHERE output = ?"));
        },
        tr("could not be written"));
}

// Only decides, and writes nothing: the database is left to recover(), and the disk is seen
// through stampOf alone.
SyncManifest::Recovery
SyncManifest::recovery(const QList<Pending> &claims, const QList<Row> &rows,
                       const std::function<bool(const QString &)> &mine,
                       const std::function<FileStamp(const QString &)> &stampOf)
{
    Recovery recovery;
    if (std::none_of(claims.cbegin(), claims.cend(),
                     [&](const Pending &claim) { return mine(claim.input); }))
        return recovery;
    // Points into rows, which is not changed while this is in use.
    QHash<QString, const Row *> made;
    for (const Row &row : rows)
        made.insert(row.input, &row);
    for (const Pending &claim : claims) {
        if (!mine(claim.input))
            continue;
        // Ended whether or not the output is adopted below; an input left out here would keep its
        // claim.
        recovery.ended << claim.input;
        const FileStamp there = stampOf(claim.output);
        const Row *old = made.value(claim.input);
        // The file under the claimed name is still the one the row records, so the new output
        // never took its place.
        const bool oldOne =
            old && old->output == claim.output && FileStamps::same(there, old->outputStamp);
        // The size cannot be compared, as a claim does not know what size its output would have.
        // The evidence is the time: a file that bears the input's time and is not the recorded old
        // output is taken as the new one.
        if (!there.known() || oldOne ||
            !FileStamps::sameTime(there.modified, claim.inputStamp.modified))
            continue;
        // The hash is left empty because a claim holds none. A later look() that has one reports
        // it as learned.
        recovery.adopted.append({claim.input,
                                 claim.inputStamp,
                                 {},
                                 claim.fingerprint,
                                 claim.wanted,
                                 claim.output,
                                 there});
        // Under the same name the new file has replaced the old one, and nothing is left over to
        // remove.
        if (old && old->output != claim.output)
            recovery.superseded.append({old->output, claim.input, old->outputStamp});
    }
    return recovery;
}

// Every adopted or superseded entry comes from a claim that is also in ended, so an empty ended
// means there is nothing to write.
QString SyncManifest::recover(const Recovery &recovery)
{
    if (recovery.ended.isEmpty())
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return run(
        query,
        [&] {
            for (const Stale &old : recovery.superseded)
                if (!exec(query, QStringLiteral("INSERT OR REPLACE INTO stale VALUES (?, ?, ?, ?)"),
                          bytes(old.output), bytes(old.input), old.stamp.size, old.stamp.modified))
                    return false;
            for (const Row &row : recovery.adopted)
                if (!exec(query,
                          QStringLiteral("INSERT OR REPLACE INTO outputs VALUES (?, ?, ?, NULL, ?, "
                                         "?, ?, ?, ?)"),
                          bytes(row.input), row.inputStamp.size, row.inputStamp.modified,
                          row.fingerprint, wantedOf(row.wanted, row.output), bytes(row.output),
                          row.outputStamp.size, row.outputStamp.modified))
                    return false;
            // Claims end in the transaction that writes their rows. A kill before the commit
            // leaves them all, and the next recovery can decide afresh.
            for (const QString &input : recovery.ended)
                if (!exec(query, QStringLiteral("DELETE FROM pending WHERE input = ?"),
                          bytes(input)))
                    return false;
            return true;
        },
        tr("could not be written"));
}
