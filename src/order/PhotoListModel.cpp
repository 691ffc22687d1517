/*
 * Presents the view's photo rows as a table in one of four layouts and hands every edit back as
 * the `edited` signal instead of changing rows itself. `data()` sends the album layout to
 * `albumData()`; other layouts read `PhotoRows::rows`, where separator and text-file rows get
 * reduced cells. `flags()` decides which cells can be edited in each layout, and `setData()` turns
 * a tick or an edit into `edited()` with the column's header text. `PhotoListDelegate` uses a
 * drop-down when `ChoicesRole` has items and otherwise a spin box chosen by the `EditRole` value's
 * type. It writes back through `setData()` only on a pick or a changed number.
 */
#include "order/PhotoListModel.h"

#include "catalog/CatalogMath.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// The order of each list is the column numbering that the `Column` enum and the `data()` switch
// rely on. The grid list has 29 entries, matching `GridColumns`, and the album list has 16.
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

const QColor kSeparator(Qt::yellow);
const QColor kHighlight(192, 192, 255);

} // namespace

PhotoListModel::PhotoListModel(PhotoRows &photos, QObject *parent) : QAbstractTableModel(parent), m_photos(photos) {}

// A full reset, because the column count and the row source change with the layout. The highlight
// is dropped as well.
void PhotoListModel::setLayout(PhotoRows::Layout layout)
{
    beginResetModel();
    m_photos.layout = layout;
    m_highlight = -1;
    endResetModel();
}

// Keeps the highlight only while it still points inside the new row count.
void PhotoListModel::refresh()
{
    beginResetModel();
    if (m_highlight >= rowCount())
        m_highlight = -1;
    endResetModel();
}

void PhotoListModel::setTickHeader(const QString &text)
{
    m_tickHeader = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

// Repaints the background of the whole grid, so both the old and the new highlighted rows update.
// The setters below it emit nothing and take effect on the next `data()` call or editor creation.
void PhotoListModel::setHighlightedRow(int row)
{
    m_highlight = row;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void PhotoListModel::setQuantityReadOnly(bool readOnly)
{
    m_quantityReadOnly = readOnly;
}

void PhotoListModel::setSizeChoices(const QStringList &sizes)
{
    m_sizes = sizes;
}

void PhotoListModel::setCoatingChoices(const QStringList &coatings)
{
    m_coatings = coatings;
}

void PhotoListModel::setAlbumChoices(const QHash<QString, QStringList> &choices)
{
    m_albumChoices = choices;
}

QStringList PhotoListModel::headers(PhotoRows::Layout layout)
{
    switch (layout) {
    case PhotoRows::Layout::Album: return kAlbumHeaders;
    case PhotoRows::Layout::Transmission: return kTransmissionHeaders;
    default: return kGridHeaders;
    }
}

// Print shows seven columns and general shows five. Album shows columns 0 through 9. Transmission
// shows four of its five columns, leaving "aFileIndex" hidden.
bool PhotoListModel::isShown(PhotoRows::Layout layout, int column)
{
    switch (layout) {
    case PhotoRows::Layout::Print:
        return column == Tick || column == FileName || column == Size || column == Quantity || column == Coating
            || column == Width || column == Height;
    case PhotoRows::Layout::General:
        return column == Tick || column == FileName || column == Width || column == Height || column == Resolution;
    case PhotoRows::Layout::Album:
        return column <= AlbumAmount;
    case PhotoRows::Layout::Transmission:
        return column <= 3;
    }
    return false;
}

// Out-of-range rows count as not separators.
bool PhotoListModel::isSeparator(int row) const
{
    if (m_photos.layout == PhotoRows::Layout::Album)
        return row >= 0 && row < m_photos.albumRows.size() && m_photos.albumRows[row].separator;
    return row >= 0 && row < m_photos.rows.size() && m_photos.rows[row].separator;
}

bool PhotoListModel::isTextFileRow(int row) const
{
    return m_photos.layout != PhotoRows::Layout::Album && row >= 0 && row < m_photos.rows.size()
        && !m_photos.rows[row].separator && m_photos.rows[row].isTextFile();
}

int PhotoListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The transmission layout shares `rows` with the grid layouts; only the album layout reads
    // `albumRows`.
    return int(m_photos.layout == PhotoRows::Layout::Album ? m_photos.albumRows.size() : m_photos.rows.size());
}

int PhotoListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers(m_photos.layout).size());
}

