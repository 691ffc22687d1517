#pragma once
// Prices from tables, counting the questions asked.

#include "catalog/PriceSource.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QStringList>

class FakePriceSource : public PriceSource
{
public:
    // (kind, value) -> customer price, area price, lead time
    struct Entry
    {
        qint64 customer = 0;
        qint64 area = 0;
        int lead = 0;
        int editLead = 0;
    };
    QHash<QString, Entry> options;            // key: kind + "|" + value (+ "|" + album kind)
    QHash<QString, QString> printPrices;      // key: adscode + "|" + speccode + "|" + coating
    float discount = 0;
    LeadTimes printLead;
    int specUid = 41;
    // the due date counts calendar days from the lab's today; no lead time takes the group's own
    QDate today{2018, 9, 3};
    int groupLeadTime = 2;
    QStringList asked;                        // every option and print question, in order
    QList<QPair<int, int>> dueDateQuestions;  // lead time and editing lead time asked with

    OptionPrice lookupOptionPrice(const QString &, const QString &kind, const QString &value, int uid,
                                  const QString &albumKind, qint64 customerPrice, qint64 areaPrice) override
    {
        asked << kind + u'|' + value;
        OptionPrice p;
        if (uid == -1)
            return p;
        p.CustomerPrice = customerPrice;
        p.AreaPrice = areaPrice;
        const QString key = albumKind.isEmpty() ? kind + u'|' + value : kind + u'|' + value + u'|' + albumKind;
        if (const auto it = options.constFind(key); it != options.constEnd()) {
            p.CustomerPrice += it->customer;
            p.AreaPrice += it->area;
            p.LeadTime = it->lead;
            p.EditLeadTime = it->editLead;
        }
        return p;
    }
    QString getPrintUnitprice(PrintPriceQuestion &q) override
    {
        if (q.Cotting.isEmpty())
            q.Cotting = QStringLiteral("<없음>");
        if (q.Edit.isEmpty())
            q.Edit = QStringLiteral("<없음>");
        const QString key = q.Adscode + u'|' + q.Speccode + u'|' + q.Cotting;
        asked << QStringLiteral("print|") + key;
        return printPrices.value(key, QStringLiteral("0_0_0"));
    }
    float lookupPrintDiscount(const QString &, const QString &) override { return discount; }
    LeadTimes lookupPrintLeadTimes(const QString &, const QString &) override { return printLead; }
    int pricingSpecUid(const QString &, const QString &size, const std::function<QString(const QString &)> &) override
    {
        return size.isEmpty() ? -1 : specUid;
    }
    int productSpecUid(const QString &, const QString &, const QString &, const QString &) override { return specUid; }
    QString estimateDueDate(const QString &, int leadTime, int editLeadTime) override
    {
        dueDateQuestions.append({leadTime, editLeadTime});
        const int days = leadTime == 0 && editLeadTime == 0 ? groupLeadTime : leadTime;
        return today.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
};
