#pragma once

#include "catalog/PhotoRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStyledItemDelegate>

// The photo list grid over the view's PhotoRows: the print and general layouts (29 columns),
// the album layout (16 columns) and the transmission layout. It only shows the rows; an edit
// in the grid is handed on as edited() and the photo list rules change the rows, after which
// the owner calls refresh().
class PhotoListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Columns of the print and general layouts.
    enum Column { Tick = 0, FileName = 1, Size = 2, Quantity = 3, Coating = 4, Unit = 5, Width = 6, Height = 7,
                  FileSize = 8, Bytes = 9, FullPath = 10, Resolution = 11, Edit = 17, GridColumns = 29 };
    // Columns of the album layout that are drop-downs.
    enum AlbumColumn { AlbumKind = 0, AlbumPrintMethod = 1, AlbumCoating = 2, AlbumInner = 3, AlbumStart = 4,
                       AlbumCut = 5, AlbumSize = 6, AlbumPages = 7, AlbumVolumes = 8, AlbumAmount = 9 };
    static constexpr int ChoicesRole = Qt::UserRole + 1;      // QStringList of a drop-down cell
    static constexpr int SeparatorRole = Qt::UserRole + 2;    // true on separator rows

    explicit PhotoListModel(PhotoRows &photos, QObject *parent = nullptr);

    PhotoRows &photos() { return m_photos; }
    void setLayout(PhotoRows::Layout layout);
    void refresh();

    // The header cell of "취소" ("취소" or "선택").
    void setTickHeader(const QString &text);
    // The row shown light blue (-1 none).
    void setHighlightedRow(int row);
    int highlightedRow() const { return m_highlight; }
    // "수량" is read-only text for the print type "인디고".
    void setQuantityReadOnly(bool readOnly);
    void setSizeChoices(const QStringList &sizes);
    void setCoatingChoices(const QStringList &coatings);
    // The album drop-downs: their header -> items.
    void setAlbumChoices(const QHash<QString, QStringList> &choices);

    // Header texts of a layout, and whether a column shows in it.
    static QStringList headers(PhotoRows::Layout layout);
    static bool isShown(PhotoRows::Layout layout, int column);
    bool isSeparator(int row) const;
    bool isTextFileRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // An edit in the grid: the column's header and the new value (a bool for the tick).
    void edited(int row, const QString &column, const QVariant &value);

private:
    QVariant albumData(const QModelIndex &index, int role) const;
    QStringList choicesFor(int column) const;

    PhotoRows &m_photos;
    QString m_tickHeader = QStringLiteral("취소");
    int m_highlight = -1;
    bool m_quantityReadOnly = false;
    QStringList m_sizes;
    QStringList m_coatings;
    QHash<QString, QStringList> m_albumChoices;
};

// Editors of the photo list: drop-downs for cells with choices (applied when picked), a spin
// box for "수량" and numbers with two decimals for "가로" and "세로".
class PhotoListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
