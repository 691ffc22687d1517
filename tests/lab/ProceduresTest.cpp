// The lab's stored procedures against a small lab of known contents.
#include "ProcedureFixture.h"

using namespace labtest;
using lab::Value;

namespace {

class LabProcedures : public ProcedureFixture {
protected:
    // Registers an order for customer 7 as the client does, returning its AUID.
    int64_t registerOrder(const std::string &serial, const std::string &kind = "앨범")
    {
        // Passes the 26 inputs in the order AcptUpdate_TMP declares them. The AcptID is the
        // customer code followed by the serial, and the new AUID is read from the output "ID".
        CallResult r = callOk("AcptUpdate_TMP",
                              {i(0), t("3010018" + serial), i(0), t("요청"), t("2018-09-03 10:00:00"),
                               t("2018-09-03 10:05:00"), i(1), i(0), i(1234), i(0), t(kind), i(0), t("2018-09-03"),
                               t("3010018"), i(0), t("스튜디오1"), t("1234567"), t("서울"), t("1층"), t("02-111-1111"),
                               t("고객A"), t("2018-09-07"), t("D:\\사진\\고객A"), i(0), i(-1), i(0)});
        return r.integer("ID");
    }
};

TEST_F(LabProcedures, LoginVerdicts)
{
    struct Case {
        const char *user;
        const char *pass;
        int verdict;
    } cases[] = {
        {"nobody", "x", 1},           // unknown id
        {"Studio1", "wrong", 2},      // wrong password
        {"studio1", "SECRET1", 0},    // id and password compared without regard to case
        {"stopped", "pw", 3},         // account stopped
        {"stopped", "bad", 2},        // the password is checked before the state
    };
    for (const auto &c : cases) {
        CallResult r = callOk("LoginCheck_1", {t(c.user), t(c.pass)});
        EXPECT_EQ(r.integer("ReturnLoginOK"), c.verdict) << c.user << "/" << c.pass;
        // Every verdict, success or not, returns the date of the fixture's clock.
        EXPECT_EQ(r.text("ReturnDate"), "2018-09-03");
    }
    CallResult ok = callOk("LoginCheck_1", {t("studio1"), t("secret1")});
    EXPECT_EQ(ok.text("ReturnUserName"), "스튜디오1");
    EXPECT_EQ(ok.text("ReturnAdsCode"), "3010018");
    // The id comes back with the stored capitals even though it was typed in lower case.
    EXPECT_EQ(ok.text("ReturnUserID"), "Studio1");  // as stored
    EXPECT_EQ(ok.integer("ReturnUserType"), 1);
}

TEST_F(LabProcedures, CustomerAndCompanyRows)
{
    CallResult c = callOk("CustomerSelectOneFromUID", {t("7")});
    ASSERT_EQ(c.rows().rows.size(), 1u);
    EXPECT_EQ(cell(c.rows(), "userid"), "Studio1");
    // The UID is passed as text, and "7 or 1=1" matches no customer instead of widening the query.
    EXPECT_TRUE(callOk("CustomerSelectOneFromUID", {t("7 or 1=1")}).rows().rows.empty());
    CallResult company = callOk("selectCompanyInfo_new", {t("301")});
    ASSERT_EQ(company.rows().rows.size(), 1u);
}

TEST_F(LabProcedures, CategoryPropertyListsVisibleGroupsOfTheCustomer)
{
    // Only groups both listed for customer 7 and visible are shown: 숨김 is listed but has
    // noVisibleA 1. Customer 10 has no view rows, so it gets nothing.
    CallResult r = callOk("getCategoryProperty", {i(7)});
    EXPECT_EQ(rowsText(r.rows()), "출력|0|0|0|0|0|0|0\n앨범|2|0|0|0|0|1|5");
    const auto &cols = r.rows().columns;
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[2].name, "EditNeedtime");
    EXPECT_TRUE(callOk("getCategoryProperty", {i(10)}).rows().rows.empty());
}

TEST_F(LabProcedures, SpecItemAllGivesTheSizeSelectingKinds)
{
    // Giving the walnut CategoryC narrows the list to one frame; an empty CategoryC lists both
    // frames.
    EXPECT_EQ(rowsText(callOk("getCategorySpecItemAll", {t("액자"), t("월넛")}).rows()), "원목|5x7액자|5|7");
    EXPECT_EQ(rowsText(callOk("getCategorySpecItemAll", {t("액자"), t("")}).rows()), "원목|5x7액자|5|7\n원목|8x10액자|8|10");
}

TEST_F(LabProcedures, PrintUnitPrices)
{
    struct Case {
        const char *adscode, *coating, *spec, *paper;
        double h, v;
        int unit;
        const char *expected;
    } cases[] = {
        {"3010018", "<없음>", "P46", "유광", 0, 0, 0, "300_0_0"},
        {"3010018", "유광코팅", "P46", "유광", 0, 0, 0, "300_50_0"},
        {"3010018", "", "P46", "유광", 0, 0, 0, "300_0_0"},
        {"3010018", "<없음>", "P1318", "유광", 0, 0, 0, "400_0_0"},      // no own price: the area's
        {"3010018", "유광코팅", "P57", "유광", 0, 0, 0, "500_70_0"},     // coating from the area too
        {"3010000", "유광코팅", "P57", "유광", 0, 0, 0, "550_70_0"},     // the area base customer
        {"3010018", "<없음>", "PNS", "유광", 4.5, 5.5, 0, "500_0_0"},     // free size: 5x7 holds it
        {"3010018", "<없음>", "PNS", "유광", 5.5, 4.5, 0, "500_0_0"},     // turned
        {"3010018", "<없음>", "PNS", "유광", 11.43, 13.97, 1, "500_0_0"}, // in cm
        {"3010018", "<없음>", "PNS", "유광", 3.9, 5.8, 0, "300_0_0"},     // 4x6 is the smallest holder
        {"3010018", "<없음>", "PNS", "유광", 5.05, 7.05, 0, "400_0_0"},   // 13x18cm holds it, 5x7 does not
        {"3010018", "<없음>", "PNS", "유광", 20, 30, 0, "0_0_0"},         // larger than every size
        {"3010018", "<없음>", "P46", "유광", 4.02, 6.03, 0, "300_0_0"},   // a regular size: its own price
        {"3010018", "<없음>", "P46", "무광", 0, 0, 0, "0_0_0"},           // no price for the paper
        {"3010018", "<없음>", "NOPE", "유광", 0, 0, 0, "0_0_0"},
        {"3010018", "<없음>", "", "유광", 0, 0, 0, "0_0_0"},
        {"9999999", "<없음>", "P46", "유광", 0, 0, 0, "0_0_0"},
    };
    // Each result is three numbers joined by "_". In these cases the first is the print price and
    // the second the coating price, and the third is always 0.
    for (const auto &c : cases) {
        CallResult price = callOk("Sub_Unitprice_Split", {t(c.adscode), t(c.coating), t("<없음>"), t(c.spec),
                                                          t("은염"), t(c.paper), t(""), t(""), r(c.h), r(c.v), i(c.unit)});
        EXPECT_EQ(price.text("sRetUnitpr"), c.expected) << c.adscode << " " << c.spec << " " << c.coating << " " << c.h;
    }
}

