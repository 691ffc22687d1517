#include "order/PhotoListModel.h"

#include "catalog/CatalogMath.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace {

const QStringList kGridHeaders = {
    u"취소"_s, u"파일명"_s, u"사이즈"_s, u"수량"_s, u"코팅"_s, u"단위"_s, u"가로"_s, u"세로"_s, u"파일크기"_s,
    u"byte"_s, u"fullpath"_s, u"해상도"_s, u"적정해상도"_s, u"aFileIndex"_s, u"사진단가"_s, u"코팅단가"_s, u"폴더"_s,
    u"수정"_s, u"편집단가"_s, u"무/유테"_s, u"옵션"_s, u"유/무광"_s, u"SpecUID"_s, u"OrderAmount"_s,
    u"액자의인화사이즈"_s, u"고객명"_s, u"주문요구사항"_s, u"즐겨찾기"_s, u"페이퍼"_s};
const QStringList kAlbumHeaders = {
    u"종류"_s, u"출력방식"_s, u"코팅"_s, u"속지"_s, u"시작방향"_s, u"절단유무"_s, u"사이즈"_s, u"페이지"_s, u"권수"_s,
    u"금액"_s, u"커버금액"_s, u"출력방식금액"_s, u"코팅금액"_s, u"속지금액"_s, u"페이지금액"_s, u"Paper"_s};
const QStringList kTransmissionHeaders = {u"주문번호"_s, u"상태"_s, u"파일명"_s, u"파일크기"_s, u"aFileIndex"_s};

QString number(double v)
{
    return CatalogMath::numberText(v);
}

} // namespace

PhotoListModel::PhotoListModel(PhotoRows &photos, QObject *parent) : QAbstractTableModel(parent), m_photos(photos) {}

void PhotoListModel::setLayout(PhotoRows::Layout layout)
{
    beginResetModel();
    m_photos.layout = layout;
    endResetModel();
}

void PhotoListModel::refresh()
{
    beginResetModel();
    endResetModel();
}

QStringList PhotoListModel::headers(PhotoRows::Layout layout)
{
    switch (layout) {
    case PhotoRows::Layout::Album: return kAlbumHeaders;
    case PhotoRows::Layout::Transmission: return kTransmissionHeaders;
    default: return kGridHeaders;
    }
}

bool PhotoListModel::isShown(PhotoRows::Layout layout, int column)
{
    switch (layout) {
    case PhotoRows::Layout::Print:
        return column == 0 || column == 1 || column == 2 || column == 3 || column == 4 || column == 6 || column == 7;
    case PhotoRows::Layout::General:
        return column == 0 || column == 1 || column == 6 || column == 7 || column == 11;
    case PhotoRows::Layout::Album:
        return column <= 9;
    case PhotoRows::Layout::Transmission:
        return column <= 3;
    }
    return false;
}

int PhotoListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_photos.layout == PhotoRows::Layout::Album ? m_photos.albumRows.size() : m_photos.rows.size());
}

int PhotoListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers(m_photos.layout).size());
}

QVariant PhotoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers(m_photos.layout).value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant PhotoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    if (m_photos.layout == PhotoRows::Layout::Album) {
        const AlbumRow &a = m_photos.albumRows.value(index.row());
        if (a.separator) {
            if (role == Qt::BackgroundRole)
                return QColor(Qt::yellow);
            return role == Qt::DisplayRole && c == 0 ? a.folderText : QVariant();
        }
        if (role != Qt::DisplayRole)
            return {};
        const QStringList cells = {a.kind, a.printMethod, a.coating, a.innerPaper, a.startDirection, a.cut, a.size,
                                   QString::number(a.pages), a.volumes, a.amount, a.coverAmount,
                                   a.printMethodAmount, a.coatingAmount, a.innerPaperAmount, a.pageAmount, a.paper};
        return cells.value(c);
    }
    const PhotoRow &r = m_photos.rows.value(index.row());
    if (r.separator) {
        if (role == Qt::BackgroundRole && c > 0)
            return QColor(Qt::yellow);
        return role == Qt::DisplayRole && c == 1 ? r.folderText : QVariant();
    }
    if (role == Qt::CheckStateRole && c == 0)
        return r.ticked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole && c == 4 && r.coating != u"<없음>"_s)
        return QColor(Qt::red);
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case 1: return r.fileName;
    case 2: return r.sizeName;
    case 3: return r.quantity;
    case 4: return r.coating;
    case 5: return r.unit;
    case 6: return number(r.width);
    case 7: return number(r.height);
    case 8: return r.fileSize;
    case 9: return QString::number(r.bytes);
    case 10: return r.fullPath;
    case 11: return r.resolution;
    case 12: return r.properResolution;
    case 13: return QString::number(r.fileIndex);
    case 14: return r.printUnitPrice;
    case 15: return r.coatingUnitPrice;
    case 16: return r.folder;
    case 17: return r.edit;
    case 18: return r.editPrice;
    case 19: return r.border;
    case 20: return r.option;
    case 21: return r.gloss;
    case 22: return r.specUid;
    case 23: return r.orderAmount;
    case 24: return r.frameSize;
    case 25: return r.customerName;
    case 26: return r.memo;
    case 27: return r.favorite;
    case 28: return r.paper;
    default: return {};
    }
}
