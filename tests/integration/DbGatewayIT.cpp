// The database road end to end: gateway -> unixODBC -> FreeTDS -> the lab stand-in.
#include "LabGatewayFixture.h"

#include "core/UserContext.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The fixed second prompt after a failed opening; the first prompt carries the driver's own text.
const QString kConnectFailure = u"데이터베이스 접속 오류 입니다.\n\n관리자에게 문의 하세요."_s;
// The fixed third and last prompt after a failed opening.
const QString kConnectFailed = u"데이터베이스 연결 실패!!!"_s;

class LabDatabase : public labtest::LabGatewaySuite<LabDatabase>
{
protected:
    DbConnection &main() { return m_db.mainConnection(); }
    // Opens the main connection, which changes nothing when it is already open, and returns the
    // first column of the first row, or an empty string when there is no row.
    QString scalarText(const QString &sql)
    {
        EXPECT_TRUE(m_db.openMainConnection());
        DbRecordset rs = m_db.openQuery(sql, main());
        return rs.eof() ? QString() : rs.text(0);
    }
};

} // namespace

TEST_F(LabDatabase, ConnectionsOpenOnceAndReuseTheirString)
{
    // The main connection opens with the string the fixture set up.
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_TRUE(main().isOpen());
    EXPECT_TRUE(m_db.openConnection(main(), u"Driver={SQL Server};Server=nowhere;"_s));  // already open: untouched
    m_db.closeConnection();
    // Closing a connection that is already closed does nothing and prompts nothing.
    m_db.closeConnection();
    EXPECT_FALSE(main().isOpen());

    DbConnection &secondary = m_db.secondaryConnection();
    // The secondary connection is opened once with the main string, so that string is stored for
    // the empty-string opening below.
    ASSERT_TRUE(m_db.openConnection(secondary, m_db.mainConnectionString()));
    m_db.closeConnection(secondary);
    ASSERT_TRUE(m_db.openConnection(secondary, QString()));  // empty: the string given before
    // A count over the seeded customers shows the reopened connection reaches the lab.
    EXPECT_EQ(m_db.openQuery(u"select count(*) from customer"_s, secondary).toInt(0) > 0, true);

    DbConnection own;  // a view's private connection follows the same rules
    ASSERT_TRUE(m_db.openConnection(own, m_db.mainConnectionString()));
    // None of these openings or closings prompted anything.
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(LabDatabase, ConnectionFailuresShowTheDriverTextThenTheFixedMessages)
{
    struct Case {
        const char *what;
        QString connectionString;
        QString expectedInDescription;
    } cases[] = {
        {"nothing listening", labtest::connectionString(s_lab->host, labtest::unusedPort(s_lab->host)), u"08001"_s},
        {"wrong password", s_lab->connectionString(u"not-the-password"_s), u"Login failed"_s},
    };
    // A failed opening leaves the connection closed and shows three prompts in order: the driver's
    // description, which contains the SQLSTATE or the server's text, then the two fixed messages.
    for (const Case &c : cases) {
        m_prompter.clear();
        DbConnection connection;
        EXPECT_FALSE(m_db.openConnection(connection, c.connectionString)) << c.what;
        EXPECT_FALSE(connection.isOpen());
        ASSERT_EQ(m_prompter.messages.size(), 3) << c.what;
        EXPECT_TRUE(m_prompter.messages[0].text.contains(c.expectedInDescription))
            << c.what << ": " << m_prompter.messages[0].text.toStdString();
        EXPECT_EQ(m_prompter.messages[1].text, kConnectFailure);
        EXPECT_EQ(m_prompter.messages[2].text, kConnectFailed);
    }
}

TEST_F(LabDatabase, ResultSetsReadForwardByNameAndPosition)
{
    ASSERT_TRUE(m_db.openMainConnection());
    // Two seeded customers ordered by UID, so studio1 comes first; the second row has a null
    // Addr2.
    DbRecordset rs = m_db.openQuery(
        u"select UID, userid, customername, Addr2, PrePaymentDCRate from customer where userid in ('studio1','stop1') "
        "order by UID"_s,
        main());
    ASSERT_TRUE(rs.isOpen());
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.toInt(u"uid"_s), 7);  // names ignore case
    EXPECT_EQ(rs.text(u"USERID"_s), u"studio1"_s);
    // Columns can also be read by zero-based position.
    EXPECT_EQ(rs.text(2), u"햇살사진관"_s);
    EXPECT_DOUBLE_EQ(rs.toDouble(u"PrePaymentDCRate"_s), 2.0);
    EXPECT_EQ(rs.fieldName(1).toLower(), u"userid"_s);
    rs.moveNext();
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(u"customername"_s), u"하늘스튜디오"_s);
    EXPECT_TRUE(rs.isNull(u"Addr2"_s));  // null text reads as empty, but is not a value
    EXPECT_EQ(rs.text(u"Addr2"_s), u""_s);
    // requiredText refuses a null where text gives an empty string.
    EXPECT_THROW(rs.requiredText(u"Addr2"_s), DbError);
    // An unknown column name throws rather than reading as empty.
    EXPECT_THROW(rs.text(u"nosuchcolumn"_s), DbError);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    // Past the end, reading a field or moving again throws.
    EXPECT_THROW(rs.text(0), DbError);
    EXPECT_THROW(rs.moveNext(), DbError);

    // a result set can be left unread and the connection used again
    DbRecordset all = m_db.openQuery(u"select * from customer order by UID"_s, main());
    EXPECT_FALSE(all.eof());
    // A result set closed after its first row leaves the connection free for the next query.
    all.close();
    DbRecordset empty = m_db.openQuery(u"select userid from customer where userid='nobody'"_s, main());
    EXPECT_TRUE(empty.isOpen());
    EXPECT_TRUE(empty.eof());
    // countToEnd reads the rows to the end and counts them: three UIDs, three rows.
    EXPECT_EQ(m_db.openQuery(u"select userid from customer where UID in (7,8,9)"_s, main()).countToEnd(), 3);
}

