/*
 * Shows a TransmissionRun's row list as a six-column table without keeping a copy: every call
 * reads m_run.list() directly. The run's listReset and rowChanged signals become a model reset and
 * a whole-row dataChanged. Besides the text, the model gives colours and alignment, and it exposes
 * each row's state and percentage through StateRole and PercentRole, which
 * TransmissionStatusDelegate reads to paint its progress bar.
 */
#include "transmit/TransmissionListModel.h"

#include "transmit/TransmissionRun.h"
#include "transmit/UploadNaming.h"

#include <QApplication>
#include <QBrush>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

using namespace Qt::StringLiterals;

namespace {

// Indexed by Column; headerData returns an empty string for a section outside the list.
const QStringList kHeaders = {u"주문번호"_s, u"상태"_s, u"파일명"_s, u"파일크기"_s, u"실패사유"_s, u"aFileIndex"_s};

}  // namespace

TransmissionListModel::TransmissionListModel(const TransmissionRun &run, QObject *parent)
    : QAbstractTableModel(parent)
    , m_run(run)
{
    // the run has replaced its rows when it says so
    connect(&run, &TransmissionRun::listReset, this, [this] {
        // An empty begin/end pair is enough: the rows have already changed inside the run, and the
        // reset makes views read rowCount and every cell again.
        beginResetModel();
        endResetModel();
    });
    connect(&run, &TransmissionRun::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); });
}

int TransmissionListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_run.list().rows.size());
}

int TransmissionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransmissionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return kHeaders.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant TransmissionListModel::data(const QModelIndex &index, int role) const
{
    // Guards against a view asking for a row the run dropped before the reset arrived.
    if (!index.isValid() || index.row() >= m_run.list().rows.size())
        return {};
    const TransmissionRow &row = m_run.list().rows[index.row()];
    const bool sent = row.state == TransmissionRow::State::Sent;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case OrderNumber: return row.orderLabel;
        case Status: return TransmissionRow::stateText(row.state);
        case FileName: return row.fileName;
        case FileSize: return UploadNaming::fileSizeText(row.bytes);
        case Reason: return row.reason;
        case FileIndex: return row.fileIndex;
        }
        return {};
    case Qt::ToolTipRole:
        // The reason shows as a tooltip on every cell of a row that has one.
        return row.reason.isEmpty() ? QVariant() : QVariant(row.reason);
    case Qt::BackgroundRole:
        if (index.column() == Status && sent)
            return QBrush(QColor(0, 0, 128));
        if (index.column() == Status && row.state == TransmissionRow::State::Failed)
            return QBrush(QColor(255, 220, 220));
        return {};
    case Qt::ForegroundRole:
        if (index.column() == Status && sent)
            return QBrush(Qt::white);
        return {};
    case Qt::TextAlignmentRole:
        // Sizes are right-aligned; the other columns keep the view's default.
        if (index.column() == FileSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == Status || index.column() == OrderNumber)
            return int(Qt::AlignCenter);
        return {};
    case StateRole:
        return int(row.state);
    case PercentRole:
        return row.percent;
    }
    return {};
}

void TransmissionStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // Read through the role so that the delegate needs only the index; StateRole holds the enum as
    // an int.
    const auto state = TransmissionRow::State(index.data(TransmissionListModel::StateRole).toInt());
    if (index.column() != TransmissionListModel::Status
        || (state != TransmissionRow::State::Making && state != TransmissionRow::State::Sending)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.minimum = 0;
    bar.maximum = 100;
    // A file whose thumbnail is being made shows an empty bar; a file being sent shows its
    // percentage, 0 to 100.
    bar.progress = state == TransmissionRow::State::Making ? 0 : index.data(TransmissionListModel::PercentRole).toInt();
    bar.text = TransmissionRow::stateText(state);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    bar.state = option.state | QStyle::State_Horizontal;
    bar.palette = option.palette;
    bar.fontMetrics = option.fontMetrics;
    // Falls back to the application style when the item has no widget.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}