TEST_F(LabProcedures, SerialsArePerCustomerAndDay)
{
    // Today is 2018-09-03, so customer 7's August serials do not count and the first serial is
    // 0001. After one registration it is 0002, while customer 3010021 still starts at 0001.
    EXPECT_EQ(callOk("maxSeqno", {t("3010018"), i(0)}).text("maxseqno"), "0001");
    const int64_t first = registerOrder("0001");
    EXPECT_EQ(scalar("SELECT Aserial FROM Acpt WHERE AUID = " + std::to_string(first)).toText(), "0001");
    EXPECT_EQ(callOk("maxSeqno", {t("3010018"), i(0)}).text("maxseqno"), "0002");
    EXPECT_EQ(callOk("maxSeqno", {t("3010021"), i(0)}).text("maxseqno"), "0001");
    // a serial read before another order took it: registration moves on to the next
    const int64_t second = registerOrder("0001");
    EXPECT_EQ(scalar("SELECT Aserial FROM Acpt WHERE AUID = " + std::to_string(second)).toText(), "0002");
}

TEST_F(LabProcedures, RegistrationAndItsRemoval)
{
    const int64_t auid = registerOrder("0001");
    ASSERT_GT(auid, 0);
    const std::string id = std::to_string(auid);
    EXPECT_EQ(scalar("SELECT CustomerUID FROM Acpt WHERE AUID = " + id).toInt(), 7);
    // A newly registered order has no OutDate, so it counts as unshipped.
    EXPECT_TRUE(scalar("SELECT OutDate FROM Acpt WHERE AUID = " + id).isNull());

    callOk("AcptSubInsert_tmp", {i(auid), t("앨범"), t("8x12/스냅"), i(12500)});
    callOk("AcptFileInsert_20170110",
           {i(auid), t("a.jpg"), t("0001_a.jpg"), i(2048), t(""), i(1), i(0), i(1), i(0), t("<없음>"), t("<없음>"), i(0),
            t(""), t(""), r(16), r(12), i(0), t("/2018-09-03/앨범/" + id + "/0001_a.jpg"), i(300), t("인디고")});
    callOk("AcptDetailInsert_new2", {i(auid), t("앨범"), t("사이즈"), t("8x12"), t(""), i(0), r(0), r(0), i(12500), i(1),
                                     i(12500), i(12500), t(""), i(0), i(0), i(0), t(""), i(0), i(0)});
    callOk("AcptDetailInsert_new2", {i(auid), t("앨범"), t("배송비"), t("1"), t("999"), i(0), r(0), r(0), i(3000), i(1),
                                     i(3000), i(3000), t("<없음>"), i(0), i(0), i(0), t("<없음>"), i(0), i(0)});
    // Adds one AcptProcess row per Process entry (three). Only the first is stamped, with the
    // fixture clock's 2018-09-03 10:20:30, as the checks below show.
    callOk("CreateProcessNo", {i(auid)});

    // The album size line gets SpecUID 6 (album 8x12), while the shipping line with spec code 999
    // gets none.
    EXPECT_EQ(scalar("SELECT SpecUID FROM AcptDetail WHERE AUID = " + id + " AND CategoryB = '사이즈'").toInt(), 6);
    EXPECT_TRUE(scalar("SELECT SpecUID FROM AcptDetail WHERE AUID = " + id + " AND CategoryB = '배송비'").isNull());
    EXPECT_EQ(count("SELECT count(*) FROM AcptProcess WHERE AUID = " + id), 3);
    EXPECT_EQ(count("SELECT count(*) FROM AcptProcess WHERE AUID = " + id + " AND ProcessDate IS NOT NULL"), 1);
    EXPECT_EQ(scalar("SELECT ProcessDate || ' ' || ProcessTime FROM AcptProcess WHERE AUID = " + id + " AND ProcessUID = 1")
                  .toText(),
              "2018-09-03 10:20:30");

    // The order as the partner forms and the work sheet read it.
    EXPECT_EQ(rowsText(callOk("GetRealOrderSize", {i(auid), t("인디고")}).rows()),
              std::to_string(scalar("SELECT uid FROM AcptFile WHERE AUID = " + id).toInt()) + "|" + id +
                  "|8|12|/2018-09-03/앨범/" + id + "/0001_a.jpg|2048|16|12");
    EXPECT_TRUE(callOk("GetRealOrderSize", {i(auid), t("은염")}).rows().rows.empty());
    // Gives 2 for the 16x12 file and 1 once the file's noneSpecSizeH is set to 8.
    EXPECT_EQ(function("FNGetIndigoUP", {i(auid)}).toText(), "2");
    execRaw(*session, "UPDATE AcptFile SET noneSpecSizeH = 8 WHERE AUID = " + id);
    EXPECT_EQ(function("FNGetIndigoUP", {i(auid)}).toText(), "1");

    // Payment records linked to it.
    callOk("CustomerPointInsert", {t("3010018"), i(1000)});
    // Links records in five tables to the order so that the delete below can be checked against
    // each of them.
    execRaw(*session, "UPDATE CustomerPointTBL SET AUID = " + id + " WHERE RemovePoint = 1000;"
                      "INSERT INTO CustomerPointTBL (CustomerUID, cDate, AddPoint, AUID) VALUES (7, '2018-09-03', 375, " + id + ");"
                      "INSERT INTO acptSettleINFO (auid, Amount) VALUES (" + id + ", 15500);"
                      "INSERT INTO FavoriteTBL (CustomerUID, Title, AUID) VALUES (7, 'x', " + id + ");"
                      "INSERT INTO SetAlbum (AUID) VALUES ('55," + id + ",');");

    // Deletes the order's rows from six tables and sets the settlement's auid to -1. It deletes
    // the points the order earned, but keeps the point use with its AUID cleared, and removes the
    // id from SetAlbum's list: "55,id," becomes "55,".
    callOk("AcptDelete_SP", {i(auid)});
    for (const char *table : {"Acpt", "AcptSub", "AcptFile", "AcptDetail", "AcptProcess", "FavoriteTBL"})
        EXPECT_EQ(count(std::string("SELECT count(*) FROM ") + table + " WHERE AUID = " + id), 0) << table;
    EXPECT_EQ(scalar("SELECT auid FROM acptSettleINFO WHERE Amount = 15500").toInt(), -1);
    EXPECT_EQ(count("SELECT count(*) FROM CustomerPointTBL WHERE AddPoint = 375"), 0);
    EXPECT_TRUE(scalar("SELECT AUID FROM CustomerPointTBL WHERE RemovePoint = 1000").isNull());
    EXPECT_EQ(scalar("SELECT AUID FROM SetAlbum").toText(), "55,");
}

