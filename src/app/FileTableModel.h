// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileResult.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QTimer>

class InputFileList;
class InputListEditor;

// Shows the input list as table rows and follows its changes row by row: additions insert rows,
// removals remove them, a result changes its own row. Holds no copy of the list; an edit of a
// path and a drop go to the list's editor.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    FileTableModel(const InputFileList &list, InputListEditor &editor, QObject *parent = nullptr);

    // The result state of a row's last conversion, as an int of FileResult::State.
    static constexpr int ResultStateRole = Qt::UserRole + 1;
    // Why a failed row failed, in a person's words; empty where SoX's words stand alone.
    static constexpr int PlainReasonRole = Qt::UserRole + 2;

    // The columns, in order: the result (icon and word), the file's name (edited as its whole
    // path), its folder below the folder it was added from, and the name its output got.
    enum Column { StatusColumn, NameColumn, FolderColumn, OutputColumn, ColumnCount };
    static inline const QString statusColumn = QStringLiteral("status");
    static inline const QString filesColumn = QStringLiteral("files");
    static inline const QString folderColumn = QStringLiteral("folder");
    static inline const QString outputColumn = QStringLiteral("output");
    // Column identifiers, in column order.
    static const QStringList &columnIdentifiers();
    // Row changes are passed on at most this often, so that a fast batch does not spend its
    // time repainting.
    static constexpr int refreshIntervalMs = 50;
    // Failed, not started, cancelled, skipped or converted with warnings: what a look at the
    // problems shows.
    static bool isProblem(FileResult::State state);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    // Row changes are passed on at most every refresh interval, so that a fast batch does not
    // spend its time repainting.
    void rowChanged(int row);
    void emitPendingRows();
    void resultsCleared();

    const InputFileList &m_list;
    InputListEditor &m_editor;
    QSet<int> m_pendingRows;
    QTimer m_refresh;
};