TEST_F(LabDatabase, KoreanTextWithApostrophesRoundTripsInAnyLocale)
{
    // the test process runs in the C locale: wide-character calls must not depend on it
    const QString value = u"똠방각하's \"책\" 한글"_s;
    ASSERT_TRUE(m_db.openMainConnection());
    // The value is passed through sqlQuote, so its apostrophe and double quotes stay data; execute
    // reports one affected row.
    EXPECT_EQ(m_db.execute(main(), u"update customer set Addr2="_s + sqlQuote(value) + u" where userid='newbie'"_s), 1);
    EXPECT_EQ(scalarText(u"select Addr2 from customer where userid='newbie'"_s), value);
    // sqlQuote also makes a literal the server selects back unchanged.
    EXPECT_EQ(scalarText(u"select "_s + sqlQuote(u"it's 똠"_s)), u"it's 똠"_s);

    // Korean in an input parameter and in output parameters
    DbCommand login(u"LoginCheck_1"_s);
    // Each add call returns the command, so the parameter list is built as one chain; the numbers
    // are the declared text lengths.
    login.addInput(u"UserID"_s, DbType::VarChar, 50, u"rode주문"_s)
        .addInput(u"Pass"_s, DbType::VarChar, 50, u"rode"_s)
        .addOutput(u"ReturnUserType"_s, DbType::Int)
        .addOutput(u"ReturnLoginOK"_s, DbType::Int)
        .addOutput(u"ReturnUserName"_s, DbType::VarChar, 50)
        .addOutput(u"ReturnAdsCode"_s, DbType::VarChar, 20)
        .addOutput(u"ReturnUserID"_s, DbType::VarChar, 50)
        .addOutput(u"ReturnDate"_s, DbType::VarChar, 10);
    DbRecordset rs = m_db.callProcedure(login, main());
    EXPECT_FALSE(rs.isOpen());  // no rows: the outputs are there at once
    EXPECT_EQ(login.output(u"ReturnLoginOK"_s).toInt(), 0);
    // Output names match with or without the leading @.
    EXPECT_EQ(login.output(u"@ReturnUserID"_s).toString(), u"rode주문"_s);
    EXPECT_EQ(login.output(u"ReturnUserName"_s).toString(), u"로데스튜디오"_s);
    EXPECT_EQ(login.output(u"ReturnAdsCode"_s).toString(), u"3010023"_s);
    EXPECT_EQ(login.output(u"ReturnDate"_s).toString(), u"2018-09-03"_s);
    EXPECT_THROW(login.output(u"Pass"_s), DbError);  // an input is no output
}

