#include "order/OrderWaitListModel.h"

#include "catalog/CatalogMath.h"

using namespace Qt::StringLiterals;

OrderWaitListModel::OrderWaitListModel(QObject *parent) : QAbstractTableModel(parent) {}

void OrderWaitListModel::append(const WaitingOrderRow &row)
{
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(row);
    endInsertRows();
    emit totalChanged(totalAmount());
}

void OrderWaitListModel::removeOrder(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    emit totalChanged(totalAmount());
}

void OrderWaitListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit totalChanged(0);
}

qint64 OrderWaitListModel::totalAmount() const
{
    qint64 total = 0;
    for (const WaitingOrderRow &r : m_rows)
        total += CatalogMath::fromThousands(r.amount);
    return total;
}

bool OrderWaitListModel::isShown(int column)
{
    return column <= 5 || column == 13;
}

int OrderWaitListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OrderWaitListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrderWaitListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers = {u"삭제"_s, u"고객명"_s, u"주문종류"_s, u"상품명"_s, u"금액"_s,
                                        u"파일갯수"_s, u"전체파일크기"_s, u"Byte"_s, u"주문요구사항"_s,
                                        u"출고예정"_s, u"즐겨찾기"_s, u"단순출력주문종류"_s, u"생산의뢰"_s, u"세트"_s};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant OrderWaitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const WaitingOrderRow &r = m_rows[index.row()];
    if (role == Qt::TextAlignmentRole && (index.column() == 4 || index.column() == 5))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole)
        return index.column() == 0 ? QVariant() : QVariant(u"[더블클릭]=이미지보기"_s);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return u"1"_s;
    case 1: return r.customerName;
    case 2: return r.orderKind;
    case 3: return r.productText;
    case 4: return r.amount;
    case 5: return r.fileCount;
    case 6: return r.totalSize;
    case 7: return QString::number(r.bytes);
    case 8: return r.memo;
    case 9: return r.dueDate;
    case 10: return r.favorite ? u"1"_s : u"0"_s;
    case 11: return r.printOrderKind;
    case 12: return r.partnerMade ? u"1"_s : u"0"_s;
    case 13: return r.setNumber;
    default: return {};
    }
}
