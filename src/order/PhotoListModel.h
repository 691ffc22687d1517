#pragma once

#include "catalog/PhotoRows.h"

#include <QAbstractTableModel>

// The photo list grid over the view's PhotoRows: the print and general layouts (29 columns),
// the album layout (16 columns) and the transmission layout. Intake and the edit rules of the
// list call refresh() after changing the rows.
class PhotoListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PhotoListModel(PhotoRows &photos, QObject *parent = nullptr);

    PhotoRows &photos() { return m_photos; }
    void setLayout(PhotoRows::Layout layout);
    void refresh();

    // Header texts of a layout, and whether a column shows in it.
    static QStringList headers(PhotoRows::Layout layout);
    static bool isShown(PhotoRows::Layout layout, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PhotoRows &m_photos;
};
