/*
 * Answers the catalog's pricing questions from the database: option prices with customer discount
 * and lead times, print unit prices from the Sub_Unitprice_Split procedure, print discounts and
 * lead times, spec UIDs and due dates. Lookups are bracketed by beginRun and endRun, which nest
 * through a depth counter; only the outermost pair creates and drops the per-run cache and clears
 * the run's failure. Every query goes through firstRow, which passes SQL straight to the database
 * while it is planning, otherwise answers from the run cache. After the first database error
 * inside a run, it gives no further answers. The plan and prefetch methods build the same SQL
 * texts as the lookups, so the queries they note or batch are the ones later asked.
 */
#include "catalog/PriceLookup.h"

#include "core/UserContext.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLookup.h"
#include "catalog/CatalogMath.h"
#include "db/DbCommand.h"
#include "db/DbError.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

namespace {

// Every text value put into the SQL built here goes through this quoting.
QString q(const QString &value)
{
    return sqlQuote(value);
}

// Key for the print price caches. Built after Cotting and Edit are defaulted, so an empty value
// and CatalogText::None share one entry.
QString printQuestionKey(const PrintPriceQuestion &p)
{
    // every input, separated by a character none of them holds
    const QChar sep(0x1F);
    return QStringList{p.Adscode, p.Speccode, p.PaperType, p.PaperCode, p.Cotting, p.Edit,
                       CatalogMath::numberText(p.NoneH), CatalogMath::numberText(p.NoneV),
                       QString::number(p.NoneInchCm), p.CategoryB, p.CategoryC}
        .join(sep);
}

} // namespace

// Run-scoped answers. rows also keeps nullopt, so within a run a missing or failed answer is not
// asked again.
struct PriceLookup::Cache
{
    QHash<QString, std::optional<QList<QVariant>>> rows;  // by SQL text
    QHash<QString, QString> printPrices;                  // by every input of the question
};

PriceLookup::PriceLookup(CatalogLookup &catalog, const UserContext &user) : m_catalog(catalog), m_user(user) {}

PriceLookup::~PriceLookup() = default;

// Post-increment compares the old depth. Going from 0 to 1 creates the cache (only when the
// database is remembering) and clears the failure; going from 1 to 2 changes nothing else.
void PriceLookup::beginRun()
{
    if (m_runDepth++ == 0) {
        // asking every time means every time, within a run too
        if (m_catalog.db().remembering())
            m_cache = std::make_unique<Cache>();
        m_runFailure.reset();
    }
}

// True once the run has failed, passing the stored error to noteFailure again on each call.
bool PriceLookup::unanswerable()
{
    if (!m_runFailure)
        return false;
    noteFailure(*m_runFailure);
    return true;
}

// Outside a run the error is only noted, so the next query is tried again.
void PriceLookup::fail(const DbError &error)
{
    noteFailure(error);
    // one lost connection is one message: the rest of the run asks nothing more
    if (m_runDepth > 0)
        m_runFailure = error;
}

// Must pair with beginRun; an extra call would drive the depth below zero. The last one drops the
// cache and the database's fresh rows.
void PriceLookup::endRun()
{
    if (--m_runDepth == 0) {
        m_cache.reset();
        m_catalog.db().dropFresh();
    }
}

// Keeps the first three characters and appends "0000": "ABC1234" gives "ABC0000". A two-character
// code "AB" gives "AB0000".
QString PriceLookup::areaBaseCode(const QString &customerCode)
{
    return customerCode.left(3) + u"0000"_s;
}

// The first row's values of a query, or nullopt when there is no row or no answer.
std::optional<QList<QVariant>> PriceLookup::firstRow(const QString &sql)
{
    // Planning bypasses both the run cache and the failure state.
    if (m_catalog.db().planning()) {
        // noted, or answered from the visit's memory; nothing kept for the run
        const QList<DbRow> rows = m_catalog.db().catalogRows(sql);
        return rows.isEmpty() ? std::nullopt : std::optional<QList<QVariant>>(rows.first().values());
    }
    // A cached nullopt is returned too, which ends the lookup without asking.
    if (m_cache) {
        const auto it = m_cache->rows.constFind(sql);
        if (it != m_cache->rows.constEnd())
            return *it;
    }
    std::optional<QList<QVariant>> result;
    // Checked after the cache, so answers cached before a failure still come back. A refused query
    // is not cached.
    if (unanswerable())
        return result;
    try {
        const QList<DbRow> rows = m_catalog.db().catalogRows(sql);
        if (!rows.isEmpty())
            result = rows.first().values();
    } catch (const DbError &error) {
        // no answer, and not a missing price either: the amounts built on it are unknown
        fail(error);
        result.reset();
    }
    if (m_cache)
        m_cache->rows.insert(sql, result);
    return result;
}

