// SPDX-License-Identifier: GPL-3.0-or-later
// Output names made from tags by a pattern: what a tag holds never changes what the path does.
#include "core/OutputNaming.h"
#include "core/TagNaming.h"

#include <QTest>

using TagNaming::Fields;

// Checks how tag fields and a pattern become output paths, what happens when such a path is
// already taken, and how names are changed for devices. Only strings are compared; no test here
// makes a file. Each table method ending in _data feeds the test of the same name, one run for
// each row. Fields are filled by position, and the declaration below lets QTest carry them in a
// column and QFETCH take them out again.
Q_DECLARE_METATYPE(Fields)

class TagNamingTest : public QObject
{
    Q_OBJECT

private slots:
    void relativeName_data();
    void relativeName();
    void partsAreCutAtACharacterBoundary();
    void patternProblems();
    void takenNamesFollowThePolicy();
    void namesForDevices_data();
    void namesForDevices();
    void outputsForDevicesChangeOnlyWhatIsBelowTheFolder();
};

void TagNamingTest::relativeName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("name");

    // By position: artist, album artist, album, title, track, disc, date, genre. Only the part
    // before the slash of "3/12" and "2/2" reaches the name, and only the year of the date.
    const Fields full{"Ärtist", "Band", "Album", "Title", "3/12", "2/2", "2021-05-01", "Jazz"};
    // The track is padded to two digits and the disc is not: "3/12" gives 03 and "2/2" gives 2, so
    // "{disc}-{track}" becomes "2-03".
    QTest::newRow("every field") << "{albumartist}/{album}/{disc}-{track} {title} {year} {genre}"
                                 << full << "Band/Album/2-03 Title 2021 Jazz";
    // {name} is no tag: it stands for the "input" that relativeName() passes to every row.
    QTest::newRow("artist, name") << "{artist} - {name}" << full << "Ärtist - input";
    // An empty title falls back to the input's name and an empty track to 00; the others get a
    // fixed "Unknown" text, so no part of the path is left empty.
    QTest::newRow("missing values")
        << "{albumartist}/{album}/{track} {title} {year} {genre}" << Fields{}
        << "Unknown Artist/Unknown Album/00 input "
           "Unknown Year Unknown Genre";
    QTest::newRow("album artist falls back to the artist")
        << "{albumartist}" << Fields{"Solo", "", "", "", "", "", "", ""} << "Solo";
    // Each refused character turns into one underscore, so the slash in "AC/DC" cannot add a
    // folder level.
    QTest::newRow("a slash and control characters in a value")
        << "{artist}/{title}" << Fields{"AC/DC", "", "", "a\nb\tc\x7f", "", "", "", ""}
        << "AC_DC/a_b_c_";
    // Only the leading dot is replaced: ".." gives "_.", "." gives "_" and ".hidden" gives
    // "_hidden". No value can thus name the parent folder or hide the file.
    QTest::newRow("values that would climb out")
        << "{artist}/{album}/{title}" << Fields{"..", "", ".", ".hidden", "", "", "", ""}
        << "_./_/_hidden";
    QTest::newRow("a pattern's own dot parts stay names")
        << "../{artist}/./x" << Fields{"A", "", "", "", "", "", "", ""} << "_/A/_/x";
    // The leading slashes would otherwise make the path absolute, and the trailing ones would
    // leave the file without a name.
    QTest::newRow("empty parts are dropped")
        << "//{artist}//" << Fields{"A", "", "", "", "", "", "", ""} << "A";
}

void TagNamingTest::relativeName()
{
    QFETCH(QString, pattern);
    QFETCH(Fields, fields);
    QFETCH(QString, name);
    // The extension is passed but not part of the result; partsAreCutAtACharacterBoundary() shows
    // what it is needed for.
    QCOMPARE(TagNaming::relativeName(pattern, fields, "input", "mp3"), name);
}

void TagNamingTest::partsAreCutAtACharacterBoundary()
{
    // 200 three-byte characters: 600 bytes.
    const QString long3(200, QChar(0x65e5));
    const QString name = TagNaming::relativeName(
        "{album}/{title}", {"", "", long3, long3, "", "", "", ""}, "input", "flac");
    const QStringList parts = name.split('/');
    QCOMPARE(parts.size(), 2);
    // 255 is 85 characters of three bytes, so a folder fills the limit exactly and nothing is held
    // back for an extension.
    QCOMPARE(parts.at(0).toUtf8().size(), 255);
    // The file's part leaves room for ".flac" and a counter.
    QVERIFY(parts.at(1).toUtf8().size() + 5 + 4 <= 255);
    QCOMPARE(parts.at(1).toUtf8().size() % 3, 0);
    QVERIFY(parts.at(1).startsWith(long3.left(10)));
}

