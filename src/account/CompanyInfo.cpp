/*
 * Loads one customer's company data and the lab's telephone number for the read-only company
 * dialog. load() runs a stored procedure and then a plain query on one main connection, and closes
 * it on every path once it is open. loadForDialog adds the "no data" message.
 */
#include "account/CompanyInfo.h"

#include "core/Prompter.h"
#include "db/DbGateway.h"

using namespace Qt::StringLiterals;

std::optional<CompanyInfo> CompanyInfo::load(DbGateway &db, qint32 uid)
{
    if (!db.openMainConnection())
        return std::nullopt;
    CompanyInfo info;
    try {
        DbCommand command(u"CustomerSelectOneFromUID"_s);
        // The procedure is searched by the UID written out as decimal text.
        command.addInput(u"SearchText"_s, DbType::VarChar, 30, QString::number(uid));
        {
            // Scoped so this recordset ends before the telephone query runs on the same
            // connection.
            DbRecordset rs = db.callProcedure(command, db.mainConnection());
            if (!rs.eof()) {
                // Every customer field is trimmed of surrounding blanks.
                const auto field = [&rs](const char16_t *name) { return rs.text(QString::fromUtf16(name)).trimmed(); };
                info.found = true;
                info.userId = field(u"UserID");
                info.password = field(u"Passwd");
                info.customerName = field(u"CustomerName");
                info.vatCustomerName = field(u"VatCustomerName");
                info.regId = field(u"RegID");
                info.tel = field(u"Tel");
                info.fax = field(u"Fax");
                info.htel = field(u"Htel");
                info.email = field(u"email");
                info.zip = field(u"Zip");
                info.addr1 = field(u"Addr1");
                info.addr2 = field(u"Addr2");
                info.bStatus = field(u"BStatus");
                info.bItems = field(u"BItems");
                info.owner = field(u"Owner");
                info.areaCode = field(u"AreaCode");
            }
        }
        DbRecordset tel = db.openQuery(u"select tel from Companyinfo"_s, db.mainConnection());
        if (!tel.eof())
            info.labTel = tel.text(0).trimmed();
    } catch (const DbError &error) {
        db.closeConnection();
        db.reportError(error);
        return std::nullopt;
    }
    db.closeConnection();
    return info;
}

std::optional<CompanyInfo> CompanyInfo::loadForDialog(DbGateway &db, qint32 uid, Prompter &prompter)
{
    std::optional<CompanyInfo> info = load(db, uid);
    // The message is shown only when the query worked but found no row; a failed query has already
    // shown its error box.
    if (info && !info->found)
        prompter.information(QString(), QString::fromUtf16(NoDataMessage));
    return info;
}

bool CompanyInfo::userIdFieldEnabled(const QString &areaCode)
{
    // Compared as text, character by character: "900" and "950" pass and "899" fails, while "91"
    // passes because '1' sorts after '0'.
    return QString::compare(areaCode, u"900"_s) >= 0;
}
