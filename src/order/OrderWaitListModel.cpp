/*
 * Presents OrderWaitList as a flat Qt table whose rows follow the list's change signals and whose
 * cells come from each WaitingOrder. The constructor forwards the list's about-to and done signals
 * to Qt's begin and end calls for rows and resets, so views stay in step with each append, removal
 * and reset. data serves display, alignment, tooltip, colour, icon and accessible text for each
 * cell. An order with a nonzero stale file count colours every cell of its row red.
 */
#include "order/OrderWaitListModel.h"

#include "order/OrderWaitList.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

using namespace Qt::StringLiterals;

OrderWaitListModel::OrderWaitListModel(OrderWaitList &list, QObject *parent) : QAbstractTableModel(parent), m_list(list)
{
    // Each aboutTo signal opens the matching begin call and its partner signal closes it, so the
    // list must send them in pairs around each change or the model's row bookkeeping breaks.
    connect(&list, &OrderWaitList::aboutToAppend, this, [this](int i) { beginInsertRows({}, i, i); });
    connect(&list, &OrderWaitList::appended, this, [this] { endInsertRows(); });
    connect(&list, &OrderWaitList::aboutToRemove, this, [this](int i) { beginRemoveRows({}, i, i); });
    connect(&list, &OrderWaitList::removed, this, [this] { endRemoveRows(); });
    connect(&list, &OrderWaitList::aboutToReset, this, [this] { beginResetModel(); });
    connect(&list, &OrderWaitList::reset, this, [this] { endResetModel(); });
    // Marking files can change the stale count of any row, so the whole grid is refreshed; with no
    // rows index(-1, …) would be invalid, hence the guard.
    connect(&list, &OrderWaitList::filesMarked, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    });
}

QStringList OrderWaitListModel::headers()
{
    // The 14 titles follow the order of the Column enum; headerData's value() gives an empty
    // string for a section past the end.
    return {u"삭제"_s,   u"고객명"_s,   u"주문종류"_s, u"상품명"_s, u"금액"_s,           u"파일갯수"_s, u"전체파일크기"_s,
            u"Byte"_s, u"주문요구사항"_s, u"출고예정"_s, u"즐겨찾기"_s, u"단순출력주문종류"_s, u"생산의뢰"_s, u"세트"_s};
}

bool OrderWaitListModel::isShown(int column)
{
    // Shows Delete through FileCount (0 to 5) plus SetNumber (13), seven columns in all.
    return column <= FileCount || column == SetNumber;
}

int OrderWaitListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_list.count();
}

int OrderWaitListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrderWaitListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant OrderWaitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    const WaitingOrder &w = m_list.at(index.row());
    const int stale = m_list.staleFileCount(index.row() + 1);
    const int c = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        if (c == Amount || c == FileCount)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ToolTipRole:
        if (c == Delete)
            return {};
        if (stale > 0)
            return u"사진 파일 %1개가 없거나 변경되었습니다. 주문을 삭제하고 사진을 다시 선택해 주세요."_s.arg(stale);
        return u"[더블클릭]=이미지보기"_s;
    case Qt::ForegroundRole:
        return stale > 0 ? QVariant(QColor(Qt::red)) : QVariant();
    case Qt::DecorationRole:
        if (c == Delete)
            return QApplication::style()->standardIcon(QStyle::SP_DialogDiscardButton);
        return {};
    case Qt::AccessibleTextRole:
        if (c == Delete)
            return u"삭제"_s;
        // Delete has no display text, so it gets a fixed label; every other cell reuses its
        // display value.
        return data(index, Qt::DisplayRole);
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (c) {
    case Delete: return {};
    case CustomerName: return w.customerName;
    case OrderKind: return w.orderKind;
    case Product: return w.productText;
    case Amount: return w.amount;
    case FileCount: return w.fileCount;
    case TotalSize: return w.totalSize;
    case Bytes: return QString::number(w.bytes);
    case Memo: return w.memo;
    case DueDate: return w.dueDate;
    case Favorite: return w.favorite;
    case PrintOrderKind: return w.printOrderKind;
    case PartnerMade: return w.partnerMade;
    case SetNumber: return w.setNumber;
    default: return {};
    }
}
