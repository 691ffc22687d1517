/*
 * Registers a waiting order in the lab database and renames its uploaded folders to the order
 * number. registerOrder retries registerOrderOnce, which works in one transaction on the main
 * connection. It writes the header through AcptUpdate_TMP, sends the sub, file and option rows as
 * one batch, creates the process number, books the payment and renames the temporary upload
 * folders, undoing the renames if the commit fails. Set album, payment check and favourite links
 * are written afterwards, outside that transaction, by linkAfterCommit or by linkMissing, which
 * first checks what exists. ConnectionScope closes the main connection whenever a method that
 * opened it leaves.
 */
#include "transmit/OrderRegistration.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "payment/PaymentHandOver.h"
#include "payment/PaymentRegistration.h"
#include "transmit/UploadNaming.h"

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;
const QString Notice = u"서버관리자에게 아래 내용을 통보 해 주세요."_s;
const QString NoticeHead = u"------------------아 래----------------------------"_s;
const QString NoticeFoot = u"---------------------------------------------------"_s;

// Folder paths of the upload tree from its root, "/" between levels and never doubled.
QString joinPath(const QStringList &levels)
{
    // Levels are split on '/' with empty pieces dropped, so {"/up/", "tmp_thumb", "k"} gives
    // "/up/tmp_thumb/k"; all-empty levels give "/".
    QStringList parts;
    for (const QString &level : levels) {
        for (const QString &part : level.split(u'/', Qt::SkipEmptyParts))
            parts << part;
    }
    return u'/' + parts.join(u'/');
}

// The last component of a local path; paths from outside may use either separator.
QString localFileName(const QString &path)
{
    // With no separator, both searches give -1 and the whole path is returned; "C:\a\b.jpg" gives
    // "b.jpg".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

qint64 amountOf(const QString &text)
{
    // Thousands commas are removed and the value rounded: "12,345" gives 12345, "12.5" gives 13
    // and an unreadable text gives 0.
    QString digits = text;
    digits.remove(u',');
    bool ok = false;
    const double v = digits.trimmed().toDouble(&ok);
    return ok ? qint64(std::llround(v)) : 0;
}

// Closes the main connection when the attempt leaves, rolling back what was not committed.
struct ConnectionScope
{
    DbGateway &db;
    // Runs on every exit, including exception unwinding, so it must not throw: a failing rollback
    // is swallowed and the connection is closed in all cases.
    ~ConnectionScope()
    {
        DbConnection &c = db.mainConnection();
        if (c.isOpen() && c.inTransaction()) {
            try {
                c.rollbackTransaction();
            } catch (const DbError &) {
                // closing rolls back as well
            }
        }
        db.closeConnection();
    }
};

} // namespace

OrderRegistration::OrderRegistration(DbGateway &db, const UserContext &user, Prompter &prompter,
                                     UploadFolders *folders)
    : m_db(db), m_user(user), m_prompter(prompter), m_folders(folders)
{
}

QString OrderRegistration::readOrderSerial()
{
    // A connection the caller opened is reused and left open; one opened here is closed on both
    // the normal and the failing path.
    const bool wasOpen = m_db.mainConnection().isOpen();
    if (!wasOpen && !m_db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"readOrderSerial"_s, true);
    DbCommand command(u"maxSeqno"_s);
    // The serial is keyed by the customer's adscode and returned through the four-character
    // maxseqno output.
    command.addInput(u"UserID"_s, DbType::VarChar, 20, m_user.adscode)
        .addInput(u"Update"_s, DbType::Int, 0, 0)
        .addOutput(u"maxseqno"_s, DbType::Char, 4);
    QString serial;
    try {
        m_db.callProcedure(command, m_db.mainConnection()).close();
        serial = command.output(u"maxseqno"_s).toString();
    } catch (...) {
        if (!wasOpen)
            m_db.closeConnection();
        throw;
    }
    if (!wasOpen)
        m_db.closeConnection();
    return serial;
}

