/*
 * Builds the two summary reports from stored-procedure rows. fetch calls the procedure for the
 * report type with the period and customer range, and returns the rows as value lists.
 * statementLines walks the daily-statement rows grouped by customer and then by day, keeping a
 * running balance that starts from each customer's carried-forward amount. specLines groups the
 * size totals by customer code. dailyStatementReport and specTotalsReport turn those lines into
 * bands and a page header, and build picks the path by type. The carried-forward amounts come from
 * carriedForwardFrom, which queries on the secondary connection and leaves it open for the caller
 * to close.
 */
#include "ledger/SummaryReports.h"

#include "db/DbGateway.h"
#include "db/SqlText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace SummaryReports {

namespace {

// A row with this order value is a payment, not a sale.
const QString kPaymentOrder = u"zzzz"_s;
// An item whose text contains this marks a manual sale, whose amount is read from pManualAmount.
const QString kManualSale = u"임시매출"_s;

// Positions of the statement procedure's columns.
enum DayPos {
    pCode = 2, pOrder = 3, pCustomerName = 4, pOutDate = 5, pItem = 6, pQty = 7, pKind = 8, pUnitPrice = 9,
    pTel = 10, pAddr = 11, pOrderName = 12, pOwner = 13, pEndCustomer = 14, pSettled = 15, pDc = 16,
    pExtraCount = 17, pExtraPrice = 18, pExtraText = 19, pManualAmount = 22, pRegId = 24
};

// Positions of the size totals (규격별집계).
enum SpecPos { sCode = 0, sName = 1, sSpec = 2, sQty = 3, sUnitPrice = 4, sKind = 5, sAmount = 6, sCoating = 7 };

// A position past the row's end gives an invalid QVariant, so an empty string, the same as a null
// value.
QString textAt(const QVariantList &row, int pos)
{
    const QVariant v = row.value(pos);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// The value is rounded to the nearest integer, so 12.5 gives 13. Null or non-numeric values give
// 0.
qint64 numberAt(const QVariantList &row, int pos)
{
    const QVariant v = row.value(pos);
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? qint64(qRound64(d)) : 0;
}

// The statement's factor and label of a row kind.
struct StatementKind
{
    int factor;
    QString label;
};

// The factor multiplies a line's amount or payment: kinds 1, 2 and 4 are listed with zero amounts,
// kind 3 counts negatively, and every other kind counts in full without a label.
StatementKind statementKind(qint64 kind)
{
    switch (kind) {
    case 1: return {0, u"(서비스)"_s};
    case 2: return {0, u"(재작업)"_s};
    case 3: return {-1, u"(반품)"_s};
    case 4: return {0, u"(포인트)"_s};
    default: return {1, {}};
    }
}

struct SpecKind
{
    int qtySign;
    int amountFactor;
    QString label;
};

// For the size totals, kind 3 negates both the quantity and the amount. Kinds 1, 2 and 4 keep the
// quantity but zero the amount.
SpecKind specKind(qint64 kind)
{
    switch (kind) {
    case 1: return {1, 0, u" (서비스)"_s};
    case 2: return {1, 0, u" (재작업)"_s};
    case 3: return {-1, -1, u" (불량)"_s};
    case 4: return {1, 0, u" (포인트)"_s};
    default: return {1, 1, {}};
    }
}

// What a line adds to the sums of its day and customer.
struct LineFields
{
    qint64 amount = 0;
    qint64 total = 0;
    qint64 income = 0;
    qint64 settled = 0;
    qint64 dc = 0;
    int count = 0;
};

} // namespace

// Types 0 to 3 have a dialog title; any other type gives an empty one.
QString dialogTitle(int type)
{
    switch (type) {
    case 0: return u"날짜별 거래처 집계표"_s;
    case 1: return u"규격별 집계표"_s;
    case 2: return u"작업종류별 집계표"_s;
    case 3: return u"거래금액 집계표"_s;
    default: return {};
    }
}

QString reportTitle(int type)
{
    // Every type other than SpecTotals gets the statement title, and the same holds for the
    // procedure and for build.
    return type == SpecTotals ? u"업체별 규격집계표"_s : u"날짜별 집계표(세부)"_s;
}

QString procedureName(int type)
{
    return type == SpecTotals ? u"RptSpecList_customer"_s : u"RptDayList_day_20180903"_s;
}

FetchedTable fetch(DbGateway &db, const Request &request)
{
    DbCommand command(procedureName(request.type));
    command.addInput(u"sDate"_s, DbType::Char, 10, request.from)
        .addInput(u"eDate"_s, DbType::Char, 10, request.to)
        .addInput(u"sCusCode"_s, DbType::VarChar, 10, request.fromCustomer)
        .addInput(u"eCusCode"_s, DbType::VarChar, 10, request.toCustomer);
    FetchedTable rows;
    DbRecordset rs = db.callProcedure(command, db.mainConnection());
    // The rows are copied out as value lists, so the recordset can be closed before the report is
    // built.
    for (const DbRow &row : rs.fetchAll())
        rows.append(row.values());
    rs.close();
    return rows;
}

QString carriedForwardSql(const QString &adscode, const QString &from)
{
    // Both arguments go through sqlQuote before they are put into the query text.
    return u"select dbo.FNPreAmount("_s + sqlQuote(adscode) + u',' + sqlQuote(from) + u')';
}

CarriedForward carriedForwardFrom(DbGateway &db, const QString &from)
{
    // The closure keeps db by reference, so the gateway must outlive it, and keeps from by copy.
    // It opens the secondary connection on first use and does not close it.
    return [&db, from](const QString &adscode) -> qint64 {
        DbConnection &connection = db.secondaryConnection();
        if (!connection.isOpen() && !db.openConnection(connection, db.mainConnectionString()))
            throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"FNPreAmount"_s, true);
        DbRecordset rs = db.openQuery(carriedForwardSql(adscode, from), connection);
        // No row, or a null value, counts as nothing carried.
        const qint64 value = rs.eof() || rs.row().isNull(0) ? 0 : rs.row().toInt64(0);
        rs.close();
        return value;
    };
}