TEST_F(LabProcedures, RegistrationRefusesUnknownCustomersAndOrders)
{
    // Code 9999999 matches no customer, so registration fails and inserts nothing. Sub lines and
    // process numbers for a nonexistent AUID fail as well.
    CallResult r = call("AcptUpdate_TMP", {i(0), t("99999990001"), i(0), t(""), t(""), t(""), i(0), i(0), i(0), i(0),
                                           t("출력"), i(0), t("2018-09-03"), t("9999999"), i(0), t(""), t(""), t(""),
                                           t(""), t(""), t(""), t(""), t(""), i(0), i(-1), i(0)});
    ASSERT_TRUE(r.error);
    EXPECT_EQ(count("SELECT count(*) FROM Acpt WHERE AcptID = '9999999'"), 0);
    EXPECT_TRUE(call("AcptSubInsert_tmp", {i(99999), t("출력"), t("x"), i(1)}).error);
    EXPECT_TRUE(call("CreateProcessNo", {i(99999)}).error);
}

TEST_F(LabProcedures, PointPaymentRefusesAnOverdraftAndLeavesNothing)
{
    const int64_t before = count("SELECT count(*) FROM CustomerPointTBL");
    // The balance is 3000 (5000 charged less 2000 used), so 3001 is refused with a message
    // containing 부족 and no row is written.
    CallResult refused = call("CustomerPointInsert", {t("3010018"), i(3001)});
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->message.find("부족"), std::string::npos);
    EXPECT_EQ(count("SELECT count(*) FROM CustomerPointTBL"), before);

    // Using exactly the balance is allowed and leaves 0, which is why one more point is refused.
    CallResult ok = callOk("CustomerPointInsert", {t("3010018"), i(3000)});
    EXPECT_GT(ok.integer("ReturnUID"), 0);
    EXPECT_EQ(scalar("SELECT Doc FROM CustomerPointTBL WHERE uid = " + std::to_string(ok.integer("ReturnUID"))).toText(),
              "포인트결제");
    EXPECT_EQ(function("fncurPointForClient", {t("7")}).toInt(), 0);
    EXPECT_TRUE(call("CustomerPointInsert", {t("3010018"), i(1)}).error);

    // A cancelled run gives unlinked uses back.
    callOk("CancelOrderAtError", {t(std::to_string(ok.integer("ReturnUID")) + ",x,"), t("")});
    EXPECT_EQ(function("fncurPointForClient", {t("7")}).toInt(), 3000);
}

TEST_F(LabProcedures, PointChargeCreditsPointsWithoutIncome)
{
    callOk("PrePaymentInsert", {i(7), i(50000), i(51500), t("T1"), t("A1"), t("1234"), t("20180903101010"), t("00"),
                                t("11"), i(0), t(""), i(0)});
    // 3000 + 51500 points = 54500. The row's date comes from the fixture clock.
    EXPECT_EQ(function("fncurPointForClient", {t("7")}).toInt(), 54500);
    EXPECT_EQ(scalar("SELECT cDate || '|' || Doc FROM CustomerPointTBL WHERE AddPoint = 51500").toText(),
              "2018-09-03|포인트충전");
    // Money is unchanged at 8350 = 101's 13000 + 102's 5000−150 + 106's 6000 + 107's 700 + the 500
    // manual sale − 105's returned 1000 − incomes 700, 9700+300 and 5000. 103 (cancelled) and 104
    // (point-paid) do not count.
    EXPECT_EQ(function("fncurAmountForClient", {t("3010018"), t("2018-09-03")}).toInt(), 8350);
    // Customer 4242 does not exist, so the charge is refused.
    EXPECT_TRUE(call("PrePaymentInsert", {i(4242), i(1), i(1), t(""), t(""), t(""), t(""), t(""), t(""), i(0), t(""),
                                          i(0)})
                    .error);
}

