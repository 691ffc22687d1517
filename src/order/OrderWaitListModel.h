#pragma once

#include <QAbstractTableModel>

class OrderWaitList;

// The wait list grid over OrderWaitList: 14 columns, "삭제" a picture cell. Orders with files
// that are gone or changed since they were queued show in red with a tooltip that says so.
class OrderWaitListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 14;
    enum Column { Delete = 0, CustomerName, OrderKind, Product, Amount, FileCount, TotalSize, Bytes, Memo, DueDate,
                  Favorite, PrintOrderKind, PartnerMade, SetNumber };

    explicit OrderWaitListModel(OrderWaitList &list, QObject *parent = nullptr);

    OrderWaitList &list() { return m_list; }
    static bool isShown(int column);
    static QStringList headers();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    OrderWaitList &m_list;
};
