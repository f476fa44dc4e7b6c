// SPDX-License-Identifier: GPL-3.0-or-later
// The sync's decisions from the walk, the manifest and the output folder, without a disk: what
// is made again and why, which name each output gets (kept numbers, flat names that collide,
// foreign files, edited outputs, a name claimed by another shard) and what is removed or kept.
#include "core/SyncPlan.h"

#include <QTest>

namespace
{

using Row = SyncManifest::Row;
using namespace SyncPlan;

// Stamps count nanoseconds, so 50 * second is a time of 50 s.
constexpr qint64 second = 1000000000;

// An output folder and a tree, as the plan sees them.
struct FakeDisk {
    // Maps an output's name to its state. A name that isn't in it is a missing file, and asking
    // for its state gives a default FileStamp.
    QHash<QString, FileStamp> outputs;
    // Keys of inputs still there that the walk did not give.
    QSet<QString> notGiven;

    // The functions capture this object and look at its members when called. It must therefore
    // outlive the Disk, and a change made to outputs later is seen by the next call.
    Disk disk() const
    {
        // The third function answers whether an input is really gone, so notGiven is negated: a
        // key that no test put there counts as gone.
        return {[this](const QString &name) { return outputs.contains(name); },
                [this](const QString &name) { return outputs.value(name); },
                [this](const QString &key) { return !notGiven.contains(key); }};
    }
};

Row row(const QString &key, const QString &output, const QString &wanted = {})
{
    return {key,    {100, 50 * second}, {}, "fp", wanted.isEmpty() ? output : wanted,
            output, {10, 50 * second}};
}

// The defaults equal what row() records, so input(key) against row(key, ...) is an unchanged
// input, and a test passes only what differs.
Input input(const QString &key, FileStamp stamp = {100, 50 * second}, QByteArray hash = {},
            QByteArray fingerprint = "fp")
{
    return {key, stamp, hash, fingerprint};
}

// Keyed by the input. If two rows share a key, the later one replaces the earlier.
QHash<QString, Row> byKey(const QList<Row> &rows)
{
    QHash<QString, Row> hash;
    for (const Row &row : rows)
        hash.insert(row.input, row);
    return hash;
}

} // namespace

// Needed for the test data columns of these types, and placed at global scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(SyncPlan::Why)
Q_DECLARE_METATYPE(FileStamp)

class SyncPlanTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs a slot ending in _data first and then calls its partner once for each row of the
    // table.
    void whatIsMadeAgain_data();
    void whatIsMadeAgain();
    void aKnownHashIsLearnedOfAnUnchangedInput();
    void theSameKeyTwiceIsSyncedOnce();
    void names_data();
    void names();
    void flatNamesKeepTheirNumbersAcrossRuns();
    void anEditedOutputIsKeptAndTheNewOneNamedBesideIt();
    void aNewNameSupersedesTheOldOutput();
    void removals_data();
    void removals();
    void staleOutputsGoWhereTheyAreAsRecorded();
};

void SyncPlanTest::whatIsMadeAgain_data()
{
    QTest::addColumn<FileStamp>("stamp");
    QTest::addColumn<QByteArray>("hash");
    QTest::addColumn<QByteArray>("fingerprint");
    QTest::addColumn<bool>("outputThere");
    QTest::addColumn<SyncPlan::Why>("why");
    // Equal to the stamp in the recorded row. An empty hash in a row below means that the input
    // was not hashed, which leaves size and time to decide.
    const FileStamp same{100, 50 * second};
    QTest::newRow("as recorded") << same << QByteArray() << QByteArray("fp") << true
                                 << Why::Unchanged;
    QTest::newRow("another size") << FileStamp{101, 50 * second} << QByteArray() << QByteArray("fp")
                                  << true << Why::Changed;
    // 53 s against the recorded 50 s is past the tolerance of 2 s that the next row reaches
    // exactly.
    QTest::newRow("a later time") << FileStamp{100, 53 * second} << QByteArray() << QByteArray("fp")
                                  << true << Why::Changed;
    // A FAT card or a network file system gives the time back rounded.
    QTest::newRow("a time 2 s off") << FileStamp{100, 52 * second} << QByteArray()
                                    << QByteArray("fp") << true << Why::Unchanged;
    // Size and time agree here, and the differing hash alone makes the input count as changed.
    QTest::newRow("another hash") << same << QByteArray("other") << QByteArray("fp") << true
                                  << Why::Changed;
    QTest::newRow("the same hash")
        << same << QByteArray("h1") << QByteArray("fp") << true << Why::Unchanged;
    // The input is as recorded, but its fingerprint is fp2 instead of fp, so the output has to be
    // made again.
    QTest::newRow("other choices")
        << same << QByteArray() << QByteArray("fp2") << true << Why::Rechosen;
    QTest::newRow("output gone") << same << QByteArray() << QByteArray("fp") << false
                                 << Why::OutputMissing;
}

