// SPDX-License-Identifier: GPL-3.0-or-later
// The file table: rows, edits, drops, removal and the Delete key.
#include "TestWindow.h"
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/PlainReason.h"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace
{

// Packs local paths into the URL list that a file drag carries. The caller owns the result and
// must keep it alive while an event built on it is in use, since Qt's drag and drop events store
// only the pointer.
std::unique_ptr<QMimeData> fileDrag(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Creates an empty file, so tests that use it depend on names and folders, not on audio content.
// The parent folders come first because QFile::open creates the file but no missing directory.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Each test works on a fresh window over a scripted platform. It acts through the model, the table
// widget or soxView, then compares two things that may differ: the file list, read by listed(),
// and the rows the model shows. Sorting and the problems filter change the rows but not the list,
// so a row number is an index into the list only while neither is in effect.
class FileTableTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, and again before each row of a data-driven one,
    // so no row sees files or beeps from the row before.
    void init();
    void cleanup();

    void rowsShowTheListInOrder();
    void columnsShowNameAndFolderBelowTheAddedFolder();
    void aHeaderClickSortsNaturallyAndRowsKeepTheirFiles();
    void showingOnlyProblemsIsRemembered();
    void editStoresTheTextUnchangedAndKeepsDuplicateTestsInStep();
    void otherColumnsShowNothingAndDropEdits();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row. Renaming one without the other leaves QFETCH without data.
    void dropIsAllOrNothing_data();
    void dropIsAllOrNothing();
    void droppedFoldersAreWalkedWhateverTheirName();
    void aDropAnywhereOnTheWindowAdds();
    void anEmptyTableSaysHowToFillIt();
    void dropOverTheMiddleAppendsAtTheEnd();
    void onlyFileNameDragsReachTheTable();
    void dropOnTheTableViewAddsAtTheEnd();
    void removeTakesTheSelectedRowsHighestFirst();
    void removeEverythingEmptiesTheTable();
    void removeWithNothingSelectedBeeps();
    void deleteKeyRemovesAndOtherKeysDoNothing_data();
    void deleteKeyRemovesAndOtherKeysDoNothing();
    void deleteKeyInTheTableReachesTheWindow();
    void cursorStaysWhereTheRemovedRowsWere_data();
    void cursorStaysWhereTheRemovedRowsWere();
    void longNamesKeepTheirEndsAndTheTableGrowsWithTheWindow();
    void filesHandedOverByTheDesktopOnlyWriteHere();
    void f2EditsTheNameWhicheverCellIsCurrent_data();
    void f2EditsTheNameWhicheverCellIsCurrent();
    void failedRowsSayWhyInPlainWords_data();
    void failedRowsSayWhyInPlainWords();

private:
    void fill(int count);
    void select(const QList<int> &rows);
    // The files in list order, whatever the table's sorting or filter shows.
    QStringList listed() const { return m_window->soxView->inputFiles(); }
    // Asked of the window on each call, because some tests replace m_window halfway and a kept
    // pointer would then belong to the destroyed window.
    QAbstractItemModel *model() const { return m_window->table()->model(); }
    // The path a shown row stands for, as its name is edited.
    static QString pathOf(const QModelIndex &index)
    {
        // Going through the sibling lets callers pass a cell of any column. The edit role gives
        // the whole path, where the display role gives only the file name.
        return index.siblingAtColumn(FileTableModel::NameColumn).data(Qt::EditRole).toString();
    }
    // The row counts shown rows, so the answer changes with sorting and filtering.
    QString nameAt(int row) const
    {
        return model()->index(row, FileTableModel::NameColumn).data().toString();
    }

    // Members are destroyed in reverse order, so the window goes before the platform it was built
    // on, even without cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TestWindow> m_window;
};

void FileTableTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_platform = std::make_unique<ScriptedPlatform>();
    // The window is given the platform by reference, so the platform has to exist first and
    // outlive it.
    m_window = std::make_unique<TestWindow>(*m_platform);
}

void FileTableTest::cleanup()
{
    // Same reason in reverse: the window is torn down while its platform is still there.
    m_window.reset();
    m_platform.reset();
    m_dir.reset();
}