namespace {

// First column rounded half-even, so 2.5 gives 2 and 3.5 gives 4. Returns nullopt for no row, an
// empty row, a null or non-numeric value.
std::optional<qint64> integerOf(const std::optional<QList<QVariant>> &row)
{
    if (!row || row->isEmpty() || !row->first().isValid() || row->first().isNull())
        return std::nullopt;
    bool ok = false;
    const double v = row->first().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return CatalogMath::roundHalfEven(v);
}

} // namespace

QString PriceLookup::areaCustomerSql() const
{
    return u"select UID from customer where areacode+customercode="_s + q(areaBaseCode(m_user.adscode));
}

QString PriceLookup::sizeColumnSql(int specUid)
{
    return u"select newUID from Categoryspec where UID="_s + sqlNumber(specUid);
}

QString PriceLookup::priceTableSql(const QString &group)
{
    return u"select min(uid) from category where categorya="_s + q(group) + u" group by categorya order by min(uid)"_s;
}

QString PriceLookup::priceRowSql(const OptionQuestion &o)
{
    return u"select uid from category where CategoryA="_s + q(o.group) + u" and CategoryB="_s + q(o.kind)
        + u" and CategoryC="_s + q(o.value) + u" order by uid"_s;
}

QString PriceLookup::discountSql(const OptionQuestion &o) const
{
    return u"select dcrate from customerdcratedetail where CustomerUID="_s + q(QString::number(m_user.UID))
        + u" and categoryA="_s + q(o.group) + u" and categoryB="_s + q(o.kind) + u" and categoryC="_s + q(o.value);
}

QString PriceLookup::leadTimesSql(const OptionQuestion &o) const
{
    return u"select Needtime,EditNeedtime from CustomerCategoryDeliveryDetail where CustomerUID="_s
        + q(QString::number(m_user.UID)) + u" and categoryA="_s + q(o.group) + u" and categoryB="_s + q(o.kind)
        + u" and categoryC="_s + q(o.value);
}

// Builds one price query for the customer and one for the area, differing only in the UID and the
// Kind condition. With newUid 12, table 3 and rowKey 45 the head reads "select [P_12] from
// CategoryUnitprice_3 where categoryUID=45 and customerUID=".
std::optional<std::pair<QString, QString>> PriceLookup::priceSqls(const OptionQuestion &o, qint64 areaUid,
                                                                  qint64 newUid, std::optional<qint64> table,
                                                                  std::optional<qint64> rowKey) const
{
    // Without a size column or a price table the lab would reject the question ("P_-1"):
    // the price is missing either way, so it is not sent.
    if (!rowKey || !table || newUid == -1)
        return std::nullopt;
    const QString head = u"select ["_s + u"P_"_s + sqlNumber(newUid) + u"] from CategoryUnitprice_"_s
        + sqlNumber(*table) + u" where categoryUID="_s + sqlNumber(*rowKey) + u" and customerUID="_s;
    QString customerSql = head + q(QString::number(m_user.UID));
    QString areaSql = head + q(QString::number(areaUid));
    if (!o.albumKind.isEmpty()) {
        customerSql += u" and KInd="_s + q(o.albumKind);
        areaSql += u" and Kind="_s + q(o.albumKind);
    }
    return std::pair{customerSql, areaSql};
}

// Notes only while planning. The area query is noted once per question; it is the same text each
// time.
void PriceLookup::planOptionPrices(const QList<OptionQuestion> &questions)
{
    if (!m_catalog.db().planning())
        return;
    // what does not depend on the chosen size, which is not known yet
    for (const OptionQuestion &o : questions) {
        firstRow(areaCustomerSql());
        firstRow(priceTableSql(o.group));
        firstRow(priceRowSql(o));
        firstRow(discountSql(o));
        firstRow(leadTimesSql(o));
    }
}