TEST_F(LabDatabase, TypedParametersOfEveryKind)
{
    // maxSeqno: varchar in, int in, char(4) out
    ASSERT_TRUE(m_db.openMainConnection());
    DbCommand serial(u"maxSeqno"_s);
    serial.addInput(u"UserID"_s, DbType::VarChar, 20, u"3010018"_s)
        .addInput(u"Update"_s, DbType::Int, 0, 0)
        .addOutput(u"maxseqno"_s, DbType::Char, 4);
    m_db.callProcedure(serial, main());
    const QString next = serial.output(u"maxseqno"_s).toString();
    // A char(4) output keeps its full width of four characters.
    EXPECT_EQ(next.size(), 4);
    EXPECT_TRUE(next.toInt() > 0) << next.toStdString();

    // floats and a tinyint in, text out: a price nobody has is "0_0_0"
    DbCommand price(u"Sub_Unitprice_Split"_s);
    price.addInput(u"Adscode"_s, DbType::VarChar, 10, u"3010018"_s)
        .addInput(u"Cotting"_s, DbType::VarChar, 50, u"<없음>"_s)
        .addInput(u"Edit"_s, DbType::VarChar, 50, u"<없음>"_s)
        .addInput(u"Speccode"_s, DbType::VarChar, 50, u"no-such-size"_s)
        .addInput(u"Papertype"_s, DbType::VarChar, 50, u"없는종류"_s)
        .addInput(u"Papercode"_s, DbType::VarChar, 50, u"없는용지"_s)
        .addInput(u"CategoryB"_s, DbType::VarChar, 50, QString())
        .addInput(u"CategoryC"_s, DbType::VarChar, 50, QString())
        .addInput(u"NoneSpecsizeH"_s, DbType::Float, 0, 0.0)
        .addInput(u"NoneSpecsizeV"_s, DbType::Float, 0, 0.0)
        .addInput(u"NoneSpecsizeInchCm"_s, DbType::TinyInt, 0, 0)
        .addOutput(u"sRetUnitpr"_s, DbType::VarChar, 100);
    m_db.callProcedure(price, main());
    EXPECT_EQ(price.output(u"sRetUnitpr"_s).toString(), u"0_0_0"_s);

    DbCommand bad(u"CancelOrder"_s);
    // TinyInt holds 0 to 255, so 300 cannot be sent as one.
    bad.addInput(u"AUID"_s, DbType::Int, 0, 1).addInput(u"UserType"_s, DbType::TinyInt, 0, 300);
    EXPECT_THROW(m_db.callProcedure(bad, main()), DbError);  // not a tinyint: refused before sending
    DbCommand injected(u"CancelOrder 1; delete from customer"_s);
    // A procedure name that carries a second statement also throws.
    EXPECT_THROW(m_db.callProcedure(injected, main()), DbError);

    DbCommand missing(u"NoSuchProcedure"_s);
    try {
        m_db.callProcedure(missing, main());
        ADD_FAILURE() << "an unknown procedure must fail";
    } catch (const DbError &e) {
        // The unknown procedure gives the server's own error number, and the description starts
        // with the SQLSTATE in brackets.
        EXPECT_EQ(e.number(), 2812);
        EXPECT_TRUE(e.description().startsWith(u"[42000]"_s)) << e.description().toStdString();
    }
    EXPECT_EQ(scalarText(u"select count(*) from customer where userid='studio1'"_s), u"1"_s);  // still usable
}

TEST_F(LabDatabase, QueryErrorsCarryNumberStateAndSource)
{
    ASSERT_TRUE(m_db.openMainConnection());
    try {
        m_db.openQuery(u"select * from no_such_table"_s, main());
        ADD_FAILURE() << "a missing table must fail";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), 208);
        EXPECT_TRUE(e.description().startsWith(u"[42S02]"_s)) << e.description().toStdString();
        // source names the ODBC call that failed.
        EXPECT_EQ(e.source(), u"SQLExecDirectW"_s);
        // reportError shows one prompt made of "Error Number : ", the number, then " Description :
        // " and the description.
        m_db.reportError(e);
    }
    ASSERT_EQ(m_prompter.messages.size(), 1);
    EXPECT_TRUE(m_prompter.messages[0].text.startsWith(u"Error Number : 208\n Description : [42S02]"_s));
    EXPECT_EQ(scalarText(u"select userid from customer where UID=7"_s), u"studio1"_s);  // connection reused
}

