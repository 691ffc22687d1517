#pragma once

#include <QString>

// The arithmetic of the lab's price rules: whole won, halves to the even number.
namespace CatalogMath {

// Nearest integer, halves to the even integer (1111.5 -> 1112, 1102.5 -> 1102).
qint64 roundHalfEven(double value);

// A customer discount of dcrate percent on a whole-won price, rounded halves to even.
qint64 applyDiscount(qint64 price, double dcrate);

// The print discount factor 1 - D / 100, computed in single precision as the lab does
// (10 % gives 0.8999999761581421).
float printDiscountFactor(float discountPercent);

// Multiplier of an option row's unit price: 0 -> 1, 1 -> pages, 2 -> pages / 2 rounded up.
// Other kinds are not defined by the lab and count 1.
qint64 priceFactor(int priceFactorType, qint64 pages);

// The number in a value such as "20페이지", "3권" or "12": its first run of digits; 0 when none.
qint64 numberIn(const QString &text);

// 1234567 -> "1,234,567".
QString thousands(qint64 amount);
// "1,234" -> 1234; text without a number gives 0.
qint64 fromThousands(const QString &text);

// The shortest decimal text that reads back as the same double ("229.49999392032623", "300",
// "150000"), never in exponent form.
QString numberText(double value);

// "페이지금액" of one set-album row. kind "스냅" with the lab's special customer code "3010018"
// takes a fixed amount by pages (not multiplied by volumes); otherwise the extra page price
// for the pages above 10 (20 for "스냅") times the volumes.
qint64 albumPageAmount(const QString &kind, const QString &customerCode, qint64 pages, qint64 volumes,
                       qint64 extraPagePrice);

} // namespace CatalogMath
