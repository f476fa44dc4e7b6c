// SPDX-License-Identifier: GPL-3.0-or-later
// The sync's manifest on a real disk: made and read again, refused when damaged, newer or made for
// another folder, names claimed by two shards at once, claims a killed sync left found again or
// dropped; and the lock two syncs into one folder meet.
#include "core/SyncLock.h"
#include "core/SyncManifest.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <utime.h>

namespace
{

// One second in the nanoseconds that stampOf counts, so 50 * second + 7 is seven nanoseconds past
// 50 s. Two tests have a local variable of the same name, which hides this constant inside them.
constexpr qint64 second = 1000000000;

using Row = SyncManifest::Row;
using Pending = SyncManifest::Pending;

void write(const QString &path, const QByteArray &bytes)
{
    // QFile makes no folders, so the parent has to exist before the open. WriteOnly empties a file
    // that is already there, so old content never lingers behind shorter new content.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The size and time of a file as it is on the disk now. A file that can't be read gives a default
// stamp instead of failing the test, since the recovery test asks for an output that was never
// made.
FileStamp stampOf(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * second + info.st_mtim.tv_nsec};
}

// Records one finished output and returns what record() says, which is empty on success.
QString place(SyncManifest &manifest, const Row &row)
{
    SyncManifest::Changes changes;
    changes.placed << row;
    return manifest.record(changes);
}

// Sets access and modification time to a whole second with no nanoseconds left over, so stampOf
// afterwards gives exactly seconds * second.
void setTime(const QString &path, qint64 seconds)
{
    const utimbuf times{time_t(seconds), time_t(seconds)};
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
}

// Runs one statement on a manifest from outside, as another program would.
void tamper(const QString &file, const QString &statement)
{
    {
        // A named connection stays apart from Qt's default one. The inner block ends the query and
        // the handle before removeDatabase, which Qt requires: a connection still in use can't be
        // removed cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tamper");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(statement));
    }
    QSqlDatabase::removeDatabase("tamper");
}

} // namespace

// Each test works in the folder "out" of its own temporary directory and shares nothing else with
// the others. Most tests open one manifest several times, or through several objects, to stand for
// separate runs or processes.
class ManifestTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void whatIsRecordedIsReadBack();
    void aReadOnlyLookMakesNothing();
    void badManifestsAreRefusedAndLeftAsTheyAre_data();
    void badManifestsAreRefusedAndLeftAsTheyAre();
    void aMovedFolderKeepsItsManifest();
    void twoShardsNeverClaimOneName();
    void claimsOfAKilledSyncAreFoundOrDropped();
    void syncsIntoOneFolderMeetTheLock();

private:
    // Without a name this is the output folder itself, and with one a path in it: out("x2.wav")
    // ends in out/x2.wav.
    QString out(const QString &name = {}) const
    {
        return m_dir->filePath("out") + (name.isEmpty() ? QString() : '/' + name);
    }
    QString manifestFile() const { return SyncManifest::syncFolder(out()) + "/manifest.db"; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and before each data row, so a manifest spoiled by
// one row is never seen by the next. Replacing the pointer deletes the previous directory.
void ManifestTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(out());
}

void ManifestTest::whatIsRecordedIsReadBack()
{
    // A name that is not UTF-8 keeps its bytes.
    const QString odd = QString::fromUtf8("M/caf") + QChar(0xdce9) + ".flac";
    // The wanted name and the name given differ, so mixing up the two columns would show. The 7 in
    // the input's time would be lost if times were rounded to seconds.
    const Row made{odd,        {100, 50 * second + 7}, "h", "fp", "M/x.mp3",
                   "M/x1.mp3", {10, 50 * second}};
    {
        SyncManifest manifest(out());
        QCOMPARE(manifest.open(false), QString());
        // existed() speaks of the time before open(), which has just made the manifest here.
        QVERIFY(!manifest.existed());
        QVERIFY(manifest.rows().isEmpty());
        QList<Pending> claims{{odd, "M/x.mp3", "M/x1.mp3", made.inputStamp, "fp"}};
        QCOMPARE(manifest.claim(claims, [](const QString &) { return false; }), QString());
        QCOMPARE(manifest.pending().size(), 1);
        SyncManifest::Changes changes;
        changes.placed << made;
        QCOMPARE(manifest.record(changes), QString());
    }
    // The first object is gone by now, so all that follows was read from the disk.
    SyncManifest again(out());
    QCOMPARE(again.open(false), QString());
    QVERIFY(again.existed());
    // Recording the output also ended the claim made for it.
    QCOMPARE(again.pending().size(), 0);
    const QList<Row> rows = again.rows();
    QCOMPARE(rows.size(), 1);
    const Row &row = rows.constFirst();
    QCOMPARE(row.input, odd);
    QCOMPARE(row.inputStamp.modified, made.inputStamp.modified);
    QCOMPARE(row.inputHash, QByteArray("h"));
    QCOMPARE(row.wanted, "M/x.mp3");
    QCOMPARE(row.output, "M/x1.mp3");
    QCOMPARE(row.outputStamp.size, 10);
    QCOMPARE(again.claimedNames(), QList<QString>{"M/x1.mp3"});
    SyncManifest::Changes forgotten;
    forgotten.forgotten << odd;
    QCOMPARE(again.record(forgotten), QString());
    QVERIFY(again.rows().isEmpty());
    // A forgotten input takes its output's row along and leaves nothing stale, unlike an input
    // whose output changes its name, as c does in the recovery test.
    QVERIFY(again.stale().isEmpty());
}

