#pragma once

#include <QWidget>

class QUrl;
class QWebEngineView;

// The carrier's parcel tracking page in a window of its own: 1000 x 690 pixels, not resizable,
// without address, menu, status or tool bar. Lives until the status view closes.
class DeliveryTrackingWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize Size{1000, 690};

    explicit DeliveryTrackingWindow(QWidget *parent = nullptr);

    void open(const QUrl &address);
    QWebEngineView *browser() const { return m_view; }

private:
    QWebEngineView *m_view;
};
