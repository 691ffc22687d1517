/*
 * Cancels one lab order in this order: it refuses shipped orders, asks the user, and reads the
 * order's partner posts from the lab database. Each post is then checked, or cancelled at its
 * partner, and only then does the lab's CancelOrder run and the web post get status 9. The first
 * refusal ends the run. A DbError inside the try block is reported and gives Failed.
 */
#include "tracking/OrderCancellation.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "tracking/BriscoService.h"
#include "tracking/StatusRules.h"

using namespace Qt::StringLiterals;

const QString OrderCancellation::ShippedText = u"출고된 데이터 입니다.\n\n주문을 취소할 수 없습니다."_s;
const QString OrderCancellation::InProductionText = u"생산작업 중 입니다.\n\n주문 취소할 수 없습니다."_s;

// The clock defaults to the current local time; setClock lets the quick-cancel deadline check use
// a fixed time.
OrderCancellation::OrderCancellation(DbGateway &db, DbConnection &connection, const AppSettings &settings,
                                     const BriscoService &brisco, Prompter &prompter)
    : m_db(db), m_connection(connection), m_settings(settings), m_brisco(brisco), m_prompter(prompter),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString OrderCancellation::confirmText(qint32 AUID)
{
    return u"주문번호-"_s + QString::number(AUID) + u" 을 취소하시겠습니까?"_s;
}

QString OrderCancellation::doneText(qint32 retPoint)
{
    // A nonzero retPoint is named in the message, e.g. 1500 gives "[1500]…"; zero gives the
    // prepaid text instead.
    return u"주문이 취소 되었습니다.\n\n"_s
        + (retPoint != 0 ? u"["_s + QString::number(retPoint) + u"]포인트가 복원 되었습니다. "_s
                         : u"이 주문건의 결제금액은 [선입금]으로 전환 되었습니다."_s);
}

struct OrderCancellation::PartnerRow
{
    qint32 bPrint = 0;
    qint32 productAUID = 0;
    QString company;
    qint32 status = 0;
    QString orderType;
    QString endDate;
};

OrderCancellation::Result OrderCancellation::refuse()
{
    m_prompter.warning(QString(), InProductionText);
    return {Outcome::Refused};
}

// CancelOrder in a partner's own database, on a connection opened for it alone.
bool OrderCancellation::cancelAtPartner(const QString &connectionString, qint32 partnerOrder)
{
    // A separate connection, not m_connection; if it fails to open, run returns Failed.
    DbConnection partner;
    if (!m_db.openConnection(partner, connectionString))
        return false;
    DbCommand command(u"CancelOrder"_s);
    command.addInput(u"AUID"_s, DbType::Int, 0, partnerOrder)
        .addInput(u"UserType"_s, DbType::TinyInt, 0, 1)
        .addOutput(u"RetPoint"_s, DbType::Int);
    DbRecordset rs = m_db.callProcedure(command, partner);
    rs.close();
    m_db.closeConnection(partner);
    return true;
}

OrderCancellation::Result OrderCancellation::run(qint32 AUID, const QString &outDate)
{
    // Only an out date that trims to StatusRules::NotShipped may continue, and the refusal comes
    // before the user is asked.
    if (outDate.trimmed() != QStringView(StatusRules::NotShipped)) {
        m_prompter.warning(QString(), ShippedText);
        return {Outcome::Refused};
    }
    if (!m_prompter.yesNo(QString(), confirmText(AUID)))
        return {Outcome::Declined};

    try {
        QList<PartnerRow> posts;
        {
            DbRecordset rs = m_db.openQuery(
                u"select a.bPrint1,a.bPrint,isnull(b.ProductAUID,'') ProductAUID,isnull(c.Customername,'') "
                u"ProductCompanyname,isnull(b.Status,0) Status,a.Ordertype,a.EndDate "_s
                    + u"from Acpt a "_s + u"left join WebPostData b on a.AUID=b.AUID "_s
                    + u"left join Customer c on b.ProductCompanyuid=c.UID "_s + u"Where a.AUID = "_s + sqlNumber(AUID),
                m_connection);
            // A closed recordset yields no posts, so the order goes straight to the lab cancel.
            for (const DbRow &row : rs.isOpen() ? rs.fetchAll() : QList<DbRow>()) {
                PartnerRow p;
                p.bPrint = row.isNull(u"bPrint"_s) ? 0 : row.toInt(u"bPrint"_s);
                // The query gives '' when there is no web post; trimming and toInt then give 0.
                p.productAUID = row.text(u"ProductAUID"_s).trimmed().toInt();
                p.company = row.text(u"ProductCompanyname"_s).trimmed();
                p.status = row.isNull(u"Status"_s) ? 0 : row.toInt(u"Status"_s);
                p.orderType = row.text(u"Ordertype"_s);
                p.endDate = row.text(u"EndDate"_s);
                posts.append(p);
            }
        }

        StatusRules::Context rules;
        rules.quickCancelKinds = m_quickCancelKinds;
        rules.now = m_clock();
        for (const PartnerRow &post : std::as_const(posts)) {
            // With no production company, only the quick-cancel deadline and the print flag
            // decide; either one refuses.
            if (post.company.isEmpty()) {
                if (StatusRules::quickCancelClosed(post.orderType, post.endDate, rules) || post.bPrint != 0)
                    return refuse();
                continue;
            }
            if (post.company == QStringView(StatusRules::Brisco)) {
                const QString partnerStatus = m_brisco.status(AUID);
                // An early Brisco status may still be cancelled at Brisco. Process 0000 or 0011
                // counts as accepted, and any other code is shown through
                // getBriscoCancelStatusStr.
                if (StatusRules::isEarlyBriscoStatus(partnerStatus, false)) {
                    const BriscoService::CancelReply reply = m_brisco.cancel(AUID);
                    if (reply.error) {
                        m_prompter.information(QString(), reply.text);
                        return {Outcome::Refused};
                    }
                    if (reply.process != u"0000" && reply.process != u"0011") {
                        m_prompter.information(QString(), StatusRules::getBriscoCancelStatusStr(reply.process));
                        return {Outcome::Refused};
                    }
                } else if (partnerStatus != u"N/A") {
                    return refuse();
                }
                continue;
            }
            // a partner production service: it refuses once it has started the order
            if (post.status == 1 || post.status == 5)
                return refuse();
            // A company other than PartnerB, Brisco or empty uses partner A's connection string,
            // with the post's ProductAUID as the order there.
            const bool serviceB = post.company == QStringView(StatusRules::PartnerB);
            if (!cancelAtPartner(serviceB ? m_settings.partnerBConnectionString : m_settings.partnerAConnectionString,
                                 post.productAUID))
                return {Outcome::Failed};
        }

        // Reached only after every post passed. RetPoint is read from the command once the
        // recordset is closed.
        DbCommand command(u"CancelOrder"_s);
        command.addInput(u"AUID"_s, DbType::Int, 0, AUID)
            .addInput(u"UserType"_s, DbType::TinyInt, 0, 1)
            .addOutput(u"RetPoint"_s, DbType::Int);
        DbRecordset rs = m_db.callProcedure(command, m_connection);
        rs.close();
        const qint32 retPoint = command.output(u"RetPoint"_s).toInt();
        m_db.execute(m_connection, u"update webpostdata set status=9 where AUID="_s + sqlNumber(AUID));
        m_prompter.information(QString(), doneText(retPoint));
        return {Outcome::Cancelled, retPoint};
    } catch (const DbError &error) {
        m_db.reportError(error);
        return {Outcome::Failed};
    }
}
