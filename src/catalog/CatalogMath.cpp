/*
 * Implements the lab's price arithmetic: rounding halves to even, percent discounts, page
 * multipliers of option rows, reading and writing whole-won amounts with thousands commas, and the
 * page amount of a set album. Each function stands alone; applyDiscount and fromThousands both
 * round through roundHalfEven, so every derived amount is rounded the same way.
 */
#include "catalog/CatalogMath.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace CatalogMath {

qint64 roundHalfEven(double value)
{
    // The fraction above the floor decides: for 1102.5 the floor 1102 is even and stays, for
    // 1111.5 the odd floor 1111 moves up to 1112; for -2.5 the floor is -3, odd (-3 % 2 is -1), so
    // the result is -2.
    const double floor = std::floor(value);
    const double diff = value - floor;
    qint64 result = qint64(floor);
    if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0)))
        ++result;
    return result;
}

qint64 applyDiscount(qint64 price, double dcrate)
{
    // A price of 10000 with dcrate 15 gives 10000 * 0.85 = 8500.
    return roundHalfEven(double(price) * (1.0 - dcrate / 100.0));
}

float printDiscountFactor(float discountPercent)
{
    const float rate = discountPercent / 100.0f;
    return 1.0f - rate;
}

qint64 priceFactor(int priceFactorType, qint64 pages)
{
    switch (priceFactorType) {
    case 1:
        return pages;
    case 2:
        // Whole division after adding one rounds up: 7 pages give 4, 8 pages give 4.
        return (pages + 1) / 2;
    default:
        return 1;
    }
}

qint64 numberIn(const QString &text)
{
    // The first run of digits: "30페이지(15장)" holds 30 pages, not 3015.
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (!digits.isEmpty())
            break;
    }
    bool ok = false;
    // At most 18 digits always fit in qint64, so toLongLong cannot overflow; a longer run is cut
    // to its first 18 digits.
    const qint64 n = digits.left(18).toLongLong(&ok);
    return ok ? n : 0;
}

QString thousands(qint64 amount)
{
    // The sign is set aside so that no comma lands after it: -1234 groups "1234" to "1,234" and
    // becomes "-1,234".
    QString digits = QString::number(amount < 0 ? -amount : amount);
    // Commas go in from the right, so earlier positions stay valid: "1234567" gets one at 4
    // ("1234,567"), then at 1 ("1,234,567").
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return amount < 0 ? u'-' + digits : digits;
}

qint64 fromThousands(const QString &text)
{
    QString plain = text;
    plain.remove(u',');
    bool ok = false;
    // A decimal such as "1,234.5" reads as 1234.5 and rounds to 1234.
    const double v = plain.trimmed().toDouble(&ok);
    return ok ? roundHalfEven(v) : 0;
}

QString numberText(double value)
{
    // fixed notation: a price of 100000 is "100000", never "1e+05"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

qint64 albumPageAmount(const QString &kind, const QString &customerCode, qint64 pages, qint64 volumes,
                       qint64 extraPagePrice)
{
    const bool snap = kind == u"스냅"_s;
    // Not "스냅": 14 pages, 2 volumes at 500 give 500 * 4 * 2 = 4000.
    if (!snap)
        return extraPagePrice * qMax<qint64>(pages - 10, 0) * volumes;
    if (customerCode != u"3010018"_s)
        return extraPagePrice * qMax<qint64>(pages - 20, 0) * volumes;
    if (pages < 40)
        return 20000;
    if (pages <= 60)
        return 25000;
    if (pages <= 80)
        return 30000;
    if (pages <= 100)
        return 35000;
    if (pages <= 120)
        return 40000;
    if (pages <= 140)
        return 45000;
    // More than 140 pages of the special customer's "스냅" album take no page amount.
    return 0;
}

} // namespace CatalogMath
