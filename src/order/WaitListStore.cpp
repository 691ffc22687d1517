/*
 * Keeps one customer's wait list in a JSON file. toJson writes every waiting order and every file
 * entry under a root that records a format number, the customer UID and the customer code.
 * fromJson checks those three values before it rebuilds the orders and files. save writes through
 * QSaveFile, so the file on disk is replaced only after the whole text is written and committed,
 * and an empty list deletes the file instead. load reads the file back and succeeds only when at
 * least one order comes out of it. checkFiles compares each queued file with the disk and hands
 * one stale mark per entry to the list.
 */
#include "order/WaitListStore.h"

#include "order/OrderWaitList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Written into every file and required to be equal on reading. A file with any other value is
// refused as a whole rather than read in part.
constexpr int kFormat = 1;

// Each OptionLine field is written under its own name, and lineFromJson reads the same keys. A
// field added to OptionLine must be added on both sides, or it is silently lost.
QJsonObject lineToJson(const OptionLine &l)
{
    return QJsonObject{
        {u"kind"_s, l.kind}, {u"customerName"_s, l.customerName}, {u"memo"_s, l.memo},
        {u"amountAtQueueing"_s, l.amountAtQueueing}, {u"dueDate"_s, l.dueDate}, {u"CategoryA"_s, l.CategoryA},
        {u"CategoryB"_s, l.CategoryB}, {u"CategoryC"_s, l.CategoryC}, {u"colour"_s, l.colour},
        {u"Amount"_s, l.Amount}, {u"folderPath"_s, l.folderPath}, {u"previewFlag"_s, l.previewFlag},
        {u"pictureFlag"_s, l.pictureFlag}, {u"Speccode"_s, l.Speccode}, {u"Qty"_s, l.Qty},
        {u"Unitpr"_s, l.Unitpr}, {u"UnitprB"_s, l.UnitprB}, {u"CotQty"_s, l.CotQty},
        {u"CotUnitpr"_s, l.CotUnitpr}, {u"CotUnitprB"_s, l.CotUnitprB}, {u"EditUnitpr"_s, l.EditUnitpr},
        {u"EditUnitprB"_s, l.EditUnitprB}, {u"CotKind"_s, l.CotKind}, {u"EditKind"_s, l.EditKind},
        {u"nonStandardUnit"_s, l.nonStandardUnit}, {u"nonStandardWidth"_s, l.nonStandardWidth},
        {u"nonStandardHeight"_s, l.nonStandardHeight}};
}

OptionLine lineFromJson(const QJsonObject &o)
{
    OptionLine l;
    // A missing key reads as 0 or empty text through QJsonValue's defaults. The qint16 fields are
    // narrowed with casts, so an out-of-range stored number is truncated rather than refused.
    l.kind = qint16(o[u"kind"_s].toInt());
    l.customerName = o[u"customerName"_s].toString();
    l.memo = o[u"memo"_s].toString();
    l.amountAtQueueing = o[u"amountAtQueueing"_s].toInt();
    l.dueDate = o[u"dueDate"_s].toString();
    l.CategoryA = o[u"CategoryA"_s].toString();
    l.CategoryB = o[u"CategoryB"_s].toString();
    l.CategoryC = o[u"CategoryC"_s].toString();
    l.colour = o[u"colour"_s].toString();
    l.Amount = o[u"Amount"_s].toInt();
    l.folderPath = o[u"folderPath"_s].toString();
    l.previewFlag = qint16(o[u"previewFlag"_s].toInt());
    l.pictureFlag = o[u"pictureFlag"_s].toString();
    l.Speccode = o[u"Speccode"_s].toString();
    l.Qty = qint16(o[u"Qty"_s].toInt());
    l.Unitpr = o[u"Unitpr"_s].toInt();
    l.UnitprB = o[u"UnitprB"_s].toInt();
    l.CotQty = o[u"CotQty"_s].toInt();
    l.CotUnitpr = o[u"CotUnitpr"_s].toInt();
    l.CotUnitprB = o[u"CotUnitprB"_s].toInt();
    l.EditUnitpr = o[u"EditUnitpr"_s].toInt();
    l.EditUnitprB = o[u"EditUnitprB"_s].toInt();
    l.CotKind = o[u"CotKind"_s].toString();
    l.EditKind = o[u"EditKind"_s].toString();
    l.nonStandardUnit = qint16(o[u"nonStandardUnit"_s].toInt());
    l.nonStandardWidth = o[u"nonStandardWidth"_s].toDouble();
    l.nonStandardHeight = o[u"nonStandardHeight"_s].toDouble();
    return l;
}

