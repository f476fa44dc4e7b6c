// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QModelIndex>

class QAbstractItemView;

// Between the rows of the input list and the table that shows them: the table may show the list
// sorted, or only part of it.
namespace TableRows
{

// The table's index of a list row; invalid where the table hides it.
QModelIndex tableIndex(const QAbstractItemView *table, qsizetype row);
// The list row of a table's index.
int listRow(const QModelIndex &index);
// Whether test holds for the list row of any row in the table's view.
template <typename Test> bool anyShownRow(const QAbstractItemView *table, Test &&test);

} // namespace TableRows

#include <QAbstractItemView>

template <typename Test> bool TableRows::anyShownRow(const QAbstractItemView *table, Test &&test)
{
    if (!table || !table->model())
        return false;
    const int top = table->indexAt(QPoint(0, 0)).row();
    if (top < 0)
        return false;
    int bottom = table->indexAt(QPoint(0, table->viewport()->height() - 1)).row();
    if (bottom < 0)
        bottom = table->model()->rowCount() - 1;
    for (int shown = top; shown <= bottom; ++shown)
        if (test(listRow(table->model()->index(shown, 0))))
            return true;
    return false;
}