TEST_F(LabProcedures, OnlinePaymentLowersTheBalance)
{
    // The settlement is stored unlinked (auid −1). Its ReturnUID is what the income row below
    // refers to.
    CallResult s = callOk("acptSettleInfoInsert_20150124", {i(-1), i(6000), i(0), i(6000), t("CARD"), t("TX1"), t("A"),
                                                            t("1234"), t("2018-09-03 10:00:00"), t("00"), t("11"), i(9)});
    const int64_t settlement = s.integer("ReturnUID");
    ASSERT_GT(settlement, 0);
    // Income UID −1 inserts a new 6000 income, so the balance drops from 8350 to 2350.
    callOk("IncomeUpdate_20150124", {i(-1), t("2018-09-03"), t("301"), t("0018"), r(6000), r(0), t(""), t(""), t(""),
                                     r(0), i(2), i(1), i(settlement), t("카드결제(1234)"), i(9), t(""), i(0)});
    EXPECT_EQ(function("fncurAmountForClient", {t("3010018"), t("2018-09-03")}).toInt(), 2350);

    // Order 106 takes the settlement: it shows as paid by card.
    execRaw(*session, "UPDATE acptSettleINFO SET auid = 106 WHERE uid = " + std::to_string(settlement));
    CallResult info = callOk("OrderSettlementINFO", {i(106)});
    EXPECT_EQ(info.integer("Amount"), 6000);
    EXPECT_EQ(info.integer("SettleAmount"), 6000);
    EXPECT_EQ(info.text("SettleMethod"), "카드결제");

    const int64_t incomeUid = scalar("SELECT max(UID) FROM Income").toInt();
    // Passing the existing income UID updates that row to 4000 instead of adding one, so 8350 −
    // 4000 = 4350.
    callOk("IncomeUpdate_20150124", {i(incomeUid), t("2018-09-03"), t("301"), t("0018"), r(4000), r(0), t(""), t(""),
                                     t(""), r(0), i(2), i(1), i(settlement), t("정정"), i(9), t(""), i(0)});
    EXPECT_EQ(function("fncurAmountForClient", {t("3010018"), t("2018-09-03")}).toInt(), 4350);
}

TEST_F(LabProcedures, PrepaidOrderBooksItsDiscount)
{
    // 106: 6000 of prints at the customer's 3 % prepayment discount
    callOk("AcptPrePayment_new", {i(106), i(6000), i(0)});
    EXPECT_EQ(scalar("SELECT DC FROM Acpt WHERE AUID = 106").toInt(), 180);
    EXPECT_EQ(function("fncurAmountForClient", {t("3010018"), t("2018-09-03")}).toInt(), 8170);
    CallResult info = callOk("OrderSettlementINFO", {i(106)});
    EXPECT_EQ(info.integer("DC"), 180);
    EXPECT_EQ(info.integer("SettleAmount"), 5820);
    EXPECT_EQ(info.text("SettleMethod"), "선입금");

    // 104 paid with 2000 points shows that amount as 적립금, and 102, which has nothing against it,
    // shows 미결제.
    CallResult points = callOk("OrderSettlementINFO", {i(104)});
    EXPECT_EQ(points.integer("SettleAmount"), 2000);
    EXPECT_EQ(points.text("SettleMethod"), "적립금");
    EXPECT_EQ(callOk("OrderSettlementINFO", {i(102)}).text("SettleMethod"), "미결제");
}

TEST_F(LabProcedures, CancelOrderRestoresPointsAndRefusesWorkStarted)
{
    // 104 was paid with 2000 points and earned 60
    execRaw(*session, "INSERT INTO CustomerPointTBL (CustomerUID, cDate, AddPoint, AUID, Doc) VALUES (7, '2018-08-25', 60, 104, '적립')");
    // Cancelling returns the 2000 points used and deletes the 60 earned, so 3000 + 2000 = 5000.
    CallResult r = callOk("CancelOrder", {i(104), i(1)});
    EXPECT_EQ(r.integer("RetPoint"), 2000);
    EXPECT_EQ(scalar("SELECT CancelData FROM Acpt WHERE AUID = 104").toInt(), 1);
    EXPECT_EQ(function("fncurPointForClient", {t("7")}).toInt(), 5000);
    EXPECT_EQ(count("SELECT count(*) FROM CustomerPointTBL WHERE AddPoint = 60"), 0);
    EXPECT_TRUE(call("CancelOrder", {i(104), i(1)}).error);  // only once

    // Money paid stays as credit: cancelling 106 lowers the balance by its 6000.
    EXPECT_EQ(callOk("CancelOrder", {i(106), i(1)}).integer("RetPoint"), 0);
    EXPECT_EQ(function("fncurAmountForClient", {t("3010018"), t("2018-09-03")}).toInt(), 2350);

    // An order marked printed cannot be cancelled, and its CancelData stays 0.
    execRaw(*session, "UPDATE Acpt SET bPrint = 1 WHERE AUID = 102");
    CallResult printed = call("CancelOrder", {i(102), i(1)});
    ASSERT_TRUE(printed.error);
    EXPECT_EQ(scalar("SELECT CancelData FROM Acpt WHERE AUID = 102").toInt(), 0);
    CallResult shipped = call("CancelOrder", {i(101), i(1)});
    ASSERT_TRUE(shipped.error);
    EXPECT_NE(shipped.error->message.find("출고"), std::string::npos);
}

TEST_F(LabProcedures, DuplicateNameLooksBackThirtyDays)
{
    struct Case {
        const char *name;
        const char *date;
    } cases[] = {
        {"김철수", "2018-08-20"},  // 14 days ago
        {"홍길동", "2018-08-10"},
        {"O'Neil", "2018-08-25"},  // stored encoded
        {"이영희", ""},            // cancelled order
        {"오래된", ""},            // older than 30 days
        {"처음", ""},
    };
    // Returns the AcptDate of the customer's uncancelled order with that name within 30 days of
    // 2018-09-03. The typed O'Neil finds 104's stored 'O_~_Neil'. 107's 2018-07-01 falls outside
    // the window.
    for (const auto &c : cases)
        EXPECT_EQ(callOk("chkDuplUsername", {i(7), t(c.name)}).text("RetDate"), c.date) << c.name;
    // The lookup is per customer: customer 10 has no 김철수.
    EXPECT_EQ(callOk("chkDuplUsername", {i(10), t("김철수")}).text("RetDate"), "");
}

TEST_F(LabProcedures, FavouritesOfAGroup)
{
    callOk("UpdateFavorite", {i(102), i(1)});
    callOk("UpdateFavorite", {i(102), i(1)});  // an order has one favourite at most
    callOk("UpdateFavorite", {i(101), i(1)});
    // Three calls with flag 1 leave one row for 102; flag 0 removes it.
    EXPECT_EQ(count("SELECT count(*) FROM FavoriteTBL WHERE AUID = 102"), 1);
    CallResult r = callOk("FavoriteSize_new", {t("7"), t("앨범")});
    // Only 102 belongs to 앨범; 101 is a print order. The row shows the fixture clock, 102's AcptSub
    // item, 1 and the AUID.
    EXPECT_EQ(rowsText(r.rows()), "2018-09-03 10:20:30|8x12/스냅|1|102");
    callOk("UpdateFavorite", {i(102), i(0)});
    EXPECT_TRUE(callOk("FavoriteSize_new", {t("7"), t("앨범")}).rows().rows.empty());
}