// Runs in two rounds because the price queries need the size column, table and row key that the
// first round answers. Questions with specUid -1 are skipped, as lookupOptionPrice skips them.
void PriceLookup::prefetchOptionPrices(const QList<OptionQuestion> &questions, const QString &dueDateGroup)
{
    CatalogDb &db = m_catalog.db();
    if (!db.remembering() || m_runFailure)
        return;
    // first what every question asks, then the prices those answers make askable
    QStringList first;
    for (const OptionQuestion &o : questions) {
        if (o.specUid == -1)
            continue;
        first << areaCustomerSql() << sizeColumnSql(o.specUid) << priceTableSql(o.group) << priceRowSql(o)
              << discountSql(o) << leadTimesSql(o);
    }
    db.prefetch(first);
    // No second round when nothing was asked or the first round failed.
    if (first.isEmpty() || m_runFailure)
        return;
    // Derives the price queries through the same builders as lookupOptionPrice, so the texts
    // prefetched match the texts asked later.
    const qint64 areaUid = integerOf(firstRow(areaCustomerSql())).value_or(-1);
    QStringList prices;
    for (const OptionQuestion &o : questions) {
        if (o.specUid == -1)
            continue;
        const qint64 newUid = integerOf(firstRow(sizeColumnSql(o.specUid))).value_or(-1);
        if (const auto sqls = priceSqls(o, areaUid, newUid, integerOf(firstRow(priceTableSql(o.group))),
                                        integerOf(firstRow(priceRowSql(o)))))
            prices << sqls->first << sqls->second;
    }
    // the due date that follows starts from the lab's clock: read with the prices
    db.prefetch(prices, dueDateGroup.isEmpty() ? QStringList() : QStringList{dueDateStartSql(dueDateGroup)});
}

// Starts from the given base amounts and adds each table price that is found. With customerPrice
// 1000 and a table price of 500 the customer price becomes 1500. With specUid -1 a default
// OptionPrice comes back, without the bases.
OptionPrice PriceLookup::lookupOptionPrice(const QString &group, const QString &kind, const QString &value,
                                           int specUid, const QString &albumKind, qint64 customerPrice,
                                           qint64 areaPrice)
{
    OptionPrice price;
    if (specUid == -1)
        return price;
    price.CustomerPrice = customerPrice;
    price.AreaPrice = areaPrice;
    const OptionQuestion o{group, kind, value, specUid, albumKind};

    const qint64 areaUid = integerOf(firstRow(areaCustomerSql())).value_or(-1);
    const qint64 newUid = integerOf(firstRow(sizeColumnSql(specUid))).value_or(-1);
    const std::optional<qint64> table = integerOf(firstRow(priceTableSql(group)));
    const std::optional<qint64> rowKey = integerOf(firstRow(priceRowSql(o)));

    if (const auto sqls = priceSqls(o, areaUid, newUid, table, rowKey)) {
        // A missing price leaves that side at its base amount.
        if (const auto p = integerOf(firstRow(sqls->first)))
            price.CustomerPrice = *p + customerPrice;
        if (const auto p = integerOf(firstRow(sqls->second)))
            price.AreaPrice = *p + areaPrice;
    }

    // The rate is read as a double, not through integerOf, so a fractional rate is kept. The
    // discount applies to the customer price only.
    if (const auto row = firstRow(discountSql(o)); row && !row->isEmpty() && row->first().isValid() && !row->first().isNull())
        price.CustomerPrice = CatalogMath::applyDiscount(price.CustomerPrice, row->first().toDouble());
    // Lead times are set only when the row has both columns.
    if (const auto row = firstRow(leadTimesSql(o)); row && row->size() >= 2) {
        price.LeadTime = row->at(0).toInt();
        price.EditLeadTime = row->at(1).toInt();
    }
    return price;
}

