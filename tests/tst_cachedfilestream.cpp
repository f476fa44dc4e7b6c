// SPDX-License-Identifier: GPL-3.0-or-later
// The cached stream TagLib reads and writes the outputs through does to a file what TagLib's own
// file stream does, read for read and byte for byte.
#include "worker/CachedFileStream.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <tfilestream.h>

namespace
{

// More than one block, one long read and one chunk of a move.
constexpr int fileSize = 600 * 1024;

// The bytes depend only on size and seed, so two calls with the same arguments give equal data.
// Seed 1 fills the files, 7 is for writes and 9 for inserts, which lets new bytes be told from old
// ones.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after a short run (the lowest byte every
        // 256 steps), which could hide data moved by such a distance. The top byte doesn't have
        // that short cycle.
        byte = char(state >> 24);
    }
    return bytes;
}

TagLib::ByteVector vectorOf(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<unsigned int>(bytes.size())};
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One step of a script, done to a stream; what it read, and where the stream stands after it.
QString apply(TagLib::IOStream &stream, const QString &step)
{
    // Numbers follow the verb in the order of the stream's own arguments: "insert 5000 30000 100"
    // puts 5000 bytes at 30000 in place of 100.
    const QStringList words = step.split(' ');
    const auto number = [&](int i) { return words.at(i).toLong(); };
    const QString &verb = words.first();
    QString read;
    if (verb == "seek")
        stream.seek(number(1));
    else if (verb == "seekcur")
        stream.seek(number(1), TagLib::IOStream::Current);
    else if (verb == "seekend")
        stream.seek(number(1), TagLib::IOStream::End);
    else if (verb == "read") {
        const TagLib::ByteVector bytes = stream.readBlock(number(1));
        // All of it, by size and digest.
        read = QStringLiteral("%1 bytes %2")
                   .arg(bytes.size())
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(QByteArrayView(bytes.data(), bytes.size()),
                                                QCryptographicHash::Sha1)
                           .toHex()));
    } else if (verb == "write")
        stream.writeBlock(vectorOf(pattern(int(number(1)), 7)));
    else if (verb == "insert")
        stream.insert(vectorOf(pattern(int(number(1)), 9)), number(2), number(3));
    else if (verb == "remove")
        stream.removeBlock(number(1), number(2));
    else if (verb == "truncate")
        stream.truncate(number(1));
    // Position and length are asked for after every step, so a difference shows at the step that
    // caused it, even when no bytes were read.
    return QStringLiteral("%1 -> at %2 of %3 %4")
        .arg(step)
        .arg(stream.tell())
        .arg(stream.length())
        .arg(read);
}

} // namespace

class CachedFileStreamTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test by the _data suffix and runs the test once per row.
    void doesWhatTagLibsFileStreamDoes_data();
    void doesWhatTagLibsFileStreamDoes();
};

void CachedFileStreamTest::doesWhatTagLibsFileStreamDoes_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("script");
    // The file ends at 614400, so "read 100" from 614390 can give only 10 bytes and "read 5" none.
    // The last seek aims at 700000 - 700001 = -1, before the start.
    QTest::newRow("reads across blocks, long and past the end")
        << false
        << QStringList{"seek 16000", "read 1000",   "read 70000", "seekend -10",     "read 100",
                       "read 5",     "seek 700000", "read 10",    "seekcur -700001", "read 4"};
    // The last read starts at 614395 and spans 5 old bytes, the gap of 10 that seeking past the
    // end left, and the 5 written at 614410.
    QTest::newRow("a write is read back, in the middle and past the end")
        << false
        << QStringList{"seek 20000", "read 10",    "seek 20000", "write 3",     "seek 19990",
                       "read 30",    "seekend 10", "write 5",    "seekend -20", "read 40"};
    // The read straight after the insert depends on where the insert leaves the position.
    QTest::newRow("insert growing at the start")
        << false << QStringList{"read 100", "insert 300 0 0", "read 10", "seek 0", "read 400"};
    // The file grows by 4900. The read from 29990 takes 10 untouched bytes, the 5000 new ones and
    // 190 that were moved.
    QTest::newRow("insert growing in the middle over what it replaces")
        << false << QStringList{"seek 30000", "read 50",   "insert 5000 30000 100",
                                "seek 29990", "read 5200", "seekend -100",
                                "read 200"};
    QTest::newRow("insert of the same size")
        << false << QStringList{"insert 10 1000 10", "read 10", "seek 990", "read 40"};
    // The tail moves back by 3997 bytes: the last read sees 10 old bytes, the 3 new ones and 87
    // that began at 4500.
    QTest::newRow("insert shrinking")
        << false << QStringList{"seek 400", "read 8", "insert 3 500 4000", "seek 490", "read 100"};
    QTest::newRow("insert at the end and past it")
        << false << QStringList{"insert 7 614400 0", "insert 9 700000 0", "seekend -20", "read 30"};
    // The first removal leaves 314400 bytes; the second asks for a range up to 1100000, well past
    // that end.
    QTest::newRow("remove from the middle and to past the end")
        << false << QStringList{"remove 10000 300000",  "seek 9990",  "read 100",
                                "remove 200000 900000", "seekend -8", "read 8"};
    QTest::newRow("truncate keeps the position")
        << false << QStringList{"seek 9000", "truncate 5000", "read 10", "seek 4990", "read 20"};
    QTest::newRow("read only: nothing changes")
        << true << QStringList{"write 3", "insert 10 0 0", "truncate 10", "seek 0", "read 20"};
}

// Expected results are written down nowhere: TagLib's stream runs the same script on an equal file
// and its answers are the measure.
void CachedFileStreamTest::doesWhatTagLibsFileStreamDoes()
{
    QFETCH(bool, readOnly);
    QFETCH(QStringList, script);
    QTemporaryDir dir;
    const QByteArray original = pattern(fileSize, 1);
    const QString theirs = dir.filePath("theirs.bin");
    const QString ours = dir.filePath("ours.bin");
    for (const QString &path : {theirs, ours}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == fileSize);
    }
    {
        // Both streams live only in this block, so they're destroyed, and their files closed,
        // before the contents are compared from disk.
        TagLib::FileStream reference(QFile::encodeName(theirs).constData(), readOnly);
        CachedFileStream cached(QFile::encodeName(ours), readOnly);
        QCOMPARE(cached.readOnly(), readOnly);
        QCOMPARE(cached.length(), reference.length());
        for (const QString &step : std::as_const(script))
            QCOMPARE(apply(cached, step), apply(reference, step));
    }
    QCOMPARE(contentsOf(ours), contentsOf(theirs));
    // Equal files alone would also pass if both streams had made the same change, so a read-only
    // run is held against the original bytes too.
    if (readOnly)
        QCOMPARE(contentsOf(ours), original);
}

QTEST_GUILESS_MAIN(CachedFileStreamTest)
#include "tst_cachedfilestream.moc"
