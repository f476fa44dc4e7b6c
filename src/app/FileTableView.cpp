// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableView.h"

#include "FileTableFilter.h"
#include "FileTableModel.h"

#include <QPainter>

// Paints a hint over the table while its model has no rows, and steers the edit key to the name
// column. Which hint appears depends on the rows behind the filter model, which tell a list that
// is filtered out from one that is empty.
QString FileTableView::emptyHint()
{
    return tr("Drop files or folders here, or use Add Files… / Add Folder…");
}

QString FileTableView::noProblemsHint()
{
    return tr("No file has a problem. Edit › Show Only Problems shows every file again.");
}

void FileTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    // Rows hidden by the look at the problems are not an empty list.
    const auto *filter = qobject_cast<const FileTableFilter *>(model());
    // With 3 source rows and none passing the filter this is true; where the model is no
    // FileTableFilter, the cast gives null and the empty hint is drawn.
    const bool hidden = filter && filter->sourceModel() && filter->sourceModel()->rowCount() > 0;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
                     Qt::AlignCenter | Qt::TextWordWrap, hidden ? noProblemsHint() : emptyHint());
}

bool FileTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Other triggers keep the cell they came from.
    if (trigger == EditKeyPressed && index.isValid() &&
        index.column() != FileTableModel::NameColumn) {
        const QModelIndex name = index.siblingAtColumn(FileTableModel::NameColumn);
        setCurrentIndex(name);
        return QTableView::edit(name, trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}
