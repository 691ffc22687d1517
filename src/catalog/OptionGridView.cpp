/*
 * Shows the option grid with drop-down cells that open on a single click or a key, and gives
 * assistive technology its own view of the grid. A factory, installed once, creates
 * OptionGridAccessible for the view; it lists the header row and then the cells as children
 * numbered (row + 1) * columns + column, so the header cells take the numbers below columns, and
 * while a drop-down is open the viewport follows as one more child. Cells are OptionGridCell
 * objects made on demand by accessibleCell, registered with QAccessible and kept in m_cells by
 * child number; a kept cell whose row is gone is deleted and made anew, and the destructor deletes
 * all that are kept.
 */
#include "catalog/OptionGridView.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// One cell of the grid, or one cell of its header row (row -1), as assistive technology sees it.
// The "선택" cells can be pressed: that opens their drop-down list.
class OptionGridCell : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface
{
public:
    // Row -1 stands for the header row; the cell stores only the view, row and column and reads
    // everything else on demand.
    OptionGridCell(OptionGridView *view, int row, int column)
        : m_view(view), m_row(row), m_column(column)
    {
    }

    bool isValid() const override
    {
        // The QPointer becomes null when the view is destroyed, so a cell that outlives it reports
        // itself invalid; a row beyond the model's count means the grid shrank since the cell was
        // made.
        return m_view && m_view->model() && m_row < m_view->model()->rowCount()
            && m_column < m_view->model()->columnCount();
    }
    // A cell has no QObject of its own; it is found through the view only.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The parent is whatever interface Qt has for the view, the table from the factory.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QString header = m_view->model()->headerData(m_column, Qt::Horizontal).toString();
        if (t == QAccessible::Name)
            return header0() ? header : index().data().toString();
        if (t == QAccessible::Description && !header0())
            return m_view->model()->index(m_row, 0).data().toString() + u' ' + header;
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (header0()) {
            const QHeaderView *h = m_view->horizontalHeader();
            // Header positions come from the header's own viewport and are turned into screen
            // coordinates like the cells' rectangles.
            const QRect r(h->sectionViewportPosition(m_column), 0, h->sectionSize(m_column), h->height());
            return r.translated(h->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        return m_view->visualRect(index()).translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return header0() ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        // Hidden columns, the rows' hidden fields, report only that they are invisible.
        if (m_view->isColumnHidden(m_column) || m_view->isHidden()) {
            s.invisible = true;
            return s;
        }
        if (header0())
            return s;
        s.focusable = true;
        s.selectable = true;
        s.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(index());
        s.focused = m_view->hasFocus() && m_view->currentIndex() == index();
        // Only the "선택" cells are editable; that is where the drop-down opens.
        s.editable = isValueCell();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Header cells expose neither table cell nor action interface, so they cannot be pressed.
        if (type == QAccessible::TableCellInterface && !header0())
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface && !header0())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // table cell
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // A data cell's column header is the child with the same number as its column, since the
        // header row comes first.
        return {m_view ? m_view->accessibleCell(m_column) : nullptr};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // actions
    QStringList actionNames() const override
    {
        // Pressing is offered only on "선택" cells; every data cell can take the focus.
        if (isValueCell())
            return {pressAction(), setFocusAction()};
        return {setFocusAction()};
    }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == setFocusAction() || name == pressAction()) {
            // The view takes the focus and the cell becomes current before the list opens, so the
            // popup belongs to the focused cell.
            m_view->setCurrentIndex(index());
            m_view->setFocus();
        }
        if (name == pressAction() && isValueCell())
            m_view->openValueList(index());
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // These are keys that keyPressEvent treats as opening the list.
        if (name == pressAction() && isValueCell())
            return {u"Return"_s, u"Space"_s, u"F4"_s};
        return {};
    }

private:
    bool header0() const { return m_row < 0; }
    bool isValueCell() const { return !header0() && m_view && m_column == m_view->valueColumn(); }
    // Used only on data cells; for the header row it would give an invalid index.
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }

    QPointer<OptionGridView> m_view;
    int m_row;
    int m_column;
};

