/*
 * A modal dialog shows a path line above a directory tree backed by a QFileSystemModel rooted at
 * the file system root. The constructor resolves the start folder to the nearest folder that
 * exists and makes it current in the tree. Each later change of the tree's current item writes
 * that item's path, with native separators, into the line. folder() reads the tree's current item,
 * not the line, so text typed into the line does not change the result. pickFolder runs the dialog
 * and copies folder() into a given line edit when it is accepted.
 */
#include "ui/FolderPickerDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The nearest folder that exists at or above `path`.
QString existingFolder(const QString &path)
{
    QString p = path.trimmed();
    // Backslashes become slashes, so cleanPath and QFileInfo read Windows-style input the same way
    // on every platform.
    p.replace(u'\\', u'/');
    if (p.isEmpty())
        return {};
    QFileInfo info(QDir::cleanPath(p));
    // The loop climbs toward the root: for "/home/u/photos/a.jpg" where a.jpg is a file, it tries
    // "/home/u/photos", then "/home/u" if that is missing. When a path is its own parent, the root
    // has been reached without finding a folder.
    while (!info.isDir()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return {};
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

} // namespace

FolderPickerDialog::FolderPickerDialog(const QString &caption, const QString &startFolder,
                                       QWidget *parent)
    : QDialog(parent)
    , m_pathEdit(new QLineEdit(this))
    , m_tree(new QTreeView(this))
    , m_model(new QFileSystemModel(this))
{
    setWindowTitle(caption);
    setModal(true);

    m_pathEdit->setObjectName(u"folderEdit"_s);
    // The line shows startFolder exactly as given, even when the tree starts at a folder above it.
    m_pathEdit->setText(startFolder);

    // Only directories and drives are listed; "." and ".." are left out.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    m_tree->setObjectName(u"folderTree"_s);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // Column 0 holds the name; the remaining model columns are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setRootIndex(m_model->index(QDir::rootPath()));

    // An empty or unresolvable start leaves no current item, so folder() stays empty until the
    // user picks a folder.
    const QString start = existingFolder(startFolder);
    if (!start.isEmpty()) {
        const QModelIndex index = m_model->index(start);
        m_tree->setCurrentIndex(index);
        m_tree->expand(index);
        m_tree->scrollTo(index);
    }
    // This is connected after the start folder is made current, so the line keeps startFolder's
    // own text until the user moves in the tree.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_pathEdit->setText(QDir::toNativeSeparators(m_model->filePath(current)));
            });

    auto *ok = new QPushButton(u"확인"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"취소"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pathEdit);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(360, 420);
}

QString FolderPickerDialog::folder() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? QDir::toNativeSeparators(m_model->filePath(current)) : QString();
}

bool pickFolder(QWidget *parent, const QString &caption, QLineEdit *field,
                const QString &startFolder)
{
    FolderPickerDialog dialog(caption, startFolder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A null field is allowed; acceptance still returns true.
    if (field)
        field->setText(dialog.folder());
    return true;
}
