// SPDX-License-Identifier: GPL-3.0-or-later
// The natural order of names and paths, and the walk that lists a tree in it.
#include "core/AudioFiles.h"
#include "core/NaturalOrder.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace
{

// sorted() gives back indexes into the views, not names, so each index is mapped back to the
// string at that place in the list.
QStringList inOrder(const QStringList &names)
{
    // The views only borrow the characters of names, so names has to outlive them, as it does for
    // the length of this call.
    std::vector<QStringView> views(names.cbegin(), names.cend());
    QStringList sorted;
    for (const size_t at : NaturalOrder().sorted(views))
        sorted << names.at(qsizetype(at));
    return sorted;
}

// The order the collator alone gives, names it cannot tell apart by their code points.
bool collatorLess(const QCollator &collator, const QString &a, const QString &b)
{
    // "01.wav" and "1.wav" are equal to a numeric collator, as are "A.wav" and "a.wav" when case
    // is ignored. The code point comparison then puts "01.wav" and "A.wav" first, so two different
    // names never tie.
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

QCollator naturalCollator()
{
    // The C locale compares without numeric mode, which would put "10" before "2", so English
    // takes its place when the tests run under it.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Names that often differ first in a number, near letters of both cases, other scripts' digits
// and letters, punctuation and leading zeros.
QString randomName(QRandomGenerator &random)
{
    // Pieces are joined without a separator, so digits can run together: "1", "00" and "9" make
    // 1009, and two long pieces make a number far past 64 bits.
    static const QStringList pieces{"0",
                                    "00",
                                    "1",
                                    "2",
                                    "9",
                                    "10",
                                    "19",
                                    "a",
                                    "A",
                                    "b",
                                    "B",
                                    " ",
                                    ".",
                                    "-",
                                    "_",
                                    "é",
                                    "É",
                                    "٣",
                                    "٤",
                                    "ß",
                                    "12345678901234567890",
                                    "999999999999999999",
                                    "x"};
    QString name;
    // The upper bound is exclusive, so a name has one to six pieces and is never empty.
    const int length = random.bounded(1, 7);
    for (int i = 0; i < length; ++i)
        name += pieces.at(random.bounded(qsizetype(pieces.size())));
    return name;
}

// A failed QVERIFY2 here marks the test as failed but returns only from this helper, so the
// calling test goes on.
void touch(const QString &path)
{
    // mkpath creates every missing parent and also succeeds when the folder is already there, so
    // files can share one.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

class NaturalOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void namesAreSortedAsPeopleReadThem_data();
    void namesAreSortedAsPeopleReadThem();
    void everyShortcutAgreesWithTheCollator();
    void aWalkComesInTheOrderASortWouldGive();
};

// Each row lists its names already in the expected order. The names of a row must differ, since
// the test also asks for a strict order between neighbours.
void NaturalOrderTest::namesAreSortedAsPeopleReadThem_data()
{
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("numbers by value") << QStringList{"track 1.wav", "track 2.wav", "track 9.wav",
                                                     "track 10.wav", "track 100.wav"};
    QTest::newRow("letter case aside")
        << QStringList{"a.wav", "B.wav", "c.wav", "Track 2.wav", "track 10.wav"};
    QTest::newRow("numbers first") << QStringList{"01 So What.flac", "02 Freddie.flac",
                                                  "9 Nine.wav", "10 Ten.wav", "Intro.wav"};
    // Equal values are told apart by what follows, then by their code points.
    QTest::newRow("leading zeros") << QStringList{"01 a.wav", "1 b.wav", "001 c.wav"};
    QTest::newRow("same value, then code points") << QStringList{"01.wav", "1.wav"};
    QTest::newRow("only case differs") << QStringList{"A.wav", "a.wav"};
    // A folder sorts as its name with "/": after a file whose name goes on with a space or a
    // dot, as in a list of whole paths.
    QTest::newRow("folder beside files") << QStringList{"a b.wav", "a.wav", "a/", "ab.wav"};
    // The first number is 10^20 - 1 and the second 10^20. Both are beyond 2^64, about 1.8 * 10^19,
    // so neither can be compared by reading it into a 64-bit integer.
    QTest::newRow("numbers past 64 bits")
        << QStringList{"99999999999999999999.wav", "100000000000000000000.wav"};
    // The middle name holds the Arabic-Indic digit three, whose value puts it between 1 and 10.
    QTest::newRow("other scripts' digits are one number with ours")
        << QStringList{"x1.wav", "x٣.wav", "x10.wav"};
    // An accent weighs less than the number after it, so 1, 2, 10 decides the order although the
    // letters differ.
    QTest::newRow("accents") << QStringList{"e1.wav", "é2.wav", "e10.wav", "f.wav"};
}

void NaturalOrderTest::namesAreSortedAsPeopleReadThem()
{
    QFETCH(QStringList, expected);
    QStringList shuffled = expected;
    // Reversing puts every pair of names out of order, so a sort that leaves its input alone
    // cannot pass.
    std::reverse(shuffled.begin(), shuffled.end());
    QCOMPARE(inOrder(shuffled), expected);
    const QCollator collator = naturalCollator();
    // The rows are also held against the plain collator, so an expectation that the current locale
    // does not share fails here.
    for (qsizetype i = 1; i < expected.size(); ++i)
        QVERIFY2(collatorLess(collator, expected.at(i - 1), expected.at(i)),
                 qPrintable(expected.at(i - 1) + " | " + expected.at(i)));
}

void NaturalOrderTest::everyShortcutAgreesWithTheCollator()
{
    // Numbers are compared without the collator where it would say the same; any pair where it
    // would not is a fault.
    QRandomGenerator random(34);
    const QCollator collator = naturalCollator();
    const NaturalOrder order;
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        const QString stem = randomName(random);
        // Both names of a pair begin with the same stem, which often puts the first difference
        // inside a number: stem "a1" with "0" and "9" gives a10 and a19.
        names << stem + randomName(random) << stem + randomName(random);
    }
    for (qsizetype i = 0; i + 1 < names.size(); i += 2) {
        const QString &a = names.at(i);
        const QString &b = names.at(i + 1);
        if (a == b)
            continue;
        QVERIFY2(order.less(a, b) == collatorLess(collator, a, b), qPrintable(a + " | " + b));
        // The same pair is now a folder inside two whole paths. The parts that differ must compare
        // as names with "/" attached, so "a b" comes before "a".
        QVERIFY2(order.less("/m/" + a + "/x", "/m/" + b + "/x") ==
                     collatorLess(collator, a + "/", b + "/"),
                 qPrintable(a + "/ | " + b + "/"));
    }
    // A name next to its own duplicate is not less than itself and would fail the strict check
    // below.
    names.removeDuplicates();
    const QStringList sorted = inOrder(names);
    for (qsizetype i = 1; i < sorted.size(); ++i)
        QVERIFY2(collatorLess(collator, sorted.at(i - 1), sorted.at(i)),
                 qPrintable(sorted.at(i - 1) + " | " + sorted.at(i)));
}

void NaturalOrderTest::aWalkComesInTheOrderASortWouldGive()
{
    QTemporaryDir dir;
    const QString music = dir.filePath("Music");
    for (const char *name :
         {"B/2.wav", "B/10.wav", "a b.wav", "a/1.wav", "a/z.wav", "A2/x.wav", "a10/x.wav", "ab.wav",
          "Disc 2/01.flac", "Disc 10/01.flac", "disc 1/01.flac"})
        touch(music + "/" + name);
    touch(dir.filePath("Other/b.wav"));
    touch(dir.filePath("Other/a.wav"));
    touch(dir.filePath("single.wav"));
    const auto never = [](const QString &) { return false; };
    const AudioFiles::Collected walked =
        AudioFiles::collect({music, dir.filePath("single.wav"), dir.filePath("Other")}, never);
    QStringList paths;
    // The temporary folder's path and the slash after it are cut off, leaving paths such as
    // "Music/ab.wav".
    for (const AudioFiles::CollectedFile &file : walked.files)
        paths << file.path.mid(dir.path().size() + 1);
    // Within Music the names are in natural order, but the three given paths keep the order they
    // were given in: single.wav stays ahead of Other.
    QCOMPARE(paths,
             (QStringList{"Music/a b.wav", "Music/a/1.wav", "Music/a/z.wav", "Music/A2/x.wav",
                          "Music/a10/x.wav", "Music/ab.wav", "Music/B/2.wav", "Music/B/10.wav",
                          "Music/disc 1/01.flac", "Music/Disc 2/01.flac", "Music/Disc 10/01.flac",
                          "single.wav", "Other/a.wav", "Other/b.wav"}));
    // Sorting what a walk gives changes nothing; sorting it shuffled gives it back.
    AudioFiles::Collected again = walked;
    AudioFiles::sortNaturally(again);
    QCOMPARE(again.files.size(), walked.files.size());
    for (qsizetype i = 0; i < walked.files.size(); ++i)
        QCOMPARE(again.files.at(i).path, walked.files.at(i).path);
    AudioFiles::Collected shuffled = walked;
    // The first 11 files come from Music, index 11 is single.wav and the last two come from Other.
    // Each run is reversed within itself, so these numbers must follow the list of files created
    // above.
    std::reverse(shuffled.files.begin(), shuffled.files.begin() + 11);
    std::reverse(shuffled.files.begin() + 12, shuffled.files.end());
    AudioFiles::sortNaturally(shuffled);
    for (qsizetype i = 0; i < walked.files.size(); ++i)
        QCOMPARE(shuffled.files.at(i).path, walked.files.at(i).path);
    // Two folders of one parent given one after the other are one run in order.
    const AudioFiles::Collected two =
        AudioFiles::collect({dir.filePath("Other"), music + "/B", music + "/a"}, never);
    QStringList joined;
    for (const AudioFiles::CollectedFile &file : two.files)
        joined << file.path.mid(dir.path().size() + 1);
    // Other stays first because it was given first. Music/B was given before Music/a, yet a comes
    // out ahead because the two share a parent.
    QCOMPARE(joined, (QStringList{"Other/a.wav", "Other/b.wav", "Music/a/1.wav", "Music/a/z.wav",
                                  "Music/B/2.wav", "Music/B/10.wav"}));
}

// The guiless main sets up a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(NaturalOrderTest)
#include "tst_naturalorder.moc"
