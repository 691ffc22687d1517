/*
 * A table view that accepts a drag only when droppedPaths finds local files or folders in it, and
 * emits those paths when they are dropped. Enter or Return pressed outside an open editor emits
 * enterPressed for the current cell instead of reaching the table's own key handling.
 */
#include "ui/DropTableView.h"

#include "ui/DropHintWidget.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>

DropTableView::DropTableView(QWidget *parent) : QTableView(parent)
{
    setAcceptDrops(true);
    // Drag events arrive at the scroll area's viewport, so it must accept drops as well as the
    // view.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

void DropTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DropTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DropTableView::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit pathsDropped(paths);
}

void DropTableView::keyPressEvent(QKeyEvent *event)
{
    // While a cell editor is open, Enter goes to the base class so the editing keeps its usual
    // behaviour.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        emit enterPressed(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