QString statementAmount(qint64 amount)
{
    // The leading space keeps amounts apart from a label placed before them, as in the customer
    // footer.
    return u' ' + report::amountText(amount);
}

QList<StatementLine> statementLines(const FetchedTable &rows, const CarriedForward &carried)
{
    QList<StatementLine> out;
    QString lastOrder;
    bool haveLastOrder = false;
    qint64 balance = 0;
    QHash<QString, qint64> carriedByCode;
    // Each code's carried amount is looked up once and cached, although both the balance and the
    // footer ask for it. A null lookup gives 0.
    const auto carriedOf = [&](const QString &code) {
        if (!carriedByCode.contains(code))
            carriedByCode.insert(code, carried ? carried(code) : 0);
        return carriedByCode.value(code);
    };

    qsizetype i = 0;
    // Rows are grouped by consecutive runs of the same code, so a code that appears again later
    // starts a second customer group.
    while (i < rows.size()) {
        const QString code = textAt(rows[i], pCode);
        const QVariantList &first = rows[i];
        StatementLine header;
        header.kind = StatementLine::CustomerHeader;
        header.code = code;
        header.customerName = textAt(first, pCustomerName);
        header.regId = textAt(first, pRegId);
        header.owner = textAt(first, pOwner);
        out.append(header);

        // the customer's carried-forward line comes first, inside the day of its first row
        balance = carriedOf(code);
        qint64 incomeSum = 0;  // I
        qint64 dcSum = 0;      // S
        qint64 customerAmount = 0;
        qint64 customerTotal = 0;
        bool carriedLineDue = true;

        while (i < rows.size() && textAt(rows[i], pCode) == code) {
            const QString day = textAt(rows[i], pOutDate);
            QList<StatementLine> lines;
            QList<LineFields> fields;
            QString dayItem;
            // Only the customer's first day gets the carried-forward line. It has empty
            // LineFields, so it adds nothing to the day's sums or count.
            if (carriedLineDue) {
                StatementLine line;
                line.kind = StatementLine::CarriedForwardLine;
                line.date = u"이월"_s;
                line.balance = balance;
                lines.append(line);
                fields.append(LineFields{});
                carriedLineDue = false;
            }
            // This consumes the rows that share both the code and the day; the outer loop then
            // moves to the next day or customer.
            for (; i < rows.size() && textAt(rows[i], pCode) == code && textAt(rows[i], pOutDate) == day; ++i) {
                const QVariantList &row = rows[i];
                const StatementKind kind = statementKind(numberAt(row, pKind));
                const qint64 x = kind.factor;
                QString spec = textAt(row, pItem);
                if (numberAt(row, pExtraCount) != 0)
                    spec += u'(' + textAt(row, pExtraText) + u')';
                spec += kind.label;
                StatementLine line;
                LineFields f;
                f.count = 1;
                line.spec = spec;
                const QString endCustomer = textAt(row, pEndCustomer);
                // The end customer's name is shown when there is one; otherwise the order name is
                // shown.
                line.name = DbGateway::decodeText(endCustomer.isEmpty() ? textAt(row, pOrderName) : endCustomer);
                const QString order = textAt(row, pOrder);
                const qint64 qty = numberAt(row, pQty);
                const qint64 unitPrice = numberAt(row, pUnitPrice);
                const qint64 dc = numberAt(row, pDc);
                if (order == kPaymentOrder) {
                    line.date = day;
                    line.order = kPaymentOrder;
                    line.lineAbove = true;
                    // For example, factor 1, price 50000 and quantity 1 with dc 2000 shows 52000
                    // settled, and the balance falls by 52000.
                    const qint64 paid = x * unitPrice * qty;
                    line.settled = dc + paid;
                    f.settled = dc + paid;
                    f.income = paid;
                    incomeSum += paid + dc;
                    balance -= paid + dc;
                } else {
                    f.dc = dc;
                    const bool manual = textAt(row, pItem).contains(kManualSale);
                    // lastOrder lives across days and customers. An order's date, number and
                    // discount appear only on its first row, and only that row adds the discount
                    // to dcSum.
                    if (!haveLastOrder || order != lastOrder) {
                        line.date = day;
                        line.order = order;
                        line.dc = dc;
                        dcSum += dc;
                        line.lineAbove = true;
                        lastOrder = order;
                        haveLastOrder = true;
                    } else if (manual) {
                        line.date = day;
                        line.lineAbove = true;
                    }
                    if (dayItem.isEmpty())
                        dayItem = spec;
                    if (manual) {
                        const qint64 amount = numberAt(row, pManualAmount);
                        line.amount = amount;
                        f.amount = amount;
                        line.total = amount - dc;
                        f.total = amount - dc;
                        balance += amount - dc;
                    } else {
                        // For example, extras 500 × 2 plus 3000 × 4 gives a gross of 13000. With
                        // dc 1000 and factor 1 the total is 12000; a return with factor -1 gives
                        // -12000.
                        const qint64 gross = numberAt(row, pExtraPrice) * numberAt(row, pExtraCount) + unitPrice * qty;
                        line.amount = x * gross;
                        f.amount = x * gross;
                        line.total = x * (gross - dc);
                        // what the line adds to the balance, as the running balance counts it
                        f.total = x * (gross - dc);
                        balance += x * (gross - dc);
                    }
                    line.qty = qty;
                    // What was settled on each sale row lowers the balance at once and adds to the
                    // customer's income.
                    const qint64 settled = numberAt(row, pSettled);
                    line.settled = settled;
                    f.settled = settled;
                    incomeSum += settled;
                    balance -= settled;
                }
                line.balance = balance;
                lines.append(line);
                fields.append(f);
            }

            // The day header needs the day's first item, which is known only after its rows are
            // read. That is why the lines are collected first and appended after the header.
            StatementLine dayHeader;
            dayHeader.kind = StatementLine::DayHeader;
            dayHeader.date = day;
            dayHeader.spec = dayItem;
            out.append(dayHeader);
            out.append(lines);

            LineFields sum;
            for (const LineFields &f : fields) {
                sum.amount += f.amount;
                sum.dc += f.dc;
                sum.settled += f.settled;
                sum.total += f.total;
                sum.count += f.count;
            }
            customerAmount += sum.amount;
            customerTotal += sum.total;
            StatementLine footer;
            footer.kind = StatementLine::DayFooter;
            footer.date = day;
            // With three sales rows the footer reads the first item followed by " 외2". The
            // carried-forward line has a count of 0 and is not counted.
            footer.spec = sum.count > 1 ? dayItem + u" 외"_s + QString::number(sum.count - 1) : dayItem;
            footer.amount = sum.amount;
            footer.dc = sum.dc;
            // The day's total is the sum of amounts minus the sum of discounts over every line of
            // the day.
            footer.total = sum.amount - sum.dc;
            footer.settled = sum.settled;
            footer.balance = balance;
            out.append(footer);
        }

        StatementLine footer;
        footer.kind = StatementLine::CustomerFooter;
        footer.code = code;
        footer.customerName = header.customerName;
        footer.carried = carriedOf(code);
        footer.sales = customerAmount;
        // For example, 10000 carried, 12000 of totals and 5000 received give a current balance of
        // 17000.
        footer.currentBalance = footer.carried + customerTotal - incomeSum;
        footer.total = customerAmount - dcSum;
        footer.dc = dcSum;
        footer.income = incomeSum;
        footer.balance = footer.currentBalance;
        out.append(footer);
    }
    return out;
}

