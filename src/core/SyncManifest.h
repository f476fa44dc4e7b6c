// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QSqlQuery;

// What a sync made in an output folder, kept in an SQLite database in the folder's sync folder
// (through Qt SQL): for every output, its input (by its key: its path below the folder it was
// found under, or its whole path), the input's size, time and, where asked for, content hash,
// the fingerprint of the choices that made it, the name it wanted and the name it got, and the
// output's size and time as it was placed. Before a conversion starts, its output's name is
// claimed as pending, so that a sync killed after the output took its name and before it was
// recorded finds it again (recover()); outputs another took the place of wait to be removed
// (stale). Every change is one transaction: a kill at any moment leaves the last whole state.
// Paths below the folder are kept relative to it, as their bytes. Used by one thread.
class SyncManifest
{
public:
    struct Row {
        QString input;
        FileStamp inputStamp;
        QByteArray inputHash;
        QByteArray fingerprint;
        // Relative to the output folder: the name before any number, and the name it got.
        QString wanted;
        QString output;
        FileStamp outputStamp;
    };
    // An output being made: the name claimed, and what it is made from.
    struct Pending {
        QString input;
        QString wanted;
        QString output;
        FileStamp inputStamp;
        QByteArray fingerprint;
    };
    // An output whose input is gone or which another output took the place of: removed where it
    // is still as recorded.
    struct Stale {
        QString output;
        QString input;
        FileStamp stamp;
    };

    // Raised with every change of the tables; a manifest of a higher version is not opened.
    static constexpr int schemaVersion = 1;

    // The folder inside the output folder that holds the manifest and the sync's locks.
    static QString syncFolder(const QString &outputFolder);

    explicit SyncManifest(const QString &outputFolder);
    ~SyncManifest();
    SyncManifest(const SyncManifest &) = delete;
    SyncManifest &operator=(const SyncManifest &) = delete;

    // Opens the manifest, made new where there is none unless readOnly. Empty when open; else
    // why not, for a person: a damaged file, one of a newer program, one made for another folder.
    QString open(bool readOnly);
    // Whether a manifest was there when opened (a read-only open of none holds nothing).
    bool existed() const { return m_existed; }

    // What is recorded; readError() says why a read stopped short (a damaged file).
    QList<Row> rows() const;
    QList<Pending> pending() const;
    QList<Stale> stale() const;
    // Every output name it holds, made or claimed, relative.
    QList<QString> claimedNames() const;
    // Why what was read stopped short, as a damaged manifest is said; empty when all was read.
    QString readProblem() const;

    // Each claim takes its output's name, or the next free numbered one where the name is
    // claimed meanwhile (another shard) or taken on the disk (taken tells, by relative name);
    // claims of these inputs made before are replaced. The names given are written back.
    QString claim(QList<Pending> &claims, const std::function<bool(const QString &)> &taken);
    // What a sync learned while it ran, written in one transaction: a sync of thousands of
    // files writes a few times a second, and a kill between leaves the claims to recover().
    struct Changes {
        // Outputs that took their names: each claim goes and its row is the new one.
        QList<Row> placed;
        // Claims whose outputs did not take their names.
        QStringList droppedClaims;
        // Rows that go: their outputs removed, gone, or kept as someone's edit.
        QStringList forgotten;
        // Outputs waiting to be removed that are done with.
        QStringList staleDropped;
        // Content hashes learned of unchanged inputs.
        QList<std::pair<QString, QByteArray>> hashes;

        bool isEmpty() const
        {
            return placed.isEmpty() && droppedClaims.isEmpty() && forgotten.isEmpty() &&
                   staleDropped.isEmpty() && hashes.isEmpty();
        }
    };
    QString record(const Changes &changes);

    // What becomes of the claims of a sync that stopped before their end: an output that took
    // its name (as its time shows: it is given its input's before, and it is not the output made
    // before) becomes its input's row, and the output that row had under another name waits to
    // be removed; every claim ends. Only for the inputs mine tells (a running shard's are its
    // own); stampOf looks at a relative output on the disk.
    struct Recovery {
        QList<Row> adopted;
        QList<Stale> superseded;
        QStringList ended;
    };
    static Recovery recovery(const QList<Pending> &claims, const QList<Row> &rows,
                             const std::function<bool(const QString &input)> &mine,
                             const std::function<FileStamp(const QString &)> &stampOf);
    QString recover(const Recovery &recovery);

private:
    QString fail(const QString &what, const QSqlQuery &query) const;
    QString damaged(const QString &why) const;
    QString run(QSqlQuery &query, const std::function<bool()> &steps, const QString &what);

    const QString m_outputFolder;
    const QString m_connection;
    bool m_open = false;
    bool m_existed = false;
    mutable QString m_readError;
};
