/*
 * Turns a transmission run's journal into JSON and back, with one file per customer id. toJson and
 * fromJson do the conversion through per-struct helpers; load and save add the file path, the
 * folder and an atomic write around them. fromJson refuses a file whose format number, customer id
 * or customer code differs. fingerprint hashes an order's contents so that a run can find the
 * order's wait-list row again after rows move.
 */
#include "transmit/TransferJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Written into every file and required to be equal on reading; a file of any other format reads as
// none.
constexpr int kFormat = 1;

// Maps a stored int back to an enum. A missing value, or one outside 0..last, gives the first
// value: a file state of 7, checked against Verified (2), becomes Waiting.
template<typename E>
E enumFrom(const QJsonValue &v, E last)
{
    const int i = v.toInt(0);
    return i >= 0 && i <= int(last) ? E(i) : E(0);
}

// Each payment field is stored under its own member name, so handOverFromJson reads the same keys;
// a key missing on reading gives the type's default.
QJsonObject handOverToJson(const PaymentHandOver &h)
{
    return QJsonObject{{u"Deliverymethod"_s, h.Deliverymethod}, {u"DeliveryAmount"_s, h.DeliveryAmount},
                       {u"bPrePayment"_s, h.bPrePayment},       {u"OrderDC"_s, h.OrderDC},
                       {u"PointUID"_s, h.PointUID},             {u"SettlementUID"_s, h.SettlementUID},
                       {u"chkPaymentErrorUID"_s, h.chkPaymentErrorUID},
                       {u"d_Name"_s, h.d_Name},                 {u"d_Tel"_s, h.d_Tel},
                       {u"d_Zip"_s, h.d_Zip},                   {u"d_Addr1"_s, h.d_Addr1},
                       {u"d_Addr2"_s, h.d_Addr2}};
}

PaymentHandOver handOverFromJson(const QJsonObject &o)
{
    PaymentHandOver h;
    h.Deliverymethod = o[u"Deliverymethod"_s].toInt();
    h.DeliveryAmount = o[u"DeliveryAmount"_s].toDouble();
    h.bPrePayment = o[u"bPrePayment"_s].toBool();
    h.OrderDC = o[u"OrderDC"_s].toDouble();
    h.PointUID = o[u"PointUID"_s].toString();
    h.SettlementUID = o[u"SettlementUID"_s].toString();
    h.chkPaymentErrorUID = o[u"chkPaymentErrorUID"_s].toString();
    h.d_Name = o[u"d_Name"_s].toString();
    h.d_Tel = o[u"d_Tel"_s].toString();
    h.d_Zip = o[u"d_Zip"_s].toString();
    h.d_Addr1 = o[u"d_Addr1"_s].toString();
    h.d_Addr2 = o[u"d_Addr2"_s].toString();
    return h;
}

// Sizes and offsets go through double because JSON numbers are doubles; values up to 2^53 come
// back exact.
QJsonObject fileToJson(const TransferJournal::File &f)
{
    return QJsonObject{{u"localPath"_s, f.localPath}, {u"size"_s, double(f.size)},
                       {u"serverPath"_s, f.serverPath}, {u"state"_s, int(f.state)},
                       {u"offset"_s, double(f.offset)},  {u"reason"_s, f.reason}};
}

TransferJournal::File fileFromJson(const QJsonObject &o)
{
    TransferJournal::File f;
    f.localPath = o[u"localPath"_s].toString();
    f.size = qint64(o[u"size"_s].toDouble());
    f.serverPath = o[u"serverPath"_s].toString();
    // Verified is the last FileState, so only the values 0 to 2 are kept.
    f.state = enumFrom(o[u"state"_s], TransferJournal::FileState::Verified);
    f.offset = qint64(o[u"offset"_s].toDouble());
    f.reason = o[u"reason"_s].toString();
    return f;
}

QJsonObject orderToJson(const TransferJournal::Order &o)
{
    QJsonArray files;
    for (const TransferJournal::File &f : o.files)
        files.append(fileToJson(f));
    return QJsonObject{{u"fingerprint"_s, o.fingerprint},   {u"orderInRun"_s, o.orderInRun},
                       {u"customerName"_s, o.customerName}, {u"orderKind"_s, o.orderKind},
                       {u"memo"_s, o.memo},                 {u"headerSerial"_s, o.headerSerial},
                       {u"state"_s, int(o.state)},          {u"orderSerial"_s, o.orderSerial},
                       {u"tempFolderName"_s, o.tempFolderName}, {u"setAlbumUid"_s, o.setAlbumUid},
                       {u"attemptAuid"_s, o.attemptAuid},   {u"auid"_s, o.auid},
                       {u"partnerQueued"_s, o.partnerQueued}, {u"failed"_s, o.failed},
                       {u"reason"_s, o.reason},
                       {u"files"_s, files}};
}

// Missing fields read as defaults, except setAlbumUid, whose -1 means no set album; a state beyond
// Done becomes Waiting.
TransferJournal::Order orderFromJson(const QJsonObject &j)
{
    TransferJournal::Order o;
    o.fingerprint = j[u"fingerprint"_s].toString();
    o.orderInRun = j[u"orderInRun"_s].toInt();
    o.customerName = j[u"customerName"_s].toString();
    o.orderKind = j[u"orderKind"_s].toString();
    o.memo = j[u"memo"_s].toString();
    o.headerSerial = j[u"headerSerial"_s].toString();
    o.state = enumFrom(j[u"state"_s], TransferJournal::OrderState::Done);
    o.orderSerial = j[u"orderSerial"_s].toString();
    o.tempFolderName = j[u"tempFolderName"_s].toString();
    o.setAlbumUid = j[u"setAlbumUid"_s].toInt(-1);
    o.attemptAuid = j[u"attemptAuid"_s].toInt();
    o.auid = j[u"auid"_s].toInt();
    o.partnerQueued = j[u"partnerQueued"_s].toBool();
    o.failed = j[u"failed"_s].toBool();
    o.reason = j[u"reason"_s].toString();
    // A "files" value that is not an array gives no files, and an entry that is not an object
    // gives a default File.
    for (const QJsonValue &f : j[u"files"_s].toArray())
        o.files.append(fileFromJson(f.toObject()));
    return o;
}

}  // namespace

