#pragma once

#include <QListView>

class QAbstractListModel;

// A row of thumbnails of local picture files. A thumbnail is made when its cell first comes
// into view, off the user-interface thread; until then the cell shows a grey frame. Selecting
// a thumbnail reports its file.
class ThumbnailStrip : public QListView
{
    Q_OBJECT
public:
    explicit ThumbnailStrip(QWidget *parent = nullptr);

    void setFiles(const QStringList &paths);
    QStringList files() const;
    QSize thumbnailSize() const { return m_thumb; }
    // Thumbnails made so far.
    int loadedCount() const;

signals:
    void fileChosen(const QString &path);

private:
    class Model;
    Model *m_model;
    QSize m_thumb{120, 90};
};
