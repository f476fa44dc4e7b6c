// SPDX-License-Identifier: GPL-3.0-or-later
// The format controls turned into sox option words, through the real window.
#include "TestWindow.h"
#include "core/OptionWords.h"

#include <QTest>

// Each test sets the window's controls, found by object name, calls the fill method for input or
// output, and only then reads the matching word list. The order of the words counts, since whole
// lists are compared. Two more tests look past the lists, at the rate field's switch and at the
// index limits of the word tables.
class FormatOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void popupsHoldTheItemsTheWordTablesNeed();
    void everyPopupItemSendsItsOwnWords_data();
    void everyPopupItemSendsItsOwnWords();
    void inputListFollowsTheControls_data();
    void inputListFollowsTheControls();
    void outputListFollowsTheControls_data();
    void outputListFollowsTheControls();
    void inputTypeTitledNoneGivesNoTypeWordButNoneUpperCaseDoes();
    void addingIsWrittenOnlyWhenTheOutputRateIsTaken();
    void fillingTwiceGivesTheSameListAndLeavesTheOtherAlone();
    void toggleFlipsTheRateFieldWhateverTheCheckBoxSays();
    void outOfRangeIndexesGiveTheMarker();

private:
    void setInputControls(int type, int encoding, int size, const QString &volume, bool rateOn,
                          const QString &rate);

    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
};

void FormatOptionsTest::init()
{
    // The window refers to the platform, so the platform is made first here and released last in
    // cleanup().
    m_platform = std::make_unique<ScriptedPlatform>();
    m_window = std::make_unique<TestWindow>(*m_platform);
}

void FormatOptionsTest::cleanup()
{
    m_window.reset();
    m_platform.reset();
}

void FormatOptionsTest::popupsHoldTheItemsTheWordTablesNeed()
{
    // The word tables are read by popup index, so the counts must agree with them: 9 encodings use
    // indexes 0 to 8, and index 9 already gives the marker in the last test. An item added to a
    // popup alone would have no word.
    QCOMPARE(m_window->combo("fromDataEncoding")->count(), 9);
    QCOMPARE(m_window->combo("toDataEncoding")->count(), 9);
    QCOMPARE(m_window->combo("fromDataSize")->count(), 6);
    QCOMPARE(m_window->combo("toDataSize")->count(), 6);
    QCOMPARE(m_window->combo("channels")->count(), 4);
    QVERIFY(m_window->combo("fromFormat")->count() > 1);
    const QComboBox *toFormat = m_window->combo("toFormat");
    QVERIFY(toFormat->count() > 1);
    // For output, the item's data and not its label becomes the word after "-t", as in ".wav".
    for (int i = 0; i < toFormat->count(); ++i)
        QVERIFY2(toFormat->itemData(i).toString().startsWith(QLatin1Char('.')),
                 qPrintable(toFormat->itemText(i)));
}

void FormatOptionsTest::everyPopupItemSendsItsOwnWords_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("words");
    // Items are found by label, so a label must match to the character, including the micro sign
    // U+00B5, which is not the Greek letter mu. The first item of each popup stands for "say
    // nothing" and has no words.
    const QList<QPair<QString, QStringList>> encodings{
        {"Default", {}},
        {"Signed integer", {"-e", "signed-integer"}},
        {"Unsigned integer", {"-e", "unsigned-integer"}},
        {"\u00b5-law", {"-e", "u-law"}},
        {"A-law", {"-e", "a-law"}},
        {"MS ADPCM", {"-e", "ms-adpcm"}},
        {"IMA ADPCM", {"-e", "ima-adpcm"}},
        {"GSM full rate", {"-e", "gsm-full-rate"}},
        {"Floating point", {"-e", "floating-point"}}};
    const QList<QPair<QString, QStringList>> sizes{{"Default", {}},
                                                   {"8-bit", {"-b", "8"}},
                                                   {"16-bit", {"-b", "16"}},
                                                   {"32-bit", {"-b", "32"}},
                                                   {"64-bit", {"-b", "64"}}};
    const QList<QPair<QString, QStringList>> channels{{"Unchanged", {}},
                                                      {"Mono", {"-c", "1"}},
                                                      {"Stereo", {"-c", "2"}},
                                                      {"Four channels", {"-c", "4"}}};
    // The popup's name goes into the row name, as in "channels: Mono", because both encoding
    // popups and both size popups share their labels.
    const auto add = [](const char *popup, const QList<QPair<QString, QStringList>> &items) {
        for (const auto &item : items)
            QTest::addRow("%s: %s", popup, qPrintable(item.first))
                << QString::fromLatin1(popup) << item.first << item.second;
    };
    add("fromDataEncoding", encodings);
    add("toDataEncoding", encodings);
    add("fromDataSize", sizes);
    add("toDataSize", sizes);
    add("channels", channels);
}