TEST_F(LabProcedures, StatusListFiltersAndShapesRows)
{
    // Gives 106 a partner post from customer 130 and gives 102 three process rows, the last one
    // not yet stamped.
    execRaw(*session, "INSERT INTO WebPostData (AUID, ProductCompanyUID, ProductAUID, Status) VALUES (106, 130, 9001, 0);"
                      "INSERT INTO AcptProcess (AUID, ProcessUID, seq, ProcessDate, ProcessTime) VALUES"
                      " (102, 1, 1, '2018-08-20', '09:05:00'), (102, 2, 2, '2018-08-21', '11:00:00'), (102, 3, 3, NULL, NULL);");
    // Joins the first column, the AUID, of every row with commas.
    const auto list = [&](int cancelled, int status, const char *text, const char *kind) {
        CallResult r = callOk("selectProcessingForClient_20180723",
                              {t("2018-08-01"), t("2018-09-03"), i(cancelled), i(status), t("3010018"), t(text), t(kind)});
        std::string auids;
        for (size_t row = 0; row < r.rows().rows.size(); ++row)
            auids += (auids.empty() ? "" : ",") + r.rows().rows[row][0].toText();
        return auids;
    };
    // Orders appear newest AcptDate first. 107 is before the period, and 103 appears only when
    // cancelled orders are asked for. Status 1 keeps unshipped orders and status 2 keeps the
    // shipped 101. The text filter matches part of the memo, O'Neil included, and the kind filter
    // 앨범 leaves only 102.
    EXPECT_EQ(list(0, 0, "", "<전체>"), "106,105,104,102,101");
    EXPECT_EQ(list(1, 0, "", "<전체>"), "103");
    EXPECT_EQ(list(0, 1, "", "<전체>"), "106,105,104,102");
    EXPECT_EQ(list(0, 2, "", "<전체>"), "101");
    EXPECT_EQ(list(0, 0, "철수", "<전체>"), "102");
    EXPECT_EQ(list(0, 0, "O'Neil", "<전체>"), "104");
    EXPECT_EQ(list(0, 0, "", "앨범"), "102");

    CallResult r = callOk("selectProcessingForClient_20180723",
                          {t("2018-08-01"), t("2018-09-03"), i(0), i(0), t("3010018"), t(""), t("<전체>")});
    const auto &rs = r.rows();
    // Row 0 is 106, whose partner name comes from customer 130 and whose missing OutDate shows as
    // 미출고. Row 3 is 102, which shows its latest stamped process and skips the unstamped third. Row
    // 4 is 101, with no partner ("" and "0") and no process date. Column names are spelled as they
    // stand.
    EXPECT_EQ(cell(rs, "Productcompnayname", 0), "Zentra");
    EXPECT_EQ(cell(rs, "ProductAUID", 0), "9001");
    EXPECT_EQ(cell(rs, "OutDate", 0), "미출고");
    EXPECT_EQ(cell(rs, "Processdate", 3) + " " + cell(rs, "Processtime", 3), "2018-08-21 11:00:00");
    EXPECT_EQ(cell(rs, "item", 3), "8x12/스냅");
    EXPECT_EQ(cell(rs, "OutDate", 4), "2018-08-12");
    EXPECT_EQ(cell(rs, "Productcompnayname", 4), "");
    EXPECT_EQ(cell(rs, "ProductAUID", 4), "0");
    EXPECT_EQ(cell(rs, "Processdate", 4), "");
}

TEST_F(LabProcedures, OrderDetailsAndWorkSheet)
{
    // Option 0 lists 101's detail lines with spec codes shown as names; the shipping line's 999
    // gives an empty name. Option 1 lists its files.
    EXPECT_EQ(rowsText(callOk("AcptSelectOneSub", {i(101), i(0)}).rows()),
              "은염|유광|4x6|20|300|0|0|6000\n은염|유광|5x7|8|500|8|0|4000\n배송비|1||1|3000|0|0|3000");
    execRaw(*session, "INSERT INTO AcptFile (AUID, OrgfileName, FileName, Cotting, Paper) VALUES"
                      " (101, 'a.jpg', '0001_a.jpg', '유광코팅', '은염'), (101, 'b.jpg', '0001_b.jpg', '<없음>', '잉크젯')");
    EXPECT_EQ(rowsText(callOk("AcptSelectOneSub", {i(101), i(1)}).rows()), "a.jpg|0001_a.jpg\nb.jpg|0001_b.jpg");

    // One row per detail line: three for 101, one for 106, none for an unknown AUID. Cotting and
    // Paper in the first row are file a's, not that line's CotKind <없음>.
    CallResult sheet = callOk("orderStatus", {i(101)});
    ASSERT_EQ(sheet.rows().rows.size(), 3u);
    EXPECT_EQ(cell(sheet.rows(), "Cotting"), "유광코팅");
    EXPECT_EQ(cell(sheet.rows(), "Paper"), "은염");
    EXPECT_EQ(cell(sheet.rows(), "Kind"), "1");
    EXPECT_EQ(cell(sheet.rows(), "Specname"), "4x6");
    EXPECT_EQ(cell(sheet.rows(), "Adscode"), "3010018");
    EXPECT_EQ(cell(sheet.rows(), "EstimateDate"), "");
    EXPECT_EQ(callOk("orderStatus", {i(106)}).rows().rows.size(), 1u);
    EXPECT_TRUE(callOk("orderStatus", {i(99999)}).rows().rows.empty());

    // The code 3010021 does not own 101, so nothing is marked.
    callOk("printing_status", {i(101), t("3010021")});  // not the owner
    EXPECT_EQ(scalar("SELECT WorksheetPrinted FROM Acpt WHERE AUID = 101").toInt(), 0);
    callOk("printing_status", {i(101), t("3010018")});
    EXPECT_EQ(scalar("SELECT WorksheetPrinted FROM Acpt WHERE AUID = 101").toInt(), 1);
    EXPECT_EQ(rowsText(callOk("ProcessSelect", {t("")}).rows()), "1|접수|1\n2|작업|2\n3|출고|3");
}

