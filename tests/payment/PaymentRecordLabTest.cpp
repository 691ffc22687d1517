// The payment records against the lab stand-in over the real ODBC driver: point payments and a
// refused overdraft, online order and user payments, point charges, a record rolled back by a
// server error and recorded once later, and what registration books of the hand-over.
#include "../integration/LabGatewayFixture.h"

#include "core/UserContext.h"
#include "db/SqlText.h"
#include "payment/PaymentRecorder.h"
#include "payment/PaymentRegistration.h"
#include "payment/PendingPayments.h"

#include <QTemporaryDir>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Lets googletest print a QString as quoted text in failure messages, instead of as raw bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Each test talks to the lab through m_db, reads results back with plain SQL through the helpers
// below, and records through m_recorder, which uses that same gateway.
class PaymentRecords : public labtest::LabGatewaySuite<PaymentRecords>
{
protected:
    // Opens the main connection, runs the query and returns one string per row with the fields
    // joined by '|'. A slice of a table then compares as one list, for example "9000|-1|..." per
    // row.
    QStringList column(const QString &sql)
    {
        QStringList values;
        EXPECT_TRUE(m_db.openMainConnection());
        {
            // The recordset lives in its own block, so it is destroyed before the connection is
            // closed below.
            DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
            for (; !rs.eof(); rs.moveNext()) {
                QStringList row;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    row << rs.text(i);
                values << row.join(u'|');
            }
        }
        m_db.closeConnection();
        return values;
    }
    // Returns the first row, or an empty string when the query returns no rows, because
    // QList::value falls back to a default-constructed value.
    QString scalar(const QString &sql) { return column(sql).value(0); }
    // Reads the customer's current point balance as the server's own function computes it; the uid
    // is passed in as a quoted string.
    qint64 points(int uid) { return scalar(u"select dbo.fncurPointForClient('"_s + QString::number(uid) + u"')"_s).toLongLong(); }

    // Runs SQLite's own SQL on the lab's database file beside the lab, as an operator would.
    void labSql(const char *sql)
    {
        sqlite3 *db = nullptr;
        const QByteArray path = QFile::encodeName(s_lab->rootPath() + u"/lab.db"_s);
        // Opens the same database file the lab uses, so a trigger created here takes effect on the
        // lab's next statement.
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        // Waits up to ten seconds for a lock the lab may hold, instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db, 10000);
        char *error = nullptr;
        // The SQLite error text is added to the failure message; sqlite3_free does nothing when
        // given a null pointer, so the free below needs no check.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Builds a successful ("00") card result with fixed card fields. Its authorization time falls
    // on 2018-09-02, one day before the payers' date, which lets the tests see which date Income
    // takes. check becomes paymentCheckUid and stays empty unless a test passes one.
    static GatewayResult card(const QString &tid, const QString &check = QString())
    {
        GatewayResult r;
        r.resultCode = u"00"_s;
        r.tid = tid;
        r.payMethod = u"CARD"_s;
        r.cardNumber = u"94101234****0001"_s;
        r.authDateTime = u"20180902 235959"_s;
        r.authCode = u"30011"_s;
        r.cardQuota = u"00"_s;
        r.cardCode = u"11"_s;
        r.paymentCheckUid = check;
        return r;
    }

    // Each payer is a UID, an adscode and a date. Points are read by UID 7 and 8; studio2's
    // adscode 3010020 appears in Income split into area 301 and customer 0020.
    const PaymentPayer studio1{7, u"3010018"_s, u"2018-09-03"_s};
    const PaymentPayer studio2{8, u"3010020"_s, u"2018-09-03"_s};
    // Built from the base suite's m_db, which is constructed before this member, so the recorder
    // and the helpers read and write through one gateway.
    PaymentRecorder m_recorder{m_db};
};

TEST_F(PaymentRecords, PointPaymentRemovesTheRowsAndTheFeeOnceAndAnOverdraftLeavesNothing)
{
    const qint64 before = points(7);
    // The payment below removes 6000 + 4000 + 3000 = 13000 points, so the balance must reach at
    // least that.
    ASSERT_GE(before, 13000);
    // Each row is a name, an amount and a dc; the last argument is the fee.
    const auto paid = m_recorder.recordPointPayment(studio1, {{u"4x6"_s, 6000, 120}, {u"앨범"_s, 4000, 80}}, 3000);
    ASSERT_TRUE(paid.ok);
    ASSERT_EQ(paid.uids.size(), 2);
    // The fee lands on the first row only: 6000 + 3000 = 9000, then 4000. The dc values 120 and 80
    // are not subtracted from what is removed, and neither row is tied to an order (AUID is null).
    EXPECT_EQ(column(u"select RemovePoint, isnull(AUID, -1), Doc from CustomerPointTBL where uid in ("_s
                     + paid.uids.join(u',') + u") order by uid"_s),
              (QStringList{u"9000|-1|포인트결제"_s, u"4000|-1|포인트결제"_s}));
    EXPECT_EQ(points(7), before - 13000);

    // the lab refuses the second row: the first one goes back too
    const QString rowsBefore = scalar(u"select count(*) from CustomerPointTBL where CustomerUID=7"_s);
    const qint64 left = points(7);
    // The rows total (left - 100) + 200 = left + 100. The first row fits the balance and the
    // second does not, so the lab refuses the second row and the whole payment has to roll back.
    const auto refused = m_recorder.recordPointPayment(studio1, {{u"a"_s, left - 100, 0}, {u"b"_s, 200, 0}}, 0);
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.error);
    // The refusal text comes from the lab and is recognized by a fixed phrase inside it.
    EXPECT_TRUE(refused.error->description().contains(u"적립금 잔액"_s)) << refused.error->description().toStdString();
    EXPECT_TRUE(refused.uids.isEmpty());
    // An unchanged row count and balance show that the first row did not survive the failure.
    EXPECT_EQ(scalar(u"select count(*) from CustomerPointTBL where CustomerUID=7"_s), rowsBefore);
    EXPECT_EQ(points(7), left);
}