void SyncPlanTest::whatIsMadeAgain()
{
    QFETCH(FileStamp, stamp);
    QFETCH(QByteArray, hash);
    QFETCH(QByteArray, fingerprint);
    QFETCH(bool, outputThere);
    QFETCH(SyncPlan::Why, why);
    Row known = row("M/a.flac", "M/a.mp3");
    // The hash that the rows "another hash" and "the same hash" are measured against.
    known.inputHash = "h1";
    FakeDisk disk;
    if (outputThere)
        disk.outputs.insert("M/a.mp3", known.outputStamp);
    const QHash<QString, Row> rows = byKey({known});
    // The second input has no recorded row, so it must come out as new in each case, whatever
    // happens to the first.
    const Looked looked =
        look({input("M/a.flac", stamp, hash, fingerprint), input("M/new.flac")}, rows, disk.disk());
    QCOMPARE(looked.looks.at(0).why, why);
    QCOMPARE(looked.looks.at(0).makes(), why != Why::Unchanged);
    QVERIFY(looked.looks.at(0).row);
    QCOMPARE(looked.looks.at(1).why, Why::New);
    QVERIFY(!looked.looks.at(1).row);
    // Nothing is learned in these cases: where the input is unchanged, it either has no hash or
    // has the one already recorded.
    QVERIFY(looked.learned.isEmpty());
}

void SyncPlanTest::aKnownHashIsLearnedOfAnUnchangedInput()
{
    FakeDisk disk;
    disk.outputs.insert("M/a.mp3", {10, 50 * second});
    // This row has no hash while the input below brings one. As size and time agree, the output
    // stays and the hash is handed back as a pair of key and hash.
    const QHash<QString, Row> rows = byKey({row("M/a.flac", "M/a.mp3")});
    const Looked looked = look({input("M/a.flac", {100, 50 * second}, "h1")}, rows, disk.disk());
    QCOMPARE(looked.looks.at(0).why, Why::Unchanged);
    QCOMPARE(looked.learned.size(), 1);
    QCOMPARE(looked.learned.at(0).first, "M/a.flac");
    QCOMPARE(looked.learned.at(0).second, "h1");
}

void SyncPlanTest::theSameKeyTwiceIsSyncedOnce()
{
    // Two added folders of one name give two inputs one key: the first is synced.
    FakeDisk disk;
    // Nothing is recorded, so without the check for a repeated key both inputs would be new and
    // would be made twice.
    const Looked looked = look({input("M/a.flac"), input("M/a.flac")}, {}, disk.disk());
    QCOMPARE(looked.looks.at(0).why, Why::New);
    QCOMPARE(looked.looks.at(1).why, Why::SameKey);
    QVERIFY(!looked.looks.at(1).makes());
}

void SyncPlanTest::names_data()
{
    // Wanted holds one name for each input and given the name each must get, in the same order.
    // The two between are names already in the output folder and names that are reserved without
    // being there.
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QStringList>("claimed");
    QTest::addColumn<QStringList>("given");
    // The first keeps the plain name, and the others get a number before the suffix, counting from
    // 1.
    QTest::newRow("flat names that collide")
        << QStringList{"x.wav", "x.wav", "x.wav"} << QStringList{} << QStringList{}
        << QStringList{"x.wav", "x1.wav", "x2.wav"};
    QTest::newRow("a file the sync did not make is never written over")
        << QStringList{"x.wav", "x.wav"} << QStringList{"x.wav"} << QStringList{}
        << QStringList{"x1.wav", "x2.wav"};
    // The second s.wav would become s1.wav, but the third input asks for that name itself, so the
    // number moves on to 2.
    QTest::newRow("a number never takes another's own name")
        << QStringList{"s.wav", "s.wav", "s1.wav"} << QStringList{} << QStringList{}
        << QStringList{"s.wav", "s2.wav", "s1.wav"};
    // Neither name is on disk, yet both are avoided, so x2.wav is the first free one.
    QTest::newRow("claimed by another shard or waiting to be removed")
        << QStringList{"x.wav"} << QStringList{} << QStringList{"x.wav", "x1.wav"}
        << QStringList{"x2.wav"};
}

