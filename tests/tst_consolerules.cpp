// SPDX-License-Identifier: GPL-3.0-or-later
// The console rules: append at the end, prefix removal, trimming, font, scrolling.
#include "app/Console.h"
#include "core/ConsoleText.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

namespace
{

// Removal exactly as first described: search from the start, remove, search again.
QString literalRemoval(QString text, const QString &pattern)
{
    // The search starts from the front each time because a removal can join its two sides into a
    // new occurrence: "aab:b:" without the "ab:" at 1 becomes "ab:", which goes too. The pattern
    // must not be empty, since an empty one is found at 0 forever and the loop would not end.
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern))
        text.remove(at, pattern.size());
    return text;
}

// bounded() leaves out its upper end, so the 1 added to maxLength makes that length possible, and
// 0 gives an empty string. The alphabet must hold at least one character.
QString randomText(QRandomGenerator &random, const QString &alphabet, int maxLength)
{
    QString text;
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

} // namespace

class ConsoleRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void appendKeepsEveryLineALine();
    void trimmingKeepsTheNewestLinesWithinTheLimit();
    void removalMatchesTheLiteralAlgorithm_data();
    void removalMatchesTheLiteralAlgorithm();
    void removalMatchesTheLiteralAlgorithmOnGeneratedConsoles();
    void viewShowsExactlyTheConsoleText();
    void aNulByteHidesNothingAfterIt();
    void fontIsMonospacedAtTenPoints();
    void scrollToEndShowsTheLastLine();
};

void ConsoleRulesTest::appendKeepsEveryLineALine()
{
    // Each string goes at the end, so a line sox ended stays ended: two messages never glue.
    ConsoleText console;
    console.append("abc\n");
    QCOMPARE(console.text(), QStringLiteral("abc\n"));
    console.append("def\n");
    QCOMPARE(console.text(), QStringLiteral("abc\ndef\n"));
    console.append("\nFinished.\n");
    QCOMPARE(console.text(), QStringLiteral("abc\ndef\n\nFinished.\n"));
    console.clear();
    console.append("xy");
    console.append("z");
    QCOMPARE(console.text(), QStringLiteral("xyz"));
}

void ConsoleRulesTest::trimmingKeepsTheNewestLinesWithinTheLimit()
{
    ConsoleText console;
    // Each line is 9 characters with its line break, so the console holds 900. That is under the
    // limit of 1000, where nothing is trimmed, and over the limit of 500, where it is.
    for (int line = 0; line < 100; ++line)
        console.append(QStringLiteral("line %1\n").arg(line, 3, 10, QChar('0')));
    QVERIFY(!console.trimFront(1000));
    const auto edit = console.trimFront(500);
    QVERIFY(edit);
    QCOMPARE(edit->position, 0);
    // Down to three quarters of the limit, cut at a line start, with a line that says so.
    QVERIFY(console.text().startsWith("[Earlier output was trimmed.]\nline "));
    // Three quarters of 500 is 375, which has room for 41 whole lines of 9 characters. The further
    // 40 leave space for the notice, 30 characters with its line break.
    QVERIFY(console.text().size() <= 375 + 40);
    QVERIFY(console.text().endsWith("line 099\n"));
    // The prefix removal still sees the whole trimmed text.
    console.append("/s: x\n");
    console.removeAll("/s:");
    QVERIFY(console.text().endsWith("line 099\n x\n"));
}

void ConsoleRulesTest::removalMatchesTheLiteralAlgorithm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString sox = QStringLiteral("/usr/bin/sox:");
    QTest::newRow("twice") << sox + " a " + sox + " b" << sox << " a  b";
    QTest::newRow("none") << "/usr/bin/sox INFO x" << sox << "/usr/bin/sox INFO x";
    // Taking the pattern out of the middle joins "/usr/bin/s" and "ox:!" into "/usr/bin/sox:!", a
    // new occurrence that must go as well, leaving "!".
    QTest::newRow("appears once another is removed") << "/usr/bin/s" + sox + "ox:!" << sox << "!";
    QTest::newRow("nested") << "aab:b:"
                            << "ab:"
                            << "";
    QTest::newRow("nested, one left") << "aab:b:b:"
                                      << "ab:"
                                      << "b:";
    // The two occurrences share their middle "a". Removing the first, at 0, leaves "ba", so the
    // second no longer exists.
    QTest::newRow("overlapping") << "ababa"
                                 << "aba"
                                 << "ba";
    QTest::newRow("empty pattern") << "abc"
                                   << ""
                                   << "abc";
}