// Counts orders in Waiting through Registered. An empty run gives 0, which callers treat as
// nothing to resume.
int TransferJournal::Run::unfinished() const
{
    int n = 0;
    for (const Order &o : orders)
        n += o.state != OrderState::Done ? 1 : 0;
    return n;
}

TransferJournal::TransferJournal(QString folder, qint32 customerUid, QString customerCode)
    : m_folder(std::move(folder))
    , m_uid(customerUid)
    , m_code(std::move(customerCode))
{
}

QString TransferJournal::filePath() const
{
    // For customer uid 1234 the name is "transfer-1234.json" inside the folder.
    return QDir(m_folder).filePath(u"transfer-"_s + QString::number(m_uid) + u".json"_s);
}

bool TransferJournal::exists() const
{
    return QFile::exists(filePath());
}

bool TransferJournal::load(Run &run, QString *error) const
{
    QFile file(filePath());
    // Only an open failure sets error. A file that does not parse, or that belongs to another
    // customer, returns false and leaves both error and run as they were.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return fromJson(file.readAll(), m_uid, m_code, run);
}

bool TransferJournal::save(const Run &run, QString *error) const
{
    // Creates the folder on the first save; mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = u"cannot make "_s + m_folder;
        return false;
    }
    // QSaveFile writes to a temporary file and commit renames it over the old journal, so a crash
    // in the middle of a write leaves the previous copy whole.
    QSaveFile file(filePath());
    const QByteArray json = toJson(run, m_uid, m_code);
    // A short write is a failure too; cancelWriting drops the temporary file so the old journal
    // stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void TransferJournal::remove() const
{
    // A missing file is not treated as an error.
    QFile::remove(filePath());
}

// Hashes only what describes the order and its files, so file states and server paths never change
// the result.
QString TransferJournal::fingerprint(const WaitingOrder &order, const QList<FileEntry> &files)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each field is followed by the 0x1f unit separator so that field boundaries count: "ab","c"
    // and "a","bc" hash differently.
    const auto add = [&](const QString &text) {
        hash.addData(text.toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    };
    for (const QString &field : {order.customerName, order.orderKind, order.productText, order.amount,
                                 QString::number(order.fileCount), QString::number(order.bytes), order.memo,
                                 order.dueDate, order.favorite, order.printOrderKind, order.partnerMade,
                                 order.setNumber})
        add(field);
    for (const OptionLine &l : order.optionLines) {
        // Option lines not in use are left out, so adding or clearing an empty line does not
        // change the fingerprint.
        if (!l.isUsed())
            continue;
        for (const QString &field : {l.CategoryA, l.CategoryB, l.CategoryC, l.Speccode, QString::number(l.Amount),
                                     QString::number(l.Qty), l.CotKind, l.EditKind})
            add(field);
    }
    for (const FileEntry &f : files) {
        for (const QString &field : {f.localPath, QString::number(f.sizeBytes), QString::number(f.quantity),
                                     f.sizeName, f.sizeCode, f.optionCode, f.coating, f.edit, f.paper})
            add(field);
    }
    // The 32 bytes of SHA-256 come out as 64 lowercase hex characters.
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray TransferJournal::toJson(const Run &run, qint32 customerUid, const QString &customerCode)
{
    QJsonArray orders;
    for (const Order &o : run.orders)
        orders.append(orderToJson(o));
    // customerUid and customerCode are stored so that fromJson can reject another customer's file.
    const QJsonObject root{{u"format"_s, kFormat},
                           {u"customerUid"_s, customerUid},
                           {u"customerCode"_s, customerCode},
                           {u"runStartTime"_s, run.runStartTime},
                           {u"serverDate"_s, run.serverDate},
                           {u"handOver"_s, handOverToJson(run.handOver)},
                           {u"previousSetNumber"_s, run.previousSetNumber},
                           {u"previousSetAlbum"_s, run.previousSetAlbum},
                           {u"orders"_s, orders}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool TransferJournal::fromJson(const QByteArray &json, qint32 customerUid, const QString &customerCode, Run &run)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Invalid JSON, or a top level that is not an object, is the damaged case and reads as none.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root[u"format"_s].toInt() != kFormat || root[u"customerUid"_s].toInt() != customerUid
        || root[u"customerCode"_s].toString() != customerCode)
        return false;
    // The file is parsed into a local Run that is assigned only at the end, so run is untouched on
    // every false return.
    Run r;
    r.runStartTime = root[u"runStartTime"_s].toString();
    r.serverDate = root[u"serverDate"_s].toString();
    r.handOver = handOverFromJson(root[u"handOver"_s].toObject());
    // -1 when absent, meaning no set number has been seen yet in this run.
    r.previousSetNumber = root[u"previousSetNumber"_s].toInt(-1);
    r.previousSetAlbum = root[u"previousSetAlbum"_s].toInt(-1);
    for (const QJsonValue &o : root[u"orders"_s].toArray())
        r.orders.append(orderFromJson(o.toObject()));
    run = r;
    return true;
}
