/*
 * Presents the selection's option rows as a table and hands the user's choices back without
 * changing them. The model reads SelectionState by reference on every call and keeps no copy;
 * setData only emits valueChosen, the owner applies the catalog rules to the state and then calls
 * refresh, which resets the model so views reread every row. OptionValueDelegate builds the "선택"
 * drop-down from ValuesRole, opens it at once and commits as soon as an entry is picked, and
 * setModelData passes on only a value that differs from the current one.
 */
#include "catalog/OptionGridModel.h"

#include "core/Utilities.h"
#include "catalog/CatalogMath.h"
#include "catalog/SelectionState.h"

#include <QComboBox>
#include <QFont>
#include <QTimer>

using namespace Qt::StringLiterals;

OptionGridModel::OptionGridModel(const SelectionState &state, QObject *parent)
    : QAbstractTableModel(parent), m_state(state)
{
}

void OptionGridModel::refresh()
{
    // A reset with nothing in between covers any change of the state, rows added, removed or
    // rewritten; views drop their open editors and reread all cells.
    beginResetModel();
    endResetModel();
}

void OptionGridModel::setBackButton(bool on)
{
    m_backButton = on;
    // Only the first header cell changes, so only section 0 is announced.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int OptionGridModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: no index has children.
    return parent.isValid() ? 0 : int(m_state.rows.size());
}

int OptionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int OptionGridModel::labelPointSize(const QString &label)
{
    // The thresholds follow the header's count of columns: a label counting 13 keeps 9 points, 14
    // gets 7, anything longer 6.
    const int columns = Utilities::ansiByteLength(label);
    if (columns <= 13)
        return 9;
    if (columns == 14)
        return 7;
    return 6;
}

QVariant OptionGridModel::data(const QModelIndex &index, int role) const
{
    // The row check guards calls that arrive after the state shrank but before refresh.
    if (!index.isValid() || index.row() >= m_state.rows.size())
        return {};
    const OptionRow &row = m_state.rows[index.row()];
    // The drop-down list is answered for any column of the row; the delegate asks it on the "선택"
    // cell.
    if (role == ValuesRole)
        return row.Values;
    if (role == Qt::FontRole && index.column() == Label) {
        QFont font;
        font.setPointSize(labelPointSize(row.Label));
        return font;
    }
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // An empty optional shows an empty cell; 1234567 shows "1,234,567".
    const auto amount = [](const std::optional<qint64> &v) {
        return v ? CatalogMath::thousands(*v) : QString();
    };
    switch (index.column()) {
    case Label: return row.Label;
    case Value: return row.Value;
    case Amount: return amount(row.Amount);
    case ImageFlag: return row.ImageFlag;
    case SpecCode: return row.SpecCode;
    // The hidden fields are given as text, numbers included, so every column reads the same way.
    case SelectColor: return QString::number(row.SelectColor);
    case SelectSize: return QString::number(row.SelectSize);
    case AreaAmount: return amount(row.AreaAmount);
    case PriceFactorType: return QString::number(row.PriceFactorType);
    case LeadTime: return QString::number(row.LeadTime);
    case EditLeadTime: return QString::number(row.EditLeadTime);
    default: return {};
    }
}

bool OptionGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only edits of "선택" are taken; any other column, role or a row no longer present is refused.
    if (!index.isValid() || index.column() != Value || role != Qt::EditRole || index.row() >= m_state.rows.size())
        return false;
    // The stored value does not change here and no dataChanged is sent: the cell shows the new
    // value only after the owner has updated the state and called refresh.
    emit valueChosen(index.row(), value.toString());
    return true;
}

Qt::ItemFlags OptionGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Value)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant OptionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The captions follow the order of Column, so a section number indexes them directly.
    static const QStringList captions = {u"작업"_s, u"선택"_s, u"금액"_s, u"PI"_s, u"Speccode"_s, u"SelectColor"_s,
                                         u"Selectsize"_s, u"구역단가"_s, u"단가계산방법"_s, u"소요일"_s, u"편집소요일"_s};
    if (section == Label && m_backButton)
        return u"뒤로"_s;
    // value() gives an empty caption for a section outside the list.
    return captions.value(section);
}

QWidget *OptionValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(index.data(OptionGridModel::ValuesRole).toStringList());
    combo->setAccessibleName(index.siblingAtColumn(OptionGridModel::Label).data().toString());
    // the choices show at once, for the mouse and the keyboard alike
    QTimer::singleShot(0, combo, [combo] {
        if (combo->isVisible())
            combo->showPopup();
    });
    // activated fires for every pick, even of the current entry, so commit and close happen right
    // away; setModelData then drops an unchanged value.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        auto *self = const_cast<OptionValueDelegate *>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void OptionValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // A current value missing from the list, such as an empty one, finds -1 and leaves the combo
    // without a selection.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
}

void OptionValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // No selection or the same value as before leaves the model untouched, so valueChosen fires
    // only on a real change.
    if (combo->currentIndex() < 0 || combo->currentText() == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, combo->currentText());
}
