#pragma once

#include <QListWidget>

// The thumbnail strip of the order details: the "*.jpg" pictures of one folder, in name order,
// drawn small with their file names.
class OrderThumbsWidget : public QListWidget
{
    Q_OBJECT
public:
    static constexpr QSize ThumbnailSize{120, 90};

    explicit OrderThumbsWidget(QWidget *parent = nullptr);

    // Shows the pictures of `folder`; an empty folder name clears the strip.
    void showFolder(const QString &folder);
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};