QString OrderRegistration::getServerDateTime()
{
    const bool wasOpen = m_db.mainConnection().isOpen();
    if (!wasOpen && !m_db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"getServerDateTime"_s, true);
    QString text;
    try {
        // Style 120 gives the server clock as "yyyy-mm-dd hh:mi:ss". Only that second column is
        // used, and no row leaves the text empty.
        DbRecordset rs = m_db.openQuery(u"Select convert(char(08),getdate(),112) as cdate,"_s
                                        u"convert(varchar(50),getdate(),120) as serverDate"_s,
                                        m_db.mainConnection());
        if (!rs.eof())
            text = rs.text(u"serverdate"_s).trimmed();
    } catch (...) {
        if (!wasOpen)
            m_db.closeConnection();
        throw;
    }
    if (!wasOpen)
        m_db.closeConnection();
    return text;
}

int OrderRegistration::createSetAlbumUID()
{
    // The scope closes the main connection when this returns or throws, whoever opened it.
    if (!m_db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"CreateSetAlbumUID"_s, true);
    ConnectionScope scope{m_db};
    // SCOPE_IDENTITY() sees only the inserts of its own batch
    DbRecordset rs =
        m_db.openQuery(u"insert into SetAlbum (AUID) values ('') select Scope_identity()"_s, m_db.mainConnection());
    // A missing row or a NULL identity throws instead of returning 0.
    if (rs.eof() || rs.row().isNull(0))
        throw DbError(DbErrorNumber::InvalidUseOfNull, u"set album number missing"_s, u"CreateSetAlbumUID"_s);
    return rs.value(0).toInt();
}

void OrderRegistration::markInkjetPaper(int auid)
{
    if (!m_db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"markInkjetPaper"_s, true);
    ConnectionScope scope{m_db};
    // Marks every file row of the order, not one file.
    m_db.execute(m_db.mainConnection(), u"update acptfile set Paper='잉크젯' where auid="_s + sqlNumber(auid));
}

QString OrderRegistration::headerClientName(const QString &clientName)
{
    // The name is encoded and cut to 4000 characters, the width of the header's UserMemo field,
    // before passing through sizeFolderName with zero sizes and count.
    return UploadNaming::sizeFolderName(DbGateway::encodeText(clientName).left(4000), 0.0, 0.0, 0);
}

int OrderRegistration::imageFullFlag(const QString &optionCode)
{
    // Only the first letter counts, in any case: "LFX" gives 2 and "i" gives 1; an empty code
    // reads as '\0' and falls to 0.
    const char16_t first = optionCode.isEmpty() ? u'\0' : optionCode.at(0).toUpper().unicode();
    switch (first) {
    case u'I': return 1;
    case u'L': return 2;
    case u'R': return 3;
    default: return 0;  // "P", and anything the lab does not know, is paper-full
    }
}

int OrderRegistration::glossyFlag(const QString &optionCode)
{
    // A second letter F, in any case, means glossy: "PF" gives 1 and "P" gives 0.
    return optionCode.size() >= 2 && optionCode.at(1).toUpper() == u'F' ? 1 : 0;
}

int OrderRegistration::borderFlag(const QString &optionCode)
{
    // Border is on unless the third letter is X: "PFX" gives 0, while "PF" and "PFB" give 1.
    return optionCode.size() >= 3 && optionCode.at(2).toUpper() == u'X' ? 0 : 1;
}

qint64 OrderRegistration::earnedPoints(qint64 orderSum, int percent)
{
    // halves go to the even number
    const double exact = double(orderSum) * double(percent) / 100.0;
    // nearbyint uses the default rounding mode: 250 at 1% gives 2.5, which rounds to 2, and 350 at
    // 1% gives 3.5, which rounds to 4.
    return qint64(std::nearbyint(exact));
}

int OrderRegistration::registerOrder(OrderToRegister &order, PaymentHandOver &payment, RegistrationRun &run)
{
    int auid = -1;
    // Stops at the first attempt that yields a positive number; if every attempt fails, auid stays
    // -1.
    for (int attempt = 0; attempt < Attempts && auid <= 0; ++attempt) {
        QString registerTime;
        try {
            // Each attempt takes a fresh server time for the header's EndDate; a failed read is
            // reported and uses up the attempt.
            registerTime = getServerDateTime();
        } catch (const DbError &error) {
            m_db.reportError(error);
            continue;
        }
        auid = registerOrderOnce(order, payment, run, registerTime);
    }
    if (auid > 0) {
        // Links are written only once, after a committed attempt.
        linkAfterCommit(order, payment, auid);
    } else {
        // Errors of several orders in one run are separated by a blank line.
        if (!run.orderErrors.isEmpty())
            run.orderErrors += CrLf + CrLf;
        run.orderErrors += u'[' + order.order.orderKind + u"]-["_s + order.order.customerName + u"] 주문 오류"_s;
    }
    return auid;
}

