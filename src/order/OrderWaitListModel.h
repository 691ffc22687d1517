#pragma once

#include <QAbstractTableModel>

// One queued order as the wait list shows it.
struct WaitingOrderRow
{
    QString customerName;      // "고객명"
    QString orderKind;         // "주문종류": the product group
    QString productText;       // "상품명"
    QString amount;            // "금액", thousands separators allowed
    int fileCount = 0;         // "파일갯수"
    QString totalSize;         // "전체파일크기"
    qint64 bytes = 0;          // "Byte"
    QString memo;              // "주문요구사항"
    QString dueDate;           // "출고예정"
    bool favorite = false;     // "즐겨찾기"
    QString printOrderKind;    // "단순출력주문종류"
    bool partnerMade = false;  // "생산의뢰"
    QString setNumber;         // "세트"
};

// The wait list grid (14 columns). Queueing appends, removal and transmission take rows away;
// totalAmount() is what "주문합계:" shows.
class OrderWaitListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 14;

    explicit OrderWaitListModel(QObject *parent = nullptr);

    const QList<WaitingOrderRow> &orders() const { return m_rows; }
    void append(const WaitingOrderRow &row);
    void removeOrder(int row);
    void clear();
    // The sum of "금액" over every row, separators removed.
    qint64 totalAmount() const;
    static bool isShown(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void totalChanged(qint64 total);

private:
    QList<WaitingOrderRow> m_rows;
};
