// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>

// The file table: while it is empty, it says how files get into it, or that no file has a
// problem while only those are shown.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    static QString emptyHint();
    // While only the problems are shown and no file has one.
    static QString noProblemsHint();

protected:
    void paintEvent(QPaintEvent *event) override;
    // F2 edits the row's name, whichever of its cells is current: a row is selected whole, so
    // which one is current no one sees.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
};