QVariant PhotoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // In the print and general layouts, the settable tick header replaces section 0.
        if (section == Tick && m_photos.layout != PhotoRows::Layout::Album
            && m_photos.layout != PhotoRows::Layout::Transmission)
            return m_tickHeader;
        return headers(m_photos.layout).value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QStringList PhotoListModel::choicesFor(int column) const
{
    if (m_photos.layout == PhotoRows::Layout::Album) {
        // Album choices are looked up by header text, so the keys given to `setAlbumChoices` must
        // be header texts, such as "코팅" for column 2.
        const QString header = kAlbumHeaders.value(column);
        return m_albumChoices.value(header);
    }
    // In the grid, only size, coating and unit have choices. An empty list means the delegate
    // shows no drop-down.
    if (column == Size)
        return m_sizes;
    if (column == Coating)
        return m_coatings;
    if (column == Unit)
        return {u"Inch"_s, u"Cm"_s};
    return {};
}

QVariant PhotoListModel::albumData(const QModelIndex &index, int role) const
{
    // `value()` yields a default row for an out-of-range index instead of failing.
    const AlbumRow &a = m_photos.albumRows.value(index.row());
    const int c = index.column();
    // An album separator is yellow in every column, with the folder icon and folder text in column
    // 0 only.
    if (a.separator) {
        if (role == SeparatorRole)
            return true;
        if (role == Qt::BackgroundRole)
            return kSeparator;
        if (role == Qt::DecorationRole && c == 0)
            return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && c == 0 ? a.folderText : QVariant();
    }
    if (role == ChoicesRole)
        return choicesFor(c);
    if (role == Qt::ForegroundRole && c == AlbumSize && a.size.contains(u"(오류)"_s))
        return QColor(Qt::red);
    // Amount columns 9 to 14 are right-aligned, and Paper in column 15 is not.
    if (role == Qt::TextAlignmentRole && c >= AlbumAmount && c < 15)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && c == AlbumSize && !a.sizeErrorText.isEmpty())
        return a.sizeErrorText.trimmed();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    // Cells are listed in header order; pages show with a prefix, so 12 becomes "P12".
    const QStringList cells = {a.kind, a.printMethod, a.coating, a.innerPaper, a.startDirection, a.cut, a.size,
                               u"P"_s + QString::number(a.pages), a.volumes, a.amount, a.coverAmount,
                               a.printMethodAmount, a.coatingAmount, a.innerPaperAmount, a.pageAmount, a.paper};
    return cells.value(c);
}

