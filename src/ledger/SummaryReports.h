#pragma once

#include "ledger/BandedReport.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class DbGateway;

// The two printed summaries of a customer's business with the lab: the daily statement and the
// totals by product specification, laid out from the rows of the lab's report procedures.
namespace SummaryReports {

enum Type { DailyStatement = 0, SpecTotals = 1 };

// The dialog's title for a report type; empty for an unknown type.
QString dialogTitle(int type);
// The report's own title on its pages.
QString reportTitle(int type);
// The procedure each type calls.
QString procedureName(int type);

// The procedure's whole result, addressed by column position and row.
using FetchedTable = QList<QVariantList>;

struct Request
{
    int type = DailyStatement;
    QString from;        // yyyy-mm-dd
    QString to;
    QString fromCustomer;
    QString toCustomer;
};

// Calls the type's procedure on the main connection (opened and closed here). Throws DbError.
FetchedTable fetch(DbGateway &db, const Request &request);

// A customer's balance carried into the period (the lab's FNPreAmount on the secondary
// connection).
using CarriedForward = std::function<qint64(const QString &adscode)>;
CarriedForward carriedForwardFrom(DbGateway &db, const QString &from);
QString carriedForwardSql(const QString &adscode, const QString &from);

// ---- the daily statement -------------------------------------------------------------------

// One printed line of the statement; empty cells are unset.
struct StatementLine
{
    enum Kind { CustomerHeader, DayHeader, CarriedForwardLine, Detail, DayFooter, CustomerFooter };
    Kind kind = Detail;
    QString date;
    QString order;
    QString name;
    QString spec;        // the item text; the caption of a day footer; the day header's item text
    std::optional<qint64> qty, amount, dc, total, settled, balance;
    bool lineAbove = false;
    // customer header
    QString code, customerName, regId, owner;
    // customer footer
    qint64 carried = 0;  // 전월미수
    qint64 sales = 0;    // 매출합계
    qint64 income = 0;
    qint64 currentBalance = 0;
};

// The statement's lines in print order: per customer its header, per shipping day a header, the
// lines and a subtotal, then the customer's footer.
QList<StatementLine> statementLines(const FetchedTable &rows, const CarriedForward &carried);

// ---- the size totals (규격별집계) --------------------------------------------------------------

struct SpecLine
{
    enum Kind { Detail, GroupFooter };
    Kind kind = Detail;
    QString group;       // "code(name) 합계" or "전체 합계"
    QString spec;
    qint64 qty = 0;
    qint64 unitPrice = 0;
    qint64 amount = 0;
};

QList<SpecLine> specLines(const FetchedTable &rows);

// ---- pages ---------------------------------------------------------------------------------

report::Report dailyStatementReport(const QList<StatementLine> &lines, const QString &from, const QString &to);
report::Report specTotalsReport(const QList<SpecLine> &lines, const QString &from, const QString &to);

// Builds the report of `type` from fetched rows.
report::Report build(int type, const FetchedTable &rows, const QString &from, const QString &to,
                     const CarriedForward &carried);

// " 1,234": amounts on the statement stand after one blank.
QString statementAmount(qint64 amount);

} // namespace SummaryReports
