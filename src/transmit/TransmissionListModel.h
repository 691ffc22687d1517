#pragma once

#include "transmit/TransmissionList.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

class TransmissionRun;

// The transmission file list of a run: "주문번호", "상태", "파일명", "파일크기", the reason of a
// failure, and the hidden "aFileIndex". A sent file's status cell is navy with white text.
class TransmissionListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { OrderNumber = 0, Status = 1, FileName = 2, FileSize = 3, Reason = 4, FileIndex = 5, ColumnCount = 6 };
    static constexpr int StateRole = Qt::UserRole + 1;     // TransmissionRow::State as int
    static constexpr int PercentRole = Qt::UserRole + 2;

    explicit TransmissionListModel(const TransmissionRun &run, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TransmissionRun &m_run;
};

// Lays a progress bar over the status cell of the file being worked on: "생성중" while its
// thumbnail is made, "전송중" with the transfer's percentage while it goes.
class TransmissionStatusDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
