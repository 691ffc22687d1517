#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class QTableView;

// The common look and editing of list grids. A QTableWidget is a QTableView and takes the
// same calls.

// Empties the grid and gives it the common style: alternating light grey rows, 9 point bold
// Gulim, whole-row single selection in blue, edits of at most 1000 characters where typing
// replaces the cell text and Enter moves to the next cell, scroll bars that track while dragged.
void applyGridStyle(QTableView *grid);

// Each column as wide as its longest text, counting every row. Hidden columns stay hidden.
void fitColumnWidths(QTableView *grid);

// Editing rules of the common grid style. Views that need their own editors derive from it.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int MaxEditLength = 1000;

    explicit GridItemDelegate(QAbstractItemView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void moveToNextCell();

    QAbstractItemView *m_view;
};