int OrderRegistration::registerOrderOnce(OrderToRegister &order, PaymentHandOver &payment,
                                         const RegistrationRun &run, const QString &registerTime)
{
    // the attempt works on a copy: a failed one leaves the hand-over as it found it
    PaymentHandOver pay = payment;
    const WaitingOrder &row = order.order;
    const bool hasFiles = row.fileCount != 0;
    const QString clientName = headerClientName(row.customerName);
    const QString memo = DbGateway::encodeText(row.memo).left(4000);

    // An empty d_Name means no other delivery address was given, so all five address fields come
    // from the customer's own record.
    const bool ownAddress = pay.d_Name.isEmpty();
    const QString name = ownAddress ? m_user.customerName : pay.d_Name;
    const QString tel = ownAddress ? m_user.Tel : pay.d_Tel;
    const QString zip = ownAddress ? m_user.zip : pay.d_Zip;
    const QString addr1 = ownAddress ? m_user.Addr1 : pay.d_Addr1;
    const QString addr2 = ownAddress ? m_user.Addr2 : pay.d_Addr2;
    // 1 only when another address was given under a name different from the customer's; giving the
    // customer's own name with another address still gives 0.
    const int deliveryFlag = !ownAddress && pay.d_Name != m_user.customerName ? 1 : 0;
    // CFolder carries the first file's folder part; orders without files send an empty one.
    const QString folderText = hasFiles && !order.files.isEmpty() ? order.files.first().folderPart : QString();

    if (!m_db.openMainConnection())
        return -1;  // the user has seen why
    ConnectionScope scope{m_db};
    DbConnection &c = m_db.mainConnection();
    QStringList renamed;  // trees whose order folder already carries the number
    int auid = -1;
    try {
        // Everything up to the commit, folder renames included, belongs to this transaction; any
        // DbError rolls it back and the attempt returns -1.
        c.beginTransaction();

        DbCommand header(u"AcptUpdate_TMP"_s);
        // AdsCode joins the customer's adscode and the order serial; negative byte counts are sent
        // as 0, and the discount is rounded to an integer.
        header.addInput(u"UID"_s, DbType::Int, 0, 0)
            .addInput(u"AdsCode"_s, DbType::VarChar, 20, m_user.adscode + order.orderSerial)
            .addInput(u"Old_UID"_s, DbType::Int, 0, 0)
            .addInput(u"Doc"_s, DbType::VarChar, 4000, memo)
            .addInput(u"SendDate"_s, DbType::VarChar, 50, run.runStartTime)
            .addInput(u"EndDate"_s, DbType::VarChar, 50, registerTime)
            .addInput(u"FileCount"_s, DbType::Int, 0, row.fileCount)
            .addInput(u"PkgCount"_s, DbType::Int, 0, 0)
            .addInput(u"TotalByte"_s, DbType::BigIntUnsigned, 0, quint64(std::max<qint64>(row.bytes, 0)))
            .addInput(u"AcptType"_s, DbType::Int, 0, 0)
            .addInput(u"OrderType"_s, DbType::VarChar, 50, row.orderKind)
            .addInput(u"curStatus"_s, DbType::Int, 0, 0)
            .addInput(u"AcptDate"_s, DbType::VarChar, 50, run.serverDate)
            .addInput(u"AcptID"_s, DbType::VarChar, 50, m_user.adscode)
            .addInput(u"DeliveryMethod"_s, DbType::Int, 0, pay.Deliverymethod)
            .addInput(u"OrderName"_s, DbType::VarChar, 50, name)
            .addInput(u"OrderZip"_s, DbType::Char, 7, zip)
            .addInput(u"OrderAddr1"_s, DbType::VarChar, 150, addr1)
            .addInput(u"OrderAddr2"_s, DbType::VarChar, 150, addr2)
            .addInput(u"OrderTel"_s, DbType::VarChar, 20, tel)
            .addInput(u"UserMemo"_s, DbType::VarChar, 4000, clientName)
            .addInput(u"NeedTime"_s, DbType::VarChar, 10, row.dueDate)
            .addInput(u"CFolder"_s, DbType::VarChar, 1000, folderText)
            .addInput(u"OrderDC"_s, DbType::Int, 0, qint32(std::llround(pay.OrderDC)))
            .addOutput(u"ID"_s, DbType::Int)
            .addOutput(u"ReturnSerial"_s, DbType::Char, 4)
            .addInput(u"SetAlbumUID"_s, DbType::Int, 0, order.setAlbumUid)
            .addInput(u"Delivery"_s, DbType::Int, 0, deliveryFlag);
        m_db.callProcedure(header, c).close();
        auid = header.output(u"ID"_s).toInt();
        // A zero or missing number is treated like a database error, so the transaction is rolled
        // back and the attempt fails.
        if (auid <= 0)
            throw DbError(DbErrorNumber::InvalidUseOfNull, u"order number missing"_s, u"AcptUpdate_TMP"_s);
        const QString serial = header.output(u"ReturnSerial"_s).toString();
        const QString number = QString::number(auid);
        // Called before the commit, so a later failure in this attempt can leave the callee
        // holding a number that was rolled back. The lab's serial is passed when one was returned,
        // otherwise the local one.
        if (headerWritten)
            headerWritten(auid, serial.isEmpty() ? order.orderSerial : serial);

        DbCommand sub(u"AcptSubInsert_tmp"_s);
        sub.addInput(u"AUID"_s, DbType::Int, 0, auid)
            .addInput(u"OrderType"_s, DbType::VarChar, 50, row.orderKind)
            .addInput(u"Item"_s, DbType::VarChar, 250, row.productText)
            .addInput(u"Amount"_s, DbType::Int, 0, qint32(amountOf(row.amount)));
        // the order's rows go to the lab together: a thousand photos cost a few round trips
        std::vector<DbCommand> rows;
        rows.push_back(std::move(sub));

        if (hasFiles) {
            for (const FileEntry &file : order.files) {
                // the upload path names the temporary folder; the row names the final one
                QString path = file.serverPath;
                // Every occurrence of the temporary folder name is replaced. With temporary name T
                // and order 5001, "/up/k/T/a.jpg" becomes "/up/k/5001/a.jpg", stored as FullPath,
                // with "a.jpg" as FileName.
                if (!order.tempFolderName.isEmpty())
                    path.replace(order.tempFolderName, number);
                DbCommand f(u"AcptFileInsert_20170110"_s);
                f.addInput(u"AUID"_s, DbType::Int, 0, auid)
                    .addInput(u"OrgfileName"_s, DbType::VarChar, 150, localFileName(file.localPath))
                    .addInput(u"FileName"_s, DbType::VarChar, 150, path.mid(path.lastIndexOf(u'/') + 1))
                    .addInput(u"FileByte"_s, DbType::Int, 0, file.sizeBytes)
                    .addInput(u"SpecCode"_s, DbType::VarChar, 20, file.sizeCode)
                    .addInput(u"Qty"_s, DbType::Int, 0, int(file.quantity))
                    .addInput(u"ImageFull"_s, DbType::Int, 0, imageFullFlag(file.optionCode))
                    .addInput(u"Grossy"_s, DbType::Int, 0, glossyFlag(file.optionCode))
                    .addInput(u"Border"_s, DbType::Int, 0, borderFlag(file.optionCode))
                    .addInput(u"Cotting"_s, DbType::VarChar, 50, file.coating)
                    .addInput(u"Edit"_s, DbType::VarChar, 50, file.edit)
                    .addInput(u"Reprint"_s, DbType::Int, 0, 0)
                    .addInput(u"ReprintCode"_s, DbType::VarChar, 20, QString())
                    .addInput(u"Doc"_s, DbType::VarChar, 255, QString())
                    .addInput(u"noneSpecSizeH"_s, DbType::Float, 0, file.nonStandardWidth)
                    .addInput(u"noneSpecSizeV"_s, DbType::Float, 0, file.nonStandardHeight)
                    .addInput(u"noneSpecSizeInchCm"_s, DbType::Int, 0, int(file.nonStandardUnit))
                    .addInput(u"FullPath"_s, DbType::VarChar, 1000, path)
                    .addInput(u"DPI"_s, DbType::Int, 0, file.dpi)
                    .addInput(u"Paper"_s, DbType::VarChar, 50, file.paper);
                rows.push_back(std::move(f));
            }
        }

        qint64 optionSum = 0;
        QString firstGroup;
        for (int slot = 0; slot < row.optionLines.size(); ++slot) {
            const OptionLine &line = row.optionLines.at(slot);
            // The payment's group comes from slot 0 even when that line is unused.
            if (slot == 0)
                firstGroup = line.CategoryA;
            // Unused lines are neither written nor counted, the same rule optionSum follows.
            if (!line.isUsed())
                continue;
            DbCommand d(u"AcptDetailInsert_new2"_s);
            d.addInput(u"AUID"_s, DbType::Int, 0, auid)
                .addInput(u"CategoryA"_s, DbType::VarChar, 50, line.CategoryA)
                .addInput(u"CategoryB"_s, DbType::VarChar, 50, line.CategoryB)
                .addInput(u"CategoryC"_s, DbType::VarChar, 50, line.CategoryC)
                .addInput(u"Speccode"_s, DbType::VarChar, 50, line.Speccode)
                .addInput(u"noneSpecSizeInchCm"_s, DbType::Int, 0, int(line.nonStandardUnit))
                .addInput(u"noneSpecSizeH"_s, DbType::Float, 0, line.nonStandardWidth)
                .addInput(u"noneSpecSizeV"_s, DbType::Float, 0, line.nonStandardHeight)
                .addInput(u"Amount"_s, DbType::Int, 0, line.Amount)
                .addInput(u"Qty"_s, DbType::Int, 0, int(line.Qty))
                .addInput(u"Unitpr"_s, DbType::Int, 0, line.Unitpr)
                .addInput(u"UnitprB"_s, DbType::Int, 0, line.UnitprB)
                .addInput(u"CotKind"_s, DbType::VarChar, 50, line.CotKind)
                .addInput(u"CotQty"_s, DbType::Int, 0, line.CotQty)
                .addInput(u"CotUnitpr"_s, DbType::Int, 0, line.CotUnitpr)
                .addInput(u"CotUnitprB"_s, DbType::Int, 0, line.CotUnitprB)
                .addInput(u"EditKind"_s, DbType::VarChar, 50, line.EditKind)
                .addInput(u"EditUnitpr"_s, DbType::Int, 0, line.EditUnitpr)
                .addInput(u"EditUnitprB"_s, DbType::Int, 0, line.EditUnitprB);
            rows.push_back(std::move(d));
            optionSum += line.Amount;
        }
        // The sub, file and option rows go in one batch on the transaction's connection, after the
        // header has produced the number they refer to.
        m_db.callProceduresTogether(rows, c);

        // Runs only once the header and every row of the order are written in this transaction.
        m_db.execute(c, u"CreateProcessNo "_s + number);

        // the fee goes with the first order registered; each order takes the next payment records
        const PaymentRegistration::Booking booking =
            PaymentRegistration::planOrderPayment(pay, optionSum, m_user.PaymentAddPointPercent);
        PaymentRegistration::bookOrderPayment(m_db, c, booking, auid, firstGroup, m_user);
        // The booked state replaces the copy so the records this order used are what the caller's
        // hand-over receives after the commit.
        pay = booking.after;

        // Renames happen last, just before the commit, so a failed rename needs only a rollback;
        // finalFolders has already undone its own partial renames.
        if (hasFiles && !order.tempFolderName.isEmpty()) {
            const QString problem = finalFolders(order, run, auid, renamed);
            if (!problem.isEmpty()) {
                c.rollbackTransaction();
                m_prompter.information(u"InputData"_s, problem);
                // The scope closes the connection; registerOrder may then try again.
                return -1;
            }
        }

        c.commitTransaction();
        // The caller's order and payment change only after a successful commit.
        order.orderSerial = serial.isEmpty() ? order.orderSerial : serial;
        payment = pay;
        return auid;
    } catch (const DbError &error) {
        // a commit that failed after the renames: the folders go back to their temporary name
        undoRenames(renamed, order.tempFolderName, auid);
        // The transaction may already be gone if the commit itself failed.
        if (c.isOpen() && c.inTransaction()) {
            try {
                c.rollbackTransaction();
            } catch (const DbError &) {
                // the scope's close rolls back
            }
        }
        m_db.reportError(error);
        return -1;
    }
}

