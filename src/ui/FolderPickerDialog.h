#pragma once

#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

// Modal folder choice: a text line and a folder tree, both starting at a given folder. Choosing
// a folder in the tree copies its path into the text line.
class FolderPickerDialog : public QDialog
{
    Q_OBJECT
public:
    FolderPickerDialog(const QString &caption, const QString &startFolder,
                       QWidget *parent = nullptr);

    // The tree's current folder, native separators; empty when none is chosen.
    QString folder() const;

private:
    QLineEdit *m_pathEdit;
    QTreeView *m_tree;
    QFileSystemModel *m_model;
};

// Opens the picker at `startFolder` (the user's download folder); "확인" writes the tree's
// current folder into `field` and returns true, "취소" leaves it unchanged.
bool pickFolder(QWidget *parent, const QString &caption, QLineEdit *field,
                const QString &startFolder);