QList<SpecLine> specLines(const FetchedTable &rows)
{
    QList<SpecLine> out;
    qsizetype i = 0;
    while (i < rows.size()) {
        // Codes that start with "zz" share one fixed group caption instead of "code(name)".
        const QString code = textAt(rows[i], sCode);
        const QString group = code.startsWith(u"zz"_s)
            ? u"전체"_s + u" 합계"_s
            : code + u'(' + textAt(rows[i], sName) + u')' + u" 합계"_s;
        // The footer's sum uses amounts after the kind factor, so returns lower it and free kinds
        // add 0.
        qint64 sum = 0;
        for (; i < rows.size() && textAt(rows[i], sCode) == code; ++i) {
            const QVariantList &row = rows[i];
            const SpecKind kind = specKind(numberAt(row, sKind));
            SpecLine line;
            line.group = group;
            line.spec = textAt(row, sSpec) + (numberAt(row, sCoating) != 0 ? u"(코팅)"_s : QString()) + kind.label;
            line.qty = kind.qtySign * numberAt(row, sQty);
            line.unitPrice = numberAt(row, sUnitPrice);
            line.amount = kind.amountFactor * numberAt(row, sAmount);
            sum += line.amount;
            out.append(line);
        }
        SpecLine footer;
        footer.kind = SpecLine::GroupFooter;
        footer.group = group;
        footer.spec = u"합   계"_s;
        footer.amount = sum;
        out.append(footer);
    }
    return out;
}

