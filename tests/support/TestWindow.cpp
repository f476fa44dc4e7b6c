// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestWindow.h"

#include "app/FileTableModel.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>

// Launches the real window on a scripted platform, then drives and reads it through its child
// widgets. The constructor keeps the launch order: will-finish, show, did-finish. The platform is
// passed twice because it serves as both the machine and the dialogs. run() clicks and leaves the
// waiting to waitForIdle(), while the text checks walk the widgets and return what they find for a
// test to compare.
TestWindow::TestWindow(ScriptedPlatform &platform)
    : window(std::make_unique<SoxWindow>(platform, platform)), soxView(window->soxView())
{
    soxView->applicationWillFinishLaunching();
    window->show();
    soxView->applicationDidFinishLaunching();
}

namespace
{

// Texts by the key that their mnemonic gives, and the clashes among them.
QStringList clashes(const QStringList &texts)
{
    // "&Edit" and "&Encoding:" both land under Alt+E and make one line; a text without a mnemonic
    // has an empty key and is left out.
    QMap<QString, QStringList> byKey;
    for (const QString &text : texts) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            byKey[key.toString()] << text;
    }
    QStringList found;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            found << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return found;
}

} // namespace

QStringList TestWindow::mnemonicClashes() const
{
    // Items are compared only within their own menu, but menu titles share one pool with labels,
    // buttons and boxes, since those compete for the same Alt keys.
    QStringList windowTexts;
    QStringList found;
    for (QAction *menu : window->menuBar()->actions()) {
        windowTexts << menu->text();
        if (menu->menu()) {
            QStringList items;
            for (const QAction *item : menu->menu()->actions())
                items << item->text();
            found << clashes(items);
        }
    }
    for (const QLabel *label : window->findChildren<QLabel *>())
        windowTexts << label->text();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        windowTexts << button->text();
    for (const QGroupBox *box : window->findChildren<QGroupBox *>())
        windowTexts << box->title();
    return found << clashes(windowTexts);
}

QStringList TestWindow::shownNames() const
{
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QGroupBox *box : window->findChildren<QGroupBox *>())
        texts << box->title();
    for (const QAction *action : window->findChildren<QAction *>())
        texts << action->text();
    QStringList names;
    // Each text is taken by value because it is edited: "&Encoding:" becomes "Encoding".
    for (QString text : std::as_const(texts)) {
        text.remove(QLatin1Char('&'));
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        names << text.trimmed();
    }
    return names;
}

QStringList TestWindow::cutTexts() const
{
    QStringList cut;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->isVisibleTo(window.get()))
            continue;
        // initFrom() fills in only the general widget state. The frame is set by hand because the
        // style takes it, and the arrow, off the room for text.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        option.frame = combo->hasFrame();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        if (combo->fontMetrics().horizontalAdvance(combo->currentText()) > field.width())
            cut << combo->objectName() + QStringLiteral(": ") + combo->currentText();
    }
    for (QLineEdit *line : window->findChildren<QLineEdit *>()) {
        const QString text = line->text().isEmpty() ? line->placeholderText() : line->text();
        // The output folder's path may be longer than any window.
        if (!line->isVisibleTo(window.get()) || text.isEmpty() ||
            line->objectName() == QLatin1String("outputPathLine"))
            continue;
        QStyleOptionFrame option;
        option.initFrom(line);
        option.lineWidth = line->hasFrame() ? 1 : 0;
        // With the 4 pixels added below, a field 100 wide shows a text of 96 whole, while one of
        // 97 is listed.
        const QRect field =
            line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line);
        // With the margins a line edit keeps on each side of its text.
        if (line->fontMetrics().horizontalAdvance(text) + 4 > field.width())
            cut << line->objectName() + QStringLiteral(": ") + text;
    }
    return cut;
}

QString TestWindow::statusText() const
{
    return child<QLabel>("statusLine")->text();
}

bool TestWindow::isIdle() const
{
    // Both buttons must agree, so a moment when only one of them has changed does not count as
    // idle.
    return button("runButton")->isEnabled() && !button("cancelButton")->isEnabled();
}

bool TestWindow::waitForIdle(int timeoutMs) const
{
    // The event loop runs without pauses, as in the program: a wait that polls would sleep
    // between reads of a child's output and slow every child down.
    const auto idle = [this] { return isIdle() && !soxView->isRunning(); };
    // Checked first because a batch that has already ended sends no further batchFinished, and the
    // loop would run until the time-out.
    if (!idle()) {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // Queued, the quit comes only after the code that emitted the signal has returned, so what
        // it still changes is in place when idle() is read again.
        QObject::connect(soxView, &SoxView::batchFinished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        loop.exec();
    }
    // The loop ends alike on a time-out and on a finished batch, so the state decides which it
    // was.
    return idle();
}

bool TestWindow::run(int timeoutMs) const
{
    // True means idle, not converted: a Run that starts nothing leaves the window idle and returns
    // at once.
    button("runButton")->click();
    return waitForIdle(timeoutMs);
}

void TestWindow::setJobs(int jobs) const
{
    auto *control = child<QSpinBox>("parallelJobs");
    // The maximum goes up first because setValue() clamps to it: with a maximum of 4, 16 jobs
    // raise it to 16, while 2 jobs leave it at 4.
    control->setMaximum(std::max(control->maximum(), jobs));
    control->setValue(jobs);
}

FileResult::State TestWindow::stateOfRow(int row) const
{
    // The row must exist: an invalid index has no data, which would read as state 0.
    return FileResult::State(
        table()->model()->index(row, 0).data(FileTableModel::ResultStateRole).toInt());
}

QString TestWindow::tipOfRow(int row) const
{
    return table()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
}
