#pragma once

#include <QTableView>

// The file table: while it is empty, it says how files get into it.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    static QString emptyHint();

protected:
    void paintEvent(QPaintEvent *event) override;
};