QString OrderRegistration::finalFolders(const OrderToRegister &order, const RegistrationRun &run, int auid,
                                        QStringList &done)
{
    const QString kind = UploadNaming::kindFolderName(order.order.orderKind);
    // Two trees get the same rename: the thumbnail tree under tmp_thumb and the upload tree, both
    // under the root, the server date and the kind folder.
    const QStringList trees = {joinPath({m_user.ftpUploadRoot, u"tmp_thumb"_s, run.serverDate, kind}),
                               joinPath({m_user.ftpUploadRoot, run.serverDate, kind})};
    // Without a folder gateway nothing can be renamed, so the attempt is refused with an error for
    // the first tree.
    if (!m_folders)
        return folderMessage(u"폴더 ["_s + trees.first() + u"] 변경 에러"_s);
    const QString number = QString::number(auid);
    // done lists the trees already renamed, in order, so the caller and undoRenames can revert
    // exactly those.
    done.clear();
    for (const QString &tree : trees) {
        if (!m_folders->enterFolder(tree)) {
            undoRenames(done, order.tempFolderName, auid);
            done.clear();
            return folderMessage(u"폴더 ["_s + tree + u"] 변경 에러"_s);
        }
        bool ok = false;
        // Each tree gets up to RenameTries tries; after that, the earlier renames are undone and
        // the rename message is returned.
        for (int attempt = 0; attempt < RenameTries && !ok; ++attempt)
            ok = m_folders->renameFolder(order.tempFolderName, number);
        if (!ok) {
            undoRenames(done, order.tempFolderName, auid);
            done.clear();
            return renameMessage(order.tempFolderName, auid);
        }
        done << tree;
    }
    return {};
}

