/*
 * Reads a customer's reward-point history for a period. query opens the main connection and reads
 * the points carried into the period with a single-value SQL query. It then calls the PointList
 * procedure through pointList, adds up the gained and used points and closes the connection on
 * both success and failure. pointList needs a connection that is already open and leaves opening
 * and closing to its caller.
 */
#include "ledger/PointLedger.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "ledger/TransactionLedger.h"

using namespace Qt::StringLiterals;

namespace PointLedger {

QList<Entry> pointList(DbGateway &db, DbConnection &connection, const QString &adscode, const QString &from,
                       const QString &to)
{
    DbCommand command(u"PointList"_s);
    command.addInput(u"sDate"_s, DbType::Char, 10, from)
        .addInput(u"eDate"_s, DbType::Char, 10, to)
        .addInput(u"Adscode"_s, DbType::VarChar, 10, adscode);
    QList<Entry> entries;
    DbRecordset rs = db.callProcedure(command, connection);
    for (; !rs.eof(); rs.moveNext()) {
        // A null point column counts as 0, so a row that only adds points still has a used value.
        const auto number = [&rs](const QString &name) { return rs.isNull(name) ? 0 : rs.toInt64(name); };
        Entry e;
        e.date = rs.text(u"cdate"_s).trimmed();
        e.added = number(u"AddPoint"_s);
        e.used = number(u"RemovePoint"_s);
        e.auid = rs.text(u"Auid"_s).trimmed();
        e.userMemo = DbGateway::decodeText(rs.value(u"Usermemo"_s));
        e.item = rs.text(u"Item"_s);
        e.doc = DbGateway::decodeText(rs.value(u"Doc"_s));
        entries.append(e);
    }
    rs.close();
    return entries;
}

bool query(DbGateway &db, const UserContext &user, const QString &from, const QString &to, Result &result)
{
    if (!db.openMainConnection())
        return false;
    try {
        Result r;
        {
            // The block ends this recordset's life before PointList runs on the same connection.
            // No row, or a null first column, means nothing was carried.
            DbRecordset rs = db.openQuery(TransactionLedger::carriedPointsSql(user.adscode, from), db.mainConnection());
            r.carried = rs.eof() || rs.row().isNull(0) ? 0 : rs.row().toInt64(0);
        }
        r.entries = pointList(db, db.mainConnection(), user.adscode, from, to);
        // The totals are the plain sums of the rows. For example, rows of +100 and +50 gained and
        // 30 used give added 150 and used 30.
        for (const Entry &e : std::as_const(r.entries)) {
            r.added += e.added;
            r.used += e.used;
        }
        // The caller's result is written only after every read has succeeded; when an exception is
        // thrown it keeps its earlier contents.
        result = r;
    } catch (...) {
        db.closeConnection();
        throw;
    }
    db.closeConnection();
    return true;
}

} // namespace PointLedger