void ConsoleRulesTest::removalMatchesTheLiteralAlgorithm()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // literalRemoval would not end on an empty pattern. It is given a character that none of the
    // texts contain instead, which likewise removes nothing.
    QCOMPARE(literalRemoval(text, pattern.isEmpty() ? QStringLiteral("\x01") : pattern), expected);
    ConsoleText console;
    console.append(text + QLatin1Char('\n'));
    console.removeAll(pattern);
    QCOMPARE(console.text(), expected + QLatin1Char('\n'));
}

void ConsoleRulesTest::removalMatchesTheLiteralAlgorithmOnGeneratedConsoles()
{
    // Appends and removals interleaved, as a batch does them, over a tiny alphabet so that
    // occurrences nest and overlap often; the text is checked against the literal algorithm
    // applied to the whole console every time.
    QRandomGenerator random(20261218);
    const QStringList patterns{"ab:", "aa", "a:b:a", "/s:"};
    for (int round = 0; round < 400; ++round) {
        const QString pattern = patterns.at(round % patterns.size());
        ConsoleText console;
        QString expected;
        for (int step = 0; step < 30; ++step) {
            const QString chunk = randomText(random, "ab:/s", 12);
            // A chunk can end partway through the pattern and the next can complete it, so
            // removeAll must also find occurrences that span two appends.
            console.append(chunk);
            expected.append(chunk);
            // Removal runs in about two steps of three. Where it is skipped, several chunks pile
            // up before the next removal has to deal with them together.
            if (random.bounded(3) != 0) {
                console.removeAll(pattern);
                expected = literalRemoval(expected, pattern);
            }
            QCOMPARE(console.text(), expected);
        }
    }
}

void ConsoleRulesTest::viewShowsExactlyTheConsoleText()
{
    QPlainTextEdit view;
    Console console(&view);
    // A fixed seed gives the same chunks on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    const QString pattern = QStringLiteral("/x/sox:");
    for (int step = 0; step < 300; ++step) {
        QString chunk = randomText(random, "ab\n\r/x:so\u00e9\u2029", 20);
        // Random characters would seldom spell the whole pattern, so it is added outright now and
        // then to give removeAll something to find.
        if (step % 7 == 0)
            chunk += pattern;
        console.append(chunk);
        if (step % 3 == 0)
            console.removeAll(pattern);
        if (step % 50 == 49)
            console.clear();
        // QPlainTextEdit hands back a paragraph separator as a line break, so the console's text
        // is put into the same form before the two are compared.
        QCOMPARE(view.toPlainText(),
                 QString(console.text()).replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    }
    QVERIFY(!console.text().contains(QLatin1Char('\r')));
}

void ConsoleRulesTest::aNulByteHidesNothingAfterIt()
{
    QPlainTextEdit view;
    Console console(&view);
    console.append(QStringLiteral("before") + QChar(0) + QStringLiteral("after\n"));
    // The zero character is shown as one replacement character, so the length stays the same and
    // the text behind it remains visible.
    const QString shown = QStringLiteral("before\uFFFDafter\n");
    QCOMPARE(view.toPlainText(), shown);
    // What a screen reader gets is the whole text too.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(node && node->textInterface());
    QCOMPARE(node->textInterface()->text(0, node->textInterface()->characterCount()), shown);
}

void ConsoleRulesTest::fontIsMonospacedAtTenPoints()
{
    QPlainTextEdit view;
    Console console(&view);
    console.append("x");
    console.useConsoleFont();
    QCOMPARE(view.font().pointSizeF(), 10.0);
    const QFontMetrics metrics(view.font());
    // In a proportional font four "i" are much narrower than four "M", so equal widths show that
    // the font found is really monospaced.
    QCOMPARE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));
}

void ConsoleRulesTest::scrollToEndShowsTheLastLine()
{
    QPlainTextEdit view;
    view.resize(300, 120);
    view.show();
    Console console(&view);
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    console.append(lines);
    // The view is moved to the top first, so that ending at the bottom must be the work of
    // scrollToEnd.
    view.verticalScrollBar()->setValue(0);
    console.scrollToEnd();
    // If the text fitted the view, the maximum would be 0 and the comparison below would hold
    // without any scrolling.
    QVERIFY(view.verticalScrollBar()->maximum() > 0);
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

QTEST_MAIN(ConsoleRulesTest)
#include "tst_consolerules.moc"
