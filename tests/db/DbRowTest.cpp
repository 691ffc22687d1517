// Reading values of a row: null rules, number conversions and column names.
#include "db/DbRow.h"
#include "db/DbError.h"
#include "db/OdbcInternals.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every column is marked as text. byLowerName keeps only the first index of a name under
// case-insensitive comparison, so "Name" and "name" both resolve to column 0.
DbRow makeRow(const QStringList &names, const QVariantList &values)
{
    auto columns = std::make_shared<DbColumns>();
    columns->names = names;
    for (int i = 0; i < names.size(); ++i) {
        columns->kinds.push_back(DbColumns::Kind::Text);
        if (!columns->byLowerName.contains(names[i].toLower()))
            columns->byLowerName.insert(names[i].toLower(), i);
    }
    return DbRow(columns, values);
}

// Returns the number of a DbError thrown by f, or 0 when nothing is thrown; any other exception
// propagates.
qint64 errorNumber(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.number();
    }
    return 0;
}

} // namespace

// Halves round to even (2.5 gives 2, 3.5 gives 4), and text with surrounding blanks parses (" 12 "
// gives 12). A single-precision 0.1 reads as "0.1" and not as its widened double digits.
TEST(DbRow, NumbersRoundHalfToEvenAndTextsAreParsed)
{
    const DbRow row = makeRow({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s},
                              {2.5, 3.5, u" 12 "_s, qint64(5'000'000'000), QVariant::fromValue(0.1f)});
    EXPECT_EQ(row.toInt(u"a"_s), 2);
    EXPECT_EQ(row.toInt(u"b"_s), 4);
    EXPECT_EQ(row.toInt(u"c"_s), 12);
    EXPECT_EQ(row.toInt64(u"d"_s), 5'000'000'000);
    EXPECT_EQ(row.text(u"e"_s), u"0.1"_s);                    // a real shows as the server shows it
    EXPECT_NEAR(row.toDouble(u"e"_s), 0.1, 1e-7);             // but keeps single precision
}

TEST(DbRow, NullsAndMissingColumns)
{
    const DbRow row = makeRow({u"Name"_s, u"Flag"_s, u"Two"_s, u"Text1"_s, u"name"_s},
                              {QVariant(), 1, 2, u"1"_s, u"second"_s});
    // Lookups by name ignore case.
    EXPECT_TRUE(row.isNull(u"NAME"_s));
    EXPECT_EQ(row.text(u"name"_s), u""_s);                   // the first of two equal names
    EXPECT_EQ(errorNumber([&] { row.requiredText(u"Name"_s); }), DbErrorNumber::InvalidUseOfNull);
    EXPECT_EQ(errorNumber([&] { row.toInt(u"Name"_s); }), DbErrorNumber::InvalidUseOfNull);
    EXPECT_EQ(errorNumber([&] { row.text(u"missing"_s); }), DbErrorNumber::UnknownColumn);
    EXPECT_EQ(errorNumber([&] { row.value(9); }), DbErrorNumber::UnknownColumn);
    // isOne is true for the integer 1 and the text "1", and false for 2 and for null.
    EXPECT_FALSE(row.isOne(u"Name"_s));                       // null compares false
    EXPECT_TRUE(row.isOne(u"Flag"_s));
    EXPECT_FALSE(row.isOne(u"Two"_s));
    EXPECT_TRUE(row.isOne(u"Text1"_s));
    // Text that is not a number raises TypeMismatch; a default-constructed row has no values and
    // raises NoCurrentRow.
    EXPECT_EQ(errorNumber([&] { makeRow({u"x"_s}, {u"abc"_s}).toInt(0); }), DbErrorNumber::TypeMismatch);
    EXPECT_EQ(errorNumber([&] { DbRow().text(0); }), DbErrorNumber::NoCurrentRow);
}