void ManifestTest::aReadOnlyLookMakesNothing()
{
    SyncManifest manifest(out());
    QCOMPARE(manifest.open(true), QString());
    QVERIFY(!manifest.existed());
    QVERIFY(manifest.rows().isEmpty());
    // A missing manifest is no error when only looking, and not even the folder for it may appear.
    QVERIFY(!QFile::exists(SyncManifest::syncFolder(out())));
}

// The number picks the case in the test's switch; the text is a part the error must contain.
void ManifestTest::badManifestsAreRefusedAndLeftAsTheyAre_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("not a database") << 0 << "is damaged";
    QTest::newRow("cut short") << 1 << "is damaged";
    QTest::newRow("another program's database") << 2 << "not a manifest of this program";
    QTest::newRow("from a newer program") << 3 << "made by a newer Batch Converter";
    QTest::newRow("made for another folder that is still there") << 4 << "another output folder";
}

void ManifestTest::badManifestsAreRefusedAndLeftAsTheyAre()
{
    QFETCH(int, fault);
    QFETCH(QString, said);
    {
        SyncManifest manifest(out());
        QCOMPARE(manifest.open(false), QString());
        QList<Pending> claims;
        // Gives the file some content to lose when case 1 cuts it in half.
        for (int i = 0; i < 300; ++i)
            claims.append({QStringLiteral("M/%1.flac").arg(i),
                           QStringLiteral("M/%1.mp3").arg(i),
                           QStringLiteral("M/%1.mp3").arg(i),
                           {100, second},
                           "fp"});
        QCOMPARE(manifest.claim(claims, [](const QString &) { return false; }), QString());
    }
    QString folder = out();
    switch (fault) {
    case 0:
        write(manifestFile(), "these are not the tables you are looking for");
        break;
    case 1: {
        QFile file(manifestFile());
        QVERIFY(file.resize(file.size() / 2));
        break;
    }
    case 2:
        // This is still a sound SQLite database with its tables in place; only the rows that mark
        // it as a manifest are gone.
        tamper(manifestFile(), "DELETE FROM meta");
        break;
    case 3:
        tamper(manifestFile(), "PRAGMA user_version = 99");
        break;
    case 4:
        // The original folder stays where it is. That makes this a copy and not a move, which
        // aMovedFolderKeepsItsManifest shows is accepted.
        folder = m_dir->filePath("copy");
        QDir().mkpath(folder);
        QVERIFY(QDir().mkpath(SyncManifest::syncFolder(folder)));
        QVERIFY(QFile::copy(manifestFile(), SyncManifest::syncFolder(folder) + "/manifest.db"));
        break;
    }
    const QString file = SyncManifest::syncFolder(folder) + "/manifest.db";
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray kept = before.readAll();
    before.close();
    // Opening for writing must refuse as well, and it is the mode that could replace or alter the
    // file, hence the comparison of bytes after both.
    for (const bool readOnly : {true, false}) {
        SyncManifest manifest(folder);
        const QString error = manifest.open(readOnly);
        QVERIFY2(error.contains(said), qPrintable(error));
        QVERIFY2(error.contains(file), qPrintable(error));
        QVERIFY(manifest.rows().isEmpty());
    }
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), kept);
}