// Adds /m/f0.wav up to /m/f(count-1).wav; fill(3) gives f0, f1 and f2. The numbering starts at 0
// on each call, so a second call on the same window would offer paths that are already listed.
void FileTableTest::fill(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/m/f%1.wav").arg(i);
    m_window->soxView->addFilesToArray(paths);
}

// Replaces the selection with the given shown rows. Clearing first matters because each later
// select() only adds. Working on the selection model leaves the current cell where it was, so
// tests about the cursor see only what the removal does to it.
void FileTableTest::select(const QList<int> &rows)
{
    QItemSelectionModel *selection = m_window->table()->selectionModel();
    selection->clearSelection();
    for (const int row : rows)
        selection->select(model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void FileTableTest::rowsShowTheListInOrder()
{
    QCOMPARE(model()->rowCount(), 0);
    fill(3);
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(model()->columnCount(), 4);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(pathOf(model()->index(row, 0)), listed().at(row));
    // Only the name is edited, as the whole path.
    for (int column = 0; column < 4; ++column) {
        const Qt::ItemFlags flags = model()->flags(model()->index(0, column));
        QCOMPARE(bool(flags & Qt::ItemIsEditable), column == FileTableModel::NameColumn);
        // With no cell taking drops itself, a drop over a row cannot count as a drop into that
        // row.
        QVERIFY(!(flags & Qt::ItemIsDropEnabled));
    }
}

void FileTableTest::columnsShowNameAndFolderBelowTheAddedFolder()
{
    const QString music = m_dir->filePath("Music");
    touch(music + "/Album/CD 2/01 Intro.flac");
    touch(music + "/Album/cover.wav");
    m_window->soxView->addFilesToArray({music + "/Album", "/m/single.wav"});
    // Entry 1 is cover.wav, since the walk lists the file in CD 2 first. The edit replaces it, and
    // its old path is missing from the map below, so a different order would fail the lookup.
    m_window->soxView->setObjectValue("/e/edited.wav", "files", 1);
    QCOMPARE(listed().size(), 3);
    const QStringList headers{"Status", "Name", "Folder", "Output"};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
    // Below the added folder, its name first; a file added on its own or edited: its folder.
    const QMap<QString, QStringList> shown{
        {music + "/Album/CD 2/01 Intro.flac", {"01 Intro.flac", "Album/CD 2"}},
        {"/m/single.wav", {"single.wav", "/m"}},
        {"/e/edited.wav", {"edited.wav", "/e"}}};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model()->index(row, 0);
        // Looked up by path, so the check does not depend on row order. An unknown path yields an
        // empty list, which has to be caught before at(0) and at(1) are used.
        const QStringList expected = shown.value(pathOf(index));
        QVERIFY2(!expected.isEmpty(), qPrintable(pathOf(index)));
        QCOMPARE(index.siblingAtColumn(FileTableModel::NameColumn).data().toString(),
                 expected.at(0));
        QCOMPARE(index.siblingAtColumn(FileTableModel::FolderColumn).data().toString(),
                 expected.at(1));
        // Nothing converted yet: no status, no output.
        QCOMPARE(index.data().toString(), QString());
        QCOMPARE(index.siblingAtColumn(FileTableModel::OutputColumn).data().toString(), QString());
    }
}

void FileTableTest::aHeaderClickSortsNaturallyAndRowsKeepTheirFiles()
{
    // Added in the order 10, 2, 1, with one capital T, so list order, plain text order and natural
    // order all differ.
    m_window->soxView->addFilesToArray({"/m/track 10.wav", "/b/Track 2.wav", "/a/track 1.wav"});
    QHeaderView *header = m_window->table()->horizontalHeader();
    const auto click = [header](int column) {
        // Mouse events go to the header's viewport, and the position is taken in its coordinates.
        // Four pixels in from the left edge lands inside the section.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 4, 4));
    };
    const auto shown = [this] {
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row)
            names << nameAt(row);
        return names;
    };
    // Numbers by their value, letters whatever their case; again the other way; then as listed.
    click(FileTableModel::NameColumn);
    // A plain text comparison would give Track 2, track 1, track 10, because a capital T sorts
    // before a small one.
    QCOMPARE(shown(), (QStringList{"track 1.wav", "Track 2.wav", "track 10.wav"}));
    click(FileTableModel::NameColumn);
    QCOMPARE(shown(), (QStringList{"track 10.wav", "Track 2.wav", "track 1.wav"}));
    // A click on another column starts ascending again, here by folder: /a, /b, /m.
    click(FileTableModel::FolderColumn);
    QCOMPARE(shown(), (QStringList{"track 1.wav", "Track 2.wav", "track 10.wav"}));
    // The selected row's own file goes, and the list keeps its order.
    select({2});
    // Shown row 2 is track 10.wav, which is entry 0 of the list. Using the row number as a list
    // index would have removed /a/track 1.wav instead.
    m_window->soxView->removeFile();
    QCOMPARE(listed(), (QStringList{"/b/Track 2.wav", "/a/track 1.wav"}));
    // The removed row was the last one shown, so the cursor goes to the new last row, which holds
    // Track 2.wav.
    QCOMPARE(pathOf(m_window->table()->currentIndex()), QStringLiteral("/b/Track 2.wav"));
    // The folder column is ascending here, so the first click makes it descending and the second
    // returns to list order. With only two states the second click would put track 1.wav first
    // again.
    click(FileTableModel::FolderColumn);
    click(FileTableModel::FolderColumn);
    QCOMPARE(shown(), (QStringList{"Track 2.wav", "track 1.wav"}));
    // The next window sorts the same way, with the columns as wide as they were left.
    click(FileTableModel::NameColumn);
    header->resizeSection(FileTableModel::FolderColumn, 222);
    // The new window is built before the assignment destroys the old one. Both use the same
    // platform, and that is how the settings carry over.
    m_window = std::make_unique<TestWindow>(*m_platform);
    // The old header died with its window, so it is fetched again. The click lambda still holds
    // the old pointer and must not be called from here on, while shown() asks for the model each
    // time and follows the new window.
    header = m_window->table()->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), int(FileTableModel::NameColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(header->sectionSize(FileTableModel::FolderColumn), 222);
    m_window->soxView->addFilesToArray({"/m/track 10.wav", "/a/track 1.wav"});
    QCOMPARE(shown(), (QStringList{"track 1.wav", "track 10.wav"}));
}