TEST_F(PaymentRecords, OrderPaymentBooksEachRowAndTheFeeOncePerTransactionId)
{
    const GatewayResult result = card(u"T-ORDER-1"_s, u"0"_s);
    // Rows of 6000 + 4000 against an amount of 13000 leave 3000, which is booked as a third
    // settlement for the fee.
    const auto recorded = m_recorder.recordOrderPayment(studio2, result, {{u"4x6"_s, 6000, 0}, {u"앨범"_s, 4000, 0}}, 13000);
    ASSERT_TRUE(recorded.ok);
    EXPECT_FALSE(recorded.alreadyRecorded);
    ASSERT_EQ(recorded.uids.size(), 3);
    const QString uids = recorded.uids.join(u',');
    // Each settlement starts with auid -1, bound to no order. Each repeats the card fields: auth
    // code, card number, auth time, quota and card code, in ReturnInfo1 to ReturnInfo5.
    EXPECT_EQ(column(u"select auid, Amount, DC, SettleAmount, PayMethod, ReturnInfo1, ReturnInfo2, ReturnInfo3, ReturnInfo4,"
                     u" ReturnInfo5 from acptSettleINFO where uid in ("_s + uids + u") order by uid"_s),
              (QStringList{u"-1|6000|0|6000|CARD|30011|94101234****0001|20180902 235959|00|11"_s,
                           u"-1|4000|0|4000|CARD|30011|94101234****0001|20180902 235959|00|11"_s,
                           u"-1|3000|0|3000|CARD|30011|94101234****0001|20180902 235959|00|11"_s}));
    // Income takes its date from the auth time (2018-09-02), not from the payer's 2018-09-03. It
    // splits adscode 3010020 into area 301 and customer 0020, and points back to each settlement
    // by uid.
    EXPECT_EQ(column(u"select IDate, areacode, CustomerCode, Income, DC, IncomeType, SettlementUID, Doc from Income"
                     u" where SettlementUID in ("_s + uids + u") order by UID"_s),
              (QStringList{u"2018-09-02|301|0020|6000|0|2|"_s + recorded.uids[0] + u"|카드결제(94101234****0001)"_s,
                           u"2018-09-02|301|0020|4000|0|2|"_s + recorded.uids[1] + u"|카드결제(94101234****0001)"_s,
                           u"2018-09-02|301|0020|3000|0|2|"_s + recorded.uids[2] + u"|카드결제(94101234****0001)"_s}));

    // With the same transaction id, nothing new is booked and the first call's uids come back.
    const auto again = m_recorder.recordOrderPayment(studio2, result, {{u"4x6"_s, 6000, 0}, {u"앨범"_s, 4000, 0}}, 13000);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.alreadyRecorded);
    EXPECT_EQ(again.uids, recorded.uids);
    // Counts of 3 in both tables confirm that the repeat wrote nothing.
    EXPECT_EQ(scalar(u"select count(*) from acptSettleINFO where ReturnID='T-ORDER-1'"_s), u"3"_s);
    EXPECT_EQ(scalar(u"select count(*) from Income where Doc='카드결제(94101234****0001)' and IDate='2018-09-02'"_s), u"3"_s);

    // a bank transfer without a fee: one pair per row, no information of a card
    GatewayResult bank;
    bank.resultCode = u"00"_s;
    bank.tid = u"T-ORDER-2"_s;
    bank.payMethod = u"DIRECTBANK"_s;
    bank.bankCode = u"088"_s;
    bank.authDateTime = u"20180903 101530"_s;
    // The amount equals the single row, so there is no fee, and only one settlement and one Income
    // row.
    const auto transfer = m_recorder.recordOrderPayment(studio2, bank, {{u"a"_s, 2500, 0}}, 2500);
    ASSERT_TRUE(transfer.ok);
    // For a bank result, ReturnInfo2 holds the bank code and the card-only columns stay empty.
    EXPECT_EQ(column(u"select SettleAmount, ReturnInfo1, ReturnInfo2, ReturnInfo4, ReturnInfo5 from acptSettleINFO"
                     u" where ReturnID='T-ORDER-2'"_s),
              QStringList{u"2500||088||"_s});
    EXPECT_EQ(scalar(u"select Doc from Income where SettlementUID="_s + transfer.uids[0]), u"실시간계좌이체(088)"_s);
}