// An empty answer means that the pattern can be used. A blank pattern is refused, and an unknown
// field is quoted with its braces so that the user can find it.
void TagNamingTest::patternProblems()
{
    QVERIFY(TagNaming::patternProblem("{artist}/{title}").isEmpty());
    QVERIFY(!TagNaming::patternProblem(" ").isEmpty());
    QVERIFY(TagNaming::patternProblem("{artst}").contains("{artst}"));
}

void TagNamingTest::takenNamesFollowThePolicy()
{
    const Fields same{"A", "", "B", "Song", "1", "", "", ""};
    const QStringList wanted = OutputNaming::namedOutputs(
        {"/in/one.flac", "/in/two.flac"}, {same, same}, "/out", "{artist}/{title}", ".aac");
    // Both inputs want the same path at this stage: clashes are left to resolve(). The ".aac" type
    // is written into a file named ".m4a".
    QCOMPARE(wanted, (QStringList{"/out/A/Song.m4a", "/out/A/Song.m4a"}));
    const auto exists = [](const QString &path) { return path == "/out/A/Song.m4a"; };
    const QList<OutputNaming::Resolved> renamed =
        OutputNaming::resolve(wanted, {}, OutputNaming::WhenTaken::Rename, exists);
    // Song.m4a is taken according to exists, so the first gets Song1. exists calls Song1 free as
    // well, but the first output already has it, so the second gets Song2.
    QCOMPARE(renamed.at(0).output, QStringLiteral("/out/A/Song1.m4a"));
    QCOMPARE(renamed.at(1).output, QStringLiteral("/out/A/Song2.m4a"));
    const QList<OutputNaming::Resolved> skipped =
        OutputNaming::resolve(wanted, {}, OutputNaming::WhenTaken::Skip, exists);
    QVERIFY(skipped.at(0).skip);
}

void TagNamingTest::namesForDevices_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("safe");
    QTest::newRow("what FAT refuses") << "a?b*c:d<e>f\"g|h\\i.mp3"
                                      << "a_b_c_d_e_f_g_h_i.mp3";
    // The character is added by itself because in "\x01c" the c would be read as one more hex
    // digit.
    QTest::newRow("control characters") << QString("a\tb") + QChar(1) + "c.mp3"
                                        << "a_b_c.mp3";
    // Trimming is done for each folder and for the file's name before its extension; the dot
    // inside "Vol. 1" stays.
    QTest::newRow("parts ending in dots and spaces") << "Best Of.../Vol. 1 /Take 2. .mp3"
                                                     << "Best Of/Vol. 1/Take 2.mp3";
    // A part that trimming leaves empty becomes an underscore, so the folder level and the file's
    // name are kept.
    QTest::newRow("nothing left") << ".../ .mp3"
                                  << "_/_.mp3";
    QTest::newRow("a byte that is not UTF-8") << QString("a") + QChar(0xdc80 + 0xe9) + "b.mp3"
                                              << "a_b.mp3";
    QTest::newRow("characters beyond the BMP stay") << "日本 🎵/ö.mp3"
                                                    << "日本 🎵/ö.mp3";
    // 255 UTF-16 units, less room for a counter; a character beyond the BMP is two of them.
    QTest::newRow("a long name") << QString(300, 'x') + ".flac" << QString(246, 'x') + ".flac";
    // 245 units and the pair make 247, one more than the 246 allowed. Cutting at 246 would leave
    // half a pair, so the whole pair goes and 245 remain.
    QTest::newRow("cut before a pair")
        << QString(245, 'x') + "🎵y.flac" << QString(245, 'x') + ".flac";
    // A folder needs no room for a counter or an extension, so it may use all 255 units.
    QTest::newRow("a long folder") << QString(300, 'f') + "/a.mp3" << QString(255, 'f') + "/a.mp3";
}

void TagNamingTest::namesForDevices()
{
    QFETCH(QString, relative);
    QFETCH(QString, safe);
    QCOMPARE(OutputNaming::deviceSafe(relative), safe);
}

void TagNamingTest::outputsForDevicesChangeOnlyWhatIsBelowTheFolder()
{
    // The output folder is the person's: only what is made below it changes.
    const QStringList beside =
        OutputNaming::wantedOutputs({"/in/What? Live: 1.flac"}, {""}, "/out:x",
                                    OutputNaming::Placement::BesideInput, ".mp3", true);
    // The output folder plays no part with BesideInput; the name is cleaned and "/in/" is kept.
    QCOMPARE(beside, QStringList{"/in/What_ Live_ 1.mp3"});
    const QStringList mirrored =
        OutputNaming::wantedOutputs({"/music/A: B./c?.flac"}, {"/music"}, "/out:x",
                                    OutputNaming::Placement::KeepStructure, ".mp3", true);
    // The path below "/music" is rebuilt under the output folder. "A: B." loses its colon and its
    // last dot, while the colon in "/out:x" stays.
    QCOMPARE(mirrored, QStringList{"/out:x/A_ B/c_.mp3"});
}

QTEST_APPLESS_MAIN(TagNamingTest)
#include "tst_tagnaming.moc"