TEST_F(LabDatabase, RolledBackWorkLeavesNothingCommittedWorkStays)
{
    ASSERT_TRUE(m_db.openMainConnection());
    main().beginTransaction();
    // inTransaction reports the open transaction at once.
    EXPECT_TRUE(main().inTransaction());
    m_db.execute(main(), u"update customer set Tel='000-rolled-back' where userid='jeju1'"_s);
    m_db.execute(main(), u"insert into FavoriteTBL (CustomerUID, Title, AUID) values ('13', 'in transaction', 1)"_s);
    const qint64 bigSize = 5'000'000'000;  // more than 32 bits
    DbCommand order(u"AcptUpdate_TMP"_s);
    order.addInput(u"UID"_s, DbType::Int, 0, 0)
        .addInput(u"AdsCode"_s, DbType::VarChar, 20, u"60000310099"_s)
        .addInput(u"Old_UID"_s, DbType::Int, 0, 0)
        .addInput(u"Doc"_s, DbType::VarChar, 4000, u"롤백될 주문"_s)
        .addInput(u"SendDate"_s, DbType::VarChar, 50, u"2018-09-03 10:00:00"_s)
        .addInput(u"EndDate"_s, DbType::VarChar, 50, u"2018-09-03 10:00:00"_s)
        .addInput(u"FileCount"_s, DbType::Int, 0, 1)
        .addInput(u"PkgCount"_s, DbType::Int, 0, 0)
        .addInput(u"TotalByte"_s, DbType::BigIntUnsigned, 0, quint64(bigSize))
        .addInput(u"AcptType"_s, DbType::Int, 0, 0)
        .addInput(u"OrderType"_s, DbType::VarChar, 50, u"출력"_s)
        .addInput(u"curStatus"_s, DbType::Int, 0, 0)
        .addInput(u"AcptDate"_s, DbType::VarChar, 50, u"2018-09-03"_s)
        .addInput(u"AcptID"_s, DbType::VarChar, 50, u"6000031"_s)
        .addInput(u"DeliveryMethod"_s, DbType::Int, 0, 0)
        .addInput(u"OrderName"_s, DbType::VarChar, 50, u"한라사진관"_s)
        .addInput(u"OrderZip"_s, DbType::Char, 7, u"63122"_s)
        .addInput(u"OrderAddr1"_s, DbType::VarChar, 150, u"제주"_s)
        .addInput(u"OrderAddr2"_s, DbType::VarChar, 150, QString())
        .addInput(u"OrderTel"_s, DbType::VarChar, 20, u"064-752-3131"_s)
        .addInput(u"UserMemo"_s, DbType::VarChar, 4000, u"고객"_s)
        .addInput(u"NeedTime"_s, DbType::VarChar, 10, u"2018-09-06"_s)
        .addInput(u"CFolder"_s, DbType::VarChar, 1000, u"/photos"_s)
        .addInput(u"OrderDC"_s, DbType::Int, 0, 0)
        .addOutput(u"ID"_s, DbType::Int)
        .addOutput(u"ReturnSerial"_s, DbType::Char, 4)
        .addInput(u"SetAlbumUID"_s, DbType::Int, 0, -1)
        .addInput(u"Delivery"_s, DbType::Int, 0, 0);
    m_db.callProcedure(order, main());
    // ID is the new acpt row's auid, used below to prove that the rollback removed the row.
    const int auid = order.output(u"ID"_s).toInt();
    ASSERT_GT(auid, 0);
    EXPECT_EQ(order.output(u"ReturnSerial"_s).toString().size(), 4);
    // Read inside the transaction: 5,000,000,000 is above 4,294,967,295, so the stored value
    // proves that all 64 bits arrived.
    EXPECT_EQ(scalarText(u"select TotalByte from acpt where auid="_s + sqlNumber(auid)), QString::number(bigSize));
    EXPECT_EQ(scalarText(u"select Tel from customer where userid='jeju1'"_s), u"000-rolled-back"_s);
    // Rolling back undoes the update, the insert and the procedure's row together, as the three
    // checks after it show.
    main().rollbackTransaction();
    EXPECT_FALSE(main().inTransaction());
    EXPECT_EQ(scalarText(u"select Tel from customer where userid='jeju1'"_s), u"064-752-3131"_s);
    EXPECT_EQ(scalarText(u"select count(*) from FavoriteTBL where Title='in transaction'"_s), u"0"_s);
    EXPECT_EQ(scalarText(u"select count(*) from acpt where auid="_s + sqlNumber(auid)), u"0"_s);

    main().beginTransaction();
    m_db.execute(main(), u"update customer set Tel='064-000-0000' where userid='jeju1'"_s);
    main().commitTransaction();
    // The committed value is read after closing and reopening, so it was not held only by the open
    // transaction.
    m_db.closeConnection();
    EXPECT_EQ(scalarText(u"select Tel from customer where userid='jeju1'"_s), u"064-000-0000"_s);

    // closing in the middle of a transaction does not commit it
    main().beginTransaction();
    m_db.execute(main(), u"update customer set Tel='lost' where userid='jeju1'"_s);
    m_db.closeConnection();
    // The closing did not commit: the value stays the one committed above.
    EXPECT_EQ(scalarText(u"select Tel from customer where userid='jeju1'"_s), u"064-000-0000"_s);
}