// ---- pages ---------------------------------------------------------------------------------

namespace {

using report::Band;
using report::Cell;

const QColor kCaptionBack(230, 230, 230);
const QColor kCustomerBack(220, 232, 245);
const QColor kDayBack(245, 245, 245);
const QColor kSubtotalBack(255, 224, 192);
const QColor kFooterBack(255, 204, 153);

// Statement columns across a landscape A4 page (277 mm inside the margins).
struct Column
{
    qreal x;
    qreal width;
};
enum StatementColumn { cDate, cOrder, cName, cSpec, cQty, cAmount, cDc, cTotal, cSettled, cBalance, cCount };
// The widths are in millimetres, and each x is the previous x plus its width, ending at 253 + 24 =
// 277.
constexpr Column kStatement[cCount] = {{0, 20}, {20, 14}, {34, 36}, {70, 85}, {155, 12},
                                       {167, 22}, {189, 18}, {207, 22}, {229, 24}, {253, 24}};
constexpr qreal kStatementWidth = 277;
constexpr qreal kLine = 6;

Cell statementCell(int column, const QString &text, qreal height = kLine)
{
    Cell cell;
    cell.rect = QRectF(kStatement[column].x, 0, kStatement[column].width, height);
    cell.text = text;
    cell.pointSize = 8.5;
    cell.column = column;
    if (column >= cQty && column != cSpec)
        cell.align = Qt::AlignRight | Qt::AlignVCenter;
    return cell;
}

// A value that is absent adds no cell, so that column stays blank instead of showing 0.
void addAmount(Band &band, int column, const std::optional<qint64> &value)
{
    if (value)
        band.cells.append(statementCell(column, statementAmount(*value)));
}

Cell textCell(const QRectF &rect, const QString &text, qreal size, bool bold = false,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    Cell cell;
    cell.rect = rect;
    cell.text = text;
    cell.pointSize = size;
    cell.bold = bold;
    cell.align = align;
    return cell;
}

Band statementBand(const StatementLine &line, const QString &context)
{
    Band band;
    band.height = kLine;
    // The context is the current customer's name, which the page header prints for every page.
    band.context = context;
    switch (line.kind) {
    case StatementLine::CustomerHeader: {
        band.height = 8;
        band.background = kCustomerBack;
        // Each customer starts on a new page.
        band.pageBreakBefore = true;
        QString text = line.code + u"  "_s + line.customerName;
        if (!line.regId.isEmpty())
            text += u"   사업자번호: "_s + line.regId;
        if (!line.owner.isEmpty())
            text += u"   대표: "_s + line.owner;
        Cell cell = textCell(QRectF(0, 0, kStatementWidth, 8), text, 10, true);
        cell.column = cDate;
        band.cells.append(cell);
        break;
    }
    case StatementLine::DayHeader: {
        band.background = kDayBack;
        Cell date = textCell(QRectF(0, 0, 34, kLine), line.date, 8.5, true);
        date.column = cDate;
        Cell item = textCell(QRectF(34, 0, kStatementWidth - 34, kLine), line.spec, 8.5, true);
        item.column = cName;
        band.cells << date << item;
        break;
    }
    case StatementLine::CarriedForwardLine:
    case StatementLine::Detail:
        band.cells.append(statementCell(cDate, line.date));
        if (line.order != u"zzzz")  // payment rows carry no order number worth printing
            band.cells.append(statementCell(cOrder, line.order));
        band.cells.append(statementCell(cName, line.name));
        {
            Cell spec = statementCell(cSpec, line.spec);
            spec.wrap = true;
            // Long specifications wrap, and the band grows to fit them.
            spec.grow = true;
            band.cells.append(spec);
        }
        addAmount(band, cQty, line.qty);
        addAmount(band, cAmount, line.amount);
        addAmount(band, cDc, line.dc);
        addAmount(band, cTotal, line.total);
        addAmount(band, cSettled, line.settled);
        addAmount(band, cBalance, line.balance);
        // A thin grey rule marks the first row of an order, a payment or a manual sale.
        if (line.lineAbove)
            band.lines.append({QLineF(0, 0, kStatementWidth, 0), 0.15, Qt::gray});
        break;
    case StatementLine::DayFooter: {
        band.background = kSubtotalBack;
        Cell caption = textCell(QRectF(0, 0, 34, kLine), u"소   계"_s, 8.5, true, Qt::AlignCenter);
        caption.column = cDate;
        band.cells.append(caption);
        Cell spec = statementCell(cName, line.spec);
        // The subtotal text spans from the name column up to the quantity column, 155 − 34 = 121
        // mm wide.
        spec.rect = QRectF(kStatement[cName].x, 0, kStatement[cQty].x - kStatement[cName].x, kLine);
        spec.bold = true;
        band.cells.append(spec);
        addAmount(band, cAmount, line.amount);
        addAmount(band, cDc, line.dc);
        addAmount(band, cTotal, line.total);
        addAmount(band, cSettled, line.settled);
        addAmount(band, cBalance, line.balance);
        break;
    }
    case StatementLine::CustomerFooter: {
        band.height = 2 * kLine;
        band.background = kFooterBack;
        Cell carried = textCell(QRectF(0, 0, 70, kLine), u"전월미수"_s + statementAmount(line.carried), 8.5, true);
        carried.column = cDate;
        Cell sales = textCell(QRectF(0, kLine, 70, kLine), u"매출합계"_s + statementAmount(line.sales), 8.5, true);
        sales.column = cName;
        band.cells << carried << sales;
        Cell label = textCell(QRectF(kStatement[cSpec].x, 0, kStatement[cSpec].width, 2 * kLine),
                              line.customerName + u" 합계"_s, 8.5, true, Qt::AlignCenter);
        label.column = cSpec;
        band.cells.append(label);
        // These four columns are always printed, with an absent value shown as 0.
        for (auto [column, value] : {std::pair{int(cDc), line.dc}, std::pair{int(cTotal), line.total},
                                     std::pair{int(cSettled), std::optional<qint64>(line.income)},
                                     std::pair{int(cBalance), std::optional<qint64>(line.currentBalance)}}) {
            Cell cell = statementCell(column, statementAmount(value.value_or(0)), 2 * kLine);
            cell.bold = true;
            band.cells.append(cell);
        }
        band.lines.append({QLineF(0, 0, kStatementWidth, 0), 0.3, Qt::black});
        break;
    }
    }
    return band;
}

} // namespace