TEST_F(LabProcedures, DayListRowsFollowTheMoneyModel)
{
    // The ledger is sorted by date. Shipped 101 appears on its OutDate (08-12), and unshipped
    // orders appear on their AcptDate. Income rows use auid "zzzz" and the manual sale an empty
    // one. row[8] is 0 for ordinary lines, 4 for point-paid 104 and 3 for returned 105.
    CallResult r = callOk("RptDayList_day_20180903", {t("2018-08-01"), t("2018-09-03"), t("3010018"), t("3010018")});
    const auto &rs = r.rows();
    ASSERT_EQ(rs.columns.size(), 25u);
    // the statement reads these by position
    EXPECT_EQ(rs.columns[2].name, "CusCode");
    EXPECT_EQ(rs.columns[3].name, "auid");
    EXPECT_EQ(rs.columns[15].name, "SettleAmount");
    EXPECT_EQ(rs.columns[22].name, "TmpAmount");
    EXPECT_EQ(rs.columns[24].name, "RegID");

    std::vector<std::string> keys;
    for (const auto &row : rs.rows)
        keys.push_back(row[5].toText() + " " + row[3].toText() + " " + row[8].toText());
    EXPECT_EQ(keys, (std::vector<std::string>{"2018-08-12 101 0", "2018-08-20 102 0", "2018-08-25 104 4",
                                              "2018-08-26 105 3", "2018-08-28  0", "2018-08-31 zzzz 0",
                                              "2018-09-02 106 0", "2018-09-03 zzzz 0"}));
    // For shipped 101: [9] and [20] are the 10000 sale, [18], [19] and [21] are the 3000 배송비 line,
    // [14] is the memo and [24] is RegID.
    const auto &shipped = rs.rows[0];
    EXPECT_EQ(shipped[2].toText(), "3010018");
    EXPECT_EQ(shipped[4].toText(), "스튜디오1");
    EXPECT_EQ(shipped[7].toInt(), 1);
    EXPECT_EQ(shipped[9].toInt(), 10000);
    EXPECT_EQ(shipped[17].toInt(), 1);
    EXPECT_EQ(shipped[18].toInt(), 3000);
    EXPECT_EQ(shipped[19].toText(), "배송비");
    EXPECT_EQ(shipped[20].toInt(), 10000);
    EXPECT_EQ(shipped[21].toInt(), 3000);
    EXPECT_EQ(shipped[14].toText(), "홍길동");
    EXPECT_EQ(shipped[24].toText(), "1234567890");
    EXPECT_EQ(rs.rows[1][16].toInt(), 150);
    EXPECT_EQ(rs.rows[4][22].toInt(), 500);
    EXPECT_NE(rs.rows[4][6].toText().find("임시매출"), std::string::npos);
    // The 08-31 income row has type 결제 and carries its 9700 in [9] and [15], and its 300 DC in
    // [16].
    const auto &paid = rs.rows[5];
    EXPECT_EQ(paid[1].toText(), "결제");
    EXPECT_EQ(paid[9].toInt(), 9700);
    EXPECT_EQ(paid[15].toInt(), 9700);
    EXPECT_EQ(paid[16].toInt(), 300);

    // The ledger's running balance from the carried-forward amount ends at the balance.
    const int factor[] = {1, 0, 0, -1, 0};
    int64_t balance = function("FNPreAmount", {t("3010018"), t("2018-08-01")}).toInt();
    for (const auto &row : rs.rows) {
        if (row[1].toText() == "결제")
            balance -= row[15].toInt() + row[16].toInt();
        else
            balance += factor[row[8].toInt()] * (row[20].toInt() + row[21].toInt() - row[16].toInt());
    }
    EXPECT_EQ(balance, function("fncurAmountForClient", {t("3010018"), t("2018-09-03")}).toInt());

    // Customers outside the code range give no rows.
    EXPECT_TRUE(callOk("RptDayList_day_20180903", {t("2018-08-01"), t("2018-09-03"), t("3010019"), t("3010099")})
                    .rows()
                    .rows.empty());
}

TEST_F(LabProcedures, SpecListSumsPerCustomerAndOverall)
{
    // August only, so 106 and 107 fall outside and cancelled 103 is absent. Returned 105 and
    // point-paid 104 keep lines of their own with 3 and 4, 102's two album lines become one line
    // of 5000, and only coated 5x7 has 1 last. The "zzzzzzz" totals repeat customer 7's lines,
    // since no other customer in the range had August activity.
    CallResult r = callOk("RptSpecList_customer", {t("2018-08-01"), t("2018-08-31"), t("3010000"), t("3010099")});
    std::vector<std::string> lines;
    for (const auto &row : r.rows().rows) {
        std::string line;
        for (size_t c = 0; c < 8; ++c)
            line += (c ? "|" : "") + row[c].toText();
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "3010018|스튜디오1|4x6|20|300|0|6000|0",
                         "3010018|스튜디오1|4x6|1|1000|3|1000|0",
                         "3010018|스튜디오1|4x6|1|2000|4|2000|0",
                         "3010018|스튜디오1|5x7|8|500|0|4000|1",
                         "3010018|스튜디오1|배송비|1|3000|0|3000|0",
                         "3010018|스튜디오1|앨범 8x12|2|2500|0|5000|0",
                         "3010018|스튜디오1|임시매출 액자수리|1|500|0|500|0",
                         "zzzzzzz|전체|4x6|20|300|0|6000|0",
                         "zzzzzzz|전체|4x6|1|1000|3|1000|0",
                         "zzzzzzz|전체|4x6|1|2000|4|2000|0",
                         "zzzzzzz|전체|5x7|8|500|0|4000|1",
                         "zzzzzzz|전체|배송비|1|3000|0|3000|0",
                         "zzzzzzz|전체|앨범 8x12|2|2500|0|5000|0",
                         "zzzzzzz|전체|임시매출 액자수리|1|500|0|500|0",
                     }));
}

TEST_F(LabProcedures, PointListOfAPeriod)
{
    // The point-use row shows order 104 with its memo as stored, 'O_~_Neil'. The fixture has no
    // point rows in September.
    EXPECT_EQ(rowsText(callOk("PointList", {t("2018-08-01"), t("2018-08-31"), t("3010018")}).rows()),
              "2018-08-01|5000|0||||포인트충전\n2018-08-25|0|2000|104|O_~_Neil||포인트결제");
    EXPECT_TRUE(callOk("PointList", {t("2018-09-01"), t("2018-09-30"), t("3010018")}).rows().rows.empty());
}