TEST_F(LabDatabase, RecordExistsOnTheSecondaryConnection)
{
    // Each check runs on the secondary connection and leaves it closed, as checked below.
    EXPECT_TRUE(m_db.recordExists(u"Customer"_s, u"userid"_s, u"studio1"_s, true));
    EXPECT_FALSE(m_db.recordExists(u"Customer"_s, u"userid"_s, u"nobody"_s, true));
    EXPECT_FALSE(m_db.recordExists(u"Customer"_s, u"userid"_s, u"x' or '1'='1"_s, true));  // a value, not SQL
    // A connection string can be passed, and the looked-up value may be a number.
    EXPECT_TRUE(m_db.recordExists(u"Customer"_s, u"UID"_s, 7, false, m_db.mainConnectionString()));
    EXPECT_FALSE(m_db.secondaryConnection().isOpen());

    // One cancelled and one live order are taken from the lab's own data rather than fixed
    // numbers.
    const QString cancelled = scalarText(u"select auid from acpt where canceldata+manualcancel<>0"_s);
    const QString live = scalarText(u"select auid from acpt where canceldata+manualcancel=0"_s);
    ASSERT_FALSE(cancelled.isEmpty());
    ASSERT_FALSE(live.isEmpty());
    // Extra condition text added to the lookup; its leading and trailing spaces keep it apart from
    // the SQL around it.
    const QString onlyCancelled = u" and (canceldata+manualcancel<>0) "_s;
    EXPECT_TRUE(m_db.recordExists(u"acpt"_s, u"auid"_s, cancelled, false, {}, onlyCancelled));
    EXPECT_FALSE(m_db.recordExists(u"acpt"_s, u"auid"_s, live, false, {}, onlyCancelled));
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(LabDatabase, ClientBalanceMatchesTheLabFunctions)
{
    UserContext user;
    user.UID = 7;
    user.adscode = u"3010018"_s;
    user.serverDate = u"2018-09-03"_s;
    // Expected values come straight from the lab's functions, called with the same UID, adscode
    // and date as the user above.
    const int points = scalarText(u"select dbo.FNCurPointForClient('7')"_s).toInt();
    const int amount = scalarText(u"select dbo.FNcurAmountForClient('3010018','2018-09-03')"_s).toInt();
    // Closed first, so clientBalance has to open a connection itself; the last check shows it
    // closes it again.
    m_db.closeConnection();
    EXPECT_EQ(m_db.clientBalance(DbGateway::BalanceKind::Points, user), points);
    EXPECT_EQ(m_db.clientBalance(DbGateway::BalanceKind::Amount, user), amount);
    EXPECT_FALSE(main().isOpen());
}