TEST_F(PaymentRecords, UserPaymentTellsThePaymentCheckAndPointChargeCreditsTheBonus)
{
    ASSERT_TRUE(m_db.openMainConnection());
    // An empty check row is created first. Its uid, the highest in the table, stands for what the
    // gateway hands back as paymentCheckUid.
    m_db.execute(m_db.mainConnection(), u"insert into chkpaymenterror (ReturnUID) values ('')"_s);
    m_db.closeConnection();
    const QString check = scalar(u"select max(UID) from chkpaymenterror"_s);

    const auto paid = m_recorder.recordUserPayment(studio2, card(u"T-USER-1"_s, check), 5000);
    ASSERT_TRUE(paid.ok);
    ASSERT_EQ(paid.uids.size(), 1);
    // Recording writes the new settlement uid back into the check row, and the check uid goes into
    // both the settlement and the Income row.
    EXPECT_EQ(scalar(u"select ReturnUID from chkpaymenterror where UID="_s + check), paid.uids[0]);
    EXPECT_EQ(scalar(u"select Amount, DC, SettleAmount, PaymentErrorUID from acptSettleINFO where uid="_s + paid.uids[0]),
              u"5000|0|5000|"_s + check);
    EXPECT_EQ(scalar(u"select Income, PaymentErrorUID from Income where SettlementUID="_s + paid.uids[0]), u"5000|"_s + check);

    const qint64 before = points(7);
    GatewayResult charge = card(u"T-CHARGE-1"_s);
    // 50000 charged with a 3 percent bonus credits 50000 + 1500 = 51500 points.
    const auto charged = m_recorder.recordPointCharge(studio1, charge, 50000, 3, false);
    ASSERT_TRUE(charged.ok);
    EXPECT_EQ(points(7), before + 51500);
    EXPECT_EQ(scalar(u"select Amount, AddPoint, ReturnInfo2 from PrePayment where ReturnID='T-CHARGE-1'"_s),
              u"50000|51500|94101234****0001"_s);
    // a kept charge recorded again is found under its transaction id
    EXPECT_TRUE(m_recorder.recordPointCharge(studio1, charge, 50000, 3, true).alreadyRecorded);
    // The unchanged balance shows that the repeat credited nothing.
    EXPECT_EQ(points(7), before + 51500);
}