void ManifestTest::aMovedFolderKeepsItsManifest()
{
    {
        SyncManifest manifest(out());
        QCOMPARE(manifest.open(false), QString());
        QCOMPARE(place(manifest, {"M/a.flac", {1, 1}, {}, "fp", "M/a.mp3", "M/a.mp3", {2, 2}}),
                 QString());
    }
    // A card mounted elsewhere, a folder renamed: the same copy.
    const QString moved = m_dir->filePath("moved");
    // The old path must be gone when the manifest is opened at the new one; that is what tells a
    // move from a copy.
    QVERIFY(QDir().rename(out(), moved));
    {
        SyncManifest manifest(moved);
        QCOMPARE(manifest.open(false), QString());
        QCOMPARE(manifest.rows().size(), 1);
    }
    // What it says now is the new place: a copy of it elsewhere is another copy's.
    QDir().mkpath(out());
    QDir().mkpath(SyncManifest::syncFolder(out()));
    // Had the open above not stored the new place, this copy would still name out() as its folder
    // and would be accepted here.
    QVERIFY(QFile::copy(SyncManifest::syncFolder(moved) + "/manifest.db", manifestFile()));
    SyncManifest copied(out());
    QVERIFY(copied.open(false).contains("another output folder"));
}

void ManifestTest::twoShardsNeverClaimOneName()
{
    // Two shards of one split plan from what the manifest held when they started; whichever
    // claims second gets the next free name, and a file on the disk is never claimed.
    SyncManifest first(out());
    SyncManifest second(out());
    QCOMPARE(first.open(false), QString());
    QCOMPARE(second.open(false), QString());
    write(out("x2.wav"), "someone's");
    QList<Pending> a{{"A/x.flac", "x.wav", "x.wav", {1, 1}, "fp"}};
    QList<Pending> b{{"B/x.flac", "x.wav", "x.wav", {1, 1}, "fp"},
                     {"C/x.flac", "x.wav", "x1.wav", {1, 1}, "fp"}};
    const auto taken = [this](const QString &name) { return QFile::exists(out(name)); };
    QCOMPARE(first.claim(a, taken), QString());
    // x.wav is A's, so B gets x1.wav. C asked for x1.wav, which B took in this same call, and
    // x2.wav is on the disk, so C gets x3.wav. claim() writes the names it gave back into the
    // list.
    QCOMPARE(second.claim(b, taken), QString());
    QCOMPARE(a.at(0).output, "x.wav");
    QCOMPARE(b.at(0).output, "x1.wav");
    QCOMPARE(b.at(1).output, "x3.wav");
    // Claimed again (a sync that planned anew), an input's claim is replaced, not doubled.
    QList<Pending> again{{"A/x.flac", "x.wav", "x.wav", {1, 1}, "fp"}};
    QCOMPARE(first.claim(again, taken), QString());
    QCOMPARE(again.at(0).output, "x.wav");
    // One claim each for A, B and C.
    QCOMPARE(first.pending().size(), 3);
    // An input's own output is its to claim again; another's never is.
    QCOMPARE(place(first, {"A/x.flac", {1, 1}, {}, "fp", "x.wav", "x.wav", {5, 5}}), QString());
    write(out("x.wav"), "made");
    QList<Pending> replace{{"A/x.flac", "x.wav", "x.wav", {2, 2}, "fp"}};
    QList<Pending> steal{{"D/x.flac", "x.wav", "x.wav", {2, 2}, "fp"}};
    // The callback now reports x.wav as taken, yet A gets it because the manifest records it as
    // A's own output.
    QCOMPARE(first.claim(replace, taken), QString());
    QCOMPARE(second.claim(steal, taken), QString());
    QCOMPARE(replace.at(0).output, "x.wav");
    // x.wav is A's, x1.wav and x3.wav are claimed by B and C, and x2.wav is on the disk.
    QCOMPARE(steal.at(0).output, "x4.wav");
}