void SyncPlanTest::names()
{
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, claimed);
    QFETCH(QStringList, given);
    FakeDisk disk;
    for (const QString &name : onDisk)
        disk.outputs.insert(name, {5, second});
    QList<Input> inputs;
    // Each input gets a key of its own, D0/x.flac, D1/x.flac and so on, so that only the output
    // names collide and none is dropped as a repeated key.
    for (qsizetype i = 0; i < wanted.size(); ++i)
        inputs << input(QStringLiteral("D%1/x.flac").arg(i));
    const Looked looked = look(inputs, {}, disk.disk());
    const auto namings = name(inputs, looked.looks, wanted, claimed, disk.disk());
    QStringList got;
    for (const auto &naming : namings) {
        // With no recorded rows every input is new, so each must get a naming, and none can
        // replace an earlier output.
        QVERIFY(naming.has_value());
        QVERIFY(!naming->replaces);
        got << naming->output;
    }
    QCOMPARE(got, given);
}

void SyncPlanTest::flatNamesKeepTheirNumbersAcrossRuns()
{
    // Twenty folders each with x.flac into one flat folder, then ten more folders that sort
    // before them: every input keeps the output it had, and the new ones take new numbers.
    FakeDisk disk;
    QList<Row> rows;
    for (int i = 0; i < 20; ++i) {
        const QString output = i == 0 ? QStringLiteral("x.wav") : QStringLiteral("x%1.wav").arg(i);
        // The row for i = 7 reads M/b07/x.flac with output x7.wav and wanted name x.wav. The
        // digits are padded to two so that the keys sort in the order of i.
        rows << row(QStringLiteral("M/b%1/x.flac").arg(i, 2, 10, QChar('0')), output, "x.wav");
        disk.outputs.insert(output, rows.last().outputStamp);
    }
    QList<Input> inputs;
    QStringList wanted;
    // These keys, M/a0 to M/a9, take places 0 to 9, ahead of the twenty known inputs at places 10
    // to 29.
    for (int i = 0; i < 10; ++i)
        inputs << input(QStringLiteral("M/a%1/x.flac").arg(i));
    for (const Row &known : std::as_const(rows))
        inputs << input(known.input);
    for (qsizetype i = 0; i < inputs.size(); ++i)
        wanted << "x.wav";
    // All recorded outputs are claimed, x.wav to x19.wav, so that new inputs pass over them.
    QList<QString> claimed;
    for (const Row &known : std::as_const(rows))
        claimed << known.output;
    const QHash<QString, Row> known = byKey(rows);
    const Looked looked = look(inputs, known, disk.disk());
    const auto namings = name(inputs, looked.looks, wanted, claimed, disk.disk());
    QSet<QString> every;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (i < 10) {
            QCOMPARE(looked.looks.at(i).why, Why::New);
            // With 0 to 19 taken, the new inputs get x20.wav to x29.wav in their order.
            QCOMPARE(namings.at(i)->output, QStringLiteral("x%1.wav").arg(20 + i));
            every.insert(namings.at(i)->output);
        } else {
            QCOMPARE(looked.looks.at(i).why, Why::Unchanged);
            // An unchanged input gets no naming at all; its output remains the one in its row.
            QVERIFY(!namings.at(i));
            every.insert(rows.at(i - 10).output);
        }
    }
    // Ten new and twenty kept names make 30 only if no two inputs share one.
    QCOMPARE(every.size(), 30);

    // One of them changes: it is made again under the name it had, in place of its output.
    inputs[15].stamp.size = 999;
    const Looked again = look(inputs, known, disk.disk());
    QCOMPARE(again.looks.at(15).why, Why::Changed);
    const auto renamed = name(inputs, again.looks, wanted, claimed, disk.disk());
    // The name x5.wav is both on disk and in the claimed list, but it is this input's own and its
    // file is as recorded, so it is given again. As the name stays the same, nothing is
    // superseded.
    QCOMPARE(renamed.at(15)->output, rows.at(5).output);
    QVERIFY(renamed.at(15)->replaces);
    QVERIFY(!renamed.at(15)->superseded);
}