TEST_F(PaymentRecords, RecordRolledBackByAServerErrorIsKeptAndRecordedOnceLater)
{
    const GatewayResult result = card(u"T-FAIL-1"_s);
    // Every Income insert now aborts with this message, so no record of this payment can complete
    // while the trigger exists.
    labSql("CREATE TRIGGER refuse_income BEFORE INSERT ON Income BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    PendingPayment payment;
    payment.flow = PaymentFlow::Order;
    payment.payer = studio2;
    payment.result = result;
    // An amount of 11000 over a single 8000 row leaves a 3000 fee record once recording succeeds.
    payment.amount = 11000;
    payment.rows = {{u"4x6"_s, 8000, 0}};
    const auto failed = recordPayment(m_recorder, payment, false);
    EXPECT_FALSE(failed.ok);
    ASSERT_TRUE(failed.error);
    // The server's message reaches the error description.
    EXPECT_TRUE(failed.error->description().contains(u"disk I/O error"_s));
    EXPECT_EQ(scalar(u"select count(*) from acptSettleINFO where ReturnID='T-FAIL-1'"_s), u"0"_s);  // rolled back

    QTemporaryDir dir;
    // The store is a file in a temporary directory, so it is removed together with the directory
    // when the test ends.
    PendingPayments store(dir.filePath(u"pending.json"_s));
    ASSERT_TRUE(store.keep(payment));
    // still failing: nothing recorded, the payment stays kept
    PendingSettlement settlement = settlePendingPayments(store, m_recorder, studio2.UID);
    EXPECT_TRUE(settlement.error);
    EXPECT_EQ(settlement.stillKept, 1);
    EXPECT_EQ(store.of(studio2.UID).size(), 1);

    // Once the trigger is gone, the same kept payment records and leaves the store.
    labSql("DROP TRIGGER refuse_income");
    settlement = settlePendingPayments(store, m_recorder, studio2.UID);
    EXPECT_FALSE(settlement.error);
    ASSERT_EQ(settlement.recorded.size(), 1);
    EXPECT_TRUE(store.all().isEmpty());
    // Two settlements result: the 8000 row and the 3000 fee, 11000 in all.
    EXPECT_EQ(column(u"select Amount, SettleAmount from acptSettleINFO where ReturnID='T-FAIL-1' order by uid"_s),
              (QStringList{u"8000|8000"_s, u"3000|3000"_s}));
    // The notice shows the transaction id, the amount with a thousands separator, and the method.
    EXPECT_EQ(PaymentExchange::pendingRecordedText(settlement.recorded[0]),
              u"이전에 승인되었으나 저장되지 않았던 결제를 저장했습니다.\r\n\r\n거래번호: T-FAIL-1\r\n결제금액: 11,000원\r\n결제수단: CARD"_s);

    // kept again, as after a lost answer to the commit: found recorded, never booked twice
    ASSERT_TRUE(store.keep(payment));
    // The repeated transaction id is found already recorded. It counts as recorded and leaves the
    // store, and the settlement count and the 11000 Income sum stay as they were.
    settlement = settlePendingPayments(store, m_recorder, studio2.UID);
    EXPECT_EQ(settlement.recorded.size(), 1);
    EXPECT_TRUE(store.all().isEmpty());
    EXPECT_EQ(scalar(u"select count(*) from acptSettleINFO where ReturnID='T-FAIL-1'"_s), u"2"_s);
    EXPECT_EQ(scalar(u"select sum(Income) from Income where Doc='카드결제(94101234****0001)' and IDate='2018-09-02'"
                     u" and SettlementUID in (select uid from acptSettleINFO where ReturnID='T-FAIL-1')"_s),
              u"11000"_s);
}

// A registered order of studio2 with one option line of `amount`, inside the open transaction.
qint32 newOrder(DbGateway &db, DbConnection &c, qint64 amount)
{
    // Creates an order with UID 0, then reads the new order's id from the output parameter ID.
    DbCommand order(u"AcptUpdate_TMP"_s);
    order.addInput(u"UID"_s, DbType::Int, 0, 0)
        .addInput(u"AdsCode"_s, DbType::VarChar, 20, u"30100200001"_s)
        .addInput(u"Old_UID"_s, DbType::Int, 0, 0)
        .addInput(u"Doc"_s, DbType::VarChar, 4000, QString())
        .addInput(u"SendDate"_s, DbType::VarChar, 50, u"2018-09-03 10:00:00"_s)
        .addInput(u"EndDate"_s, DbType::VarChar, 50, u"2018-09-03 10:00:00"_s)
        .addInput(u"FileCount"_s, DbType::Int, 0, 0)
        .addInput(u"PkgCount"_s, DbType::Int, 0, 0)
        .addInput(u"TotalByte"_s, DbType::BigIntUnsigned, 0, 0)
        .addInput(u"AcptType"_s, DbType::Int, 0, 0)
        .addInput(u"OrderType"_s, DbType::VarChar, 50, u"기타상품"_s)
        .addInput(u"curStatus"_s, DbType::Int, 0, 0)
        .addInput(u"AcptDate"_s, DbType::VarChar, 50, u"2018-09-03"_s)
        .addInput(u"AcptID"_s, DbType::VarChar, 50, u"3010020"_s)
        .addInput(u"DeliveryMethod"_s, DbType::Int, 0, 0)
        .addInput(u"OrderName"_s, DbType::VarChar, 50, u"꽃담스튜디오"_s)
        .addInput(u"OrderZip"_s, DbType::Char, 7, u"06123"_s)
        .addInput(u"OrderAddr1"_s, DbType::VarChar, 150, u"서울"_s)
        .addInput(u"OrderAddr2"_s, DbType::VarChar, 150, QString())
        .addInput(u"OrderTel"_s, DbType::VarChar, 20, u"02-511-2020"_s)
        .addInput(u"UserMemo"_s, DbType::VarChar, 4000, u"고객"_s)
        .addInput(u"NeedTime"_s, DbType::VarChar, 10, u"2018-09-06"_s)
        .addInput(u"CFolder"_s, DbType::VarChar, 1000, QString())
        .addInput(u"OrderDC"_s, DbType::Int, 0, 0)
        .addOutput(u"ID"_s, DbType::Int)
        .addOutput(u"ReturnSerial"_s, DbType::Char, 4)
        .addInput(u"SetAlbumUID"_s, DbType::Int, 0, -1)
        .addInput(u"Delivery"_s, DbType::Int, 0, 0);
    // The call's results are closed before the output is read, because ODBC fills output
    // parameters only after the results have been consumed.
    db.callProcedure(order, c).close();
    const qint32 auid = order.output(u"ID"_s).toInt();
    // Adds one detail line whose Amount, Unitpr and UnitprB all equal amount, with quantity 1, so
    // the order's goods total is amount.
    DbCommand line(u"AcptDetailInsert_new2"_s);
    line.addInput(u"AUID"_s, DbType::Int, 0, auid)
        .addInput(u"CategoryA"_s, DbType::VarChar, 50, u"기타상품"_s)
        .addInput(u"CategoryB"_s, DbType::VarChar, 50, u"종류"_s)
        .addInput(u"CategoryC"_s, DbType::VarChar, 50, u"액자"_s)
        .addInput(u"Speccode"_s, DbType::VarChar, 50, QString())
        .addInput(u"noneSpecSizeInchCm"_s, DbType::Int, 0, 0)
        .addInput(u"noneSpecSizeH"_s, DbType::Float, 0, 0.0)
        .addInput(u"noneSpecSizeV"_s, DbType::Float, 0, 0.0)
        .addInput(u"Amount"_s, DbType::Int, 0, amount)
        .addInput(u"Qty"_s, DbType::Int, 0, 1)
        .addInput(u"Unitpr"_s, DbType::Int, 0, amount)
        .addInput(u"UnitprB"_s, DbType::Int, 0, amount)
        .addInput(u"CotKind"_s, DbType::VarChar, 50, u"<없음>"_s)
        .addInput(u"CotQty"_s, DbType::Int, 0, 0)
        .addInput(u"CotUnitpr"_s, DbType::Int, 0, 0)
        .addInput(u"CotUnitprB"_s, DbType::Int, 0, 0)
        .addInput(u"EditKind"_s, DbType::VarChar, 50, u"<없음>"_s)
        .addInput(u"EditUnitpr"_s, DbType::Int, 0, 0)
        .addInput(u"EditUnitprB"_s, DbType::Int, 0, 0);
    db.callProcedure(line, c).close();
    return auid;
}

TEST_F(PaymentRecords, RegistrationBooksTheHandOverOrderByOrderAndHandsTheRestBack)
{
    using namespace PaymentRegistration;
    ASSERT_TRUE(m_db.openMainConnection());
    m_db.execute(m_db.mainConnection(), u"insert into chkpaymenterror (ReturnUID) values ('')"_s);
    m_db.closeConnection();
    const QString check = scalar(u"select max(UID) from chkpaymenterror"_s);
    // Rows of 10000 and 4000 with 17000 paid give settlements of 10000, 4000 and a 3000 fee, in
    // that uid order.
    const auto online = m_recorder.recordOrderPayment(studio2, card(u"T-RUN-1"_s, check),
                                                      {{u"a"_s, 10000, 0}, {u"b"_s, 4000, 0}}, 17000);
    ASSERT_TRUE(online.ok);
    // A 1000-point payment with no fee. It is handed over later and given back by the cancel.
    const auto pointsPaid = m_recorder.recordPointPayment(studio1, {{u"c"_s, 1000, 0}}, 0);
    ASSERT_TRUE(pointsPaid.ok);

    PaymentHandOver handOver;
    // The hand-over lists the three settlement uids, and registration takes them from the front,
    // one per order.
    handOver.SettlementUID = online.uids.join(u',');
    handOver.chkPaymentErrorUID = check;
    handOver.DeliveryAmount = 3000;
    UserContext user;
    user.UID = 8;

    QList<qint32> orders;
    for (const qint64 amount : {10000, 4000}) {
        // The booking is planned before the transaction, and planning leaves handOver untouched,
        // so a failed attempt would start from the same state.
        const Booking booking = planOrderPayment(handOver, amount, 3);
        ASSERT_TRUE(m_db.openMainConnection());
        DbConnection &c = m_db.mainConnection();
        // Creating the order and booking its payment share one transaction.
        c.beginTransaction();
        const qint32 auid = newOrder(m_db, c, amount);
        bookOrderPayment(m_db, c, booking, auid, u"기타상품"_s, user);
        c.commitTransaction();
        m_db.closeConnection();
        // The hand-over moves on only after the commit, to the state the booking left behind.
        handOver = booking.after;
        // The payment check is linked on a separate connection, after the commit.
        ASSERT_TRUE(m_db.openConnection(m_db.secondaryConnection(), m_db.mainConnectionString()));
        linkPaymentCheck(m_db, m_db.secondaryConnection(), handOver.chkPaymentErrorUID, auid);
        m_db.closeConnection(m_db.secondaryConnection());
        orders << auid;
    }
    const QString first = QString::number(orders[0]);
    const QString second = QString::number(orders[1]);
    // The two orders took the first two settlements in order, and the fee settlement stays unbound
    // at -1.
    EXPECT_EQ(column(u"select auid from acptSettleINFO where ReturnID='T-RUN-1' order by uid"_s),
              (QStringList{first, second, u"-1"_s}));
    // The first order's payment is 10000 + the 3000 fee = 13000; the second's is 4000.
    EXPECT_EQ(column(u"select AUID, Amount, Flag from AcptPayment where AUID in ("_s + first + u',' + second
                     + u") order by AUID"_s),
              (QStringList{first + u"|13000|1"_s, second + u"|4000|1"_s}));
    // The delivery fee line is added only to the first order.
    EXPECT_EQ(column(u"select AUID, Amount from AcptDetail where CategoryB='배송비' and AUID in ("_s + first + u','
                     + second + u")"_s),
              QStringList{first + u"|3000"_s});
    // Points are earned on the goods amount only, at 3%: 10000 × 3% = 300 and 4000 × 3% = 120. The
    // fee earns none.
    EXPECT_EQ(column(u"select AddPoint, Doc from CustomerPointTBL where AUID in ("_s + first + u',' + second
                     + u") order by uid"_s),
              (QStringList{u"300|주문번호:"_s + first + u" 주문금액:10000x3%"_s, u"120|주문번호:"_s + second + u" 주문금액:4000x3%"_s}));
    // The check row now lists both orders.
    EXPECT_EQ(scalar(u"select ReturnUID from chkpaymenterror where UID="_s + check), first + u',' + second);
    // Only the fee's settlement is left, and the fee has been used up.
    EXPECT_EQ(handOver.SettlementUID, online.uids[2]);
    EXPECT_EQ(handOver.DeliveryAmount, 0);

    // the run stops: the fee's settlement stays as prepaid credit, the unused point use comes back
    handOver.PointUID = pointsPaid.uids.join(u',');
    const qint64 pointsBefore = points(7);
    ASSERT_TRUE(m_db.openMainConnection());
    // Returns the text to show to the user.
    const QString said = cancelUnusedPaymentRecords(m_db, m_db.mainConnection(), handOver);
    m_db.closeConnection();
    EXPECT_EQ(said, u"포인트결제가 취소 되었습니다.\r\n\r\n결제하신 금액은 선입금으로 처리 되었습니다."_s);
    // The 1000 points removed by the unused point payment come back.
    EXPECT_EQ(points(7), pointsBefore + 1000);
    // The fee's settlement is still bound to no order.
    EXPECT_EQ(scalar(u"select auid from acptSettleINFO where uid="_s + online.uids[2]), u"-1"_s);
}

} // namespace