void OrderRegistration::undoRenames(const QStringList &folders, const QString &tempName, int auid)
{
    // best effort: a folder that keeps the number would make the next attempt's rename fail
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        // Trees are reverted in the reverse order of their renaming; a failed enter or rename is
        // ignored.
        if (m_folders && m_folders->enterFolder(*it))
            m_folders->renameFolder(QString::number(auid), tempName);
    }
}

QString OrderRegistration::folderMessage(const QString &error) const
{
    // The error appears twice, as the headline and inside the notice block, followed by the
    // company's telephone.
    return error + CrLf + CrLf + u"주문이 완료되지 않았습니다."_s + CrLf + CrLf + Notice + CrLf + CrLf + NoticeHead + CrLf
        + CrLf + u'[' + error + u']' + CrLf + CrLf + NoticeFoot + CrLf + CrLf + u"연락처 : "_s + m_user.companyTel;
}

QString OrderRegistration::renameMessage(const QString &tempName, int auid) const
{
    // The notice names the change that failed as "[temporary] -->[order number]".
    return u"전송이 완료되었으나 서버폴더 변경에 실패 했습니다."_s + CrLf + CrLf + Notice + CrLf + CrLf + NoticeHead + CrLf
        + CrLf + u'[' + tempName + u"] -->["_s + QString::number(auid) + u']' + CrLf + CrLf + NoticeFoot + CrLf
        + CrLf + u"연락처 : "_s + m_user.companyTel;
}