void SyncPlanTest::anEditedOutputIsKeptAndTheNewOneNamedBesideIt()
{
    FakeDisk disk;
    const Row known = row("M/a.flac", "M/a.mp3");
    // The row records 10 bytes at 50 s, and the disk has 11 bytes at 90 s: somebody else wrote to
    // this output after it was made.
    disk.outputs.insert("M/a.mp3", {11, 90 * second});
    // The input has changed too. Otherwise nothing would be made and no name would be needed.
    const QList<Input> inputs{input("M/a.flac", {200, 60 * second})};
    const QHash<QString, Row> rows = byKey({known});
    const Looked looked = look(inputs, rows, disk.disk());
    QCOMPARE(looked.looks.at(0).why, Why::Changed);
    const auto namings = name(inputs, looked.looks, {"M/a.mp3"}, {"M/a.mp3"}, disk.disk());
    // The edited file holds M/a.mp3, so the new output goes to M/a1.mp3, and the naming reports
    // which file was left alone.
    QCOMPARE(namings.at(0)->output, "M/a1.mp3");
    QCOMPARE(namings.at(0)->keptAsEdited, "M/a.mp3");
    QVERIFY(!namings.at(0)->replaces);
    QVERIFY(!namings.at(0)->superseded);

    // Gone, it is made again where it was.
    disk.outputs.clear();
    // The earlier looks are used again, so the different result comes from the disk alone: naming
    // checks for itself whether the old output is there. The claim on M/a.mp3 doesn't stop its own
    // input from getting it back.
    const auto recreated = name(inputs, looked.looks, {"M/a.mp3"}, {"M/a.mp3"}, disk.disk());
    QCOMPARE(recreated.at(0)->output, "M/a.mp3");
    QVERIFY(!recreated.at(0)->replaces);
    QVERIFY(recreated.at(0)->keptAsEdited.isEmpty());
}

void SyncPlanTest::aNewNameSupersedesTheOldOutput()
{
    // MP3 chosen before, Opus now: the Opus output takes its own name and the MP3 goes once it
    // is there.
    FakeDisk disk;
    const Row known = row("M/a.flac", "M/a.mp3");
    disk.outputs.insert("M/a.mp3", known.outputStamp);
    // The stamp is the recorded one and only the fingerprint differs, so the new choice is the
    // only reason to make it again.
    const QList<Input> inputs{input("M/a.flac", known.inputStamp, {}, "opus")};
    const QHash<QString, Row> rows = byKey({known});
    const Looked looked = look(inputs, rows, disk.disk());
    QCOMPARE(looked.looks.at(0).why, Why::Rechosen);
    const auto namings = name(inputs, looked.looks, {"M/a.opus"}, {"M/a.mp3"}, disk.disk());
    QCOMPARE(namings.at(0)->output, "M/a.opus");
    QVERIFY(!namings.at(0)->replaces);
    QVERIFY(namings.at(0)->superseded);
    // The old row comes along with the naming, so whoever places the new output knows which file
    // to remove and which input it belonged to.
    QCOMPARE(namings.at(0)->superseded->output, "M/a.mp3");
    QCOMPARE(namings.at(0)->superseded->input, "M/a.flac");
}

void SyncPlanTest::removals_data()
{
    QTest::addColumn<bool>("walked");
    QTest::addColumn<bool>("stillThere");
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("folderEmpty");
    QTest::addColumn<int>("ending");
    // The enum is local to this function, so removals() compares with the plain numbers: 0 is as
    // made, 1 is edited and 2 is missing. Reordering the names would change what the rows test.
    enum { AsMade, Edited, Missing };
    // Stands for no removal at all. removals() recognises it by being below zero.
    const int none = -1;
    QTest::newRow("gone, its output as made")
        << true << false << int(AsMade) << false << int(Ending::Remove);
    QTest::newRow("gone, its output edited")
        << true << false << int(Edited) << false << int(Ending::KeptAsEdited);
    QTest::newRow("gone, and its output too")
        << true << false << int(Missing) << false << int(Ending::AlreadyGone);
    // The walk didn't give the input, but the disk says it still exists, so its output must not be
    // touched.
    QTest::newRow("not met but there") << true << true << int(AsMade) << false << none;
    // A folder that wasn't walked tells nothing about its inputs, so their absence is no ground
    // for a removal.
    QTest::newRow("its folder not walked") << false << false << int(AsMade) << false << none;
    QTest::newRow("its folder holds nothing now")
        << true << false << int(AsMade) << true << int(Ending::KeptFolderEmpty);
}

