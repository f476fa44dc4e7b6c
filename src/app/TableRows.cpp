// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableRows.h"

#include <QAbstractProxyModel>

namespace TableRows
{

QModelIndex tableIndex(const QAbstractItemView *table, qsizetype row)
{
    QAbstractItemModel *model = table ? table->model() : nullptr;
    if (!model)
        return {};
    // A sorting or filtering proxy numbers its rows differently, so the list row is looked up in
    // the source model and then mapped.
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        return proxy->mapFromSource(proxy->sourceModel()->index(int(row), 0));
    return model->index(int(row), 0);
}

int listRow(const QModelIndex &index)
{
    // An invalid index has no model, so it falls through to row -1.
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        return proxy->mapToSource(index).row();
    return index.row();
}

} // namespace TableRows
