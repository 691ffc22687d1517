#pragma once

#include <QTreeView>

class QFileSystemModel;

// The folder tree of the photo browser: folders only, hidden ones left out. Choosing a folder
// (a click, or Enter on the current one) reports its path.
class FolderTreeWidget : public QTreeView
{
    Q_OBJECT
public:
    explicit FolderTreeWidget(QWidget *parent = nullptr);

    // The current folder's path, empty when none.
    QString currentPath() const;
    // Makes `path` current and visible without reporting it.
    void setCurrentPath(const QString &path);

signals:
    void folderChosen(const QString &path);

private:
    QFileSystemModel *m_model;
};