void SyncPlanTest::removals()
{
    QFETCH(bool, walked);
    QFETCH(bool, stillThere);
    QFETCH(int, output);
    QFETCH(bool, folderEmpty);
    QFETCH(int, ending);
    const Row gone = row("M/gone.flac", "M/gone.mp3");
    const Row kept = row("M/kept.flac", "M/kept.mp3");
    FakeDisk disk;
    // For a missing output neither branch applies, and the name stays out of the fake folder. The
    // edited one differs from its row by a single byte.
    if (output == 0)
        disk.outputs.insert(gone.output, gone.outputStamp);
    else if (output == 1)
        disk.outputs.insert(gone.output, {gone.outputStamp.size + 1, gone.outputStamp.modified});
    disk.outputs.insert(kept.output, kept.outputStamp);
    if (stillThere)
        disk.notGiven.insert(gone.input);
    // An empty folder means that no input was met and that M isn't among the folders that hold
    // something.
    const QSet<QString> inputs = folderEmpty ? QSet<QString>{} : QSet<QString>{kept.input};
    const QSet<QString> filled = folderEmpty ? QSet<QString>{} : QSet<QString>{"M"};
    // Both keys lie in scope M, so the walked column alone decides whether this function lets them
    // through.
    const QList<Removal> found = SyncPlan::removals(
        inputs, byKey({gone, kept}), {},
        [walked](const QString &key) { return walked && scopeOf(key) == "M"; }, filled,
        disk.disk());
    if (ending < 0) {
        QCOMPARE(found.size(), 0);
        return;
    }
    // With the folder empty the kept input's output is not removed either.
    QCOMPARE(found.size(), folderEmpty ? 2 : 1);
    // The rows come from a QHash, which has no fixed order. With two removals, the gone input is
    // first only if the result is put in order; its key sorts before the kept one's.
    const Removal &removal = found.constFirst();
    QCOMPARE(int(removal.ending), ending);
    QCOMPARE(removal.key, gone.input);
    QCOMPARE(removal.output, gone.output);
    QVERIFY(!removal.stale);
}

void SyncPlanTest::staleOutputsGoWhereTheyAreAsRecorded()
{
    FakeDisk disk;
    disk.outputs.insert("M/a.mp3", {10, 50 * second});
    disk.outputs.insert("M/b.mp3", {12, 50 * second});
    // All four are recorded with 10 bytes at 50 s. On disk a matches, b has 12 bytes, and c is
    // absent; d lies in N, outside the scope walked.
    const QList<SyncManifest::Stale> stale{{"M/a.mp3", "M/a.flac", {10, 50 * second}},
                                           {"M/b.mp3", "M/b.flac", {10, 50 * second}},
                                           {"M/c.mp3", "M/c.flac", {10, 50 * second}},
                                           {"N/d.mp3", "N/d.flac", {10, 50 * second}}};
    const QList<Removal> found = SyncPlan::removals(
        {}, {}, stale, [](const QString &key) { return scopeOf(key) == "M"; }, {"M"}, disk.disk());
    // Three of the four are reported, since N/d.mp3 is passed over in silence. There are no rows
    // here, so each must be marked as stale.
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).ending, Ending::Remove);
    QCOMPARE(found.at(1).ending, Ending::KeptAsEdited);
    QCOMPARE(found.at(2).ending, Ending::AlreadyGone);
    for (const Removal &removal : found)
        QVERIFY(removal.stale);
    // A key that starts with a slash has an empty scope, so it can't be taken for part of a folder
    // such as M.
    QCOMPARE(scopeOf("/m/alone.flac"), QString());
}

// These tests need neither a window nor a disk, so a plain application object is enough.
QTEST_GUILESS_MAIN(SyncPlanTest)
#include "tst_syncplan.moc"
