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
// inputs, is sent once and its answer (a rejection included) reused; outside a run every
// question is sent.
class PriceLookup : public PriceSource
{
public:
    PriceLookup(CatalogLookup &catalog, const UserContext &user);
    ~PriceLookup() override;

    OptionPrice lookupOptionPrice(const QString &group, const QString &kind, const QString &value, int specUid,
                                  const QString &albumKind, qint64 customerPrice = 0, qint64 areaPrice = 0) override;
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

    CatalogLookup &m_catalog;
    const UserContext &m_user;
    int m_runDepth = 0;
    std::optional<DbError> m_runFailure;
    std::unique_ptr<Cache> m_cache;
};