// Mirrors fileFromJson key for key, with the stale mark included, so a reload gives back an equal
// FileEntry as long as every value fits its field.
QJsonObject fileToJson(const FileEntry &f)
{
    return QJsonObject{
        {u"position"_s, f.position}, {u"groupKind"_s, f.groupKind}, {u"memo"_s, f.memo},
        {u"customerName"_s, f.customerName}, {u"deliveryMethod"_s, f.deliveryMethod},
        {u"folderPart"_s, f.folderPart}, {u"localPath"_s, f.localPath}, {u"serverPath"_s, f.serverPath},
        {u"sizeBytes"_s, f.sizeBytes}, {u"quantity"_s, f.quantity}, {u"coatingQuantity"_s, f.coatingQuantity},
        {u"coating"_s, f.coating}, {u"edit"_s, f.edit}, {u"sizeCode"_s, f.sizeCode}, {u"sizeName"_s, f.sizeName},
        {u"optionCode"_s, f.optionCode}, {u"nonStandardWidth"_s, f.nonStandardWidth},
        {u"nonStandardHeight"_s, f.nonStandardHeight}, {u"nonStandardUnit"_s, f.nonStandardUnit},
        {u"pixelWidth"_s, f.pixelWidth}, {u"pixelHeight"_s, f.pixelHeight}, {u"dpi"_s, f.dpi},
        {u"printPrice"_s, f.printPrice}, {u"printPriceB"_s, f.printPriceB}, {u"coatingPrice"_s, f.coatingPrice},
        {u"coatingPriceB"_s, f.coatingPriceB}, {u"editPrice"_s, f.editPrice}, {u"paper"_s, f.paper},
        {u"stale"_s, f.stale}};
}

FileEntry fileFromJson(const QJsonObject &o)
{
    FileEntry f;
    f.position = qint16(o[u"position"_s].toInt());
    f.groupKind = qint16(o[u"groupKind"_s].toInt());
    f.memo = o[u"memo"_s].toString();
    f.customerName = o[u"customerName"_s].toString();
    f.deliveryMethod = qint16(o[u"deliveryMethod"_s].toInt());
    f.folderPart = o[u"folderPart"_s].toString();
    f.localPath = o[u"localPath"_s].toString();
    f.serverPath = o[u"serverPath"_s].toString();
    f.sizeBytes = o[u"sizeBytes"_s].toInt();
    f.quantity = qint16(o[u"quantity"_s].toInt());
    f.coatingQuantity = qint16(o[u"coatingQuantity"_s].toInt());
    f.coating = o[u"coating"_s].toString();
    f.edit = o[u"edit"_s].toString();
    f.sizeCode = o[u"sizeCode"_s].toString();
    f.sizeName = o[u"sizeName"_s].toString();
    f.optionCode = o[u"optionCode"_s].toString();
    f.nonStandardWidth = o[u"nonStandardWidth"_s].toDouble();
    f.nonStandardHeight = o[u"nonStandardHeight"_s].toDouble();
    f.nonStandardUnit = qint16(o[u"nonStandardUnit"_s].toInt());
    f.pixelWidth = o[u"pixelWidth"_s].toInt();
    f.pixelHeight = o[u"pixelHeight"_s].toInt();
    f.dpi = o[u"dpi"_s].toInt();
    f.printPrice = o[u"printPrice"_s].toInt();
    f.printPriceB = o[u"printPriceB"_s].toInt();
    f.coatingPrice = o[u"coatingPrice"_s].toInt();
    f.coatingPriceB = o[u"coatingPriceB"_s].toInt();
    f.editPrice = o[u"editPrice"_s].toInt();
    f.paper = o[u"paper"_s].toString();
    // The stale mark survives a restart, so an entry marked before a crash stays marked until
    // checkFiles runs again.
    f.stale = o[u"stale"_s].toBool();
    return f;
}

QJsonObject orderToJson(const WaitingOrder &w)
{
    QJsonArray lines;
    // only the used slots are written, each with its slot number
    for (int i = 0; i < w.optionLines.size(); ++i) {
        if (!w.optionLines[i].isUsed())
            continue;
        QJsonObject line = lineToJson(w.optionLines[i]);
        // The slot number lets orderFromJson put each line back at its own index, since the unused
        // slots in between are not written.
        line[u"slot"_s] = i;
        lines.append(line);
    }
    return QJsonObject{
        {u"customerName"_s, w.customerName}, {u"orderKind"_s, w.orderKind}, {u"productText"_s, w.productText},
        {u"amount"_s, w.amount}, {u"fileCount"_s, w.fileCount}, {u"totalSize"_s, w.totalSize},
        {u"bytes"_s, QString::number(w.bytes)}, {u"memo"_s, w.memo}, {u"dueDate"_s, w.dueDate},
        {u"favorite"_s, w.favorite}, {u"printOrderKind"_s, w.printOrderKind}, {u"partnerMade"_s, w.partnerMade},
        {u"setNumber"_s, w.setNumber}, {u"optionLines"_s, lines}};
}

