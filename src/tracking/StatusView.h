#pragma once

#include "tracking/DeliveryTrackingWindow.h"
#include "tracking/StatusSearch.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class BriscoService;
class DbConnection;
class OrderDetailWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class StatusQueries;
class ThumbnailFetch;
struct AppContext;

// frmStatusView: the customer's transmitted orders of a period with their work and delivery
// status, the details and actions of the order clicked, the export of the list and the work
// order sheet command. The list's column widths are kept between runs.
class StatusView : public QWidget
{
    Q_OBJECT
public:
    // List columns (the row header shows the row number).
    enum Column {
        ColOrderNo, ColSendTime, ColClientName, ColItem, ColStatus, ColEstimate, ColOutDate, ColOrderType,
        ColDoc, ColAcptDate, ColDeliveryInfo, ColFirstProcess
    };
    // The process column that shows the last processing time; the ones before it are hidden.
    static constexpr int LastProcessColumn = ColFirstProcess + 3;
    static constexpr auto SheetName = u"작업및배송";

    // What the "작업지시서" command hands over: the selected orders in list order, the order
    // last clicked, and a fetch of an order's thumbnails that gives the folder of its first
    // thumbnail (empty when none).
    struct WorksheetRequest
    {
        QList<qint32> selected;
        qint32 lastClicked = 0;
        std::function<QString(qint32 AUID)> thumbnailFolder;
    };
    using WorksheetHandler = std::function<void(const WorksheetRequest &)>;

    explicit StatusView(AppContext &context, QWidget *parent = nullptr);
    ~StatusView() override;

    // The work order sheet printing; without a handler the command does nothing.
    void setWorksheetHandler(WorksheetHandler handler) { m_worksheetHandler = std::move(handler); }
    // The computer's clock of the quick-cancel window; tests set their own.
    void setClock(std::function<QDateTime()> clock);
    // The print partner's status requests of one search are bounded by this time.
    void setPartnerTimeout(int milliseconds);

    // The toolbar's commands: "Refresh" searches again, "Close" closes the view.
    void CommandPass(const QString &command);
    // Searches with the search bar's values; searchFinished() follows.
    void search();
    bool isSearching() const;
    bool isOpened() const { return m_opened; }
    // A click on a list cell: the order's details, and its action for a status cell.
    void showOrderDetails(int row, int column);
    void exportList();
    void printWorksheets();

    QTableWidget *list() const { return m_list; }
    OrderDetailWidget *detailPanel() const { return m_panel; }
    DeliveryTrackingWindow *trackingWindow() const { return m_tracking; }
    const QString &thumbnailCache() const { return m_cacheFolder; }

signals:
    void opened();
    void searchFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void open();
    void activated();
    void layOutList();
    void setWidth(int column, double chars);
    void applySavedWidths();
    void applyDefaultWidths();
    void saveWidths();
    void fillList(const QList<StatusSearch::Order> &orders);
    void cancelOrder(int row);
    void openTracking(const QString &address);
    void toggleDetails();
    void setDetailsShown(bool shown);
    double charWidth() const;

    AppContext &m_context;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<StatusQueries> m_queries;
    std::unique_ptr<BriscoService> m_brisco;
    QString m_cacheFolder;
    ThumbnailFetch *m_thumbnails = nullptr;
    ThumbnailFetch *m_sheetThumbnails = nullptr;
    StatusSearch *m_search = nullptr;
    std::function<QDateTime()> m_clock;
    WorksheetHandler m_worksheetHandler;

    QSet<QString> m_quickCancelKinds;
    QStringList m_processNames;
    int m_processCount = 0;
    QList<StatusSearch::Order> m_orders;
    QList<double> m_widths;        // column widths in characters of the list's font
    bool m_cancelledList = false;  // the list shows cancelled orders
    qint32 m_lastClicked = 0;
    bool m_opened = false;
    bool m_opening = false;
    bool m_shownOnce = false;
    bool m_detailsOpened = false;

    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QCheckBox *m_cancelled = nullptr;
    QComboBox *m_statusKind = nullptr;
    QComboBox *m_orderType = nullptr;
    QLineEdit *m_clientName = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_worksheet = nullptr;
    QPushButton *m_export = nullptr;
    QTableWidget *m_list = nullptr;
    QToolButton *m_detailsBar = nullptr;
    OrderDetailWidget *m_panel = nullptr;
    QTimer *m_fromChanged = nullptr;
    QPointer<DeliveryTrackingWindow> m_tracking;
};
