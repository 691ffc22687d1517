#pragma once

#include "catalog/CatalogTypes.h"
#include "db/DbError.h"

#include <functional>
#include <optional>
#include <utility>

// What the amount rules ask of the lab: unit prices, discounts, lead times, the specs that
// select price columns and the due date. PriceLookup asks the database; tests answer from
// tables. Look-ups never throw: a question the lab answers with nothing is a missing price;
// one it could not answer (lost connection, server error) is kept as a failure to report.
class PriceSource
{
public:
    virtual ~PriceSource() = default;

    // Prices of value C of option kind B of group A for CategorySpec row U and album kind K, added
    // to the given accumulators; U = -1 gives zeros without asking.
    virtual OptionPrice lookupOptionPrice(const QString &group, const QString &kind, const QString &value,
                                          int specUid, const QString &albumKind, qint64 customerPrice = 0,
                                          qint64 areaPrice = 0) = 0;
    // One option price question: group, option kind, value, CategorySpec row and album kind.
    struct OptionQuestion
    {
        QString group;
        QString kind;
        QString value;
        int specUid = -1;
        QString albumKind;
    };
    // What lookupOptionPrice will ask for each of these, asked ahead and together: fewer round
    // trips, the same answers. Asking nothing ahead is always right. `dueDateGroup`: a due date
    // of that group follows in the same recomputation.
    virtual void prefetchOptionPrices(const QList<OptionQuestion> &questions, const QString &dueDateGroup = {})
    {
        Q_UNUSED(questions);
        Q_UNUSED(dueDateGroup);
    }
    // Notes (while the catalog plans its questions, CatalogDb::askTogether) what these will ask
    // before their size is known.
    virtual void planOptionPrices(const QList<OptionQuestion> &questions) { Q_UNUSED(questions); }
    // Notes (while the catalog plans its questions, CatalogDb::askTogether) what pricing any
    // product of the group asks first.
    virtual void planGroup(const QString &group) { Q_UNUSED(group); }
    // "print_coating_edit"; empty coating and edit names become "<없음>" in the question too.
    virtual QString getPrintUnitprice(PrintPriceQuestion &question) = 0;
    virtual float lookupPrintDiscount(const QString &printType, const QString &paper) = 0;
    virtual LeadTimes lookupPrintLeadTimes(const QString &printType, const QString &paper) = 0;
    // The spec whose price column prices size S of group A; chosenValue gives the value chosen
    // in an option row by label. -1 when none.
    virtual int pricingSpecUid(const QString &group, const QString &size,
                               const std::function<QString(const QString &)> &chosenValue) = 0;
    // The spec of a chosen product (album rows); -1 when none.
    virtual int productSpecUid(const QString &group, const QString &kind, const QString &value,
                               const QString &size) = 0;
    // The due date for lead times T and E; both 0 take the group's own lead time.
    virtual QString estimateDueDate(const QString &group, int leadTime, int editLeadTime) = 0;

    // One recomputation: within it each distinct question is asked of the lab once.
    class Run
    {
    public:
        explicit Run(PriceSource &source) : m_source(source) { m_source.beginRun(); }
        ~Run() { m_source.endRun(); }
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        PriceSource &m_source;
    };

    // The first question since the last call that the lab could not answer. The answers given
    // meanwhile are not prices: amounts computed from them are unknown.
    std::optional<DbError> takeFailure() { return std::exchange(m_failure, std::nullopt); }

protected:
    virtual void beginRun() {}
    virtual void endRun() {}
    void noteFailure(const DbError &error)
    {
        if (!m_failure)
            m_failure = error;
    }

private:
    std::optional<DbError> m_failure;
};
