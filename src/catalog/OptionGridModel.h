#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

struct SelectionState;

// The option grid: one row per option row of the selection. Only "작업", "선택" and "금액"
// are meant to be shown; the other columns keep the rows' hidden fields. A value chosen in
// "선택" is handed to valueChosen; the rules then change the rows and refresh() shows them.
class OptionGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Label, Value, Amount, ImageFlag, SpecCode, SelectColor, SelectSize, AreaAmount, PriceFactorType,
                  LeadTime, EditLeadTime, ColumnCount };
    static constexpr int VisibleColumns = 3;
    static constexpr int ValuesRole = Qt::UserRole + 1;  // the drop-down list of a "선택" cell

    explicit OptionGridModel(const SelectionState &state, QObject *parent = nullptr);

    void refresh();
    // "뒤로" in the first header cell of picture-picked groups.
    void setBackButton(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Label font size by the label's display width in columns (a Hangul syllable is two).
    static int labelPointSize(const QString &label);

signals:
    void valueChosen(int row, const QString &value);

private:
    const SelectionState &m_state;
    bool m_backButton = false;
};

// Drop-down cells of "선택": the row's values, not editable, applied when picked.
class OptionValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
