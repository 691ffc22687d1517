/*
 * A read-only tree shows directories and drives from a QFileSystemModel rooted at the file system
 * root. Only the name column is visible, and the home folder starts out current. A click or an
 * activation of an item emits folderChosen with that item's path. setCurrentPath emits nothing,
 * because only clicked and activated are connected.
 */
#include "ui/FolderTreeWidget.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

FolderTreeWidget::FolderTreeWidget(QWidget *parent) : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("folderTree"));
    setAccessibleName(QStringLiteral("폴더 트리"));
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());
    setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        hideColumn(c);
    header()->hide();
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCurrentPath(QDir::homePath());
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        emit folderChosen(m_model->filePath(index));
    });
    connect(this, &QTreeView::activated, this, [this](const QModelIndex &index) {
        emit folderChosen(m_model->filePath(index));
    });
}

QString FolderTreeWidget::currentPath() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? m_model->filePath(index) : QString();
}

void FolderTreeWidget::setCurrentPath(const QString &path)
{
    const QModelIndex index = m_model->index(path);
    // A path the model cannot index, such as one that does not exist, leaves the current item
    // unchanged.
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}