report::Report dailyStatementReport(const QList<StatementLine> &lines, const QString &from, const QString &to)
{
    report::Report r;
    r.title = reportTitle(DailyStatement);
    r.orientation = QPageLayout::Landscape;
    r.columnCaptions = {u"거래일자"_s, u"주문번호"_s, u"고 객 명"_s, u"규     격"_s, u"수량"_s, u"금 액"_s, u"D/C"_s,
                        u"합 계"_s, u"결제하신금액"_s, u"잔 액"_s};
    QString customer;
    for (const StatementLine &line : lines) {
        if (line.kind == StatementLine::CustomerHeader)
            customer = line.customerName;
        r.body.append(statementBand(line, customer));
    }
    const QString period = u"출력기간: "_s + from + u" 부터 "_s + to + u" 까지"_s;
    const QStringList captions = r.columnCaptions;
    // The period and the captions are captured by copy because the header closure outlives this
    // function.
    r.pageHeader = [period, captions](const report::PageInfo &page) {
        Band band;
        band.height = 30;
        band.cells.append(textCell(QRectF(0, 0, kStatementWidth, 11), reportTitle(DailyStatement), 18, true,
                                   Qt::AlignCenter));
        band.cells.append(textCell(QRectF(kStatementWidth - 50, 0, 50, 6),
                                   QString::number(page.page) + u" / "_s + QString::number(page.pageCount), 9, false,
                                   Qt::AlignRight | Qt::AlignVCenter));
        band.cells.append(textCell(QRectF(0, 13, 140, 7), page.context, 11, true));
        band.cells.append(textCell(QRectF(140, 13, kStatementWidth - 140, 7), period, 9, false,
                                   Qt::AlignRight | Qt::AlignVCenter));
        for (int c = 0; c < cCount; ++c) {
            // The order-number column has no caption. The captions sit at 22 mm, below the title
            // (0 to 11) and the customer line (13 to 20), inside the 30 mm band.
            Cell caption = statementCell(c, c == cOrder ? QString() : captions.value(c), 7);
            caption.rect.moveTop(22);
            caption.align = Qt::AlignCenter;
            caption.bold = true;
            caption.frame = true;
            caption.background = kCaptionBack;
            caption.column = -1;
            band.cells.append(caption);
        }
        return band;
    };
    return r;
}

