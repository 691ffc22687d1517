// The lab's dbo. functions: due dates, size matching, size texts, balances and points.
#include "ProcedureFixture.h"

using namespace labtest;
using lab::Value;

namespace {

class LabFunctions : public ProcedureFixture {};

// A start at 14:00 or later counts from the next day, while 13:59:59 still counts the same day. A
// Friday start with one day is due Monday, and a Saturday start with one day is due the same
// Monday. An unparseable start gives NULL.
TEST_F(LabFunctions, EstimateTimeCountsWorkingDaysAndTheAfternoonCutOff)
{
    struct Case {
        const char *start;
        int days;
        const char *due;
    } cases[] = {
        {"2018-09-03 10:00:00", 3, "2018-09-06"},  // Monday morning
        {"2018-09-03 14:05:00", 3, "2018-09-07"},  // after 14:00 one more day
        {"2018-09-03 13:59:59", 0, "2018-09-03"},
        {"2018-09-03 14:00:00", 0, "2018-09-04"},
        {"2018-09-07 09:00:00", 1, "2018-09-10"},  // Friday: the weekend is skipped
        {"2018-09-07 14:00:00", 1, "2018-09-11"},
        {"2018-09-08 11:00:00", 1, "2018-09-10"},  // Saturday start
        {"2018-12-31 09:00:00", 2, "2019-01-02"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(function("FNEstimateTime", {t(c.start), i(c.days)}).toText(), c.due) << c.start << " +" << c.days;
    EXPECT_TRUE(function("FNEstimateTime", {t("not a date"), i(1)}).isNull());
}

TEST_F(LabFunctions, FindSizeMatchesUprightOrTurnedWithinTheTolerance)
{
    struct Case {
        const char *group;
        int unit;
        double w, h, dpi;
        const char *expected;
    } cases[] = {
        {"출력", 0, 1200, 1800, 300, "P46|4|6"},        // upright
        {"출력", 0, 1800, 1200, 300, "P46|6|4"},        // turned: size in the photo's orientation
        {"출력", 0, 1230, 1800, 300, "P46|4|6"},        // 4.1 inch: inside 0.1
        {"출력", 0, 1260, 1800, 300, "|4.2|6"},         // 4.2 inch: no size, the photo's own
        {"출력", 0, 1535, 2126, 300, "P1318|5.12|7.09"},  // a centimetre size asked in inch (5x7 is 0.12 off)
        {"출력", 1, 2126, 1535, 300, "P1318|18|13"},      // and in centimetres, turned
        {"출력", 1, 3000, 2000, 300, "|25.4|16.93"},
        {"출력", 0, 3000, 2000, 0, "|0|0"},             // no resolution
        {"앨범", 0, 2400, 3600, 300, "A812|8|12"},
        {"없는그룹", 0, 1200, 1800, 300, "|4|6"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(function("FNFindSize_Category_new", {t(c.group), i(c.unit), r(c.w), r(c.h), r(c.dpi)}).toText(),
                  c.expected)
            << c.group << " " << c.w << "x" << c.h << "@" << c.dpi;
}

// A size with used = 0 is never chosen; and 10/300 = 0.033, shown as 0.03, must not match the free
// 0 x 0 size although it lies within 0.1 of it.
TEST_F(LabFunctions, FindSizeSkipsFreeAndUnusedSizes)
{
    execRaw(*session, "UPDATE CategorySpec SET used = 0 WHERE SpecCode = 'P46'");
    EXPECT_EQ(function("FNFindSize_Category_new", {t("출력"), i(0), r(1200), r(1800), r(300)}).toText(), "|4|6");
    // the free size has 0 x 0; a tiny photo must not land on it
    EXPECT_EQ(function("FNFindSize_Category_new", {t("출력"), i(0), r(10), r(10), r(300)}).toText(), "|0.03|0.03");
}

// Unit 0 writes the size as given; unit 1 divides centimetres by 2.54 and appends the centimetres,
// so 10 gives 3.94 and 15 gives 5.91, while 20.32 gives exactly 8.
TEST_F(LabFunctions, NoneSizeToStringWritesFolderSizes)
{
    EXPECT_EQ(function("Fnnonesizetostring", {i(0), r(8), r(10)}).toText(), "8x10");
    EXPECT_EQ(function("Fnnonesizetostring", {i(0), r(8.5), r(11)}).toText(), "8.5x11");
    EXPECT_EQ(function("Fnnonesizetostring", {i(1), r(10), r(15)}).toText(), "3.94x5.91(10x15)");
    EXPECT_EQ(function("Fnnonesizetostring", {i(1), r(20.32), r(25.4)}).toText(), "8x10(20.32x25.4)");
    EXPECT_TRUE(function("Fnnonesizetostring", {i(0), Value::null(), r(10)}).isNull());
}

TEST_F(LabFunctions, BalanceFollowsOrdersAndIncome)
{
    // 101 ships 08-12 (10000 + 3000 delivery); 102 unshipped 08-20 (5000 less 150 booked
    // discount); 103 cancelled and 104 paid by points count 0; 105 a return (-1000); a
    // manual sale of 500 on 08-28; income 9700 + 300 DC on 08-31, 5000 on 09-03.
    struct Case {
        const char *date;
        int64_t balance;
    } cases[] = {
        {"2018-08-11", 0}, {"2018-08-12", 13000}, {"2018-08-20", 17850}, {"2018-08-30", 17350},
        {"2018-08-31", 7350}, {"2018-09-02", 13350}, {"2018-09-03", 8350},
    };
    // Each balance includes its own day: 10000 + 3000 makes 13000 on the shipping day, the return
    // and sale bring 17850 to 17350, and income 9700 with its 300 DC both subtract, leaving 7350.
    for (const auto &c : cases)
        EXPECT_EQ(function("fncurAmountForClient", {t("3010018"), t(c.date)}).toInt(), c.balance) << c.date;
    // An unknown client has balance 0.
    EXPECT_EQ(function("fncurAmountForClient", {t("9999999"), t("2018-09-03")}).toInt(), 0);

    // FNPreAmount is the balance up to the day before: asked for the shipping day it is still 0,
    // and 13000 only from the next day.
    EXPECT_EQ(function("FNPreAmount", {t("3010018"), t("2018-09-01")}).toInt(), 7350);
    EXPECT_EQ(function("FNPreAmount", {t("3010018"), t("2018-08-12")}).toInt(), 0);
    EXPECT_EQ(function("FNPreAmount", {t("3010018"), t("2018-08-13")}).toInt(), 13000);
}

// Client 3010018 is area code 301 followed by customer code 0018, as the insert shows. Paying 9000
// against the 2350 owed gives 0, not a negative amount.
TEST_F(LabFunctions, OverdueAmountIsWhatTheMonthLeftUnpaid)
{
    EXPECT_EQ(function("FNRamountChk", {t("3010018"), t("2018-08-31"), t("2018-09-02")}).toInt(), 7350);
    EXPECT_EQ(function("FNRamountChk", {t("3010018"), t("2018-08-31"), t("2018-09-15")}).toInt(), 2350);
    execRaw(*session, "INSERT INTO Income (IDate, areacode, CustomerCode, Income, DC) VALUES ('2018-09-04', '301', '0018', 9000, 0)");
    EXPECT_EQ(function("FNRamountChk", {t("3010018"), t("2018-08-31"), t("2018-09-15")}).toInt(), 0);
}

// A non-numeric client code gives 0, not an error; FNPrepoint, like FNPreAmount, shows a change
// only from the following day.
TEST_F(LabFunctions, PointBalances)
{
    EXPECT_EQ(function("fncurPointForClient", {t("7")}).toInt(), 3000);
    EXPECT_EQ(function("fncurPointForClient", {t("abc")}).toInt(), 0);
    EXPECT_EQ(function("FNPrepoint", {t("3010018"), t("2018-08-25")}).toInt(), 5000);
    EXPECT_EQ(function("FNPrepoint", {t("3010018"), t("2018-08-26")}).toInt(), 3000);
    EXPECT_EQ(function("FNPrepoint", {t("3010018"), t("2018-08-01")}).toInt(), 0);
}

// File names are joined in UID order, not insertion order: b.psd is inserted first with UID 5,
// a.psd with UID 3. An upload without files gives an empty string.
TEST_F(LabFunctions, ConcatenateColsUpfileJoinsInUidOrder)
{
    execRaw(*session, "INSERT INTO uploadTBL (UID, UDate, Doc) VALUES (1, '2018-09-01', '양식'), (2, '2018-09-02', '빈');"
                      "INSERT INTO uploadTBLSub (UID, PUID, fname, fsize) VALUES (5, 1, 'b.psd', 10), (3, 1, 'a.psd', 20);");
    EXPECT_EQ(function("ConcatenateColsUpfile", {i(1)}).toText(), "a.psd,b.psd");
    EXPECT_EQ(function("ConcatenateColsUpfile", {i(2)}).toText(), "");
}

}  // namespace
