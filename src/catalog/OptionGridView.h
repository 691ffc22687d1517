#pragma once

#include <QAccessible>
#include <QHash>
#include <QTableView>

class QComboBox;

// The option grid as a table: "작업", "선택" (a drop-down per row) and "금액". A value is chosen
// with the mouse (one click opens the row's drop-down list), with the keyboard (the arrow keys move
// between the cells; Enter, Space, F2, F4 or Alt+Down open the list of the "선택" cell) or by
// assistive technology, which sees the rows as cells whose "선택" cell can be pressed, and the
// open drop-down list as part of the grid.
class OptionGridView : public QTableView
{
    Q_OBJECT
public:
    explicit OptionGridView(QWidget *parent = nullptr);
    ~OptionGridView() override;

    // The column whose cells hold the drop-down lists.
    void setValueColumn(int column) { m_valueColumn = column; }
    int valueColumn() const { return m_valueColumn; }

    // The drop-down list of the cell being edited; null when none is open.
    QComboBox *openEditor() const;
    // Opens the drop-down list of a "선택" cell, its choices shown; false for other cells.
    bool openValueList(const QModelIndex &index);

    // The accessible cell of child number `child` (the header row first, then the rows), made once
    // and kept until the rows change.
    QAccessibleInterface *accessibleCell(int child) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void forgetAccessibleCells();

    int m_valueColumn = 1;
    mutable QHash<int, QAccessible::Id> m_cells;
};