// The grid: its header row and cells in the order Qt's own tables use (so that the focus events
// of the table name the right child), followed, while a drop-down list is open, by the drawing
// area that holds it.
class OptionGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit OptionGridAccessible(OptionGridView *view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }

    OptionGridView *view() const { return static_cast<OptionGridView *>(widget()); }
    int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }
    int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }
    // The header row counts as one row: 3 option rows of 11 columns give 44 cells.
    int cellCount() const { return (rows() + 1) * columns(); }

    int childCount() const override { return cellCount() + (view()->openEditor() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        if (index >= 0 && index < cellCount())
            return view()->accessibleCell(index);
        // The open combo lives in the viewport, so the viewport interface stands for the drop-down
        // as the last child.
        if (index == cellCount() && view()->openEditor())
            return QAccessible::queryAccessibleInterface(view()->viewport());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // The viewport counts as a child only while a drop-down is open.
        if (child->object() == view()->viewport())
            return view()->openEditor() ? cellCount() : -1;
        // The non-const lookup of the cell interface needs a const_cast; the parent check keeps
        // cells of another table from matching. Row 2, column 1 of 11 columns gives 34.
        if (const auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface()) {
            if (child->parent() && child->parent()->object() == view())
                return (cell->rowIndex() + 1) * columns() + cell->columnIndex();
        }
        // Header cells have no table cell interface, so they are found by comparing against the
        // kept header interfaces.
        if (child->role() == QAccessible::ColumnHeader) {
            for (int c = 0; c < columns(); ++c)
                if (view()->accessibleCell(c) == child)
                    return c;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The open combo covers its cell, so a point on it is answered first with the viewport.
        if (QComboBox *editor = view()->openEditor()) {
            if (QRect(editor->mapToGlobal(QPoint(0, 0)), editor->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(view()->viewport());
        }
        const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(inViewport);
        // A point on a cell gives that cell; otherwise the header is tried.
        if (index.isValid())
            return view()->accessibleCell((index.row() + 1) * columns() + index.column());
        const QHeaderView *h = view()->horizontalHeader();
        const QPoint inHeader = h->viewport()->mapFromGlobal(QPoint(x, y));
        if (h->viewport()->rect().contains(inHeader)) {
            const int column = h->logicalIndexAt(inHeader);
            if (column >= 0)
                return view()->accessibleCell(column);
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // While the combo itself has the focus, the viewport holding it is the focused child;
        // otherwise the current cell is.
        if (QComboBox *editor = view()->openEditor(); editor && editor->hasFocus())
            return QAccessible::queryAccessibleInterface(view()->viewport());
        const QModelIndex current = view()->currentIndex();
        if (current.isValid())
            return view()->accessibleCell((current.row() + 1) * columns() + current.column());
        return nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // table
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    // Only data rows are addressed here; row 0 is the first option row, one row below the header
    // cells.
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rows() || column < 0 || column >= columns())
            return nullptr;
        return view()->accessibleCell((row + 1) * columns() + column);
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        if (!view()->selectionModel())
            return cells;
        const QModelIndexList selected = view()->selectionModel()->selectedIndexes();
        for (const QModelIndex &index : selected)
            cells << cellAt(index.row(), index.column());
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model() ? view()->model()->index(row, 0).data().toString() : QString();
    }
    // Columns cannot be selected or unselected; only whole rows can be selected.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> list;
        if (!view()->selectionModel())
            return list;
        const QModelIndexList selected = view()->selectionModel()->selectedRows();
        for (const QModelIndex &index : selected)
            list << index.row();
        return list;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->model()
            && view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rows())
            return false;
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Model changes need no handling here: accessibleCell replaces cells whose row no longer
    // exists the next time they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}
};

QAccessibleInterface *optionGridFactory(const QString &className, QObject *object)
{
    // Qt asks the factory with each object's class name; only this view gets the custom table, and
    // every other class falls back to Qt's own interfaces through nullptr.
    if (className == u"OptionGridView" && object && object->isWidgetType())
        return new OptionGridAccessible(static_cast<OptionGridView *>(object));
    return nullptr;
}

} // namespace

OptionGridView::OptionGridView(QWidget *parent)
    : QTableView(parent)
{
    // The static is set once, on the first construction, so the factory is installed only once for
    // all grids.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(optionGridFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // a click opens the list itself (mousePressEvent); the keyboard moves freely between cells
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The viewport is named because it stands for the open drop-down in the accessible tree.
    viewport()->setAccessibleName(u"선택 목록"_s);
}

OptionGridView::~OptionGridView()
{
    // Registered interfaces are deleted with the view so none of its cells is left behind in
    // QAccessible.
    forgetAccessibleCells();
}

QComboBox *OptionGridView::openEditor() const
{
    // Outside the editing state there is never an open editor.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // Editors are direct children of the viewport; a hidden one is not counted as open.
    const QList<QComboBox *> editors = viewport()->findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (QComboBox *editor : editors)
        if (editor->isVisible())
            return editor;
    return nullptr;
}

bool OptionGridView::openValueList(const QModelIndex &index)
{
    // Any other column returns false, so callers fall back to the table's usual handling.
    if (!index.isValid() || index.column() != m_valueColumn)
        return false;
    setCurrentIndex(index);
    // EditKeyPressed is among the edit triggers, so edit() accepts it on a cell the model marks
    // editable.
    return edit(index, QAbstractItemView::EditKeyPressed, nullptr);
}

QAccessibleInterface *OptionGridView::accessibleCell(int child) const
{
    const int columns = model() ? model()->columnCount() : 0;
    // Valid numbers run from 0 to (rows + 1) * columns - 1; with no model or no columns there are
    // no cells.
    if (columns == 0 || child < 0 || child >= (model()->rowCount() + 1) * columns)
        return nullptr;
    if (const auto it = m_cells.constFind(child); it != m_cells.constEnd()) {
        // A kept cell is reused only while it is still valid; otherwise its registration is
        // deleted and a new one takes its number.
        if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*it); cell && cell->isValid())
            return cell;
        QAccessible::deleteAccessibleInterface(*it);  // a row the grid no longer has
    }
    // With 11 columns, child 5 is the header cell of column 5 (row -1) and child 34 is row 2,
    // column 1.
    auto *cell = new OptionGridCell(const_cast<OptionGridView *>(this), child / columns - 1, child % columns);
    // Once registered the cell belongs to QAccessible; only its id is kept, so it can be deleted
    // later.
    m_cells.insert(child, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

void OptionGridView::forgetAccessibleCells()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    // After clearing, every cell is made anew when next asked for.
    m_cells.clear();
}

void OptionGridView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // Return, Enter, Space, F4 and Alt+Down open the list, as a combo box would.
    const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F4
        || (key == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier));
    // While editing, the keys go to the open combo; on a cell other than "선택" openValueList fails
    // and the table handles the key as usual.
    if (opens && state() != QAbstractItemView::EditingState && openValueList(current)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void OptionGridView::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first so the click sets the current cell; the list then opens only for a
    // left click on a "선택" cell while no editor is open, and a click outside any cell gives an
    // invalid index that opens nothing.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && state() != QAbstractItemView::EditingState)
        openValueList(indexAt(event->position().toPoint()));
}