WaitingOrder orderFromJson(const QJsonObject &o)
{
    // A default WaitingOrder already holds all 101 empty slots, so any slot missing from the file
    // stays unused.
    WaitingOrder w;
    w.customerName = o[u"customerName"_s].toString();
    w.orderKind = o[u"orderKind"_s].toString();
    w.productText = o[u"productText"_s].toString();
    w.amount = o[u"amount"_s].toString();
    w.fileCount = o[u"fileCount"_s].toInt();
    w.totalSize = o[u"totalSize"_s].toString();
    w.bytes = o[u"bytes"_s].toString().toLongLong();
    w.memo = o[u"memo"_s].toString();
    w.dueDate = o[u"dueDate"_s].toString();
    w.favorite = o[u"favorite"_s].toString();
    w.printOrderKind = o[u"printOrderKind"_s].toString();
    w.partnerMade = o[u"partnerMade"_s].toString();
    w.setNumber = o[u"setNumber"_s].toString();
    for (const QJsonValue &v : o[u"optionLines"_s].toArray()) {
        const QJsonObject line = v.toObject();
        // A line with no slot reads as -1. Any slot outside 0 to 100 is dropped, so a damaged line
        // can never index past the list.
        const int slot = line[u"slot"_s].toInt(-1);
        if (slot >= 0 && slot < WaitingOrder::OptionSlots)
            w.optionLines[slot] = lineFromJson(line);
    }
    return w;
}

} // namespace

WaitListStore::WaitListStore(QString folder, qint32 customerUid, QString customerCode)
    : m_folder(std::move(folder)), m_uid(customerUid), m_code(std::move(customerCode))
{
}

QString WaitListStore::filePath() const
{
    // Only the UID is in the file name; fromJson checks the customer code inside the file. UID 42
    // gives "waitlist-42.json" in the folder.
    return QDir(m_folder).filePath(u"waitlist-%1.json"_s.arg(m_uid));
}

QByteArray WaitListStore::toJson(const OrderWaitList &list, qint32 customerUid, const QString &customerCode)
{
    QJsonArray orders;
    for (const WaitingOrder &w : list.orders())
        orders.append(orderToJson(w));
    QJsonArray files;
    for (const FileEntry &f : list.fileEntries())
        files.append(fileToJson(f));
    const QJsonObject root{{u"format"_s, kFormat}, {u"customerUID"_s, customerUid},
                           {u"customerCode"_s, customerCode}, {u"orders"_s, orders}, {u"files"_s, files}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool WaitListStore::fromJson(const QByteArray &json, qint32 customerUid, const QString &customerCode, Saved &saved)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Bad JSON or a root that is not an object fails before saved is touched.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root[u"format"_s].toInt() != kFormat || root[u"customerUID"_s].toInt() != customerUid
        || root[u"customerCode"_s].toString() != customerCode)
        return false;
    // saved is cleared only after every check has passed, so a refused file leaves the caller's
    // data as it was.
    saved = {};
    for (const QJsonValue &v : root[u"orders"_s].toArray())
        saved.orders << orderFromJson(v.toObject());
    for (const QJsonValue &v : root[u"files"_s].toArray()) {
        const FileEntry f = fileFromJson(v.toObject());
        // Positions count orders from 1. With 2 restored orders, entries at positions 1 and 2 are
        // kept, while 0 and 3 are dropped.
        if (f.position >= 1 && f.position <= saved.orders.size())
            saved.files << f;
    }
    return true;
}

bool WaitListStore::save(const OrderWaitList &list, QString *error) const
{
    // An empty list counts as a successful save. The file is deleted, and a failed deletion is not
    // reported.
    if (list.isEmpty()) {
        remove();
        return true;
    }
    // When the folder can't be created, the error text is the folder path rather than a system
    // message.
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = m_folder;
        return false;
    }
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray json = toJson(list, m_uid, m_code);
    // A short write or a failed commit leaves the earlier file in place, and cancelWriting drops
    // the temporary copy.
    if (file.write(json) != json.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool WaitListStore::load(Saved &saved, QString *error) const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!fromJson(file.readAll(), m_uid, m_code, saved)) {
        // Bad JSON, a wrong format and another customer's file all give the same "unreadable"
        // text.
        if (error)
            *error = u"unreadable"_s;
        return false;
    }
    // A readable file with no orders returns false and sets no error text, the same as having
    // nothing saved.
    return !saved.orders.isEmpty();
}

bool WaitListStore::exists() const
{
    return QFileInfo::exists(filePath());
}

void WaitListStore::remove() const
{
    QFile::remove(filePath());
}

int WaitListStore::checkFiles(OrderWaitList &list)
{
    int marked = 0;
    QList<bool> marks;
    for (const FileEntry &f : list.fileEntries()) {
        // A path that is missing, is a directory, or whose size differs from sizeBytes in its low
        // 32 bits is stale. A queued size of 1000 against a file now 1024 bytes long marks the
        // entry.
        const QFileInfo info(f.localPath);
        // the queued length keeps the low 32 bits of the file's size
        const bool stale = !info.exists() || !info.isFile() || qint32(info.size()) != f.sizeBytes;
        marks << stale;
        if (stale)
            ++marked;
    }
    // The marks follow fileEntries order, one per entry, and are false for files found intact.
    list.setStaleMarks(marks);
    return marked;
}