QVariant PhotoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (m_photos.layout == PhotoRows::Layout::Album)
        return albumData(index, role);
    const int c = index.column();
    const PhotoRow &r = m_photos.rows.value(index.row());
    // A grid separator puts its icon in column 0 and its text in column 1. Only columns from 1
    // onward are painted yellow.
    if (r.separator) {
        if (role == SeparatorRole)
            return true;
        if (role == Qt::BackgroundRole && c > 0)
            return kSeparator;
        if (role == Qt::DecorationRole && c == 0)
            return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        if (role == Qt::AccessibleTextRole && c == 0)
            return r.folderText;
        return (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && c == 1 ? r.folderText : QVariant();
    }
    // Text-file rows show just the name in column 1 and the full path in the last column. They
    // have no tick, no background and no choices.
    if (r.isTextFile()) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            if (c == 1)
                return r.fileName;
            if (c == GridColumns - 1)
                return r.fullPath;
        }
        return {};
    }
    // Column 0 keeps the view's own background; other columns are either highlight blue or white.
    if (role == Qt::BackgroundRole && c > 0)
        return index.row() == m_highlight ? kHighlight : QColor(Qt::white);
    if (role == Qt::CheckStateRole && c == Tick)
        return r.ticked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole && c == Coating && r.coating != u"<없음>"_s)
        return QColor(Qt::red);
    // Quantity is always right-aligned, but width and height only while they cannot be edited.
    if (role == Qt::TextAlignmentRole
        && ((c == Quantity) || ((c == Width || c == Height) && !r.dimensionsEditable)))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == ChoicesRole)
        return choicesFor(c);
    if (role == Qt::AccessibleTextRole && c == Tick)
        return r.ticked ? u"선택됨"_s : u"선택 안 됨"_s;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    switch (c) {
    case 1: return r.fileName;
    case 2: return r.sizeName;
    // `EditRole` returns the raw number, and the delegate chooses its spin box from that value's
    // type. `DisplayRole` returns formatted text.
    case 3: return role == Qt::EditRole ? QVariant(r.quantity) : QVariant(QString::number(r.quantity));
    case 4: return r.coating;
    case 5: return r.unit;
    case 6: return role == Qt::EditRole ? QVariant(r.width) : QVariant(number(r.width));
    case 7: return role == Qt::EditRole ? QVariant(r.height) : QVariant(number(r.height));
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

Qt::ItemFlags PhotoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = index.column();
    // In albums, the drop-down columns up to "절단유무" and the volumes column are editable. Size,
    // pages and amounts are not.
    if (m_photos.layout == PhotoRows::Layout::Album) {
        const AlbumRow &a = m_photos.albumRows.value(index.row());
        if (!a.separator && (c <= AlbumCut || c == AlbumVolumes))
            f |= Qt::ItemIsEditable;
        return f;
    }
    if (m_photos.layout == PhotoRows::Layout::Transmission)
        return f;
    const PhotoRow &r = m_photos.rows.value(index.row());
    // Rows that are not photos, such as separators and text files, can only be selected.
    if (!r.isPhoto())
        return f;
    if (c == Tick)
        return f | Qt::ItemIsUserCheckable;
    const bool print = m_photos.layout == PhotoRows::Layout::Print;
    // Size, coating and quantity are editable only in the print layout. Width and height are
    // editable only on rows marked editable, which are print-group free sizes.
    if (print && (c == Size || c == Coating))
        f |= Qt::ItemIsEditable;
    if (print && c == Quantity && !m_quantityReadOnly)
        f |= Qt::ItemIsEditable;
    if ((c == Width || c == Height) && r.dimensionsEditable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PhotoListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const QString header = headers(m_photos.layout).value(index.column());
    // The tick is not stored here. The owner receives it as a bool, changes the row and calls
    // `refresh()`.
    if (role == Qt::CheckStateRole && index.column() == Tick && m_photos.layout != PhotoRows::Layout::Album) {
        emit edited(index.row(), header, value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    // Any edit returns true at once, and the row stays unchanged until the owner applies it and
    // refreshes.
    emit edited(index.row(), header, value);
    return true;
}

// ---- editors

QWidget *PhotoListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    // Choices take precedence over the value's type when choosing an editor.
    const QStringList choices = index.data(PhotoListModel::ChoicesRole).toStringList();
    if (!choices.isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        combo->addItems(choices);
        // a pick is applied at once, as the drop-down closes
        connect(combo, &QComboBox::activated, this, [this, combo] {
            emit const_cast<PhotoListDelegate *>(this)->commitData(combo);
            emit const_cast<PhotoListDelegate *>(this)->closeEditor(combo);
        });
        return combo;
    }
    const QVariant v = index.data(Qt::EditRole);
    // An `Int` value gets a whole-number spin box from 0 to 99999, and a `Double` gets two
    // decimals over the same range.
    if (v.typeId() == QMetaType::Int) {
        auto *spin = new QSpinBox(parent);
        spin->setRange(0, 99999);
        spin->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        return spin;
    }
    if (v.typeId() == QMetaType::Double) {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(2);
        spin->setRange(0, 99999);
        spin->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        return spin;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void PhotoListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A text missing from the list leaves the combo with no current item. The popup opens at
        // once, so one click both opens and picks.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        combo->showPopup();
        return;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toInt());
        return;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toDouble());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PhotoListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Nothing is written while no item is chosen.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Writing only changed values means that opening and closing an editor without a change
        // emits no `edited()`.
        if (spin->value() != index.data(Qt::EditRole).toInt())
            model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        if (spin->value() != index.data(Qt::EditRole).toDouble())
            model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