void FormatOptionsTest::everyPopupItemSendsItsOwnWords()
{
    QFETCH(QString, popup);
    QFETCH(QString, label);
    QFETCH(QStringList, words);
    QComboBox *control = m_window->combo(popup.toLatin1().constData());
    const int index = control->findText(label);
    // findText gives -1 for an unknown label, and setting that index would merely clear the popup,
    // so it is caught here under the label's name.
    QVERIFY2(index >= 0, qPrintable(label));
    control->setCurrentIndex(index);
    m_window->soxView->choices().fillInputFormatOptions();
    m_window->soxView->choices().fillOutputFormatOptions();
    // Both lists were filled, and the popup's prefix tells which one its words belong in.
    if (popup.startsWith("from")) {
        QCOMPARE(m_window->soxView->choices().inputFormatOptions(), words);
    } else {
        const QStringList output = m_window->soxView->choices().outputFormatOptions();
        // The output list starts with "-t" and the type, which are cut off here: "-t", type, "-c",
        // "1" becomes "-c", "1". The input list needs no cut, as its type is left on the first
        // item.
        QCOMPARE(output.mid(2), words);
    }
}

// Enables the rate field directly instead of clicking its check box, so a row can combine any text
// with either state.
void FormatOptionsTest::setInputControls(int type, int encoding, int size, const QString &volume,
                                         bool rateOn, const QString &rate)
{
    m_window->combo("fromFormat")->setCurrentIndex(type);
    m_window->combo("fromDataEncoding")->setCurrentIndex(encoding);
    m_window->combo("fromDataSize")->setCurrentIndex(size);
    m_window->field("volume")->setText(volume);
    m_window->field("fromSampleRate")->setEnabled(rateOn);
    m_window->field("fromSampleRate")->setText(rate);
}

void FormatOptionsTest::inputListFollowsTheControls_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<bool>("rateOn");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("expected");

    const QString automatic = QStringLiteral("Automatic");
    QTest::newRow("everything on its first item")
        << automatic << 0 << 0 << "" << false << "8000" << QStringList{};
    // Index 1 is signed integer and index 2 is 16-bit. The words come out as type, encoding, size,
    // volume, rate.
    QTest::newRow("every option set")
        << "flac" << 1 << 2 << "0.5" << true << "44100"
        << QStringList{"-t", "flac", "-e", "signed-integer", "-b", "16",
                       "-v", "0.5",  "-r", "44100"};
    // Index 8 and index 5 are the last items of their popups, so a word table that is one entry
    // short shows up here.
    QTest::newRow("last encoding and size") << automatic << 8 << 5 << "" << false << ""
                                            << QStringList{"-e", "floating-point", "-b", "64"};
    // Only a completely empty volume is left out. A single space counts as text and is passed on
    // untrimmed.
    QTest::newRow("a blank volume is handed over")
        << automatic << 0 << 0 << " " << false << "" << QStringList{"-v", " "};
    // Whether the field is enabled decides, not what it holds: 48000 in a disabled field gives
    // nothing, and an enabled empty field still gives "-r" followed by an empty word.
    QTest::newRow("disabled rate field with text")
        << automatic << 0 << 0 << "" << false << "48000" << QStringList{};
    QTest::newRow("enabled empty rate field")
        << automatic << 0 << 0 << "" << true << "" << QStringList{"-r", ""};
}

void FormatOptionsTest::inputListFollowsTheControls()
{
    QFETCH(QString, type);
    QFETCH(int, encoding);
    QFETCH(int, size);
    QFETCH(QString, volume);
    QFETCH(bool, rateOn);
    QFETCH(QString, rate);
    QFETCH(QStringList, expected);

    const int typeIndex = m_window->combo("fromFormat")->findText(type);
    QVERIFY(typeIndex >= 0);
    setInputControls(typeIndex, encoding, size, volume, rateOn, rate);
    m_window->soxView->choices().fillInputFormatOptions();
    QCOMPARE(m_window->soxView->choices().inputFormatOptions(), expected);
}

void FormatOptionsTest::outputListFollowsTheControls_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("rateOn");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("expected");

    // Unlike the input list, the output list names its type even when everything else is left
    // alone.
    QTest::newRow("everything on its first item")
        << ".wav" << 0 << 0 << false << "" << 0 << QStringList{"-t", ".wav"};
    QTest::newRow("every option set")
        << ".wav" << 2 << 1 << true << "22050" << 2
        << QStringList{"-t", ".wav", "-e", "unsigned-integer", "-b", "8", "-r", "22050", "-c", "2"};
    // Index 3 stands for four channels, so the word is not simply the index.
    QTest::newRow("four channels")
        << ".wav" << 0 << 0 << false << "" << 3 << QStringList{"-t", ".wav", "-c", "4"};
    QTest::newRow("mono, a-law") << ".wav" << 4 << 0 << false << "" << 1
                                 << QStringList{"-t", ".wav", "-e", "a-law", "-c", "1"};
    QTest::newRow("enabled empty rate field")
        << ".wav" << 0 << 0 << true << "" << 0 << QStringList{"-t", ".wav", "-r", ""};
}

