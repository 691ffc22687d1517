/*
 * Shared setup for table views. applyGridStyle clears the rows, then sets the palette, font,
 * selection, edit triggers, delegate and scroll tracking. fitColumnWidths sizes every column from
 * all rows. GridItemDelegate caps line-edit editors at MaxEditLength. Through the event filter on
 * its editors, it turns Enter into commit, close and a move to the next visible cell, which lies
 * to the right or at the start of the next row.
 */
#include "ui/GridStyle.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

using namespace Qt::StringLiterals;

void applyGridStyle(QTableView *grid)
{
    if (!grid)
        return;

    // A QTableWidget drops its rows through setRowCount; any other model is asked to removeRows,
    // and only when it has rows.
    if (auto *table = qobject_cast<QTableWidget *>(grid))
        table->setRowCount(0);
    else if (QAbstractItemModel *model = grid->model(); model && model->rowCount() > 0)
        model->removeRows(0, model->rowCount());

    // The first data row is grey, the next one has the window background, and so on.
    QPalette palette = grid->palette();
    // The view's own Base colour is read before being replaced, so the alternate rows keep the
    // original background.
    const QColor window = palette.color(QPalette::Active, QPalette::Base);
    const QColor grey(235, 235, 235);
    const QColor selection(54, 118, 188);
    // The Disabled group is left with its existing colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, grey);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    grid->setPalette(palette);
    grid->setAlternatingRowColors(true);

    QFont font = grid->font();
    // The families are tried in order, and the first one installed is used.
    font.setFamilies({u"굴림"_s, u"Gulim"_s, u"NanumGothic"_s});
    font.setPointSize(9);
    font.setBold(true);
    grid->setFont(font);

    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // a key typed on a cell opens its editor with the text selected, so the key replaces it
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // keep a delegate the view has chosen itself
    if (grid->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject)
        grid->setItemDelegate(new GridItemDelegate(grid));

    // With tracking on, the view scrolls while the scroll bar is being dragged, not only when it
    // is released.
    grid->horizontalScrollBar()->setTracking(true);
    grid->verticalScrollBar()->setTracking(true);
}

void fitColumnWidths(QTableView *grid)
{
    if (!grid)
        return;
    // by default Qt measures only the first thousand rows
    grid->horizontalHeader()->setResizeContentsPrecision(-1);
    grid->verticalHeader()->setResizeContentsPrecision(-1);
    grid->resizeColumnsToContents();
}

GridItemDelegate::GridItemDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only line-edit editors are capped; other editor types are returned as created.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(MaxEditLength);
    return editor;
}

bool GridItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    // QStyledItemDelegate installs itself as the event filter of the editors it creates, which is
    // how their key presses arrive here.
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // commitData comes before closeEditor so the value is stored before the editor goes
            // away. NoHint keeps the view from moving on its own, and returning true keeps Enter
            // from the editor.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            moveToNextCell();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridItemDelegate::moveToNextCell()
{
    if (!m_view || !m_view->model())
        return;
    const QAbstractItemModel *model = m_view->model();
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    auto *table = qobject_cast<QTableView *>(m_view);
    int row = current.row();
    int column = current.column();
    // right along the row, then to the start of the next row; hidden columns are skipped
    for (;;) {
        if (++column >= model->columnCount()) {
            column = 0;
            if (++row >= model->rowCount())
                return;
        }
        // Non-table views have no hidden-column check, so every column counts for them.
        if (!table || !table->isColumnHidden(column))
            break;
    }
    m_view->setCurrentIndex(model->index(row, column));
}