void FileTableTest::showingOnlyProblemsIsRemembered()
{
    fill(2);
    auto *problemsOnly = m_window->child<QAction>("actionProblemsOnly");
    QVERIFY(!problemsOnly->isChecked());
    problemsOnly->trigger();
    // No file has a problem: every row hidden, and the table says why it is empty.
    QCOMPARE(model()->rowCount(), 0);
    QCOMPARE(m_platform->settings.value(Settings::problemsOnlyKey).toBool(), true);
    m_window = std::make_unique<TestWindow>(*m_platform);
    QVERIFY(m_window->child<QAction>("actionProblemsOnly")->isChecked());
    // The new window starts with an empty list. This file arrives while the filter is already on,
    // so it has to be hidden as it is added, not just when the filter is switched.
    fill(1);
    QCOMPARE(model()->rowCount(), 0);
    m_window->child<QAction>("actionProblemsOnly")->trigger();
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(m_platform->settings.value(Settings::problemsOnlyKey).toBool(), false);
}

void FileTableTest::editStoresTheTextUnchangedAndKeepsDuplicateTestsInStep()
{
    fill(2);
    const QModelIndex name = model()->index(0, FileTableModel::NameColumn);
    // The spaces at both ends and the option-like "-d" would show up any trimming or splitting of
    // the text.
    QVERIFY(model()->setData(name, QStringLiteral("  not a file -d ")));
    QCOMPARE(listed().at(0), QStringLiteral("  not a file -d "));
    QCOMPARE(name.data().toString(), QStringLiteral("  not a file -d "));
    // The old path is free to be added again; the new text counts as listed.
    m_window->soxView->addFilesToArray({"/m/f0.wav", "  not a file -d "});
    // Two paths were offered and one was added: /m/f0.wav became free through the edit, while the
    // edited text is already entry 0.
    QCOMPARE(listed(), (QStringList{"  not a file -d ", "/m/f1.wav", "/m/f0.wav"}));
    // Two equal entries by edit: removing one leaves the other counted.
    m_window->soxView->setObjectValue("/m/f1.wav", "files", 2);
    select({1});
    m_window->soxView->removeFile();
    // One /m/f1.wav is still listed, so this must add nothing. A plain set of known paths would
    // have forgotten it with the first removal and let it in a second time.
    m_window->soxView->addFilesToArray({"/m/f1.wav"});
    QCOMPARE(listed(), (QStringList{"  not a file -d ", "/m/f1.wav"}));
}

