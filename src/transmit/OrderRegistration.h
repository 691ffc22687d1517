#pragma once

#include "order/WaitingOrder.h"

#include <QList>
#include <QString>

#include <functional>

class DbGateway;
class Prompter;
struct PaymentHandOver;
struct UserContext;

// The upload tree's folders as registration needs them: the order's temporary folder is renamed
// to its number inside the open database transaction. The transmission run adapts its FTP
// connection to this; tests use a fake.
class UploadFolders
{
public:
    virtual ~UploadFolders() = default;
    // Enters an existing folder given from the root, one level at a time; false when it cannot.
    virtual bool enterFolder(const QString &path) = 0;
    // Renames an entry of the current folder.
    virtual bool renameFolder(const QString &from, const QString &to) = 0;
};

// One waiting order as the run hands it to registration, after its files were uploaded.
struct OrderToRegister
{
    WaitingOrder order;
    QList<FileEntry> files;    // the order's files, with the server paths the upload set
    QString orderSerial;       // from readOrderSerial, before the upload; the header may renumber it
    QString tempFolderName;    // the order's temporary server folder, empty without files
    int setAlbumUid = -1;      // -1: the order belongs to no set album
};

// Values the transmission run keeps for all of its orders.
struct RegistrationRun
{
    QString runStartTime;      // server date-time at the start of the run
    QString serverDate;        // its first ten characters: the day folder
    QString orderErrors;       // one line per order that could not be registered
};

// Registers waiting orders in the lab database: header, product line, files, option lines,
// production steps, delivery fee and payment links in one transaction per attempt, with the
// order's server folders renamed to its number before the commit. All or nothing: an attempt
// that fails leaves no row, no link and no renamed folder behind, and leaves the hand-over
// as it found it.
class OrderRegistration
{
public:
    static constexpr int Attempts = 10;       // the lab's rule: ten attempts per order
    static constexpr int RenameTries = 101;   // renames of one folder before giving up

    OrderRegistration(DbGateway &db, const UserContext &user, Prompter &prompter, UploadFolders *folders);

    // maxSeqno: the next free four-character serial of today's orders. Throws DbError.
    QString readOrderSerial();
    // "yyyy-mm-dd hh:mm:ss" of the lab's clock. Throws DbError.
    QString getServerDateTime();
    // A new set album; its number is read in the batch of its insert. Throws DbError.
    int createSetAlbumUID();
    // For the lab's large ink-jet customer: the order's files are ink-jet paper. Throws DbError.
    void markInkjetPaper(int auid);

    // Up to ten attempts; the new order number, or a value not above 0 when every attempt
    // failed (then the order's line is added to run.orderErrors). After a commit: the set
    // album, the payment-check record and the favourite are linked on a connection of their own.
    int registerOrder(OrderToRegister &order, PaymentHandOver &payment, RegistrationRun &run);
    // One attempt in one transaction: the order number, or -1 (rolled back, the user told why).
    int registerOrderOnce(OrderToRegister &order, PaymentHandOver &payment, const RegistrationRun &run,
                          const QString &registerTime);

    // Called inside each attempt once the header has the order's number and serial, before the
    // folders are renamed and the attempt commits: what a journal needs to find the order again
    // should the program end before it learns whether the commit went through.
    std::function<void(int auid, const QString &serial)> headerWritten;

    // The order number of an order an earlier attempt may have committed: the customer's order
    // with this serial sent at `runStartTime`; 0 when there is none. Throws DbError.
    int findRegistered(const QString &orderSerial, const QString &runStartTime);
    // For an order found committed that way: the set album, payment-check and favourite links,
    // each made only when it is not there yet.
    void linkMissing(const OrderToRegister &order, const PaymentHandOver &payment, int auid);

    // S: the amounts of the order's used option lines.
    static qint64 optionSum(const WaitingOrder &order);

    // The client name as the header stores it: encoded, at most 4000 characters, no characters
    // a folder name cannot hold.
    static QString headerClientName(const QString &clientName);
    // The three-letter option code as the file row's flags: image-full, glossy, border.
    static int imageFullFlag(const QString &optionCode);
    static int glossyFlag(const QString &optionCode);
    static int borderFlag(const QString &optionCode);
    // Points earned by an order sum at a percentage, halves to even.
    static qint64 earnedPoints(qint64 orderSum, int percent);

private:
    // Renames tempFolderName to the order number in the thumbnail tree, then the file tree.
    // On failure every rename already made is undone and the message is returned; `done` names
    // the trees renamed so far (a commit that fails afterwards undoes them).
    QString finalFolders(const OrderToRegister &order, const RegistrationRun &run, int auid, QStringList &done);
    void undoRenames(const QStringList &folders, const QString &tempName, int auid);
    QString folderMessage(const QString &error) const;
    QString renameMessage(const QString &tempName, int auid) const;
    void linkAfterCommit(const OrderToRegister &order, const PaymentHandOver &payment, int auid);

    DbGateway &m_db;
    const UserContext &m_user;
    Prompter &m_prompter;
    UploadFolders *m_folders;
};