void ManifestTest::claimsOfAKilledSyncAreFoundOrDropped()
{
    // Killed after each output took its name and before it was recorded, or before it did.
    SyncManifest manifest(out());
    QCOMPARE(manifest.open(false), QString());
    const auto stamp = [this](const QString &name) { return stampOf(out(name)); };
    // Made before, as recorded: a.mp3 and b.mp3; c.mp3 a newer name for c.
    write(out("a.mp3"), "old a");
    write(out("b.mp3"), "old b");
    write(out("c.mp3"), "old c");
    for (const char *name : {"a", "b", "c"})
        QCOMPARE(place(manifest, {QStringLiteral("M/%1.flac").arg(name),
                                  {1, 100 * second},
                                  {},
                                  "fp",
                                  QStringLiteral("%1.mp3").arg(name),
                                  QStringLiteral("%1.mp3").arg(name),
                                  stamp(QStringLiteral("%1.mp3").arg(name))}),
                 QString());
    // Each claim has an input time of its own, later than the recorded 100 s. An output bearing
    // its claim's time counts as finished by the killed sync.
    QList<Pending> claims{{"M/a.flac", "a.mp3", "a.mp3", {2, 200 * second}, "fp"},
                          {"M/b.flac", "b.mp3", "b.mp3", {2, 300 * second}, "fp"},
                          {"M/c.flac", "c.opus", "c.opus", {2, 400 * second}, "fp2"},
                          {"M/d.flac", "d.mp3", "d.mp3", {2, 500 * second}, "fp"},
                          {"N/e.flac", "e.mp3", "e.mp3", {2, 600 * second}, "fp"}};
    QCOMPARE(manifest.claim(claims, [](const QString &) { return false; }), QString());
    // a: replaced in place, with its input's time. b: never replaced. c: its new output there.
    // d: nothing was made. e: another shard's, still running.
    write(out("a.mp3"), "new a!");
    // Must follow the write, which sets the time to now.
    setTime(out("a.mp3"), 200);
    write(out("c.opus"), "new c");
    setTime(out("c.opus"), 400);
    write(out("e.mp3"), "e");
    setTime(out("e.mp3"), 600);
    const auto mine = [](const QString &input) { return input.startsWith("M/"); };
    // recovery() works out what became of each claim from the claims, the rows and the files'
    // stamps; recover() then stores the result. Claims that mine() turns down are left alone.
    QCOMPARE(
        manifest.recover(SyncManifest::recovery(manifest.pending(), manifest.rows(), mine, stamp)),
        QString());
    QHash<QString, Row> rows;
    for (const Row &row : manifest.rows())
        rows.insert(row.input, row);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.value("M/a.flac").inputStamp.modified, 200 * second);
    QCOMPARE(rows.value("M/a.flac").outputStamp.size, 6);
    // b.mp3 does not bear the claimed 300 s, so the old row stands and the claim is dropped.
    QCOMPARE(rows.value("M/b.flac").inputStamp.modified, 100 * second);
    QCOMPARE(rows.value("M/c.flac").output, "c.opus");
    QCOMPARE(rows.value("M/c.flac").fingerprint, QByteArray("fp2"));
    QVERIFY(!rows.contains("M/d.flac"));
    // c's output is now c.opus, which leaves c.mp3 behind as a file no row names.
    QCOMPARE(manifest.stale().size(), 1);
    QCOMPARE(manifest.stale().constFirst().output, "c.mp3");
    QCOMPARE(manifest.pending().size(), 1);
    // e.mp3 has the matching time, but its input is not under M/, so its claim stays for the shard
    // that made it.
    QCOMPARE(manifest.pending().constFirst().input, "N/e.flac");
}

void ManifestTest::syncsIntoOneFolderMeetTheLock()
{
    const QString folder = SyncManifest::syncFolder(out());
    {
        SyncLock whole;
        // The numbers are the shard and the count of shards; 1 of 1 is the whole folder.
        QCOMPARE(whole.take(folder, 1, 1), QString());
        SyncLock again;
        const QString refused = again.take(folder, 1, 1);
        QVERIFY2(refused.contains("another sync into this folder is running"), qPrintable(refused));
        // Both locks belong to this process, so the lock has to hold between two objects of one
        // process too, and the refusal names our own id.
        QVERIFY2(refused.contains(QStringLiteral("process %1").arg(getpid())), qPrintable(refused));
        SyncLock shard;
        QVERIFY(shard.take(folder, 1, 2).contains("a sync of the whole folder is running"));
        QVERIFY(!again.held());
    }
    // The whole-folder lock ended with its block, without a call to release(), or these takes
    // would fail.
    SyncLock first;
    SyncLock second;
    QCOMPARE(first.take(folder, 1, 2), QString());
    QCOMPARE(second.take(folder, 2, 2), QString());
    SyncLock twice;
    QVERIFY(twice.take(folder, 2, 2).contains("shard 2 of 2 is synced already"));
    SyncLock otherSplit;
    QVERIFY(otherSplit.take(folder, 1, 3).contains("another number of shards"));
    SyncLock whole;
    QVERIFY(!whole.take(folder, 1, 1).isEmpty());
    // Both shards must let go before another split can start. The same otherSplit object that was
    // refused above can then try again.
    first.release();
    second.release();
    QCOMPARE(otherSplit.take(folder, 1, 3), QString());
    otherSplit.release();
    QCOMPARE(whole.take(folder, 1, 1), QString());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is there
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(ManifestTest)
#include "tst_manifest.moc"