void OrderRegistration::linkAfterCommit(const OrderToRegister &order, const PaymentHandOver &payment, int auid)
{
    const QString number = QString::number(auid);
    try {
        // A connection that cannot be opened leaves the links unwritten, with no message from
        // here.
        if (!m_db.openMainConnection())
            return;
        ConnectionScope scope{m_db};
        DbConnection &c = m_db.mainConnection();
        if (order.setAlbumUid > 0) {
            // Appends "number," to the album's list: an empty list becomes "5001," and "5001,"
            // becomes "5001,5002,".
            m_db.execute(c, u"update setAlbum set AUID=case when AUID='' then '"_s + number + u",' else AUID + '"_s
                                + number + u",' end where UID="_s + sqlNumber(order.setAlbumUid));
        }
        PaymentRegistration::linkPaymentCheck(m_db, c, payment.chkPaymentErrorUID, auid);
        if (order.order.favorite == u"1"_s) {
            // The favourite's title is the server time in style 120.
            m_db.execute(c, u"insert into FavoriteTBL (CustomerUID,title,auid) values ("_s
                                + sqlQuote(QString::number(m_user.UID)) + u",convert(varchar(50),getdate(),120),"_s
                                + number + u')');
        }
    } catch (const DbError &error) {
        // the order is registered; only a link is missing
        m_db.reportError(error);
    }
}

