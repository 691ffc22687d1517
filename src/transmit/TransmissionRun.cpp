/*
 * Runs one transmission. It builds or reloads the journal of orders, uploads each order's files
 * through an FTP client on its own thread, registers the order in the database, and keeps the file
 * list, the progress and the journal current. Control goes start, beginRun, connected, then
 * nextOrder, sendOrder, uploaded and registerOrder for each order, each step reached through the
 * event loop, until endLoop and finish report the end. m_runOrders holds the journal indexes this
 * run works on and m_position the current one. The upload thread reads m_stop and m_cancel, which
 * cancel sets from any thread.
 */
#include "transmit/TransmissionRun.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "order/OrderWaitList.h"
#include "payment/PaymentRegistration.h"
#include "transmit/OrderRegistration.h"
#include "transmit/PartnerWebOrders.h"
#include "transmit/SleepInhibitor.h"
#include "transmit/UploadNaming.h"
#include "transmit/cFTP.h"

#include <QFileInfo>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A blank line between paragraphs in the messages shown to the user.
const QString CrLf2 = u"\r\n\r\n"_s;
const QString kConnectionError = u"Connection Error!!!"_s;
const QString kCancelled = u"주문접수(전송)이 취소 되었습니다."_s;
const QString kUnexpected = u"파일 생성중 오류가 발생 했습니다."_s;
const QString kInkjetAlbum = u"잉크젯출력앨범"_s;
constexpr qint32 kInkjetCustomer = 64;   // the lab's customer whose album files are ink-jet paper
// countBytes measures the speed over about the last five seconds of samples.
constexpr qint64 kSpeedWindowMs = 5000;
// progress goes out at most this often while a file is sent, and at once when a file starts or
// completes.
constexpr qint64 kProgressEveryMs = 250;

// orders is the run's order count and notSent the orders from the stopped one on; the message ends
// with companyTel.
QString stopSummary(int orders, int notSent, const QString &stopText, const QString &companyTel)
{
    return u"전송중 서버폴더 생성(변경)에 실패 했습니다."_s + CrLf2 + u"총주문건수"_s + QString::number(orders) + u"중 "_s
        + QString::number(notSent) + u"건 전송이 취소 되었습니다."_s + CrLf2
        + u"주문확인은 [작업진행상태]에서 조회 하세요."_s + CrLf2 + u"서버관리자에게 아래 내용을 통보 해 주세요."_s + CrLf2
        + u"------------------아 래----------------------------"_s + CrLf2 + u'[' + stopText + u']' + CrLf2
        + QString(51, u'-') + CrLf2 + u"연락처 : "_s + companyTel;
}

QString localName(const QString &path)
{
    // With no separator, -1 + 1 gives 0 and the whole path is kept; "C:\a\b.jpg" gives "b.jpg".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

}  // namespace

// The upload tree's folders for registration's renames: the FTP client is used on its own
// thread, so each call waits there (the run's uploads are idle while an order registers).
class TransmissionRun::Folders : public UploadFolders
{
public:
    explicit Folders(TransmissionRun &run)
        : m_run(run)
    {
    }
    bool enterFolder(const QString &path) override
    {
        // ok is captured by reference, which holds because the call waits until the work is done;
        // called from the upload thread itself, the blocking call would deadlock.
        bool ok = false;
        m_run.onUploadThreadAndWait([&] { ok = m_run.m_ftp->setMultDirectory(path); });
        return ok;
    }
    bool renameFolder(const QString &from, const QString &to) override
    {
        bool ok = false;
        m_run.onUploadThreadAndWait([&] { ok = m_run.m_ftp->RenameFTPFile(from, to); });
        return ok;
    }

private:
    TransmissionRun &m_run;
};

template<typename F>
void TransmissionRun::onUploadThread(F &&work)
{
    // Queued to m_uploadContext, which lives on m_thread, so the work runs there in the order it
    // was posted and the call returns at once; whatever the work uses must outlive it or be
    // captured by value.
    QMetaObject::invokeMethod(m_uploadContext, std::forward<F>(work), Qt::QueuedConnection);
}

template<typename F>
void TransmissionRun::onUploadThreadAndWait(F &&work)
{
    // Blocks until the work has run on the upload thread, so it must never be called from that
    // thread.
    QMetaObject::invokeMethod(m_uploadContext, std::forward<F>(work), Qt::BlockingQueuedConnection);
}