// Returns the procedure's text answer, or "0_0_0" when there is no spec code, the output is empty,
// or the call fails or is refused.
QString PriceLookup::getPrintUnitprice(PrintPriceQuestion &question)
{
    if (question.Speccode.isEmpty())
        return u"0_0_0"_s;
    // The question is changed in place, so the caller sees the defaulted values.
    if (question.Cotting.isEmpty())
        question.Cotting = CatalogText::None;
    if (question.Edit.isEmpty())
        question.Edit = CatalogText::None;

    const QString key = printQuestionKey(question);
    if (m_cache) {
        const auto it = m_cache->printPrices.constFind(key);
        if (it != m_cache->printPrices.constEnd())
            return *it;
    }
    CatalogDb &db = m_catalog.db();
    // The visit cache lives for one database visit and is emptied when db.visit() changes.
    if (m_visit != db.visit()) {
        m_visitPrintPrices.clear();
        m_visit = db.visit();
    }
    if (db.remembering()) {
        const auto it = m_visitPrintPrices.constFind(key);
        if (it != m_visitPrintPrices.constEnd())
            return *it;
    }
    QString answer = u"0_0_0"_s;
    // Refused calls are not cached in either cache.
    if (unanswerable())
        return answer;
    try {
        DbCommand command(u"Sub_Unitprice_Split"_s);
        command.addInput(u"Adscode"_s, DbType::VarChar, 10, question.Adscode)
            .addInput(u"Cotting"_s, DbType::VarChar, 50, question.Cotting)
            .addInput(u"Edit"_s, DbType::VarChar, 50, question.Edit)
            .addInput(u"Speccode"_s, DbType::VarChar, 50, question.Speccode)
            .addInput(u"Papertype"_s, DbType::VarChar, 50, question.PaperType)
            .addInput(u"Papercode"_s, DbType::VarChar, 50, question.PaperCode)
            .addInput(u"CategoryB"_s, DbType::VarChar, 50, question.CategoryB)
            .addInput(u"CategoryC"_s, DbType::VarChar, 50, question.CategoryC)
            .addInput(u"NoneSpecsizeH"_s, DbType::Float, 0, question.NoneH)
            .addInput(u"NoneSpecsizeV"_s, DbType::Float, 0, question.NoneV)
            .addInput(u"NoneSpecsizeInchCm"_s, DbType::TinyInt, 0, question.NoneInchCm)
            .addOutput(u"sRetUnitpr"_s, DbType::VarChar, 100);
        db.call(command);
        const QVariant out = command.output(u"sRetUnitpr"_s);
        if (out.isValid() && !out.toString().trimmed().isEmpty())
            answer = out.toString().trimmed();
        // Only answers that came back from the call enter the visit cache. A failed call's "0_0_0"
        // is kept in the run cache only.
        if (db.remembering())
            m_visitPrintPrices.insert(key, answer);
    } catch (const DbError &error) {
        fail(error);
        answer = u"0_0_0"_s;
    }
    if (m_cache)
        m_cache->printPrices.insert(key, answer);
    return answer;
}

// Returns 0 when the customer has no rate for this print type and paper.
float PriceLookup::lookupPrintDiscount(const QString &printType, const QString &paper)
{
    const auto row = firstRow(u"select dcrate from customerdcratedetail where CustomerUID="_s
                              + q(QString::number(m_user.UID)) + u" and categoryA='출력' and categoryB="_s
                              + q(printType) + u" and categoryC="_s + q(paper));
    if (!row || row->isEmpty() || !row->first().isValid() || row->first().isNull())
        return 0.0f;
    return row->first().toFloat();
}

// Fields stay at their LeadTimes defaults when no row with two columns comes back.
LeadTimes PriceLookup::lookupPrintLeadTimes(const QString &printType, const QString &paper)
{
    LeadTimes lead;
    const auto row = firstRow(u"select Needtime,EditNeedtime from CustomerCategoryDeliveryDetail where CustomerUID="_s
                              + q(QString::number(m_user.UID)) + u" and categoryA='출력' and categoryB="_s
                              + q(printType) + u" and categoryC="_s + q(paper));
    if (row && row->size() >= 2) {
        lead.LeadTime = row->at(0).toInt();
        lead.EditLeadTime = row->at(1).toInt();
    }
    return lead;
}

