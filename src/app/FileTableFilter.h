// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

// The file table as it is shown: sorted by the column the user picked (names and folders in
// natural order, the status by how much it needs a look), and, on demand, only the files with
// a problem. The list itself, and the order a batch takes it in, stay as they are.
class FileTableFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit FileTableFilter(QObject *parent = nullptr);

    bool problemsOnly() const { return m_problemsOnly; }
    void setProblemsOnly(bool only);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QCollator m_collator;
    bool m_problemsOnly = false;
};