void FileTableTest::otherColumnsShowNothingAndDropEdits()
{
    fill(1);
    SoxView *view = m_window->soxView;
    // These calls go past the model straight to soxView, which tells columns apart by a text
    // identifier. Under "other" a read gives a null value and an edit is dropped without touching
    // the file of that row.
    QVERIFY(view->objectValueForTableColumn("other", 0).isNull());
    view->setObjectValue("/x.wav", "other", 0);
    QCOMPARE(listed(), QStringList{"/m/f0.wav"});
    QCOMPARE(view->objectValueForTableColumn("files", 0), QStringLiteral("/m/f0.wav"));
}

void FileTableTest::dropIsAllOrNothing_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("accepted");
    // No test creates the files named in these rows, so the verdict rests on the extension. Case
    // does not matter, and an empty drop is refused, not accepted as a drop of nothing.
    QTest::newRow("audio files") << QStringList{"/m/a.wav", "/m/b.flac"} << true;
    QTest::newRow("one text file spoils it") << QStringList{"/m/a.wav", "/m/b.txt"} << false;
    QTest::newRow("upper-case extension") << QStringList{"/m/A.WAV", "/m/b.Flac"} << true;
    QTest::newRow("empty drop") << QStringList{} << false;
}

void FileTableTest::dropIsAllOrNothing()
{
    QFETCH(QStringList, paths);
    QFETCH(bool, accepted);
    const auto data = fileDrag(paths);
    // Row -1, column -1 and an invalid parent are what Qt passes for a drop that is not on or
    // between items.
    QCOMPARE(model()->dropMimeData(data.get(), Qt::CopyAction, -1, -1, {}), accepted);
    QCOMPARE(listed(), accepted ? paths : QStringList{});
}

void FileTableTest::droppedFoldersAreWalkedWhateverTheirName()
{
    // The text file inside the folder is merely skipped, whereas one dropped directly refuses the
    // whole drop. The folder live.aif looks like an audio file by name and must still be walked,
    // not listed.
    touch(m_dir->filePath("music/deep/x.wav"));
    touch(m_dir->filePath("music/notes.txt"));
    touch(m_dir->filePath("live.aif/y.wav"));
    const auto folders = fileDrag({m_dir->filePath("music"), m_dir->filePath("live.aif")});
    QVERIFY(model()->dropMimeData(folders.get(), Qt::CopyAction, -1, -1, {}));
    // The folder music was dropped first, yet live.aif comes first in the list: what a folder drop
    // finds does not keep the drop order here.
    QCOMPARE(listed(),
             (QStringList{m_dir->filePath("live.aif/y.wav"), m_dir->filePath("music/deep/x.wav")}));
    QVERIFY2(m_window->statusText().startsWith("Added 2 files from"),
             qPrintable(m_window->statusText()));

    // The extension would do, but the URL names no local file, so the drop is refused.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.wav")});
    QVERIFY(!model()->dropMimeData(&remote, Qt::CopyAction, -1, -1, {}));
}