// The database's current time in style 120 text. Only the first row is used, although one row
// comes back per category row of the group.
QString PriceLookup::dueDateStartSql(const QString &group)
{
    return u"select convert(varchar(50),getdate(),120) from Category where CategoryA="_s + q(group);
}

// The group's kinds whose rows are flagged selectsize=1.
QString PriceLookup::pricingKindSql(const QString &group)
{
    return u"select distinct categoryb from category where CategoryA="_s + q(group) + u"  and selectsize=1"_s;
}

void PriceLookup::planGroup(const QString &group)
{
    if (!m_catalog.db().planning())
        return;
    firstRow(pricingKindSql(group));
    firstRow(areaCustomerSql());
    firstRow(priceTableSql(group));
}

// Chooses among three queries. With no size-selecting kind it asks by group and spec name. With a
// kind but no chosen value it adds the kind, and with a value it adds that as well. Returns -1
// when no spec matches.
int PriceLookup::pricingSpecUid(const QString &group, const QString &size,
                                const std::function<QString(const QString &)> &chosenValue)
{
    const auto kindRow = firstRow(pricingKindSql(group));
    QString sql;
    if (!kindRow || kindRow->isEmpty()) {
        sql = u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and specname="_s + q(size);
    } else {
        const QString kind = kindRow->first().toString();
        // Only the first kind returned is used.
        const QString value = chosenValue ? chosenValue(kind) : QString();
        sql = value.isEmpty()
            ? u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
                + u" and  specname="_s + q(size)
            : u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
                + u" and CategoryC="_s + q(value) + u" and  specname="_s + q(size);
    }
    return int(integerOf(firstRow(sql)).value_or(-1));
}

// The join means only specs that have items are found. The exact kind and value match is tried
// first, then any spec of the group with that size name.
int PriceLookup::productSpecUid(const QString &group, const QString &kind, const QString &value, const QString &size)
{
    const QString head = u"select a.UID from CategorySpec a inner join categoryspecitem b on a.UID=b.CategoryspecUID "_s
                         u"where a.CategoryA="_s + q(group);
    if (const auto uid = integerOf(firstRow(head + u" and a.CategoryB="_s + q(kind) + u" and a.CategoryC="_s + q(value)
                                            + u" and a.specname="_s + q(size))))
        return int(*uid);
    return int(integerOf(firstRow(head + u" and a.specname="_s + q(size))).value_or(-1));
}

// Returns the due date text from dbo.FNEstimateTime, given the database's start time and a number
// of days. Returns empty when the run has failed or a query throws.
QString PriceLookup::estimateDueDate(const QString &group, int leadTime, int editLeadTime)
{
    // the database's clock: never remembered
    CatalogDb &db = m_catalog.db();
    if (unanswerable())
        return QString();
    try {
        const QString startSql = dueDateStartSql(group);
        const QString ownSql = u"select needtime,EditNeedTime,convert(varchar(50),getdate(),120),ImageTrans "_s
                               u"from Category where CategoryA="_s + q(group);
        // Both zero means the group's own needtime is used. leadTime 2 gives 2 days, and
        // editLeadTime then plays no part.
        const bool ownLeadTime = leadTime == 0 && editLeadTime == 0;
        // the group's own lead time does not depend on the clock: both go together
        QList<std::optional<QList<DbRow>>> together(2);
        // The start time may already be held from prefetchOptionPrices' second round. Otherwise,
        // when the group's own lead time is needed, both queries go in one trip.
        together[0] = db.takeFresh(startSql);
        if (ownLeadTime && !together[0])
            together = db.rowsTogether({startSql, ownSql});
        const QList<DbRow> startRows = together[0] ? *together[0] : db.rows(startSql);
        const QString start = startRows.isEmpty() ? QString() : startRows.first().text(0);
        int days = leadTime;
        if (ownLeadTime) {
            const QList<DbRow> ownRows = together[1] ? *together[1] : db.rows(ownSql);
            // A missing or null needtime gives 0 days.
            days = !ownRows.isEmpty() && !ownRows.first().isNull(0) ? ownRows.first().toInt(0) : 0;
        }
        return db.firstText(u"select dbo.FNEstimateTime("_s + q(start) + u',' + sqlNumber(days) + u')').trimmed();
    } catch (const DbError &error) {
        fail(error);
        return QString();
    }
}
