#pragma once

#include <QDialog>

// "About Quillaro": the product's name in a slowly scrolling text; Esc closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    static QString text();
};
