#pragma once

#include "payment/PaymentHandOver.h"
#include "transmit/OrderUpload.h"
#include "transmit/TransferJournal.h"
#include "transmit/TransmissionList.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class DbGateway;
class OrderWaitList;
class Prompter;
class SleepInhibitor;
class cFTP;
struct SiteValues;
struct UserContext;

// Sends the orders of the wait list: for each order from the top its serial, the upload of its
// files and thumbnails, its registration, and the partner records. Transfers run on a thread of
// the run's own, so the view keeps repainting and a cancel answers within one block; database
// work stays on the thread of the gateway's connection (the caller's). Everything done is written
// to the customer's transfer journal as it happens; a run that could not finish is continued by
// a later run started with `resume`.
//
// Orders that are not sent (cancel, folder error, fatal failure, lost connection, a registration
// that failed) stay in the wait list with their files.
class TransmissionRun : public QObject
{
    Q_OBJECT
public:
    struct Params
    {
        OrderUpload::Connection connection;   // the lab's file server and the account
        QHash<QString, int> onlyPrint;        // the view's product groups: CategoryA -> OnlyPrint
        QString currentGroup;                 // the group open in the view (partner forms read it)
        QString journalFolder;                // the per-user data folder
        bool resume = false;                  // finish the journal's run instead of starting one
        PaymentHandOver handOver;             // a new run: what the payment dialog left
        QColor thumbnailBackground = Qt::white;
        // Tests: called on the upload thread after each block of a file.
        std::function<void(int orderInRun, int file, qint64 bytes)> blockObserver;
    };

    enum class End { Completed, Cancelled, Stopped, ConnectionLost };

    struct Result
    {
        End end = End::Completed;
        int orders = 0;          // the run's order count
        int notSent = 0;         // reported by the summary after a stop
        int registered = 0;
        QString stopText;        // the upload error that stopped the run
        QString orderErrors;     // orders whose registration failed
        int unfinished = 0;      // orders the journal keeps for a later run
        PaymentHandOver handOver;
    };

    TransmissionRun(DbGateway &db, const UserContext &user, const SiteValues &site, Prompter &prompter,
                    OrderWaitList &waitList, QObject *parent = nullptr);
    ~TransmissionRun() override;

    // Starts sending; false (nothing done) while a run is going on or when a resume finds no
    // journal. The messages of the run are shown through the prompter.
    bool start(const Params &params);
    // A confirmed cancel: the run stops at its next check and hands the unused payment records back.
    void cancel();
    bool isRunning() const { return m_running; }

    const TransmissionList &list() const { return m_list; }
    TransmissionProgress progressNow() const { return m_progress; }

    // The journal of the logged-in customer in `folder`.
    static TransferJournal journalOf(const QString &folder, const UserContext &user);
    // Orders an interrupted run of this customer left unfinished (0 when none).
    int interruptedOrders(const QString &folder) const;
    // Gives an interrupted run up: its orders found registered leave the wait list, the payment
    // records no order took go back to the lab, and the journal is removed. False while running.
    bool abandonInterrupted(const QString &folder);

signals:
    void listReset();
    void rowChanged(int row);
    // At most a few times a second while bytes move.
    void progress(const TransmissionProgress &progress);
    // The photo being sent as its thumbnail shows it.
    void preview(const QString &photoPath, const QImage &thumbnail, bool drawn);
    // Before the closing messages: the view enables its controls again.
    void ending(const TransmissionRun::Result &result);
    // After the closing messages.
    void finished(const TransmissionRun::Result &result);

private:
    void beginRun();
    void connected(bool ok);
    void nextOrder();
    void sendOrder();
    void uploaded(const OrderUpload::Result &result);
    void registerOrder();
    void resolveRegistering(TransferJournal::Order &order);
    void finishRegistered(TransferJournal::Order &order);
    void endLoop();
    void finish();
    // The first thumbnails of the next order with files to send are made from now on.
    void prefetchFrom(int position);

    int waitListRow(const TransferJournal::Order &order) const;
    bool setPath(const QString &orderKind) const;
    void saveJournal();
    void buildList();
    void setRow(int file, TransmissionRow::State state, const QString &reason = {});
    void countBytes(int file, qint64 bytesDone, bool complete);
    void unexpected(const QString &what);

    template<typename F>
    void onUploadThread(F &&work);
    template<typename F>
    void onUploadThreadAndWait(F &&work);

    class Folders;

    DbGateway &m_db;
    const UserContext &m_user;
    const SiteValues &m_site;
    Prompter &m_prompter;
    OrderWaitList &m_waitList;

    Params m_params;
    bool m_running = false;
    std::atomic<bool> m_stop{false};     // read by the FTP client between blocks
    std::atomic<bool> m_cancel{false};   // the user's confirmed cancel
    bool m_connectionLost = false;

    QThread m_thread;
    QObject *m_uploadContext = nullptr;  // lives on m_thread
    cFTP *m_ftp = nullptr;               // used on m_thread only
    OrderUpload *m_upload = nullptr;
    std::unique_ptr<Folders> m_folders;
    std::unique_ptr<SleepInhibitor> m_inhibitor;

    std::unique_ptr<TransferJournal> m_store;
    TransferJournal::Run m_journal;
    bool m_journalWarned = false;
    QList<int> m_runOrders;              // indexes into m_journal.orders this run sends
    int m_position = -1;                 // into m_runOrders
    QString m_orderErrors;
    Result m_result;

    TransmissionList m_list;
    QHash<int, qint64> m_rowBytes;       // bytes of each row counted as done
    TransmissionProgress m_progress;
    QElapsedTimer m_clock;
    qint64 m_sentBytes = 0;              // moved in this run, for the speed
    std::deque<std::pair<qint64, qint64>> m_samples;   // (ms, m_sentBytes)
    qint64 m_lastProgressMs = -1;
};
