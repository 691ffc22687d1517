#pragma once

#include <QDialog>

class QLabel;
class ThumbnailStrip;

// "이미지 보기": the files of a waiting order under a title line, as a thumbnail strip; the
// chosen file is shown large above it.
class ImageViewerDialog : public QDialog
{
    Q_OBJECT
public:
    ImageViewerDialog(const QString &titleLine, const QStringList &files, QWidget *parent = nullptr);

    ThumbnailStrip *strip() const { return m_strip; }
    QString shownFile() const { return m_shown; }

private:
    void show(const QString &path);

    QLabel *m_title;
    QLabel *m_picture;
    ThumbnailStrip *m_strip;
    QString m_shown;
};