namespace {

// Specification totals across a portrait A4 page (190 mm inside the margins).
constexpr qreal kSpecWidth = 190;
// 100 + 25 + 30 + 35 = 190 mm, the full width.
constexpr Column kSpec[4] = {{0, 100}, {100, 25}, {125, 30}, {155, 35}};

Cell specCell(int column, const QString &text, qreal height = 7)
{
    Cell cell;
    cell.rect = QRectF(kSpec[column].x, 0, kSpec[column].width, height);
    cell.text = text;
    cell.pointSize = 9.5;
    cell.column = column;
    cell.align = column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
    return cell;
}

} // namespace

report::Report specTotalsReport(const QList<SpecLine> &lines, const QString &from, const QString &to)
{
    report::Report r;
    r.title = reportTitle(SpecTotals);
    r.columnCaptions = {u"인 화 규 격"_s, u"수량"_s, u"단 가"_s, u"금 액"_s};
    QString group;
    for (const SpecLine &line : lines) {
        Band band;
        band.height = 7;
        band.context = line.group;
        // Group labels always end in " 합계" and are never empty, so the first band also starts a
        // page, as does every change of group.
        if (line.group != group) {
            band.pageBreakBefore = true;
            group = line.group;
        }
        if (line.kind == SpecLine::Detail) {
            Cell spec = specCell(0, line.spec);
            spec.wrap = true;
            spec.grow = true;
            band.cells << spec << specCell(1, report::amountText(line.qty))
                       << specCell(2, report::amountText(line.unitPrice))
                       << specCell(3, report::amountText(line.amount));
            // Detail rows get a light rule under them; a footer gets a heavier rule above it
            // instead.
            band.lines.append({QLineF(0, 7, kSpecWidth, 7), 0.1, Qt::lightGray});
        } else {
            band.background = kSubtotalBack;
            Cell caption = specCell(0, line.spec);
            caption.bold = true;
            caption.align = Qt::AlignCenter;
            Cell sum = specCell(3, report::amountText(line.amount));
            sum.bold = true;
            band.cells << caption << sum;
            band.lines.append({QLineF(0, 0, kSpecWidth, 0), 0.3, Qt::black});
        }
        r.body.append(band);
    }
    const QString period = from + u" 부터 "_s + to + u" 까지"_s;
    const QStringList captions = r.columnCaptions;
    r.pageHeader = [period, captions](const report::PageInfo &page) {
        Band band;
        band.height = 34;
        band.cells.append(textCell(QRectF(0, 0, kSpecWidth, 11), reportTitle(SpecTotals), 18, true, Qt::AlignCenter));
        band.cells.append(textCell(QRectF(kSpecWidth - 40, 0, 40, 6),
                                   QString::number(page.page) + u" / "_s + QString::number(page.pageCount), 9, false,
                                   Qt::AlignRight | Qt::AlignVCenter));
        band.cells.append(textCell(QRectF(0, 13, 120, 7), page.context, 11, true));
        band.cells.append(textCell(QRectF(110, 13, kSpecWidth - 110, 7), period, 9, false,
                                   Qt::AlignRight | Qt::AlignVCenter));
        // The captions sit at 24 mm inside the 34 mm band.
        for (int c = 0; c < 4; ++c) {
            Cell caption = specCell(c, captions.value(c), 8);
            caption.rect.moveTop(24);
            caption.align = Qt::AlignCenter;
            caption.bold = true;
            caption.frame = true;
            caption.background = kCaptionBack;
            caption.column = -1;
            band.cells.append(caption);
        }
        return band;
    };
    return r;
}

report::Report build(int type, const FetchedTable &rows, const QString &from, const QString &to,
                     const CarriedForward &carried)
{
    // Any type other than SpecTotals builds the daily statement, and only that path uses the
    // carried-forward lookup.
    if (type == SpecTotals)
        return specTotalsReport(specLines(rows), from, to);
    return dailyStatementReport(statementLines(rows, carried), from, to);
}

} // namespace SummaryReports
