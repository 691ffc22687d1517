#pragma once

#include <QDialog>
#include <QWidget>

// Stands in for a view that is not part of the program yet: it shows its caption and icon
// and says so, inside the main window or as a dialog.
class PlaceholderView : public QWidget
{
    Q_OBJECT
public:
    PlaceholderView(const QString &caption, const QIcon &icon, QWidget *parent = nullptr);
};

class PlaceholderDialog : public QDialog
{
    Q_OBJECT
public:
    PlaceholderDialog(const QString &caption, const QIcon &icon, QWidget *parent = nullptr);
};