TransmissionRun::TransmissionRun(DbGateway &db, const UserContext &user, const SiteValues &site, Prompter &prompter,
                                 OrderWaitList &waitList, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_user(user)
    , m_site(site)
    , m_prompter(prompter)
    , m_waitList(waitList)
    , m_folders(std::make_unique<Folders>(*this))
    , m_inhibitor(std::make_unique<SleepInhibitor>())
{
    // The thread's event loop runs before the context object is moved to it, so queued work runs
    // from the first call.
    m_thread.setObjectName(u"transmission"_s);
    m_thread.start();
    m_uploadContext = new QObject;
    m_uploadContext->moveToThread(&m_thread);
    // The FTP client is made on the upload thread so that it belongs to that thread, and it gets
    // m_stop to watch.
    onUploadThreadAndWait([this] { m_ftp = new cFTP(m_stop); });
}

TransmissionRun::~TransmissionRun()
{
    // Both flags are set first so that a transfer in progress stops before its objects are
    // deleted.
    m_cancel.store(true);
    m_stop.store(true);
    // The upload objects are deleted on their own thread while its event loop still runs; only
    // then is the thread stopped and the context, which now has no running thread, deleted.
    onUploadThreadAndWait([this] {
        delete m_upload;
        m_upload = nullptr;
        delete m_ftp;
        m_ftp = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
    delete m_uploadContext;
}

TransferJournal TransmissionRun::journalOf(const QString &folder, const UserContext &user)
{
    // One journal per customer uid and adscode, in the given folder.
    return TransferJournal(folder, user.UID, user.adscode);
}

int TransmissionRun::interruptedOrders(const QString &folder) const
{
    TransferJournal::Run run;
    // 0 when there is no journal, when it is damaged or when it belongs to another customer.
    return journalOf(folder, m_user).load(run) ? run.unfinished() : 0;
}

void TransmissionRun::cancel()
{
    // any thread; a new run clears both
    m_cancel.store(true);
    // start clears both flags again.
    m_stop.store(true);
}

bool TransmissionRun::start(const Params &params)
{
    if (m_running)
        return false;
    auto store = std::make_unique<TransferJournal>(journalOf(params.journalFolder, m_user));
    TransferJournal::Run journal;
    // A journal whose orders are all Done counts as none, and a new run overwrites it.
    const bool saved = store->load(journal) && journal.unfinished() > 0;
    // an interrupted run is finished or given up first: its payment belongs to its orders
    if (params.resume != saved)
        return false;
    // For a new run every wait-list row becomes a journal order; filesOf takes the 1-based order
    // number, so row r is order r + 1.
    if (!params.resume) {
        journal = {};
        journal.handOver = params.handOver;
        for (int r = 0; r < m_waitList.count(); ++r) {
            const WaitingOrder &w = m_waitList.at(r);
            const QList<FileEntry> files = m_waitList.filesOf(r + 1);
            TransferJournal::Order o;
            // The fingerprint, not the row number, ties the journal order to its row later,
            // because rows are removed as orders register.
            o.fingerprint = TransferJournal::fingerprint(w, files);
            o.orderInRun = r + 1;
            o.customerName = w.customerName;
            o.orderKind = w.orderKind;
            o.memo = w.memo;
            for (const FileEntry &f : files)
                o.files.append({f.localPath, f.sizeBytes, {}, TransferJournal::FileState::Waiting, 0, {}});
            journal.orders.append(o);
        }
    }

    m_params = params;
    m_store = std::move(store);
    m_journal = journal;
    m_journalWarned = false;
    m_running = true;
    m_cancel.store(false);
    m_stop.store(false);
    m_connectionLost = false;
    m_orderErrors.clear();
    m_result = {};
    m_runOrders.clear();
    // Only orders not yet Done are worked on; in a resumed run the Done ones keep their place in
    // the journal but get no rows.
    for (int i = 0; i < m_journal.orders.size(); ++i) {
        if (m_journal.orders[i].state != TransferJournal::OrderState::Done)
            m_runOrders.append(i);
    }
    // -1 so that the first nextOrder moves to 0.
    m_position = -1;
    m_result.orders = int(m_runOrders.size());

    // A fresh OrderUpload is made for each run, on the upload thread, so its signals come from
    // there.
    onUploadThreadAndWait([this] {
        delete m_upload;
        m_upload = new OrderUpload(*m_ftp, m_stop, m_cancel, m_params.connection);
        if (m_params.blockObserver) {
            m_upload->blockObserver = [this](int file, qint64 bytes) {
                // the current order does not change while its files go
                m_params.blockObserver(m_journal.orders[m_runOrders[m_position]].orderInRun, file, bytes);
            };
        }
    });
    // m_upload lives on the upload thread, so these lambdas run queued on this object's thread;
    // connections to an earlier OrderUpload ended when it was deleted.
    connect(m_upload, &OrderUpload::tempFolderChosen, this, [this](const QString &name) {
        m_journal.orders[m_runOrders[m_position]].tempFolderName = name;
        saveJournal();
    });
    connect(m_upload, &OrderUpload::fileState, this, [this](int file, int state, const QString &reason) {
        setRow(file, TransmissionRow::State(state), reason);
        if (!reason.isEmpty()) {
            m_journal.orders[m_runOrders[m_position]].files[file].reason = reason;
            saveJournal();
        }
    });
    // The server path and the starting offset are saved before any byte goes, so a resumed run
    // knows where the partial file is; the offset counts as done, not as sent.
    connect(m_upload, &OrderUpload::fileSending, this, [this](int file, const QString &path, qint64 offset) {
        TransferJournal::File &f = m_journal.orders[m_runOrders[m_position]].files[file];
        f.serverPath = path;
        f.state = TransferJournal::FileState::Sending;
        f.offset = offset;
        saveJournal();
        countBytes(file, offset, true);
    });
    connect(m_upload, &OrderUpload::fileVerified, this, [this](int file, const QString &path) {
        TransferJournal::File &f = m_journal.orders[m_runOrders[m_position]].files[file];
        f.serverPath = path;
        f.state = TransferJournal::FileState::Verified;
        f.reason.clear();
        saveJournal();
        // Passing the full size with complete set turns any bytes not yet counted into done bytes
        // without adding to the speed.
        countBytes(file, f.size, true);
    });
    connect(m_upload, &OrderUpload::fileProgress, this,
            [this](int file, qint64 done, qint64) { countBytes(file, done, false); });
    connect(m_upload, &OrderUpload::preview, this, [this](int file, const QImage &image, bool drawn) {
        const TransferJournal::Order &o = m_journal.orders[m_runOrders[m_position]];
        // value gives an empty path for an index outside the order's files.
        emit preview(o.files.value(file).localPath, image, drawn);
    });

    // The rows exist before listReset tells the model to read them.
    buildList();
    emit listReset();
    beginRun();
    return true;
}

void TransmissionRun::beginRun()
{
    // A new run takes the lab's clock as its start time and the first ten characters as the day;
    // on a database error the time stays empty and the run stops below. A resumed run keeps both
    // values from the journal.
    if (!m_params.resume) {
        OrderRegistration registration(m_db, m_user, m_prompter, m_folders.get());
        try {
            m_journal.runStartTime = registration.getServerDateTime();
        } catch (const DbError &error) {
            m_db.reportError(error);
        }
        m_journal.serverDate = m_journal.runStartTime.left(10);
    }
    // For a new run this is the first write of the journal; from here on its orders are on disk.
    saveJournal();
    if (m_journal.runStartTime.isEmpty()) {
        // without the lab's clock there is no day folder; the user has seen why
        m_result.end = End::Stopped;
        finish();
        return;
    }
    // The result is not checked: the run goes on even if no service holds the lock.
    m_inhibitor->acquire(u"주문 전송 중"_s);
    // Thumbnails of the first order that still needs uploading are made ahead of time on the
    // upload thread.
    prefetchFrom(0);
    m_clock.start();
    m_samples.clear();
    m_sentBytes = 0;
    m_lastProgressMs = -1;
    // The connection values are copied into the work so that nothing of m_params is read on the
    // upload thread.
    const OrderUpload::Connection c = m_params.connection;
    onUploadThread([this, c] {
        m_ftp->SetModePassive();
        m_ftp->SetTransferBinary();
        const bool ok = m_ftp->OpenConnection(c.server, c.port, c.user, c.password);
        // The outcome is posted back to this object's thread.
        QMetaObject::invokeMethod(this, [this, ok] { connected(ok); }, Qt::QueuedConnection);
    });
}

void TransmissionRun::connected(bool ok)
{
    // A failed connection ends the run as ConnectionLost before any order is touched.
    if (!ok) {
        m_prompter.message(QString(), kConnectionError);
        m_connectionLost = true;
        endLoop();
        return;
    }
    nextOrder();
}

void TransmissionRun::nextOrder()
{
    ++m_position;
    // Cancel is checked here between orders; during a transfer it reaches the upload through the
    // m_cancel and m_stop flags it was given.
    if (m_cancel.load() || m_position >= m_runOrders.size()) {
        endLoop();
        return;
    }
    sendOrder();
}

void TransmissionRun::sendOrder()
{
    TransferJournal::Order &o = m_journal.orders[m_runOrders[m_position]];
    // Cleared for the retry; the failures below set them again.
    o.failed = false;
    o.reason.clear();
    OrderRegistration registration(m_db, m_user, m_prompter, m_folders.get());
    int row = -1;
    try {
        // A registration left open by an earlier run is settled first, and the order may come out
        // Registered, Uploaded or Waiting.
        if (o.state == TransferJournal::OrderState::Registering)
            resolveRegistering(o);
        if (o.state == TransferJournal::OrderState::Registered) {
            finishRegistered(o);
            // The next order is posted rather than called, so each order starts from the event
            // loop.
            QTimer::singleShot(0, this, [this] { nextOrder(); });
            return;
        }
        // Looked up by fingerprint, because the row can differ from the one the journal was made
        // with.
        row = waitListRow(o);
        if (row < 0) {
            // taken out of the wait list since the journal was written: nothing to send
            o.state = TransferJournal::OrderState::Done;
            saveJournal();
            QTimer::singleShot(0, this, [this] { nextOrder(); });
            return;
        }
        const WaitingOrder &w = m_waitList.at(row);
        // consecutive orders with the same set number share one set album
        const int k = w.setNumber.trimmed().toInt();
        // Set numbers 3, 3, 5 in a row give the first two orders one album and the third a new
        // one. A set number below 1, or one that is not a number, gives no album, and an album
        // kept from an earlier run is reused.
        if (o.setAlbumUid <= 0 && k >= 1) {
            if (k != m_journal.previousSetNumber) {
                m_journal.previousSetAlbum = registration.createSetAlbumUID();
                m_journal.previousSetNumber = k;
            }
            o.setAlbumUid = m_journal.previousSetAlbum;
        }
        // Read once and kept in the journal, because the uploaded files are named with it.
        if (o.orderSerial.isEmpty())
            o.orderSerial = registration.readOrderSerial();
        saveJournal();
    } catch (const DbError &error) {
        // A database error marks the order failed and moves on to the next one.
        unexpected(error.description());
        return;
    }

    // row is a valid wait-list row here, since every path with row < 0 has already returned.
    const WaitingOrder &w = m_waitList.at(row);
    // An order with no files, or with every file already verified, goes straight to registration.
    if (w.fileCount == 0 || o.state == TransferJournal::OrderState::Uploaded) {
        registerOrder();
        return;
    }
    o.state = TransferJournal::OrderState::Uploading;
    saveJournal();
    OrderUpload::Order upload;
    upload.orderInRun = o.orderInRun;
    upload.orderKind = w.orderKind;
    upload.customerName = m_user.customerName;
    upload.adscode = m_user.adscode;
    upload.orderSerial = o.orderSerial;
    // An empty upload root means the server's root.
    upload.ftpUploadRoot = m_user.ftpUploadRoot.isEmpty() ? u"/"_s : m_user.ftpUploadRoot;
    upload.serverDate = m_journal.serverDate;
    upload.files = m_waitList.filesOf(row + 1);
    upload.tempFolderName = o.tempFolderName;
    upload.thumbnailBackground = m_params.thumbnailBackground;
    // The order is copied into the work, and the result comes back queued to uploaded.
    onUploadThread([this, upload] {
        const OrderUpload::Result result = m_upload->uploadOrderFiles(upload);
        QMetaObject::invokeMethod(this, [this, result] { uploaded(result); }, Qt::QueuedConnection);
    });
}

void TransmissionRun::uploaded(const OrderUpload::Result &result)
{
    TransferJournal::Order &o = m_journal.orders[m_runOrders[m_position]];
    // The temporary folder and the server paths are kept whatever the end, so a retry goes on in
    // the same folder.
    if (!result.tempFolderName.isEmpty())
        o.tempFolderName = result.tempFolderName;
    for (int k = 0; k < result.serverPaths.size() && k < o.files.size(); ++k) {
        if (!result.serverPaths[k].isEmpty())
            o.files[k].serverPath = result.serverPaths[k];
    }
    switch (result.end) {
    case OrderUpload::End::Done:
        o.state = TransferJournal::OrderState::Uploaded;
        saveJournal();
        // The next order's thumbnails are started while this one registers.
        prefetchFrom(m_position + 1);
        // A cancel that came while the last file went stops the run before registration, and the
        // order stays Uploaded.
        if (m_cancel.load()) {
            endLoop();
            return;
        }
        registerOrder();
        return;
    case OrderUpload::End::Cancelled:
        // The order stays Uploading in the journal, with whatever its files reached.
        saveJournal();
        endLoop();
        return;
    case OrderUpload::End::ConnectionLost:
        o.failed = true;
        o.reason = kConnectionError;
        saveJournal();
        m_prompter.message(QString(), kConnectionError);
        m_connectionLost = true;
        endLoop();
        return;
    case OrderUpload::End::Fatal:
        // Fatal shows its own message and then ends the same way as FolderError.
        m_prompter.message(QString(), result.fatalMessage);
        [[fallthrough]];
    case OrderUpload::End::FolderError:
        // In both cases the order is kept for a retry, every unsent row of it is marked Failed and
        // the run stops.
        o.failed = true;
        o.reason = result.error;
        saveJournal();
        // the files not sent carry the reason the order stopped
        for (int r = 0; r < m_list.rows.size(); ++r) {
            TransmissionRow &row = m_list.rows[r];
            if (row.orderInRun != o.orderInRun || row.state == TransmissionRow::State::Sent)
                continue;
            row.state = TransmissionRow::State::Failed;
            if (row.reason.isEmpty())
                row.reason = result.end == OrderUpload::End::FolderError ? result.error : result.fatalMessage;
            emit rowChanged(r);
        }
        m_prompter.message(QString(), result.error);
        // A non-empty stopText makes endLoop end the run as Stopped and count the orders not sent.
        m_result.stopText = result.error;
        endLoop();
        return;
    }
}

void TransmissionRun::registerOrder()
{
    TransferJournal::Order &o = m_journal.orders[m_runOrders[m_position]];
    // Looked up again because the wait list may have changed while the files went.
    const int row = waitListRow(o);
    if (row < 0) {
        o.state = TransferJournal::OrderState::Done;
        saveJournal();
        QTimer::singleShot(0, this, [this] { nextOrder(); });
        return;
    }
    OrderToRegister order;
    order.order = m_waitList.at(row);
    order.files = m_waitList.filesOf(row + 1);
    // The server paths come from the journal, which also holds those from earlier runs.
    for (int k = 0; k < order.files.size() && k < o.files.size(); ++k)
        order.files[k].serverPath = o.files[k].serverPath;
    order.orderSerial = o.orderSerial;
    // Only an order with files carries a temporary folder to rename, and only a set-path kind
    // carries the set album.
    order.tempFolderName = order.order.fileCount != 0 ? o.tempFolderName : QString();
    order.setAlbumUid = setPath(o.orderKind) ? o.setAlbumUid : -1;

    OrderRegistration registration(m_db, m_user, m_prompter, m_folders.get());
    // Called when the header row is written, before the commit; the Registering state saved here
    // lets a later run find out whether the commit went through. o is captured by reference and
    // stays valid because the journal's order list is not resized during the call.
    registration.headerWritten = [this, &o](int auid, const QString &serial) {
        o.state = TransferJournal::OrderState::Registering;
        o.attemptAuid = auid;
        o.headerSerial = serial;
        saveJournal();
    };
    // orderErrors gathers the messages of every order in the run and is shown at the end.
    RegistrationRun values{m_journal.runStartTime, m_journal.serverDate, m_orderErrors};
    const int auid = registration.registerOrder(order, m_journal.handOver, values);
    m_orderErrors = values.orderErrors;
    // An auid above 0 means the order committed.
    if (auid > 0) {
        o.state = TransferJournal::OrderState::Registered;
        o.auid = auid;
        o.attemptAuid = 0;
        saveJournal();
        ++m_result.registered;
        finishRegistered(o);
    } else {
        // kept in the wait list, its files in their temporary folder, for a later run
        o.state = order.order.fileCount != 0 ? TransferJournal::OrderState::Uploaded
                                             : TransferJournal::OrderState::Waiting;
        o.attemptAuid = 0;
        o.failed = true;
        o.reason = u"주문 오류"_s;
        saveJournal();
        // Rows of the order that have no reason of their own get the order's.
        for (int r = 0; r < m_list.rows.size(); ++r) {
            if (m_list.rows[r].orderInRun == o.orderInRun && m_list.rows[r].reason.isEmpty()) {
                m_list.rows[r].reason = o.reason;
                emit rowChanged(r);
            }
        }
    }
    // let pending events run between orders
    QTimer::singleShot(0, this, [this] { nextOrder(); });
}

void TransmissionRun::resolveRegistering(TransferJournal::Order &o)
{
    OrderRegistration registration(m_db, m_user, m_prompter, m_folders.get());
    // Searches for the header's serial when the attempt recorded one, otherwise for the order
    // serial, within this run's start time.
    const int found = registration.findRegistered(o.headerSerial.isEmpty() ? o.orderSerial : o.headerSerial,
                                                  m_journal.runStartTime);
    if (found > 0) {
        // the commit went through before the program ended: take what it booked of the payment
        // and make the links that may be missing
        OrderToRegister order;
        const int row = waitListRow(o);
        qint64 lineSum = 0;
        if (row >= 0) {
            order.order = m_waitList.at(row);
            // The option sum is what the order books; with the row gone it is 0.
            lineSum = OrderRegistration::optionSum(order.order);
        }
        order.setAlbumUid = setPath(o.orderKind) ? o.setAlbumUid : -1;
        registration.linkMissing(order, m_journal.handOver, found);
        // The hand-over is moved past what this order took, as a normal registration would have
        // left it.
        m_journal.handOver =
            PaymentRegistration::planOrderPayment(m_journal.handOver, lineSum, m_user.PaymentAddPointPercent).after;
        o.auid = found;
        o.state = TransferJournal::OrderState::Registered;
        ++m_result.registered;
    } else {
        // rolled back: a folder the attempt had renamed to its number gets its temporary name back
        if (o.attemptAuid > 0 && !o.tempFolderName.isEmpty()) {
            // Both the thumbnail tree and the file tree of the day and kind are tried; a tree that
            // cannot be entered is skipped.
            const QString kind = UploadNaming::kindFolderName(o.orderKind);
            const QString root = m_user.ftpUploadRoot.isEmpty() ? u"/"_s : m_user.ftpUploadRoot;
            for (const QString &tree : {root + u"/tmp_thumb/"_s + m_journal.serverDate + u'/' + kind,
                                        root + u'/' + m_journal.serverDate + u'/' + kind}) {
                if (m_folders->enterFolder(tree))
                    m_folders->renameFolder(QString::number(o.attemptAuid), o.tempFolderName);
            }
        }
        // An order with files goes back to Uploaded, so the next attempt registers it without
        // uploading again.
        o.state = o.files.isEmpty() ? TransferJournal::OrderState::Waiting : TransferJournal::OrderState::Uploaded;
    }
    // Cleared on both paths, because the attempt is settled.
    o.attemptAuid = 0;
    saveJournal();
}

void TransmissionRun::finishRegistered(TransferJournal::Order &o)
{
    // Every row of the order now shows the order number instead of its temporary label.
    for (int r = 0; r < m_list.rows.size(); ++r) {
        if (m_list.rows[r].orderInRun == o.orderInRun) {
            m_list.rows[r].orderLabel = QString::number(o.auid);
            emit rowChanged(r);
        }
    }
    const int row = waitListRow(o);
    // Once the order is out of the wait list, waitListRow can no longer find it.
    if (row >= 0)
        m_waitList.removeWaitingOrder(row);

    OrderRegistration registration(m_db, m_user, m_prompter, m_folders.get());
    try {
        // Applies only to customer kInkjetCustomer's ink-jet album kind on a set path.
        if (setPath(o.orderKind) && m_user.UID == kInkjetCustomer && o.orderKind == kInkjetAlbum)
            registration.markInkjetPaper(o.auid);
        if (!o.partnerQueued && m_params.resume) {
            // a run that ended right after queueing them must not queue them twice
            if (m_db.openMainConnection()) {
                DbRecordset rs = m_db.openQuery(u"select count(*) from WebPostData where AUID="_s + sqlNumber(o.auid),
                                                m_db.mainConnection());
                // Any row for this number in WebPostData counts as queued.
                o.partnerQueued = !rs.eof() && rs.value(0).toInt() > 0;
                rs.close();
                m_db.closeConnection();
            }
        }
    } catch (const DbError &error) {
        // On a database error the connection is closed and the follow-ups go on.
        m_db.closeConnection();
        m_db.reportError(error);
    }
    if (!o.partnerQueued) {
        PartnerWebOrders partners(m_db, m_user, m_site);
        QString request = o.memo;
        // Each '&' in the request becomes '_' before it goes into the partner order.
        request.replace(u'&', u'_');
        const QString error =
            partners.createOrder(o.auid, m_user.adscode, o.customerName, request, o.orderKind, m_params.currentGroup);
        if (!error.isEmpty())
            m_prompter.message(QString(), error);
        // Set whatever createOrder returned, so that no later pass queues the order again.
        o.partnerQueued = true;
    }
    // Done is the state unfinished stops counting.
    o.state = TransferJournal::OrderState::Done;
    o.failed = false;
    o.reason.clear();
    saveJournal();
}

void TransmissionRun::prefetchFrom(int position)
{
    for (int p = position; p < m_runOrders.size(); ++p) {
        const TransferJournal::Order &o = m_journal.orders[m_runOrders[p]];
        // Uploaded orders and those from Registering on need no thumbnails; Waiting and Uploading
        // orders do.
        if (o.state == TransferJournal::OrderState::Uploaded || o.state >= TransferJournal::OrderState::Registering)
            continue;
        const int row = waitListRow(o);
        if (row < 0 || m_waitList.at(row).fileCount == 0)
            continue;
        const QList<FileEntry> files = m_waitList.filesOf(row + 1);
        const QColor background = m_params.thumbnailBackground;
        // Only the first such order is prefetched; uploaded calls this again for the next one.
        onUploadThread([this, files, background] { m_upload->prefetchThumbnails(files, background); });
        return;
    }
}

void TransmissionRun::unexpected(const QString &what)
{
    // the order stays in the wait list as it is; the run goes on with the next one
    TransferJournal::Order &o = m_journal.orders[m_runOrders[m_position]];
    o.failed = true;
    o.reason = what;
    saveJournal();
    m_prompter.message(QString(), kUnexpected);
    QTimer::singleShot(0, this, [this] { nextOrder(); });
}

void TransmissionRun::endLoop()
{
    // Cancel takes precedence over a lost connection and over a stop, and a cancelled run reports
    // notSent as 0.
    if (m_cancel.load()) {
        // the payment records no registered order took go back to the lab
        try {
            if (m_db.openMainConnection()) {
                // Gives back the payment records that no registered order used.
                PaymentRegistration::cancelUnusedPaymentRecords(m_db, m_db.mainConnection(), m_journal.handOver);
                m_db.closeConnection();
            }
        } catch (const DbError &error) {
            m_db.closeConnection();
            m_db.reportError(error);
        }
        m_result.end = End::Cancelled;
        m_result.stopText.clear();
        m_result.notSent = 0;
    } else if (m_connectionLost) {
        m_result.end = End::ConnectionLost;
    } else if (!m_result.stopText.isEmpty()) {
        m_result.end = End::Stopped;
        // With 5 orders in the run and a stop at position 2, 3 count as not sent, the stopped
        // order included.
        m_result.notSent = int(m_runOrders.size()) - m_position;
    } else if (m_result.end != End::Stopped) {
        m_result.end = End::Completed;
    }
    finish();
}

void TransmissionRun::finish()
{
    // The close is queued behind any work still on the upload thread.
    onUploadThread([this] { m_ftp->CloseConnection(); });
    m_inhibitor->release();
    m_result.orderErrors = m_orderErrors;
    m_result.handOver = m_journal.handOver;
    const int left = m_journal.unfinished();
    // A cancelled run drops its journal even with orders left, because endLoop has already given
    // back its payment; otherwise a journal with unfinished orders is saved for a resumed run.
    if (m_result.end == End::Cancelled || left == 0) {
        m_store->remove();
        m_result.unfinished = 0;
    } else {
        saveJournal();
        m_result.unfinished = left;
    }
    m_running = false;
    // The last progress and ending go out before any message box, and finished comes last.
    emit progress(m_progress);
    emit ending(m_result);

    switch (m_result.end) {
    case End::Stopped:
        // A stop without stopText, such as one caused by the missing server clock, shows no
        // summary.
        if (!m_result.stopText.isEmpty()) {
            m_prompter.information(u"cmdTrans"_s, stopSummary(m_result.orders, m_result.notSent, m_result.stopText,
                                                              m_user.companyTel));
        }
        break;
    case End::Cancelled:
        m_prompter.message(QString(), kCancelled);
        break;
    case End::Completed:
        if (!m_orderErrors.isEmpty())
            m_prompter.message(QString(), m_orderErrors + CrLf2 + u"주문된 내역을 확인해 주세요."_s);
        break;
    // The user was already told when the connection failed.
    case End::ConnectionLost:
        break;
    }
    m_orderErrors.clear();
    emit finished(m_result);
}

bool TransmissionRun::abandonInterrupted(const QString &folder)
{
    // Settles an interrupted run without sending anything: open registrations are resolved,
    // registered orders get their follow-ups and the unused payment goes back.
    if (m_running)
        return false;
    m_store = std::make_unique<TransferJournal>(journalOf(folder, m_user));
    // A missing, damaged or foreign journal is simply removed.
    if (!m_store->load(m_journal)) {
        m_store->remove();
        return true;
    }
    m_params = {};
    // resume makes finishRegistered check WebPostData before it queues partner orders.
    m_params.resume = true;
    // Every journal index is listed and m_position follows the loop, so the methods below address
    // the order being settled.
    m_runOrders.clear();
    for (int i = 0; i < m_journal.orders.size(); ++i)
        m_runOrders.append(i);
    // With no rows, finishRegistered's label updates find nothing to change.
    m_list = {};
    for (int i = 0; i < m_journal.orders.size(); ++i) {
        TransferJournal::Order &o = m_journal.orders[i];
        m_position = i;
        try {
            if (o.state == TransferJournal::OrderState::Registering)
                resolveRegistering(o);
            if (o.state == TransferJournal::OrderState::Registered)
                finishRegistered(o);
        } catch (const DbError &error) {
            m_db.reportError(error);
        }
    }
    try {
        // Only a hand-over that carries a point or settlement record has anything to give back.
        if ((!m_journal.handOver.PointUID.isEmpty() || !m_journal.handOver.SettlementUID.isEmpty())
            && m_db.openMainConnection()) {
            PaymentRegistration::cancelUnusedPaymentRecords(m_db, m_db.mainConnection(), m_journal.handOver);
            m_db.closeConnection();
        }
    } catch (const DbError &error) {
        m_db.closeConnection();
        m_db.reportError(error);
    }
    m_store->remove();
    // Back to no current order.
    m_position = -1;
    return true;
}

int TransmissionRun::waitListRow(const TransferJournal::Order &order) const
{
    // Each row's fingerprint is computed again on every call; the first equal row wins, so two
    // identical orders both match the first.
    for (int r = 0; r < m_waitList.count(); ++r) {
        if (TransferJournal::fingerprint(m_waitList.at(r), m_waitList.filesOf(r + 1)) == order.fingerprint)
            return r;
    }
    return -1;
}

bool TransmissionRun::setPath(const QString &orderKind) const
{
    // A kind missing from onlyPrint counts as 0, which is not a set path.
    const int onlyPrint = m_params.onlyPrint.value(orderKind, 0);
    return onlyPrint == 2 || onlyPrint == 3;
}

void TransmissionRun::saveJournal()
{
    // Before any start or abandonInterrupted there is no store, so nothing is written.
    if (!m_store)
        return;
    QString error;
    // Once the user has been warned, later failures pass silently.
    if (m_store->save(m_journal, &error) || m_journalWarned)
        return;
    // told once a run: sending goes on, only the record of it is missing
    m_journalWarned = true;
    m_prompter.warning(QString(), u"전송 기록을 저장하지 못했습니다."_s + CrLf2 + error);
}

void TransmissionRun::buildList()
{
    m_list = {};
    m_rowBytes.clear();
    m_progress = {};
    // One row per journal file of each order in the run, in run order, so an order's rows stay
    // together.
    for (int index : std::as_const(m_runOrders)) {
        const TransferJournal::Order &o = m_journal.orders[index];
        const bool registered = o.state == TransferJournal::OrderState::Registered;
        for (int k = 0; k < o.files.size(); ++k) {
            const TransferJournal::File &f = o.files[k];
            TransmissionRow row;
            // A registered order shows its number; the others show a label from UploadNaming based
            // on their place in the run.
            row.orderLabel = registered ? QString::number(o.auid) : UploadNaming::transmissionOrderLabel(o.orderInRun);
            row.orderInRun = o.orderInRun;
            row.fileIndex = k;
            row.fileName = localName(f.localPath);
            row.bytes = f.size;
            const bool verified = f.state == TransferJournal::FileState::Verified;
            row.state = verified ? TransmissionRow::State::Sent : TransmissionRow::State::Waiting;
            row.percent = verified ? 100 : 0;
            row.reason = f.reason;
            // m_rowBytes starts each row at the bytes already counted as done, so countBytes adds
            // only the rest.
            m_rowBytes.insert(int(m_list.rows.size()), verified ? f.size : 0);
            m_progress.bytesTotal += f.size;
            m_progress.bytesDone += verified ? f.size : 0;
            m_list.rows.append(row);
        }
    }
}

void TransmissionRun::setRow(int file, TransmissionRow::State state, const QString &reason)
{
    const int r = m_list.rowOf(m_journal.orders[m_runOrders[m_position]].orderInRun, file);
    if (r < 0)
        return;
    TransmissionRow &row = m_list.rows[r];
    row.state = state;
    // Sent sets 100 % and clears the reason; Making and Sending start again at 0; Waiting and
    // Failed keep their percentage.
    if (state == TransmissionRow::State::Sent) {
        row.percent = 100;
        row.reason.clear();
    } else if (state == TransmissionRow::State::Making || state == TransmissionRow::State::Sending) {
        row.percent = 0;
    }
    // A non-empty reason replaces the row's; an empty one leaves it as it is.
    if (!reason.isEmpty())
        row.reason = reason;
    emit rowChanged(r);
}

void TransmissionRun::countBytes(int file, qint64 bytesDone, bool complete)
{
    const int r = m_list.rowOf(m_journal.orders[m_runOrders[m_position]].orderInRun, file);
    if (r < 0)
        return;
    TransmissionRow &row = m_list.rows[r];
    // Only growth counts: a row at 1000 bytes told 1500 adds 500, and a lower figure, as when a
    // transfer restarts, adds nothing.
    const qint64 delta = bytesDone - m_rowBytes.value(r);
    if (delta > 0) {
        m_rowBytes[r] = bytesDone;
        m_progress.bytesDone += delta;
        // bytes found on the server already are done, not sent: they do not make the speed
        if (!complete)
            m_sentBytes += delta;
    }
    if (!complete && row.bytes > 0) {
        // 512 of 2048 bytes gives 25; rowChanged goes out only when the whole percentage changes.
        const int percent = int(bytesDone * 100 / row.bytes);
        if (percent != row.percent) {
            row.percent = percent;
            emit rowChanged(r);
        }
    }

    const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
    // Each call adds one sample of the bytes sent so far, timed by the run's clock.
    m_samples.emplace_back(now, m_sentBytes);
    // Samples are dropped while the second-oldest is at least five seconds old, keeping at least
    // two, so the front sample is the newest one at or before the window's start.
    while (m_samples.size() > 2 && now - m_samples[1].first >= kSpeedWindowMs)
        m_samples.pop_front();
    const qint64 span = now - m_samples.front().first;
    // Below half a second of span the previous speed is kept; otherwise, for example, 4 MB sent
    // over 2000 ms gives 2 MB/s.
    if (span >= 500)
        m_progress.bytesPerSecond = double(m_sentBytes - m_samples.front().second) * 1000.0 / double(span);
    // The time left is the remaining bytes divided by that speed, and -1 while there is no speed.
    m_progress.secondsLeft = m_progress.bytesPerSecond > 0
        ? qint64(double(m_progress.bytesTotal - m_progress.bytesDone) / m_progress.bytesPerSecond)
        : -1;
    // Throttled to kProgressEveryMs, except for the first call and for a file's start or
    // completion.
    if (complete || m_lastProgressMs < 0 || now - m_lastProgressMs >= kProgressEveryMs) {
        m_lastProgressMs = now;
        emit progress(m_progress);
    }
}
