#pragma once

#include "catalog/PriceSource.h"

#include <QHash>

#include <memory>
#include <optional>

class CatalogDb;
class CatalogLookup;
struct UserContext;

// Prices, discounts and lead times from the lab database for the logged-in customer.
// Between beginRun and endRun (PriceSource::Run) every distinct question, keyed by all of its
// inputs, is sent once and its answer (a rejection included) reused. Answered questions are
// catalog questions: within one visit (CatalogDb) they are asked once, runs or not. The due
// date reads the lab's clock and is asked every time.
class PriceLookup : public PriceSource
{
public:
    PriceLookup(CatalogLookup &catalog, const UserContext &user);
    ~PriceLookup() override;

    OptionPrice lookupOptionPrice(const QString &group, const QString &kind, const QString &value, int specUid,
                                  const QString &albumKind, qint64 customerPrice = 0, qint64 areaPrice = 0) override;
    void prefetchOptionPrices(const QList<OptionQuestion> &questions, const QString &dueDateGroup = {}) override;
    void planOptionPrices(const QList<OptionQuestion> &questions) override;
    void planGroup(const QString &group) override;
    QString getPrintUnitprice(PrintPriceQuestion &question) override;
    float lookupPrintDiscount(const QString &printType, const QString &paper) override;
    LeadTimes lookupPrintLeadTimes(const QString &printType, const QString &paper) override;
    int pricingSpecUid(const QString &group, const QString &size,
                       const std::function<QString(const QString &)> &chosenValue) override;
    int productSpecUid(const QString &group, const QString &kind, const QString &value,
                       const QString &size) override;
    QString estimateDueDate(const QString &group, int leadTime, int editLeadTime) override;

    // The area base customer's code: the customer's area code followed by "0000".
    static QString areaBaseCode(const QString &customerCode);

protected:
    void beginRun() override;
    void endRun() override;

private:
    struct Cache;
    // The first row of a select, cached in a run; nothing for no row or a rejected query.
    std::optional<QList<QVariant>> firstRow(const QString &sql);
    void fail(const DbError &error);
    // After a failure in this run every further question fails the same way, unasked.
    bool unanswerable();
    // The texts lookupOptionPrice sends.
    QString areaCustomerSql() const;
    static QString sizeColumnSql(int specUid);
    static QString priceTableSql(const QString &group);
    static QString pricingKindSql(const QString &group);
    static QString dueDateStartSql(const QString &group);
    static QString priceRowSql(const OptionQuestion &q);
    QString discountSql(const OptionQuestion &q) const;
    QString leadTimesSql(const OptionQuestion &q) const;
    // The customer's and the area's price texts; nothing when the price cannot exist.
    std::optional<std::pair<QString, QString>> priceSqls(const OptionQuestion &q, qint64 areaUid, qint64 newUid,
                                                         std::optional<qint64> table, std::optional<qint64> rowKey) const;

    CatalogLookup &m_catalog;
    const UserContext &m_user;
    int m_runDepth = 0;
    std::optional<DbError> m_runFailure;
    std::unique_ptr<Cache> m_cache;
    quint64 m_visit = 0;
    QHash<QString, QString> m_visitPrintPrices;   // answered print price questions of that visit
};
