#pragma once

#include <QStringList>
#include <QWidget>

// The empty photo list: a drop picture and the text of the product's file hint. Files and
// folders dropped on it are reported.
class DropHintWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DropHintWidget(QWidget *parent = nullptr);

    // The hint decides the text: empty, "<파일별 주문생성>", or the spec's file list.
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    // The texts drawn, top to bottom (for tests and the accessible description).
    QStringList lines() const;

    // The drop picture, drawn: an open box with an arrow going in.
    static QPixmap dropPicture(const QSize &size);

signals:
    void pathsDropped(const QStringList &paths);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString m_hint;
};

// Local paths of a drop; empty when it carries no local files.
QStringList droppedPaths(const class QMimeData *mime);
