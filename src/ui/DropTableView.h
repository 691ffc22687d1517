#pragma once

#include <QTableView>

// A grid that takes files and folders dragged onto it and reports their local paths.
class DropTableView : public QTableView
{
    Q_OBJECT
public:
    explicit DropTableView(QWidget *parent = nullptr);

signals:
    void pathsDropped(const QStringList &paths);
    // Enter pressed on a cell (the grid moves the cursor itself when the owner says so).
    void enterPressed(const QModelIndex &index);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