void FileTableTest::aDropAnywhereOnTheWindowAdds()
{
    touch(m_dir->filePath("album/01 a.flac"));
    // Over the console, which takes no drops of its own: the window takes it.
    auto *console = m_window->child<QPlainTextEdit>("textBox");
    const QPoint at = console->rect().center();
    const auto data = fileDrag({m_dir->filePath("album")});
    // The event is sent to the window itself, so the console's centre has to be mapped into window
    // coordinates.
    QDragEnterEvent enter(console->mapTo(m_window->window.get(), at), Qt::CopyAction, data.get(),
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window->window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(console->mapTo(m_window->window.get(), at), Qt::CopyAction, data.get(),
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window->window.get(), &drop);
    QCOMPARE(listed(), QStringList{m_dir->filePath("album/01 a.flac")});
    // sendEvent skips Qt's search for the widget under the cursor. In a real drag, a console or
    // viewport that accepted drops would get the event before the window, so this check covers
    // what the direct sends above cannot.
    QVERIFY(!console->acceptDrops() && !console->viewport()->acceptDrops());

    const auto refused = fileDrag({m_dir->filePath("album/notes.txt")});
    QDropEvent refusedDrop(QPoint(5, 5), Qt::CopyAction, refused.get(), Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(m_window->window.get(), &refusedDrop);
    QCOMPARE(listed().size(), 1);
}

void FileTableTest::anEmptyTableSaysHowToFillIt()
{
    m_window->window->resize(900, 700);
    m_window->window->show();
    // Only a window that is really on screen has its final layout, and the height and pixels below
    // depend on it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window->window.get()));
    QWidget *viewport = m_window->table()->viewport();
    // The list has the room, at the default size too: more than a few rows.
    QVERIFY2(viewport->height() > 150, qPrintable(QString::number(viewport->height())));
    // Tells whether anything is drawn across the middle of the list. The background colour is
    // sampled near the bottom left corner, then every second pixel in a band of 16 lines is
    // compared with it. More than 10 differing samples count as text. This needs the height
    // checked above: in a very low list a single row could reach the band or the corner.
    const auto hinted = [viewport] {
        const QImage shot = viewport->grab().toImage();
        const QColor base = shot.pixelColor(2, shot.height() - 2);
        int differing = 0;
        // Around the middle, where the hint stands and a single row does not reach.
        for (int y = shot.height() / 2 - 8; y < shot.height() / 2 + 8; y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                differing += shot.pixelColor(x, y) != base;
        return differing > 10;
    };
    QVERIFY(hinted());
    fill(1);
    viewport->repaint();
    QVERIFY(!hinted());
}

void FileTableTest::dropOverTheMiddleAppendsAtTheEnd()
{
    fill(4);
    const auto data = fileDrag({"/d/z.wav", "/d/y.ogg"});
    // Row 1 asks for a place in the middle and is ignored. The files become entries 4 and 5 in the
    // order they were dropped, z before y.
    QVERIFY(model()->dropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
    QCOMPARE(listed().mid(4), (QStringList{"/d/z.wav", "/d/y.ogg"}));
    QCOMPARE(model()->rowCount(), 6);
}

void FileTableTest::onlyFileNameDragsReachTheTable()
{
    const auto files = fileDrag({"/m/a.txt"});
    // This question is asked while the drag hovers, and it looks only for file URLs: a .txt file
    // passes here, although dropMimeData refuses it. Plain text that happens to read like a path
    // does not pass.
    QVERIFY(model()->canDropMimeData(files.get(), Qt::CopyAction, 0, 0, {}));
    QMimeData text;
    text.setText("/m/a.wav");
    QVERIFY(!model()->canDropMimeData(&text, Qt::CopyAction, 0, 0, {}));
    QVERIFY(model()->supportedDropActions() & Qt::CopyAction);
    // A line between two rows would point at a place that the drop does not use.
    QVERIFY(!m_window->table()->showDropIndicator());
}

void FileTableTest::dropOnTheTableViewAddsAtTheEnd()
{
    // Through the view, as a file manager's drag arrives: over a row, the whole table takes it.
    fill(3);
    QWidget *viewport = m_window->table()->viewport();
    // visualRect gives viewport coordinates, so the events below go to the viewport and not to the
    // table around it.
    const QPoint overRow = m_window->table()->visualRect(model()->index(1, 0)).center();
    const auto data = fileDrag({"/d/new.flac"});
    // Enter, move and drop follow the order of a real drag. The first two are checked one by one,
    // because a refusal at either would keep a real drop from arriving.
    QDragEnterEvent enter(overRow, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(overRow, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(overRow, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QCOMPARE(listed(), (QStringList{"/m/f0.wav", "/m/f1.wav", "/m/f2.wav", "/d/new.flac"}));
}

void FileTableTest::removeTakesTheSelectedRowsHighestFirst()
{
    fill(6);
    select({1, 3, 4});
    // The spies start after fill(), so they count only what the removal emits.
    QSignalSpy removals(model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    m_window->button("removeButton")->click();
    QCOMPARE(listed(), (QStringList{"/m/f0.wav", "/m/f2.wav", "/m/f5.wav"}));
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(m_platform->beeps, 0);
    // One removal per block of adjacent rows, the lower block last; the rest stays in place.
    QCOMPARE(removals.size(), 2);
    QCOMPARE(removals.at(0).at(1).toInt(), 3);
    QCOMPARE(removals.at(0).at(2).toInt(), 4);
    QCOMPARE(removals.at(1).at(1).toInt(), 1);
    QCOMPARE(removals.at(1).at(2).toInt(), 1);
    // A model reset would also have emptied the list correctly, but it makes the view lose its
    // selection and current cell.
    QCOMPARE(resets.size(), 0);
}

void FileTableTest::removeEverythingEmptiesTheTable()
{
    fill(5);
    m_window->table()->selectAll();
    m_window->soxView->removeFile();
    QVERIFY(listed().isEmpty());
    QCOMPARE(model()->rowCount(), 0);
}

void FileTableTest::removeWithNothingSelectedBeeps()
{
    m_window->soxView->removeFile();
    QCOMPARE(m_platform->beeps, 1);
    fill(2);
    // The beep depends on the selection and not on the list being empty: two files are listed here
    // and both stay.
    m_window->table()->clearSelection();
    m_window->soxView->removeFile();
    QCOMPARE(m_platform->beeps, 2);
    QCOMPARE(listed().size(), 2);
}

void FileTableTest::deleteKeyRemovesAndOtherKeysDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<int>("beeps");
    // Character 127 is what makes a press count. The last row sends the Delete key without it and
    // removes nothing.
    QTest::newRow("delete") << int(Qt::Key_Delete) << QString(QChar(127)) << 1 << 0;
    QTest::newRow("letter") << int(Qt::Key_A) << QStringLiteral("a") << 2 << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << QStringLiteral("\b") << 2 << 0;
    QTest::newRow("no text") << int(Qt::Key_Delete) << QString() << 2 << 0;
}

void FileTableTest::deleteKeyRemovesAndOtherKeysDoNothing()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, remaining);
    QFETCH(int, beeps);
    fill(2);
    select({0});
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // Handed straight to the window, so neither focus nor the table plays a part here.
    m_window->window->keyDown(&press);
    QCOMPARE(listed().size(), remaining);
    QCOMPARE(m_platform->beeps, beeps);

    m_window->table()->clearSelection();
    QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, text);
    m_window->window->keyDown(&again);
    // With nothing selected, only the press that removed a file before reaches the removal again,
    // and it beeps. The other presses stop earlier and are silent. One file remaining marks the
    // delete row.
    QCOMPARE(m_platform->beeps, remaining == 1 ? 1 : 0);
}

void FileTableTest::cursorStaysWhereTheRemovedRowsWere_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("afterDown");
    // Of f0 to f5, rows 2 and 3 go. f4 moves up into row 2 and becomes current, and Down leads to
    // f5.
    QTest::newRow("a block in the middle") << QList<int>{2, 3} << "/m/f4.wav"
                                           << "/m/f5.wav";
    // Rows 1 and 4 go, leaving f0, f2, f3, f5. The cursor takes the place of the lower block, row
    // 1, which now holds f2.
    QTest::newRow("two blocks") << QList<int>{1, 4} << "/m/f2.wav"
                                << "/m/f3.wav";
    // Nothing follows the removed rows, so the cursor falls back to the last one left, and Down
    // has nowhere to go.
    QTest::newRow("the last rows") << QList<int>{4, 5} << "/m/f3.wav"
                                   << "/m/f3.wav";
}

void FileTableTest::cursorStaysWhereTheRemovedRowsWere()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, current);
    QFETCH(QString, afterDown);
    fill(6);
    m_window->table()->setFocus();
    select(selected);
    // The Delete key as the desktop sends it, with its character.
    QTest::sendKeyEvent(QTest::Click, m_window->table(), Qt::Key_Delete, QChar(127),
                        Qt::NoModifier);
    QCOMPARE(listed().size(), 6 - selected.size());
    QCOMPARE(pathOf(m_window->table()->currentIndex()), current);
    // A real key press shows that the keyboard continues from the reported row, and not from the
    // top of the table.
    QTest::keyClick(m_window->table(), Qt::Key_Down);
    QCOMPARE(pathOf(m_window->table()->currentIndex()), afterDown);
}

void FileTableTest::longNamesKeepTheirEndsAndTheTableGrowsWithTheWindow()
{
    QCOMPARE(m_window->table()->textElideMode(), Qt::ElideMiddle);
    m_window->window->resize(900, 700);
    // The layout follows the resize through the event loop, so the height is read only after it
    // has run.
    QTest::qWait(50);
    const int small = m_window->table()->height();
    m_window->window->resize(900, 1400);
    QTest::qWait(50);
    const int tall = m_window->table()->height();
    const int console = m_window->child<QPlainTextEdit>("textBox")->height();
    // The extra height is shared between the table and the console.
    QVERIFY2(tall > small + 200, qPrintable(QStringLiteral("%1 -> %2").arg(small).arg(tall)));
    QVERIFY2(tall > console / 2,
             qPrintable(QStringLiteral("%1, console %2").arg(tall).arg(console)));
}

void FileTableTest::deleteKeyInTheTableReachesTheWindow()
{
    fill(3);
    select({2});
    m_window->table()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    // Sent to the table, not the window: the table must pass the key on for the file to go.
    QCoreApplication::sendEvent(m_window->table(), &press);
    QCOMPARE(listed(), (QStringList{"/m/f0.wav", "/m/f1.wav"}));
}

void FileTableTest::filesHandedOverByTheDesktopOnlyWriteHere()
{
    fill(1);
    QFileOpenEvent open(QStringLiteral("/m/other.wav"));
    // Qt delivers a file handed over by the desktop to the application object, not to a window.
    // All it may do is write the diagnostic once; the list stays as it was.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &open);
    QCOMPARE(m_platform->diagnostics.count("HERE"), 1);
    QCOMPARE(listed(), QStringList{"/m/f0.wav"});
}

void FileTableTest::f2EditsTheNameWhicheverCellIsCurrent_data()
{
    // A row is selected whole: which of its cells is current no one sees.
    QTest::addColumn<int>("column");
    QTest::newRow("status") << int(FileTableModel::StatusColumn);
    QTest::newRow("name") << int(FileTableModel::NameColumn);
    QTest::newRow("folder") << int(FileTableModel::FolderColumn);
}

void FileTableTest::f2EditsTheNameWhicheverCellIsCurrent()
{
    QFETCH(int, column);
    fill(3);
    QTableView *table = m_window->table();
    table->setFocus();
    // Starts on the cell under test, so F2 itself has to move the cursor to the name column of the
    // same row.
    table->setCurrentIndex(model()->index(1, column));
    QTest::keyClick(table, Qt::Key_F2);
    QCOMPARE(table->currentIndex().row(), 1);
    QCOMPARE(table->currentIndex().column(), int(FileTableModel::NameColumn));
    // The editor is a child widget that the table creates when editing begins; without one,
    // findChild gives null.
    auto *editor = table->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    // Editing offers the whole path, although the cell shows only f1.wav.
    QCOMPARE(editor->text(), QStringLiteral("/m/f1.wav"));
}

void FileTableTest::failedRowsSayWhyInPlainWords_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("plain");
    // This message and the next both contain "can't open input file", so the answer has to come
    // from the reason after it.
    QTest::newRow("gone") << "SoX exited with status 2: /usr/bin/sox FAIL formats: can't open "
                             "input file `a.flac': No such file or directory"
                          << "File not found";
    QTest::newRow("not audio, as sox says it")
        << "SoX exited with status 2: /usr/bin/sox FAIL formats: can't open input file `a.wav': "
           "WAVE: RIFF header not found"
        << "Not an audio file SoX can read";
    QTest::newRow("damaged, as ffmpeg says it")
        << "the decoder ffmpeg exited with status 1: file:/in/a.m4a: Invalid data found when "
           "processing input"
        << "Damaged or incomplete file";
    // An empty answer means that no plainer wording is known for the message.
    QTest::newRow("nothing plainer to say") << "SoX exited with status 1"
                                            << "";
}

void FileTableTest::failedRowsSayWhyInPlainWords()
{
    QFETCH(QString, detail);
    QFETCH(QString, plain);
    QCOMPARE(PlainReason::of(detail), plain);
}

// The moc output is included below because the Q_OBJECT class is declared in this .cpp file and
// not in a header.
QTEST_MAIN(FileTableTest)
#include "tst_filetable.moc"