TEST_F(LabProcedures, ClientDownloadsAndTheirMarks)
{
    // Uploads 45 and 46 belong to customer 7 and 47 to customer 10. Only 45 has files, two of them
    // totalling 1500 bytes.
    execRaw(*session, "INSERT INTO ClientUpload (UID, CustomerUID, ASerial, Sequenceno, Sendmemo, Uploaddate, DownComplit)"
                      " VALUES (45, 7, '0003', '1', '보정본', '2018-09-01 10:00:00', 0),"
                      "        (46, 7, '0004', '2', '', '2018-09-02 10:00:00', 1),"
                      "        (47, 10, '0001', '1', '', '2018-09-02 10:00:00', 0);"
                      "INSERT INTO ClientUploadSub (UID, PUID, Upfilename, Upfilesize, UpFolder) VALUES"
                      " (678, 45, 'a.jpg', 1000, 'D:\\보정\\A'), (679, 45, 'b.jpg', 500, 'D:\\보정\\A');");
    const auto list = [&](int option) {
        return rowsText(callOk("uClientDownloadData", {t("2018-09-01"), t("2018-09-03"), t("3010018"), i(option)}).rows());
    };
    // Option 0 lists DownComplit 0 uploads and option 1 DownComplit 1 uploads, and option 2 lists
    // both. Upload 46 has no files, hence 0 files of 0 bytes.
    EXPECT_EQ(list(0), "0|0003|2|1500|45|1|보정본|2018-09-01 10:00:00");
    EXPECT_EQ(list(1), "1|0004|0|0|46|2||2018-09-02 10:00:00");
    EXPECT_EQ(list(2), list(0) + "\n" + list(1));
    EXPECT_EQ(rowsText(callOk("uClientDownloadSub", {t("45")}).rows()),
              "a.jpg|1000|D:\\보정\\A|678\nb.jpg|500|D:\\보정\\A|679");
    // Marks one file as fetched and leaves its sibling alone.
    callOk("updateClientDownTransferSub", {i(678)});
    EXPECT_EQ(count("SELECT Fetched FROM ClientUploadSub WHERE UID = 678"), 1);
    EXPECT_EQ(count("SELECT Fetched FROM ClientUploadSub WHERE UID = 679"), 0);
    // Marks the upload complete, so it leaves the option 0 list.
    callOk("updateClientTransferMain", {t("45")});
    EXPECT_EQ(list(0), "");
}

}  // namespace

namespace {

class LabTextCalls : public ProcedureFixture {
protected:
    // Runs the text as the client sends it and returns the first result set of the first statement
    // that produced one, or "" when none did.
    std::string batch(const std::string &tsql)
    {
        lab::BatchOutcome outcome = session->executeBatch(tsql);
        EXPECT_TRUE(outcome.ok()) << tsql << ": " << (outcome.error ? outcome.error->message : "");
        for (const auto &st : outcome.statements)
            if (!st.resultSets.empty())
                return rowsText(st.resultSets[0]);
        return {};
    }
};

TEST_F(LabTextCalls, ProceduresAndFunctionsAsTheClientSendsThem)
{
    EXPECT_EQ(batch("getCategoryProperty 7"), "출력|0|0|0|0|0|0|0\n앨범|2|0|0|0|0|1|5");
    EXPECT_EQ(batch("ProcessSelect ''"), "1|접수|1\n2|작업|2\n3|출고|3");
    EXPECT_EQ(batch("AcptSelectOneSub 106,0"), "은염|유광|5x7|12|500|0|0|6000");
    // A bracketed procedure name is accepted. 106 has no file rows, so the result is empty.
    EXPECT_EQ(batch("[GetRealOrderSize] 106,''"), "");
    // The inputs 2018-09-03 14:05:00 and 3 give 2018-09-07.
    EXPECT_EQ(batch("select dbo.FNEstimateTime('2018-09-03 14:05:00',3)"), "2018-09-07");
    EXPECT_EQ(batch("select dbo.fncurAmountForClient('3010018','2018-09-03')"), "8350");
    // Function names are matched regardless of case: both spellings give the same 8350.
    EXPECT_EQ(batch("select dbo.FNCurAmountForClient('3010018','2018-09-03')"), "8350");
    // 5000 charged less 2000 used in August gives 3000 carried into September.
    EXPECT_EQ(batch("select dbo.FNPrePoint('3010018','2018-09-01')"), "3000");
    // 1800 and 1200 at 300 give 6 and 4, matching the 4x6 spec P46.
    EXPECT_EQ(batch("Select dbo.FNFindSize_Category_new('출력',0,1800,1200,300)"), "P46|6|4");
    // 10 and 15 cm divided by 2.54 give 3.94 and 5.91 inches.
    EXPECT_EQ(batch("select isnull(dbo.Fnnonesizetostring(1,10,15),'0x0')"), "3.94x5.91(10x15)");

    batch("UpdateFavorite 106,1");
    EXPECT_EQ(count("SELECT count(*) FROM FavoriteTBL WHERE AUID = 106"), 1);
    batch("AcptDelete_SP 106");
    EXPECT_EQ(count("SELECT count(*) FROM Acpt WHERE AUID = 106"), 0);
    // The delete removes the favourite added just above.
    EXPECT_EQ(count("SELECT count(*) FROM FavoriteTBL WHERE AUID = 106"), 0);
}

}  // namespace

namespace {

// The demo lab a fresh lab folder starts with: every procedure runs on it, and the ledger
// agrees with the balance functions for every customer.
class LabDemoProcedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opened with true, these tests run on the demo lab rather than building their own rows.
        engine = openEngine(root.path(), true);
        ASSERT_TRUE(engine);
        session = engine->newSession();
    }
    lab::BatchOutcome batch(const std::string &tsql)
    {
        lab::BatchOutcome outcome = session->executeBatch(tsql);
        EXPECT_TRUE(outcome.ok()) << tsql << ": " << (outcome.error ? outcome.error->message : "");
        return outcome;
    }
    // Gives the first cell of the first non-empty result set, or "" when there is none.
    std::string first(const std::string &tsql)
    {
        lab::BatchOutcome outcome = batch(tsql);
        for (const auto &st : outcome.statements)
            if (!st.resultSets.empty() && !st.resultSets[0].rows.empty())
                return st.resultSets[0].rows[0][0].toText();
        return {};
    }
    TempLabRoot root;
    std::unique_ptr<lab::Engine> engine;
    std::unique_ptr<lab::Session> session;
};