qint64 OrderRegistration::optionSum(const WaitingOrder &order)
{
    qint64 sum = 0;
    // Same rule as the option loop of registerOrderOnce: only used lines count.
    for (const OptionLine &line : order.optionLines) {
        if (line.isUsed())
            sum += line.Amount;
    }
    return sum;
}

int OrderRegistration::findRegistered(const QString &orderSerial, const QString &runStartTime)
{
    if (!m_db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"findRegistered"_s, true);
    ConnectionScope scope{m_db};
    // Matches the AcptID and SendDate that registerOrderOnce writes, so only orders of this
    // customer's run are found; 0 when there are none.
    DbRecordset rs = m_db.openQuery(u"select AUID from Acpt where AcptID="_s + sqlQuote(m_user.adscode)
                                        + u" and Aserial="_s + sqlQuote(orderSerial) + u" and SendDate="_s
                                        + sqlQuote(runStartTime),
                                    m_db.mainConnection());
    return rs.eof() ? 0 : rs.value(0).toInt();
}

void OrderRegistration::linkMissing(const OrderToRegister &order, const PaymentHandOver &payment, int auid)
{
    const QString number = QString::number(auid);
    // Reads the first column of the first row, or empty; it is called only after the connection
    // below is open.
    const auto firstText = [&](const QString &sql) {
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        return rs.eof() ? QString() : rs.value(0).toString();
    };
    try {
        if (!m_db.openMainConnection())
            return;
        ConnectionScope scope{m_db};
        DbConnection &c = m_db.mainConnection();
        if (order.setAlbumUid > 0) {
            const QString orders = firstText(u"select AUID from setAlbum where UID="_s + sqlNumber(order.setAlbumUid));
            // The album list is split on commas, so "5001,5002," holds 5001; the order is appended
            // only when it is absent.
            if (!orders.split(u',').contains(number)) {
                m_db.execute(c, u"update setAlbum set AUID=case when AUID='' then '"_s + number
                                    + u",' else AUID + '"_s + number + u",' end where UID="_s
                                    + sqlNumber(order.setAlbumUid));
            }
        }
        bool ok = false;
        // A check number that is not a positive integer is skipped.
        const qint64 check = payment.chkPaymentErrorUID.trimmed().toLongLong(&ok);
        if (ok && check > 0) {
            const QString linked =
                firstText(u"select ReturnUID from chkpaymenterror where UID="_s + sqlNumber(check));
            // ReturnUID is read as a comma list of linked order numbers.
            if (!linked.split(u',').contains(number))
                PaymentRegistration::linkPaymentCheck(m_db, c, payment.chkPaymentErrorUID, auid);
        }
        // A favourite is inserted only when no row yet names this order.
        if (order.order.favorite == u"1"_s
            && firstText(u"select count(*) from FavoriteTBL where auid="_s + number).toInt() == 0) {
            m_db.execute(c, u"insert into FavoriteTBL (CustomerUID,title,auid) values ("_s
                                + sqlQuote(QString::number(m_user.UID)) + u",convert(varchar(50),getdate(),120),"_s
                                + number + u')');
        }
    } catch (const DbError &error) {
        m_db.reportError(error);
    }
}