void FormatOptionsTest::outputListFollowsTheControls()
{
    QFETCH(QString, type);
    QFETCH(int, encoding);
    QFETCH(int, size);
    QFETCH(bool, rateOn);
    QFETCH(QString, rate);
    QFETCH(int, channels);
    QFETCH(QStringList, expected);

    // Found by the item's data, unlike the input type, which is found by its label.
    const int typeIndex = m_window->combo("toFormat")->findData(type);
    QVERIFY(typeIndex >= 0);
    m_window->combo("toFormat")->setCurrentIndex(typeIndex);
    m_window->combo("toDataEncoding")->setCurrentIndex(encoding);
    m_window->combo("toDataSize")->setCurrentIndex(size);
    m_window->field("toSampleRate")->setEnabled(rateOn);
    m_window->field("toSampleRate")->setText(rate);
    m_window->combo("channels")->setCurrentIndex(channels);
    m_window->soxView->choices().fillOutputFormatOptions();
    QCOMPARE(m_window->soxView->choices().outputFormatOptions(), expected);
}

void FormatOptionsTest::inputTypeTitledNoneGivesNoTypeWordButNoneUpperCaseDoes()
{
    QComboBox *fromFormat = m_window->combo("fromFormat");
    fromFormat->addItem("none");
    fromFormat->addItem("NONE");
    // The two added items are the last ones, "none" second from the end. The comparison respects
    // case: "none" means no type, while "NONE" is passed on as one.
    fromFormat->setCurrentIndex(fromFormat->count() - 2);
    m_window->soxView->choices().fillInputFormatOptions();
    QCOMPARE(m_window->soxView->choices().inputFormatOptions(), QStringList{});
    fromFormat->setCurrentIndex(fromFormat->count() - 1);
    m_window->soxView->choices().fillInputFormatOptions();
    QCOMPARE(m_window->soxView->choices().inputFormatOptions(), (QStringList{"-t", "NONE"}));
}

void FormatOptionsTest::addingIsWrittenOnlyWhenTheOutputRateIsTaken()
{
    // The rate field is disabled at the start, so this fill takes no rate and writes nothing.
    m_window->soxView->choices().fillOutputFormatOptions();
    QVERIFY(!m_platform->diagnostics.contains("Adding"));
    m_window->field("toSampleRate")->setEnabled(true);
    m_window->soxView->choices().fillOutputFormatOptions();
    // Diagnostics add up over the test, so a count of 1 also shows that the first fill stayed
    // silent.
    QCOMPARE(m_platform->diagnostics.count("Adding"), 1);
}

void FormatOptionsTest::fillingTwiceGivesTheSameListAndLeavesTheOtherAlone()
{
    // Sets all five input options, each giving two words, hence the 10 words at the end.
    setInputControls(1, 1, 1, "2", true, "8000");
    ChoiceControls *view = &m_window->soxView->choices();
    view->fillOutputFormatOptions();
    const QStringList output = view->outputFormatOptions();
    view->fillInputFormatOptions();
    const QStringList input = view->inputFormatOptions();
    // A fill that appended without clearing first would leave 20 words here.
    view->fillInputFormatOptions();
    QCOMPARE(view->inputFormatOptions(), input);
    QCOMPARE(view->outputFormatOptions(), output);
    QCOMPARE(input.size(), 10);
}

void FormatOptionsTest::toggleFlipsTheRateFieldWhateverTheCheckBoxSays()
{
    QLineEdit *rate = m_window->field("fromSampleRate");
    QCheckBox *rateSwitch = m_window->checkBox("fromSampleRateSwitch");
    QVERIFY(!rate->isEnabled());
    // A click toggles the field, and at this point box and field still agree.
    rateSwitch->click();
    QVERIFY(rate->isEnabled());
    QVERIFY(rateSwitch->isChecked());

    // Out of step: the field follows the toggles, never the box's state.
    rateSwitch->setChecked(false);
    m_window->soxView->choices().toggleFromSampleRate();
    QVERIFY(!rate->isEnabled());
    m_window->soxView->choices().toggleFromSampleRate();
    QVERIFY(rate->isEnabled());

    QLineEdit *toRate = m_window->field("toSampleRate");
    // Two clicks cancel out, so the field is disabled again as at the start.
    m_window->checkBox("toSampleRateSwitch")->click();
    m_window->checkBox("toSampleRateSwitch")->click();
    QVERIFY(!toRate->isEnabled());
}

void FormatOptionsTest::outOfRangeIndexesGiveTheMarker()
{
    // -1 is the index of a QComboBox with nothing chosen, and 9 is the first one past the nine
    // encodings.
    for (const int index : {-1, 9, 100})
        QCOMPARE(OptionWords::encodingWord(index), OptionWords::noOption);
    QCOMPARE(OptionWords::sizeWord(6), OptionWords::noOption);
    QCOMPARE(OptionWords::channelWord(4), OptionWords::noOption);
    // The last valid index still gives its word, so the limit lies exactly between 3 and 4.
    QCOMPARE(OptionWords::channelWord(3), QStringLiteral("4"));
}

// The class with Q_OBJECT is declared in this .cpp file, so its moc output has to be included at
// the end.
QTEST_MAIN(FormatOptionsTest)
#include "tst_formatoptions.moc"
