#pragma once

#include <QWidget>

class DbGateway;
class OrderThumbsWidget;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class StatusQueries;
class ThumbnailFetch;

// The lower half of the status view: one order's client name and request text, its payment,
// its detail lines or file list, its thumbnails, its delivery data and its favourite mark.
class OrderDetailWidget : public QWidget
{
    Q_OBJECT
public:
    // What the list row tells about the order shown.
    struct Order
    {
        qint32 AUID = 0;
        QString orderType;
        QString status;        // the list's work status
        QString clientName;    // decoded
        QString request;       // decoded
        QString deliveryInfo;
        QString deliveryNo;    // for "배송중"
    };

    OrderDetailWidget(StatusQueries &queries, DbGateway &db, ThumbnailFetch &thumbnails, QWidget *parent = nullptr);

    // The view's opening state: no payment, texts and "저장" locked.
    void reset();
    // Fills the panel for the order (favourite, texts, delivery, payment, list, thumbnails).
    void showOrder(const Order &order);
    const Order &order() const { return m_order; }
    bool showsFiles() const;
    // The delivery number "배송조회" carries; empty when it is disabled.
    QString deliveryNumber() const;

signals:
    // "저장" stored the texts (as typed) of the order.
    void textsSaved(qint32 AUID, const QString &request, const QString &clientName);
    // "배송조회" with the order's parcel number.
    void deliveryTrackingRequested(const QString &deliveryNo);

private:
    void layOutList();
    void showPayment();
    void showList();
    void save();
    void favoriteChanged(bool on);
    template<typename F>
    void guarded(F &&work);

    StatusQueries &m_queries;
    DbGateway &m_db;
    ThumbnailFetch &m_thumbnails;
    Order m_order;
    bool m_filling = false;

    QLineEdit *m_clientName = nullptr;
    QPlainTextEdit *m_request = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_dc = nullptr;
    QLabel *m_settleAmount = nullptr;
    QLabel *m_settleMethod = nullptr;
    QLabel *m_settleNo = nullptr;
    QRadioButton *m_lines = nullptr;
    QRadioButton *m_files = nullptr;
    QTableWidget *m_list = nullptr;
    OrderThumbsWidget *m_strip = nullptr;
    QProgressBar *m_progress = nullptr;
    QCheckBox *m_favorite = nullptr;
    QLabel *m_deliveryMethod = nullptr;
    QPushButton *m_deliverySearch = nullptr;
    QLabel *m_deliveryInfo = nullptr;
};