TEST_F(LabDemoProcedures, TextCallsRunOnTheDemoLab)
{
    // Customer 7's newest order gives the calls below a real AUID.
    const std::string auid = first("select max(AUID) from Acpt where CustomerUID=7");
    ASSERT_FALSE(auid.empty());
    // Each call only has to succeed; no result is compared.
    for (const std::string &text : std::vector<std::string>{"getCategoryProperty 7", "selectCompanyInfo_new '301'", "ProcessSelect ''",
                                    "getCategorySpecItemAll '액자',''", "AcptSelectOneSub " + auid + ",0",
                                    "AcptSelectOneSub " + auid + ",1", "orderStatus " + auid,
                                    "[GetRealOrderSize] " + auid + ",''", "[GetRealOrderSize] " + auid + ",'인디고'",
                                    "uClientDownloadSub '1'", "updateClientDownTransferSub 1",
                                    "updateClientTransferMain '1'", "CreateProcessNo " + auid,
                                    "printing_status " + auid + ",'3010018'", "UpdateFavorite " + auid + ",1",
                                    "select dbo.FNGetIndigoUP(" + auid + ")",
                                    "select dbo.FNRamountChk('3020016','2018-08-31','2018-09-15')",
                                    "select a.UID,A.UDate,dbo.ConcatenateColsUpfile(a.UID) Filename,a.Doc,"
                                    "(select sum(fsize) from uploadTBLSub where PUID=a.UID) FileSize from uploadTBL a "
                                    "order by UID"})
        batch(text);
    EXPECT_FALSE(first("getCategoryProperty 7").empty());
}

TEST_F(LabDemoProcedures, AManualSaleCountsLessItsDiscount)
{
    // credit1: an album of 46530 shipped on 25 July and a manual sale of 12000 less 1500 the same
    // day; prints of 29700 shipped on 1 August; 20000 paid on 4 August
    EXPECT_EQ(first("select dbo.fncurAmountForClient('3020016','2099-12-31')"), "66730");
    EXPECT_EQ(first("select dbo.FNPreAmount('3020016','2018-08-01')"), "57030");
    EXPECT_EQ(first("select dbo.FNRamountChk('3020016','2018-07-31','2018-09-03')"), "37030");

    // Calling with positional, unnamed parameters (Char(10) dates and VarChar(10) codes) bypasses
    // the text parser.
    std::vector<lab::Param> params{{"", {lab::SqlType::Char, 10}, false, lab::Value::text("2018-07-01")},
                                   {"", {lab::SqlType::Char, 10}, false, lab::Value::text("2018-07-31")},
                                   {"", {lab::SqlType::VarChar, 10}, false, lab::Value::text("3020016")},
                                   {"", {lab::SqlType::VarChar, 10}, false, lab::Value::text("3020016")}};
    lab::BatchOutcome list = session->callProcedure("RptDayList_day_20180903", params);
    ASSERT_TRUE(list.ok()) << list.error->message;
    int manualSales = 0;
    // Exactly one manual sale row must appear: on 07-25, with 12000 in both [20] and [22] and its
    // 1500 discount in [16].
    for (const auto &r : list.statements.at(0).resultSets.at(0).rows) {
        if (r[6].toText().find("임시매출") == std::string::npos)
            continue;
        ++manualSales;
        EXPECT_EQ(r[0].toText(), "2018-07-25");
        EXPECT_EQ(r[20].toInt(), 12000);
        EXPECT_EQ(r[22].toInt(), 12000);
        EXPECT_EQ(r[16].toInt(), 1500);
    }
    EXPECT_EQ(manualSales, 1);
}

TEST_F(LabDemoProcedures, LedgerAgreesWithTheBalanceForEveryCustomer)
{
    // Each code is area code plus customer code, the same form the procedure's code range uses.
    lab::BatchOutcome customers = batch("select areacode+customercode from customer order by UID");
    ASSERT_FALSE(customers.statements.empty());
    size_t ledgerRows = 0;
    for (const auto &row : customers.statements[0].resultSets.at(0).rows) {
        const std::string code = row[0].toText();
        std::vector<lab::Param> params{{"", {lab::SqlType::Char, 10}, false, lab::Value::text("2000-01-01")},
                                       {"", {lab::SqlType::Char, 10}, false, lab::Value::text("2099-12-31")},
                                       {"", {lab::SqlType::VarChar, 10}, false, lab::Value::text(code)},
                                       {"", {lab::SqlType::VarChar, 10}, false, lab::Value::text(code)}};
        lab::BatchOutcome list = session->callProcedure("RptDayList_day_20180903", params);
        ASSERT_TRUE(list.ok()) << code << ": " << list.error->message;
        // Income rows are recognised by auid "zzzz". Manual sales use [22] − [16], e.g. 12000 −
        // 1500 = 10500. Other lines use the same factor table as the fixture ledger. Starting at 0
        // holds because the range from 2000 covers all history.
        const int factor[] = {1, 0, 0, -1, 0};
        int64_t balance = 0;
        ledgerRows += list.statements.at(0).resultSets.at(0).rows.size();
        for (const auto &r : list.statements.at(0).resultSets.at(0).rows) {
            if (r[3].toText() == "zzzz")
                balance -= r[15].toInt() + r[16].toInt();
            else if (r[6].toText().find("임시매출") != std::string::npos)
                balance += r[22].toInt() - r[16].toInt();
            else
                balance += factor[r[8].toInt()] * (r[20].toInt() + r[21].toInt() - r[16].toInt());
        }
        EXPECT_EQ(std::to_string(balance), first("select dbo.fncurAmountForClient('" + code + "','2099-12-31')")) << code;
        // The spec list only has to run without error for each customer code.
        ASSERT_TRUE(session->callProcedure("RptSpecList_customer", params).ok()) << code;
    }
    // More than 20 ledger rows in all, so the agreement check did not pass on empty ledgers.
    EXPECT_GT(ledgerRows, 20u);
}

}  // namespace
