#pragma once

#include "order/WaitingOrder.h"
#include "payment/PaymentHandOver.h"

#include <QList>
#include <QString>

// What a transmission run has done so far, kept on disk so that a crash, a kill or a lost
// network loses nothing: per order its state up to the registered order number, per file its
// state up to "on the server and verified". One JSON file per customer in the per-user data
// folder, written whole and renamed into place at every change. The next run of the same
// customer finishes the work: complete files are skipped, partial ones continued from the
// server's size, and an order whose registration may have committed is looked up before it is
// registered again.
class TransferJournal
{
public:
    enum class FileState { Waiting, Sending, Verified };
    enum class OrderState {
        Waiting,       // nothing done yet
        Uploading,     // files going to its temporary folder
        Uploaded,      // every file verified on the server
        Registering,   // a registration attempt is open: the header carries adscode + serial
        Registered,    // committed; `auid` is the order number
        Done           // out of the wait list, follow-ups done
    };

    struct File
    {
        QString localPath;
        qint64 size = 0;
        QString serverPath;
        FileState state = FileState::Waiting;
        qint64 offset = 0;     // where the last transfer started
        QString reason;        // why the last attempt failed
    };

    struct Order
    {
        QString fingerprint;   // finds the order's row in the wait list again
        int orderInRun = 0;
        QString customerName;  // "고객명"
        QString orderKind;     // "주문종류"
        QString memo;          // "주문요구사항"
        OrderState state = OrderState::Waiting;
        QString orderSerial;   // read before the upload; the print files are named with it
        QString headerSerial;  // the serial the open attempt's header was given
        QString tempFolderName;
        int setAlbumUid = -1;
        int attemptAuid = 0;   // the number the open attempt's header got (its folders may carry it)
        int auid = 0;          // the registered order number
        bool partnerQueued = false;
        bool failed = false;   // the last try could not send or register it; kept for a retry
        QString reason;
        QList<File> files;
    };

    struct Run
    {
        QString runStartTime;
        QString serverDate;
        PaymentHandOver handOver;   // what the orders still to register may book
        int previousSetNumber = -1;
        int previousSetAlbum = -1;
        QList<Order> orders;

        // Orders not yet out of the wait list with their follow-ups done.
        int unfinished() const;
    };

    TransferJournal(QString folder, qint32 customerUid, QString customerCode);

    QString filePath() const;
    bool exists() const;
    // False when there is none or it is not this customer's; a damaged file reads as none.
    bool load(Run &run, QString *error = nullptr) const;
    // Written whole beside the old copy and renamed over it.
    bool save(const Run &run, QString *error = nullptr) const;
    void remove() const;

    // The same for equal orders with equal files; the files' server paths, stale marks and
    // positions do not count.
    static QString fingerprint(const WaitingOrder &order, const QList<FileEntry> &files);

    static QByteArray toJson(const Run &run, qint32 customerUid, const QString &customerCode);
    static bool fromJson(const QByteArray &json, qint32 customerUid, const QString &customerCode, Run &run);

private:
    QString m_folder;
    qint32 m_uid;
    QString m_code;
};
