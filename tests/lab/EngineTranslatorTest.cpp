// T-SQL batches through the engine: translation, results, types, names and errors.
#include "EngineTestSupport.h"

#include "cli/SqlCommand.h"

#include <sstream>

using namespace lab;
using labtest::execRaw;
using labtest::rowsText;

namespace {

// This raw SQLite script is run by SetUp through execRaw, all inside one BEGIN and COMMIT, and
// every text column carries COLLATE TSQL. The rows are chosen to give the results below.
// acptdetail holds qty 2 and 3 for auid 123, which sum to 5. uploadTBLSub holds files of 100 and
// 50 for upload 1, which sum to 150. CategorySpec row 2 has sizeunit 1 and wsize 20.32, which is 8
// after dividing by 2.54.
const char *const kTables = R"SQL(
BEGIN;
CREATE TABLE customer (UID INTEGER PRIMARY KEY AUTOINCREMENT, areacode char(3) COLLATE TSQL NOT NULL,
  customercode char(4) COLLATE TSQL NOT NULL, userid varchar(50) COLLATE TSQL, passwd varchar(50) COLLATE TSQL,
  customername varchar(50) COLLATE TSQL, Used int NOT NULL DEFAULT 0, PrePaymentDCRate float NOT NULL DEFAULT 0);
CREATE TABLE area (areacode char(3) COLLATE TSQL PRIMARY KEY, areatypecode char(2) COLLATE TSQL,
  paymentcode varchar(50) COLLATE TSQL);
CREATE TABLE CategorySpec (UID INTEGER PRIMARY KEY AUTOINCREMENT, CategoryA varchar(50) COLLATE TSQL NOT NULL,
  Specname varchar(50) COLLATE TSQL, Filter1 varchar(500) COLLATE TSQL, Wsize float, HSize float, SizeUnit int,
  used int, tmpused int, seq int);
CREATE TABLE CategorySpecItem (uid INTEGER PRIMARY KEY AUTOINCREMENT, CategorySpecUID int, PrintspecUID int,
  PrintQty int, Paper varchar(50) COLLATE TSQL);
CREATE TABLE SetAlbum (UID INTEGER PRIMARY KEY AUTOINCREMENT, AUID varchar(1000) COLLATE TSQL NOT NULL DEFAULT '');
CREATE TABLE acpt (AUID INTEGER PRIMARY KEY, CustomerUID int, canceldata int NOT NULL DEFAULT 0,
  manualcancel int NOT NULL DEFAULT 0, acptdate varchar(10) COLLATE TSQL, ordertype varchar(50) COLLATE TSQL,
  doc varchar(4000) COLLATE TSQL, usermemo varchar(4000) COLLATE TSQL, DeliveryCompany int,
  DeliveryNO varchar(50) COLLATE TSQL);
CREATE TABLE DeliverySearchURL (UID INTEGER PRIMARY KEY, searchurl varchar(500) COLLATE TSQL);
CREATE TABLE WebPostData (UID INTEGER PRIMARY KEY AUTOINCREMENT, AUID int, URL varchar(255) COLLATE TSQL,
  Postdata varchar(8000) COLLATE TSQL, ProductCompanyUID int, InputDate varchar(19) COLLATE TSQL, Status int);
CREATE TABLE CategoryUnitprice_3 (categoryUID int, customerUID int, KInd varchar(50) COLLATE TSQL, P_12 int);
CREATE TABLE acptdetail (uid INTEGER PRIMARY KEY AUTOINCREMENT, auid int, qty int);
CREATE TABLE uploadTBL (UID INTEGER PRIMARY KEY AUTOINCREMENT, UDate varchar(10) COLLATE TSQL,
  Doc varchar(4000) COLLATE TSQL);
CREATE TABLE uploadTBLSub (UID INTEGER PRIMARY KEY AUTOINCREMENT, PUID int, fname varchar(255) COLLATE TSQL, fsize int);
CREATE TABLE Category (UID INTEGER PRIMARY KEY AUTOINCREMENT, CategoryA varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
  CategoryB varchar(50) COLLATE TSQL NOT NULL DEFAULT '', CategoryC varchar(50) COLLATE TSQL NOT NULL DEFAULT '',
  seqc int, novisibleC int, Selectsize int);
CREATE TABLE CustomerViewCategoryDetail (CustomerUID int, CategoryA varchar(50) COLLATE TSQL,
  CategoryB varchar(50) COLLATE TSQL, CategoryC varchar(50) COLLATE TSQL);
CREATE TABLE popuptbl (uid INTEGER PRIMARY KEY AUTOINCREMENT, expiredate char(10) COLLATE TSQL, url varchar(255) COLLATE TSQL);
CREATE TABLE FavoriteTBL (UID INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(50) COLLATE TSQL);
CREATE TABLE CustomerPointTBL (uid INTEGER PRIMARY KEY AUTOINCREMENT, CustomerUID int, cDate char(10) COLLATE TSQL,
  cTime char(8) COLLATE TSQL, AddPoint int NOT NULL DEFAULT 0, AUID int, Doc varchar(255) COLLATE TSQL);

INSERT INTO customer (areacode, customercode, userid, passwd, customername, Used) VALUES
  ('301', '0018', 'studio1', 'Secret', '하늘 스튜디오', 0),
  ('301', '0000', 'base301', 'x', '지역 본점', 0),
  ('302', '0007', 'Studio2', 'pw', 'it''s studio', 1);
INSERT INTO area VALUES ('301', '01', 'PAY301'), ('302', '02', 'PAY302');
INSERT INTO CategorySpec (CategoryA, Specname, Filter1, Wsize, HSize, SizeUnit, used, tmpused, seq) VALUES
  ('액자', '8x10', '원목|메탈', 8, 10, 0, 1, 1, 2),
  ('액자', '20x15', '원목', 20.32, 15.2, 1, 1, 1, 1),
  ('액자', '숨김', '원목', 5, 7, 0, 0, 1, 3),
  ('앨범', '12x12', '', 12, 12, 0, 1, 1, 1);
INSERT INTO CategorySpecItem (CategorySpecUID, PrintspecUID, PrintQty, Paper) VALUES
  (41, 2, -1, '인디고'), (41, 1, 3, '일반'), (42, 1, 1, '일반');
INSERT INTO acpt (AUID, CustomerUID, canceldata, manualcancel, acptdate, ordertype, doc, usermemo, DeliveryCompany,
  DeliveryNO) VALUES
  (123, 1, 0, 0, '2018-09-01', '앨범', 'd', 'memo', 1, '555'),
  (124, 1, 1, 0, '2018-09-02', '액자', 'd', 'memo2', 9, ''),
  (125, 1, 0, 0, '2016-01-01', '출력', 'd', 'old', NULL, NULL);
INSERT INTO DeliverySearchURL VALUES (1, 'http://track/?no=송장번호');
INSERT INTO CategoryUnitprice_3 VALUES (57, 7, '스냅', 1200), (57, 8, '스냅', 1300);
INSERT INTO acptdetail (auid, qty) VALUES (123, 2), (123, 3), (124, 1);
INSERT INTO uploadTBL (UDate, Doc) VALUES ('2018-08-01', 'first'), ('2018-08-02', 'second');
INSERT INTO uploadTBLSub (PUID, fname, fsize) VALUES (1, 'a.pdf', 100), (1, 'b.pdf', 50), (2, 'c.pdf', 7);
INSERT INTO Category (CategoryA, CategoryB, CategoryC, seqc, novisibleC, Selectsize) VALUES
  ('앨범', '', '', 0, 0, 0), ('앨범', '커버', '가죽', 2, 0, 1), ('앨범', '커버', '린넨', 1, 0, 1),
  ('앨범', '커버', '비공개', 3, 1, 1), ('액자', '', '', 0, 0, 0), ('액자', '프레임', '원목', 1, 0, 1);
INSERT INTO CustomerViewCategoryDetail VALUES (7, '앨범', '커버', '가죽'), (7, '앨범', '커버', '린넨'),
  (7, '앨범', '커버', '비공개');
INSERT INTO popuptbl (expiredate, url) VALUES ('2018-09-03', 'a'), ('2018-09-02', 'b'), ('2019-01-01', 'c');
INSERT INTO FavoriteTBL (name) VALUES ('one'), ('two');
COMMIT;
)SQL";

// Each test gets an unseeded temporary lab. SetUp adds three functions and three procedures to the
// engine, takes one session, and then creates and fills the tables through raw SQLite, so every
// test starts from the same rows.
class EngineTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = labtest::openEngine(root.path());
        ASSERT_TRUE(engine);
        FunctionDef amount;
        amount.name = "fncurAmountForClient";
        amount.argCount = 2;
        amount.resultType = ColumnType::fromDeclaration("int");
        amount.body = [](sqlite3 *, const std::vector<Value> &args, const std::string &) {
            // Returns 15000 only when the first argument reads exactly '3010018', which is
            // customer 1's areacode '301' followed by customercode '0018'. Otherwise it returns 0,
            // and the second argument is ignored.
            return Value::integer(args[0].toText() == "3010018" ? 15000 : 0);
        };
        engine->addFunction(amount);
        FunctionDef concat;
        concat.name = "ConcatenateColsUpfile";
        concat.argCount = 1;
        concat.resultType = ColumnType::fromDeclaration("varchar(4000)");
        // Queries through the sqlite3 handle passed to the body and joins one upload's file names
        // in UID order with commas. Upload 1 gives 'a.pdf,b.pdf', and an upload without files
        // gives an empty string.
        concat.body = [](sqlite3 *db, const std::vector<Value> &args, const std::string &) {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT fname FROM uploadTBLSub WHERE PUID = ? ORDER BY UID", -1, &stmt, nullptr);
            sqlite3_bind_int64(stmt, 1, args[0].toInt());
            std::string out;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
            return Value::text(out);
        };
        engine->addFunction(concat);
        FunctionDef ratio;
        ratio.name = "FNRatio";
        ratio.argCount = 2;
        ratio.resultType = ColumnType::fromDeclaration("float");
        ratio.body = [](sqlite3 *, const std::vector<Value> &args, const std::string &) {
            // A divisor that converts to 0 throws 8134, the same number and text the error test
            // expects for the engine's own division by zero.
            if (args[1].toDouble() == 0)
                throw SqlError{8134, 16, 1, "Divide by zero error encountered.", "", 1};
            return Value::real(args[0].toDouble() / args[1].toDouble());
        };
        engine->addFunction(ratio);

        ProcedureDef property;
        property.name = "getCategoryProperty";
        // Param is filled in field order: name, type, output flag, value. DISTINCT leaves one row
        // for customer 7, whose three detail rows share one CategoryA.
        property.params = {Param{"@CustomerUID", ColumnType::fromDeclaration("int"), false, Value::null()}};
        property.body = [](ProcedureContext &ctx) {
            ctx.addResultSet(ctx.query("SELECT DISTINCT CategoryA FROM CustomerViewCategoryDetail WHERE CustomerUID = ?",
                                       {ctx.arg(0)}));
        };
        engine->addProcedure(property);
        ProcedureDef size;
        size.name = "GetRealOrderSize";
        size.params = {Param{"@AUID", ColumnType::fromDeclaration("int"), false, Value::null()},
                       Param{"@Paper", ColumnType::fromDeclaration("varchar(50)"), false, Value::null()}};
        size.body = [](ProcedureContext &ctx) {
            // Echoes its two converted arguments, so the text-call tests can see how each written
            // argument was bound.
            ctx.addResultSet(ctx.query("SELECT ? AS AUID, ? AS Paper", {ctx.arg(0), ctx.arg(1)}));
        };
        engine->addProcedure(size);
        ProcedureDef serial;
        serial.name = "maxSeqno";
        serial.params = {Param{"@UserID", ColumnType::fromDeclaration("varchar(20)"), false, Value::null()},
                         Param{"@Update", ColumnType::fromDeclaration("int"), false, Value::null()},
                         Param{"@maxseqno", ColumnType::fromDeclaration("char(4)"), true, Value::null()}};
        // An empty @UserID raises 'no user'. Otherwise the body inserts into FavoriteTBL, sets the
        // char(4) output, parameter index 2, to '0003', and returns @Update as the status, which
        // EXEC @rc = reads back.
        serial.body = [](ProcedureContext &ctx) {
            if (ctx.arg(0).toText().empty())
                ctx.raise("no user");
            ctx.exec("INSERT INTO FavoriteTBL (name) VALUES (?)", {ctx.arg(0)});
            ctx.setOutput(2, Value::text("0003"));
            ctx.setReturnStatus(ctx.arg(1).toInt());
        };
        engine->addProcedure(serial);

        session = engine->newSession();
        ASSERT_TRUE(session);
        execRaw(*session, kTables);
    }

    BatchOutcome run(const std::string &tsql)
    {
        return session->executeBatch(tsql);
    }

    // Rows of the first result set of a batch that must succeed.
    std::string rows(const std::string &tsql)
    {
        BatchOutcome r = run(tsql);
        EXPECT_TRUE(r.ok()) << tsql << "\n" << (r.error ? r.error->message : "");
        for (const auto &st : r.statements)
            if (!st.resultSets.empty())
                return rowsText(st.resultSets[0]);
        return "<no result set>";
    }

    ResultSet result(const std::string &tsql)
    {
        BatchOutcome r = run(tsql);
        EXPECT_TRUE(r.ok()) << tsql << "\n" << (r.error ? r.error->message : "");
        for (const auto &st : r.statements)
            if (!st.resultSets.empty())
                return st.resultSets[0];
        return {};
    }

    // Returns 0 when the batch succeeded. message is written only when an error came back.
    int errorOf(const std::string &tsql, std::string *message = nullptr)
    {
        BatchOutcome r = run(tsql);
        if (message && r.error)
            *message = r.error->message;
        return r.error ? r.error->number : 0;
    }

    labtest::TempLabRoot root;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Session> session;
};

// tsql is the batch. rows is its expected rowsText output, with '|' between columns, a newline
// between rows and NULL for a null value.
struct QueryCase {
    const char *tsql;
    const char *rows;
};

}  // namespace

// Every form of the client's own statements, with the rows they must give.
TEST_F(EngineTranslatorTest, ClientStatementsGiveTheirRows)
{
    // The clock is fixed at 2018-09-03 10:20:30, so style 112 gives 20180903 and style 120 the
    // dashed form. In the size case, row 1 has sizeunit 0 and keeps 8 and 10. Row 2 has sizeunit
    // 1: 20.32/2.54 is 8 and 15.2/2.54 is about 5.98, which Round with a nonzero third argument
    // truncates to 5.9. Ordering by seq puts row 2 first. AUID 124 has DeliveryCompany 9, which
    // matches no URL row, and an empty DeliveryNO, so both columns print empty.
    const QueryCase cases[] = {
        {"Select top 1 Specname from CategorySpec", "8x10"},
        {"select top 1 Specname from CategorySpec where CategoryA='액자' and used=1 order by seq", "20x15"},
        {"Select convert(char(08),getdate(),112) as cdate,convert(varchar(50),getdate(),120) as serverDate",
         "20180903|2018-09-03 10:20:30"},
        {"select convert(Char(10),getdate(),120), Right(convert(VarChar,getdate(),120),8)", "2018-09-03|10:20:30"},
        {"select case when b.sizeunit=0 then b.wsize else  convert(numeric(18,2),Round(b.wsize/2.54,1,-1)) end wsize,"
         "case when b.sizeunit=0 then b.hsize else convert(numeric(18,2),Round(b.hsize/2.54,1,-1)) end hsize "
         "from CategorySpec b where b.CategoryA='액자' and b.used=1 order by b.seq",
         "8|5.9\n8|10"},
        {"select distinct Specname,seq from CategorySpec where CategoryA='액자' and charindex('원목',Filter1)<>0 "
         "and used=1 and tmpused=1 order by seq",
         "20x15|1\n8x10|2"},
        {"select isnull(b.searchurl,''),a.DeliveryNO from acpt a left join DeliverySearchURL b on "
         "a.DeliveryCompany=b.UID where a.AUID=123",
         "http://track/?no=송장번호|555"},
        {"select isnull(b.searchurl,''),a.DeliveryNO from acpt a left join DeliverySearchURL b on "
         "a.DeliveryCompany=b.UID where a.AUID=124",
         "|"},
        {"select areacode+customercode adscode,customername,passwd,Used from customer where userid='studio1'",
         "3010018|하늘 스튜디오|Secret|0"},
        {"select UID from customer where areacode+customercode='3010000'", "2"},
        {"Select AUID From acpt Where auid = 123 and (canceldata+manualcancel<>0) ", ""},
        {"Select AUID From acpt Where auid = 124 and (canceldata+manualcancel<>0) ", "124"},
        {"select [P_12] from CategoryUnitprice_3 where categoryUID=57 and customerUID='7' and KInd='스냅'", "1200"},
        {"select a.UID,b.areatypecode,b.paymentcode from customer a inner join area b on a.areacode=b.areacode "
         "where a.userid='studio1'",
         "1|01|PAY301"},
        {"select a.PrintQty,b.Specname,c.seq from categoryspecitem a inner join categoryspec b on a.printspecuid=b.uid "
         "inner join Categoryspec c on a.printspecuid=c.uid Where CategorySpecUID =41 and a.PrintQty<>-1",
         "3|8x10|2"},
        {"select a.Paper from CategorySpecItem a where a.PrintQty=-1 order by a.uid", "인디고"},
        {"select distinct CategoryC,seqc from Category where CategoryA='앨범' and CategoryB='커버' and novisibleC=0 "
         "and categoryc in (select categoryc from CustomerViewCategoryDetail where CustomerUID=7 and "
         "CategoryA='앨범' and CategoryB='커버')order by seqc",
         "린넨|1\n가죽|2"},
        {"select min(uid) from category where categorya='앨범' group by categorya order by min(uid)", "1"},
        {"select sum(qty) from acptdetail where auid=123", "5"},
        {"select sum(qty) from acptdetail where auid=999", "NULL"},
        {"select distinct ordertype from acpt where acptdate between '2017-09-03' and '2018-09-03' and CustomerUID=1 "
         "order by ordertype",
         "액자\n앨범"},
        {"select url from popuptbl where expiredate>='2018-09-03' order by uid", "a\nc"},
        {"select dbo.fncurAmountForClient('3010018','2018-09-03')", "15000"},
        {"select dbo.FNcurAmountForClient('3010018','2018-09-03'), DBO.FNCURAMOUNTFORCLIENT('x', '')", "15000|0"},
        {"select '좌시작'", "좌시작"},
        {"select a.UID,A.UDate,dbo.ConcatenateColsUpfile(a.UID) Filename,a.Doc,(select sum(fsize) from uploadTBLSub "
         "where PUID=a.UID) FileSize from uploadTBL a order by UID",
         "1|2018-08-01|a.pdf,b.pdf|first|150\n2|2018-08-02|c.pdf|second|7"},
        {"select isnull(b.PrintQty,a.PrintQty)from CategorySpecItem a left join CategorySpecItem b on "
         "b.uid=a.uid+10 where a.uid=1",
         "-1"},
        {"select categorya from Category where CategoryA='앨범'  and selectsize=1  order by seqc", "앨범\n앨범\n앨범"},
    };
    // rows() also expects success, so a failing case reports its error message next to the
    // mismatch.
    for (const auto &c : cases)
        EXPECT_EQ(rows(c.tsql), c.rows) << c.tsql;
}

// The general subset beyond the client's statements.
TEST_F(EngineTranslatorTest, GeneralConstructs)
{
    // + adds only when both values are numbers and otherwise joins text. So 1 + 2 is 3, '1' + '2'
    // is '12', 'a' + 1 is 'a1', and customercode '0018' + 5 is '00185'. Integer division truncates
    // toward zero, so -7 / 2 is -3, while a decimal operand gives 3.5. round(-2.5, 0) is -3, away
    // from zero; round(2.675, 2) is 2.68; round(1234, -2) is 1200. len drops trailing blanks and
    // counts characters, so a two-character multi-byte text has length 2.
    const QueryCase cases[] = {
        // case-insensitive names and text, trailing blanks
        {"SELECT CUSTOMERNAME FROM CUSTOMER WHERE USERID = 'STUDIO1   '", "하늘 스튜디오"},
        {"select c.userid from Customer C where c.UserId = 'studio2' and C.passwd = 'PW'", "Studio2"},
        {"select count(*) from customer where customername like '%STUDIO%'", "1"},
        {"select count(*) from customer where customername like '하늘%'", "1"},
        {"select count(*) from customer where customername not like '[a-i]%'", "2"},
        {"select count(*) from customer where userid like 'studio_'", "2"},
        {"select userid from customer where upper(userid) = 'STUDIO2' or lower(userid) = 'base301' order by userid",
         "base301\nStudio2"},
        // ... for literals, variables and expressions too, not only columns
        {"select case when 'abc' = 'ABC  ' then 1 else 0 end, case when 'abc ' <> 'ABC' then 1 else 0 end,"
         " case when 'a' < 'B' then 1 else 0 end",
         "1|0|1"},
        {"declare @v varchar(10) = 'Abc' select case when @v = 'aBC   ' then 1 else 0 end,"
         " case when 'ABC' = @v then 1 else 0 end, case when @v in ('x', 'ABC ') then 1 else 0 end",
         "1|1|1"},
        {"select case when 'st' + 'udio1' = 'STUDIO1 ' then 1 else 0 end,"
         " case when upper('abc') = lower('ABC') + '  ' then 1 else 0 end,"
         " case when 'B' between 'a' and 'c' then 1 else 0 end",
         "1|1|1"},
        {"declare @u varchar(20) = 'STUDIO1  ' select customername from customer where userid = @u", "하늘 스튜디오"},
        {"select count(*) from customer where 'studio2 ' = userid", "1"},
        // + decides by the values
        {"select 1 + 2, '1' + '2', 'a' + 1, customercode + 5 from customer where UID = 1", "3|12|a1|00185"},
        {"select UID + Used from customer where UID = 3", "4"},
        {"select 7 / 2, 7.0 / 2, 7 % 3, -7 / 2", "3|3.5|1|-3"},
        {"select null + 'a', isnull(null, 'x'), coalesce(null, null, 3), nullif(1, 1)", "NULL|x|3|NULL"},
        // string functions
        {"select len('abc  '), len(''), len('한글'), left('abcdef', 2), right('abcdef', 2), substring('abcdef', 2, 3)",
         "3|0|2|ab|ef|bcd"},
        {"select substring('abc', 0, 2), ltrim('  a '), rtrim(' a  '), replace('aXbx', 'x', '-')", "a|a | a|a-b-"},
        {"select charindex('B', 'abcb'), charindex('b', 'abcb', 3), charindex('z', 'abc'), charindex('글', '한글')",
         "2|4|0|2"},
        {"select abs(-5), round(2.5, 0), round(-2.5, 0), round(1234, -2), round(15.2/2.54, 1, 1), round(2.675, 2)",
         "5|3|-3|1200|5.9|2.68"},
        {"select convert(int, '42'), convert(int, 7.9), cast('3.25' as float), convert(numeric(10,1), 2.25)",
         "42|7|3.25|2.3"},
        {"select convert(varchar(3), 'abcdef'), convert(char(5), 'ab') + '|', cast(12 as varchar), "
         "convert(varchar, convert(numeric(18,2), 8))",
         "abc|ab   ||12|8.00"},
        {"select convert(varchar(10), getdate(), 112), convert(varchar(30), getdate(), 121), year(getdate())",
         "20180903|2018-09-03 10:20:30.000|2018"},
        {"select dateadd(day, 30, '2018-09-03'), datediff(day, '2018-08-31', getdate()), "
         "convert(varchar(10), dateadd(month, 1, '2018-01-31'), 120)",
         "2018-10-03 00:00:00.000|3|2018-02-28"},
        // CASE, BETWEEN, IN, EXISTS, sub-queries
        {"select case Used when 0 then 'open' else 'closed' end from customer order by UID", "open\nopen\nclosed"},
        {"select UID from customer where UID between 2 and 3 and UID not in (3)", "2"},
        {"select UID from customer c where exists (select * from area a where a.areacode = c.areacode and "
         "a.areatypecode = '01') order by UID desc",
         "2\n1"},
        {"select UID from customer c where not exists (select 1 from acpt where CustomerUID = c.UID) order by 1",
         "2\n3"},
        {"select x.n from (select count(*) n from acpt) x", "3"},
        {"select (select max(AUID) from acpt) - 100", "25"},
        {"select top 2 AUID from acpt order by AUID desc", "125\n124"},
        {"select top (1) AUID from acpt where AUID > 123", "124"},
        // joins, grouping
        {"select a.AUID, count(d.uid) from acpt a left outer join acptdetail d on d.auid = a.AUID group by a.AUID "
         "having count(d.uid) > 0 order by a.AUID",
         "123|2\n124|1"},
        {"select c.*, 'x' from area c where c.areacode = '302'", "302|02|PAY302|x"},
        {"select avg(qty), avg(qty * 1.0), max(qty), min(qty) from acptdetail", "2|2|3|1"},
        {"select count(distinct auid) from acptdetail", "2"},
        {"select AUID from acpt union select 1 order by 1", "1\n123\n124\n125"},
        // literals, comments, blanks
        {"select 'it''s', N'한글', -1, - 2, 1.5e1 -- trailing comment", "it's|한글|-1|-2|15"},
        {"/* a /* nested */ comment */ select\n  1\n\t;", "1"},
        {"select 1 as [my col], 2 'quoted', x = 3", "1|2|3"},
        {"select @@TRANCOUNT", "0"},
    };
    // In the date cases, datediff counts 3 days from 2018-08-31 to the fixed 2018-09-03, and
    // adding a month to 2018-01-31 lands on 2018-02-28. avg over the int qty values 2, 3 and 1
    // gives the integer 2, and substring from position 0 for 2 characters yields just 'a'.
    for (const auto &c : cases)
        EXPECT_EQ(rows(c.tsql), c.rows) << c.tsql;
}

TEST_F(EngineTranslatorTest, ColumnNamesAndTypes)
{
    // Only an alias or a plain column gets a name; every other expression has an empty one.
    // areacode + customercode is varchar(7), the char(3) and char(4) lengths added together.
    // 3000000000 is beyond int, so it is bigint. A null literal is typed varchar(1).
    ResultSet rs = result("select a.UID, A.customername nm, areacode + customercode, convert(numeric(18,2), 8) w, "
                          "convert(char(10), getdate(), 120) d, getdate(), dbo.fncurAmountForClient('a', 'b'), "
                          "'abc', null, 3000000000, 1.5 from customer a where a.UID = 1");
    ASSERT_EQ(rs.columns.size(), 11u);
    const char *names[] = {"UID", "nm", "", "w", "d", "", "", "", "", "", ""};
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(rs.columns[i].name, names[i]) << i;
        // Every column reports nullable, even the primary key UID and the literals.
        EXPECT_TRUE(rs.columns[i].nullable);
    }
    EXPECT_EQ(rs.columns[0].type.declaration(), "int");
    EXPECT_EQ(rs.columns[1].type.declaration(), "varchar(50)");
    EXPECT_EQ(rs.columns[2].type.declaration(), "varchar(7)");
    EXPECT_EQ(rs.columns[3].type.declaration(), "numeric(18,2)");
    EXPECT_EQ(rs.columns[3].type.scale, 2);
    // A numeric value is carried as Real, so 8 converted to numeric(18,2) is a real number while
    // its column keeps scale 2.
    EXPECT_EQ(rs.rows[0][3].kind, Value::Kind::Real);
    EXPECT_EQ(rs.columns[4].type.declaration(), "char(10)");
    EXPECT_EQ(rs.columns[5].type.type, SqlType::DateTime);
    // getdate() yields datetime text with three digits of milliseconds.
    EXPECT_EQ(rs.rows[0][5].s, "2018-09-03 10:20:30.000");
    EXPECT_EQ(rs.columns[6].type.declaration(), "int");
    EXPECT_EQ(rs.columns[7].type.declaration(), "varchar(3)");
    EXPECT_EQ(rs.columns[8].type.declaration(), "varchar(1)");
    EXPECT_EQ(rs.columns[9].type.type, SqlType::BigInt);
    EXPECT_EQ(rs.columns[10].type.declaration(), "numeric(2,1)");   // a decimal literal, as written

    // a.* keeps the declared names and types; an empty result still has its columns
    rs = result("select a.*, b.paymentcode from customer a inner join area b on a.areacode = b.areacode where 1 = 0");
    ASSERT_EQ(rs.columns.size(), 9u);
    EXPECT_EQ(rs.columns[1].name, "areacode");
    EXPECT_EQ(rs.columns[1].type.declaration(), "char(3)");
    EXPECT_EQ(rs.columns[7].name, "PrePaymentDCRate");
    EXPECT_EQ(rs.columns[7].type.type, SqlType::Float);
    EXPECT_EQ(rs.columns[8].name, "paymentcode");
    EXPECT_TRUE(rs.rows.empty());
}

TEST_F(EngineTranslatorTest, DataChangesAndRowCounts)
{
    // The doubled apostrophe is stored as one, and the multi-byte text arrives as written.
    // rowCount is 1 because only AUID 123 matches.
    BatchOutcome r = run("update acpt set doc='새 문서',usermemo='it''s' where auid=123");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.statements.size(), 1u);
    EXPECT_EQ(r.statements[0].rowCount, 1);
    EXPECT_EQ(rows("select doc, usermemo from acpt where AUID = 123"), "새 문서|it's");

    // FavoriteTBL holds UIDs 1 and 2, so UID 5 matches nothing and gives rowCount 0 without an
    // error. DELETE without FROM is then accepted, and 'ONE' matches 'one' through the collation.
    r = run("delete from FavoriteTBL where UID=5");
    EXPECT_EQ(r.statements[0].rowCount, 0);
    r = run("DELETE FavoriteTBL WHERE name = 'ONE'");
    EXPECT_EQ(r.statements[0].rowCount, 1);

    // InputDate takes the fixed clock in style 120, and AUID + 1 reads back as 124.
    r = run("insert into WebPostData (AUID,URL,Postdata,ProductCompanyUID,InputDate) values "
            "(123,'http://p/','a=1&doc=it''s',130,convert(varchar(50),getdate(),120))");
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.statements[0].rowCount, 1);
    EXPECT_EQ(rows("select Postdata, InputDate, AUID + 1 from WebPostData"), "a=1&doc=it's|2018-09-03 10:20:30|124");

    // the point insert of the client: char(10) date and the time part of style 120
    ASSERT_TRUE(run("insert into CustomerPointTBL (CustomerUID,cDAte,cTime,AddPoint,AUID,Doc) values "
                    "(7,convert(Char(10),getdate(),120), Right(convert(VarChar,getdate(),120),8),300,123,"
                    "'주문번호:123 주문금액:10000x3%')")
                    .ok());
    EXPECT_EQ(rows("select cDate, cTime, AddPoint from CustomerPointTBL"), "2018-09-03|10:20:30|300");

    // text + in an update, CASE in SET
    ASSERT_TRUE(run("insert into SetAlbum (AUID) values ('')").ok());
    // The first update finds AUID empty and sets '123,'. The second finds '123,' and appends to
    // it, leaving '123,124,'. The table name is written as setAlbum, in another case from its
    // declaration.
    const char *append = "update setAlbum set AUID=case when AUID='' then '123,' else AUID + '123,' end where UID=1";
    ASSERT_TRUE(run(append).ok());
    ASSERT_TRUE(run("update setAlbum set AUID=case when AUID='' then '124,' else AUID + '124,' end where UID=1").ok());
    EXPECT_EQ(rows("select AUID from SetAlbum"), "123,124,");

    // INSERT … SELECT, UPDATE … FROM with a join, DELETE with a join
    r = run("insert into FavoriteTBL (name) select userid from customer where Used = 0");
    EXPECT_EQ(r.statements[0].rowCount, 2);
    // canceldata is 0 for AUID 123 and 125, both of customer 1, so their usermemo becomes that
    // customer's name, '/', and the ordertype. AUID 124 keeps memo2.
    r = run("update a set a.usermemo = c.customername + '/' + a.ordertype from acpt a inner join customer c on "
            "c.UID = a.CustomerUID where a.canceldata = 0");
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.statements[0].rowCount, 2);
    EXPECT_EQ(rows("select AUID, usermemo from acpt order by AUID"),
              "123|하늘 스튜디오/앨범\n124|memo2\n125|하늘 스튜디오/출력");
    // Only AUID 124 has canceldata 1, and it owns one detail row, so one of the three rows is
    // deleted.
    r = run("delete d from acptdetail d inner join acpt a on a.AUID = d.auid where a.canceldata = 1");
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.statements[0].rowCount, 1);
    EXPECT_EQ(rows("select count(*) from acptdetail"), "2");
    // += adds to Used, taking it from 0 to 1, and + on text appends to passwd, turning 'Secret'
    // into 'Secret!'.
    r = run("update customer set Used += 1, passwd = passwd + '!' where UID = 1");
    EXPECT_EQ(rows("select Used, passwd from customer where UID = 1"), "1|Secret!");
}

TEST_F(EngineTranslatorTest, IdentitiesAcrossBatches)
{
    // SetAlbum starts empty, so this row gets UID 1.
    ASSERT_TRUE(run("insert into SetAlbum (AUID) values ('')").ok());
    // a batch of its own inserted nothing: SCOPE_IDENTITY() is NULL there, @@IDENTITY is not
    EXPECT_EQ(rows("select Scope_identity(), @@IDENTITY"), "NULL|1");
    // Within the same batch, SCOPE_IDENTITY() sees the batch's own insert, UID 2.
    EXPECT_EQ(rows("insert into SetAlbum (AUID) values ('x') select SCOPE_IDENTITY(), @@identity"), "2|2");
    // inserts inside a procedure move @@IDENTITY only
    EXPECT_EQ(rows("insert into SetAlbum (AUID) values ('y'); exec maxSeqno 'u', 0, null; select scope_identity(), "
                   "@@identity"),
              "3|3");
    ASSERT_TRUE(run("insert into SetAlbum (AUID) values ('z') exec maxSeqno 'u2', 0, null").ok());
    EXPECT_EQ(rows("select @@identity"), "4");
    // another session has identities of its own
    auto other = engine->newSession();
    // The new session has made no insert, so its @@identity is NULL.
    BatchOutcome r = other->executeBatch("select @@identity");
    EXPECT_EQ(rowsText(r.statements[0].resultSets[0]), "NULL");
}

TEST_F(EngineTranslatorTest, ProcedureCallsWrittenAsText)
{
    // A batch that starts with a procedure name runs it without EXEC. The cases cover blanks
    // around the name, brackets, the dbo. prefix, named arguments in any order, an N'' literal, a
    // bare word taken as text ('Bare'), a declared variable as argument, and '12' converted to the
    // int 12.
    const QueryCase cases[] = {
        {"getCategoryProperty 7", "앨범"},
        {"  getcategoryproperty   7  ", "앨범"},
        {"[GetRealOrderSize] 123,'인디고'", "123|인디고"},
        {"[GetRealOrderSize] 123,''", "123|"},
        {"EXEC GetRealOrderSize @Paper='it''s', @AUID=-5", "-5|it's"},
        {"execute dbo.GetRealOrderSize '12', N'한'", "12|한"},
        {"exec GetRealOrderSize 5, Bare", "5|Bare"},
        {"declare @n int = 9 exec GetRealOrderSize @n, 'v'", "9|v"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows(c.tsql), c.rows) << c.tsql;

    // EXEC @rc = stores the return status, which is @Update's 5, and @s OUTPUT receives '0003'.
    // DECLARE adds no statement outcome, so there are two, the EXEC and the SELECT, and @s keeps
    // its declared char(4).
    BatchOutcome r = run("DECLARE @s char(4), @rc int\nEXEC @rc = maxSeqno @UserID='3010018', @Update=5, "
                         "@maxseqno=@s OUTPUT\nselect @s, @rc");
    ASSERT_TRUE(r.ok()) << r.error->message;
    ASSERT_EQ(r.statements.size(), 2u);
    EXPECT_TRUE(r.statements[0].isProcedure);
    EXPECT_EQ(r.statements[0].returnStatus, 5);
    ASSERT_EQ(r.statements[0].outputs.size(), 1u);
    EXPECT_EQ(r.statements[0].outputs[0].name, "@maxseqno");
    EXPECT_EQ(r.statements[0].outputs[0].value.s, "0003");
    EXPECT_EQ(rowsText(r.statements[1].resultSets[0]), "0003|5");
    EXPECT_EQ(r.statements[1].resultSets[0].columns[0].type.declaration(), "char(4)");

    // an OUTPUT argument of an undeclared variable takes the parameter's type
    r = run("exec maxSeqno 'a', 0, @o OUTPUT select @o");
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(rowsText(r.statements[1].resultSets[0]), "0003");

    std::string message;
    EXPECT_EQ(errorOf("NoSuchProc 1", &message), 2812);
    EXPECT_EQ(message, "Could not find stored procedure 'NoSuchProc'.");
    // With no arguments, @UserID is missing (201). 'b' does not convert to the int @Update (245).
    // An empty user reaches the body, which raises 50000.
    EXPECT_EQ(errorOf("exec maxSeqno"), 201);
    EXPECT_EQ(errorOf("exec maxSeqno 'a', 'b'", &message), 245);
    EXPECT_EQ(errorOf("exec maxSeqno '', 1, null", &message), 50000);
    EXPECT_EQ(message, "no user");
}

TEST_F(EngineTranslatorTest, VariablesAndControlFlow)
{
    // SET cuts 'abcdef' to varchar(3) 'abc', and @n goes from 2 to 2 * 10 = 20.
    EXPECT_EQ(rows("declare @x varchar(3), @n int = 2\nset @x = 'abcdef'\nset @n = @n * 10\nselect @x, @n"), "abc|20");
    // SELECT @c = count(*) assigns without returning rows, and @@rowcount after it is 1.
    EXPECT_EQ(rows("declare @c int select @c = count(*) from customer select @c, @@rowcount"), "3|1");
    // An assignment from zero rows leaves @m at 'none'.
    EXPECT_EQ(rows("declare @m varchar(50) = 'none' select @m = customername from customer where 1 = 0 select @m"),
              "none");
    EXPECT_EQ(rows("declare @i int = 3 if @i > 2 select 'big' else select 'small'"), "big");
    // The else block runs both selects, but rows() reports only the first, so 2 is expected.
    EXPECT_EQ(rows("if exists (select * from customer where userid = 'nobody') begin select 1 end else begin "
                   "select 2 select 3 end"),
              "2");
    // Session SET options of the kind a driver sends are all accepted, and the select after them
    // still runs.
    EXPECT_EQ(rows("SET NOCOUNT ON SET QUOTED_IDENTIFIER ON SET ANSI_NULLS, ANSI_WARNINGS ON SET TEXTSIZE 2147483647 "
                   "SET DATEFORMAT ymd SET TRANSACTION ISOLATION LEVEL READ COMMITTED select 1"),
              "1");
    // Parameters passed with the batch bind by name regardless of case, so @p2 finds @P2. @P1 is
    // 41, giving 42.
    BatchOutcome r = session->executeBatch("select @P1 + 1, @p2", {Param{"@P1", ColumnType::fromDeclaration("int"),
                                                                         false, Value::integer(41)},
                                                                   Param{"@P2", ColumnType::fromDeclaration("varchar(5)"),
                                                                         false, Value::text("t")}});
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(rowsText(r.statements[0].resultSets[0]), "42|t");
    // PRINT adds its joined text to infos instead of producing a result set.
    r = run("print 'hello' + ' there'");
    ASSERT_EQ(r.infos.size(), 1u);
    EXPECT_EQ(r.infos[0], "hello there");
    std::string message;
    EXPECT_EQ(errorOf("select @undeclared", &message), 137);
    EXPECT_EQ(message, "Must declare the scalar variable \"@undeclared\".");
}

TEST_F(EngineTranslatorTest, ErrorsComeBackAsSqlServerReportsThem)
{
    // Cases with a null message check only the number. 'selec 1' is taken as a call to a procedure
    // of that name, giving 2812. In 'select 1 getCategoryProperty 7' the name becomes a column
    // alias, and 7 is the unexpected token. 313 comes with one argument for a two-argument
    // function. 209 comes with areacode present in both joined tables. 536 comes with a negative
    // length for left.
    struct ErrorCase {
        const char *tsql;
        int number;
        const char *message;
    } cases[] = {
        {"select * from nowhere", 208, "Invalid object name 'nowhere'."},
        {"select nosuch from customer", 207, "Invalid column name 'nosuch'."},
        {"select a.nosuch from customer a", 207, "Invalid column name 'nosuch'."},
        {"select * fromm customer", 102, nullptr},
        {"select * from customer where", 102, "Incorrect syntax near 'where'."},
        {"selec 1", 2812, nullptr},
        {"select 1 getCategoryProperty 7", 102, "Incorrect syntax near '7'."},
        {"select 'unclosed", 105, nullptr},
        {"select dbo.NoSuchFn(1)", 4121, nullptr},
        {"select dbo.fncurAmountForClient(1)", 313, nullptr},
        {"select nosuchfn(1)", 195, "'nosuchfn' is not a recognized built-in function name."},
        {"select convert(int,'abc')", 245, "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"select cast('x1' as float)", 8114, "Error converting data type varchar to float."},
        {"select convert(numeric(18,2), 'abc')", 8114, nullptr},
        {"select 1/0", 8134, "Divide by zero error encountered."},
        {"select UID % 0 from customer", 8134, nullptr},
        {"select dbo.FNRatio(1, 0)", 8134, nullptr},
        {"insert into area values ('301', '01', 'dup')", 2627, nullptr},
        {"insert into customer (areacode) values ('999')", 515, nullptr},
        {"select UID from customer a inner join area b on a.areacode = b.areacode where areacode = '301'", 209,
         nullptr},
        {"commit", 3902, nullptr},
        {"rollback tran", 3903, nullptr},
        {"drop table customer", 102, nullptr},
        {"select @@nosuch", 137, nullptr},
        {"select left('abc', -1)", 536, nullptr},
    };
    for (const auto &c : cases) {
        std::string message;
        EXPECT_EQ(errorOf(c.tsql, &message), c.number) << c.tsql << " -> " << message;
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.tsql;
        }
    }
    // the line of the failing statement within the batch
    BatchOutcome r = run("select 1\n\nselect * from nowhere");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->line, 3);
    EXPECT_EQ(r.statements.size(), 1u);   // the first statement's rows still came
}

TEST_F(EngineTranslatorTest, FailuresLeaveNoPartialWork)
{
    // a statement failing half-way changes nothing
    EXPECT_EQ(errorOf("update acptdetail set qty = 10 / (qty - 1)"), 8134);
    EXPECT_EQ(rows("select qty from acptdetail order by uid"), "2\n3\n1");
    // '900' is a new key but '301' repeats one. Neither row stays, so area still has 2.
    EXPECT_EQ(errorOf("insert into area values ('900', '01', 'a'), ('301', '01', 'dup')"), 2627);
    EXPECT_EQ(rows("select count(*) from area"), "2");

    // autocommit: statements before the failing one stay
    EXPECT_EQ(errorOf("insert into FavoriteTBL (name) values ('kept')\nselect 1/0\ninsert into FavoriteTBL (name) "
                      "values ('never')"),
              8134);
    EXPECT_EQ(rows("select name from FavoriteTBL order by UID"), "one\ntwo\nkept");

    // an explicit transaction keeps nothing until COMMIT; ROLLBACK takes it all back
    BatchOutcome r = run("begin tran insert into FavoriteTBL (name) values ('t1') select @@trancount");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(session->inTransaction());
    EXPECT_EQ(errorOf("insert into area values ('301', '01', 'dup')"), 2627);
    EXPECT_TRUE(session->inTransaction());
    auto other = engine->newSession();
    EXPECT_EQ(rowsText(other->executeBatch("select count(*) from FavoriteTBL").statements[0].resultSets[0]), "3");
    ASSERT_TRUE(run("ROLLBACK TRANSACTION").ok());
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(rows("select count(*) from FavoriteTBL"), "3");
    ASSERT_TRUE(run("BEGIN TRANSACTION\ninsert into FavoriteTBL (name) values ('t2')\nCOMMIT TRAN").ok());
    EXPECT_EQ(rowsText(other->executeBatch("select count(*) from FavoriteTBL").statements[0].resultSets[0]), "4");

    // implicit transactions, as a driver with autocommit off asks for them
    ASSERT_TRUE(run("SET IMPLICIT_TRANSACTIONS ON").ok());
    // With IMPLICIT_TRANSACTIONS ON the insert opens a transaction, count 1, which the conditional
    // ROLLBACK undoes. So 't3' is gone and the count stays 4.
    ASSERT_TRUE(run("insert into FavoriteTBL (name) values ('t3')").ok());
    EXPECT_EQ(session->transactionCount(), 1);
    ASSERT_TRUE(run("IF @@TRANCOUNT > 0 ROLLBACK").ok());
    ASSERT_TRUE(run("SET IMPLICIT_TRANSACTIONS OFF").ok());
    EXPECT_EQ(rows("select count(*) from FavoriteTBL"), "4");
}

TEST_F(EngineTranslatorTest, HostileTextIsStoredAsTypedOrRefused)
{
    // each attempt is refused with the error SQL Server gives, and none of it ran
    const struct {
        const char *sql;
        int number;
    } attempts[] = {
        {"select * from customer where userid='x' or '1'='1'; drop table customer--'", 102},
        {"select * from customer; exec('delete from customer')", 102},
        {"select userid from customer where 1 = 0 union select name from sqlite_master", 208},
        {"select count(*) from sqlite_schema", 208},
        {"delete from sqlite_sequence", 208},
        {"select sqlite_version()", 195},
        {"attach database '/tmp/x.db' as x", 102},
        {"pragma writable_schema = 1", 102},
        {"select * from customer where userid = \"studio1\"", 207},
    };
    for (const auto &a : attempts)
        EXPECT_EQ(errorOf(a.sql), a.number) << a.sql;
    EXPECT_EQ(rows("select count(*) from customer"), "3");

    // apostrophes and would-be statements inside literals are just text
    const char *literal = "x'); delete from customer; --";
    std::string quoted;
    // Each apostrophe is doubled, as a T-SQL literal needs, so the whole text stays one literal.
    // It is stored unchanged as UID 3, after UIDs 1 and 2.
    for (const char *p = literal; *p; ++p)
        quoted += *p == '\'' ? std::string("''") : std::string(1, *p);
    ASSERT_TRUE(run("insert into FavoriteTBL (name) values ('" + quoted + "')").ok());
    EXPECT_EQ(rows("select name from FavoriteTBL where UID = 3"), literal);
    EXPECT_EQ(rows("select count(*) from customer where customername = 'it''s studio'"), "1");
    EXPECT_EQ(rows("select count(*) from customer"), "3");
}

TEST_F(EngineTranslatorTest, TranslationsAreReusedAcrossSessions)
{
    const char *sql = "select userid from customer where UID = @P1";
    auto other = engine->newSession();
    // The same text with @P1 from 1 to 3 must give the same rows in both sessions. A Param with a
    // default ColumnType still binds, and 2 gives 'base301'.
    for (int i = 1; i <= 3; ++i) {
        Param p{"@P1", ColumnType::fromDeclaration("int"), false, Value::integer(i)};
        BatchOutcome a = session->executeBatch(sql, {p});
        BatchOutcome b = other->executeBatch(sql, {p});
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(rowsText(a.statements[0].resultSets[0]), rowsText(b.statements[0].resultSets[0]));
    }
    EXPECT_EQ(rowsText(other->executeBatch(sql, {Param{"@P1", {}, false, Value::integer(2)}})
                           .statements[0]
                           .resultSets[0]),
              "base301");
    // more distinct texts than the caches hold: old ones are dropped and prepared again
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(rows("select " + std::to_string(i) + " + UID from customer where UID = 1"), std::to_string(i + 1));
    // This reruns the i = 0 text after 700 other texts were prepared, and it still gives 0 + 1 =
    // 1.
    EXPECT_EQ(rows("select 0 + UID from customer where UID = 1"), "1");
}

TEST_F(EngineTranslatorTest, OversizedOrTwistedTextIsRefusedNotFatal)
{
    // 5000 nested parentheses, a chain of 20000 '+1' terms and 2000 stacked NOTs each come back as
    // error 191. A varchar length too large to hold is a syntax error, 102.
    std::string nested = "select " + std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(errorOf(nested), 191);
    std::string chain = "select 1";
    for (int i = 0; i < 20000; ++i)
        chain += "+1";
    EXPECT_EQ(errorOf(chain), 191);
    std::string nots = "select 1 where ";
    for (int i = 0; i < 2000; ++i)
        nots += "not ";
    EXPECT_EQ(errorOf(nots + "1=1"), 191);
    EXPECT_EQ(errorOf("select convert(varchar(99999999999), 'a')"), 102);
    // a pattern that would take exponential time with naive backtracking
    std::string like;
    for (int i = 0; i < 30; ++i)
        like += "%a";
    // The pattern is thirty '%a' followed by '%b', matched against 5000 'a' characters. Without a
    // 'b' the count is 0, and with 'b' appended it is 1.
    EXPECT_EQ(rows("select count(*) where replicate('a', 5000) like '" + like + "%b'"), "0");
    EXPECT_EQ(rows("select count(*) where replicate('a', 5000) + 'b' like '" + like + "%b'"), "1");
    // variable names with characters SQLite parameters do not take
    EXPECT_EQ(rows("declare @a#b int = 1, @c$d int = 2, @e@f int = 3 select @a#b + @C$D + @e@f"), "6");
}

// ISNULL gives its first argument's type: the replacement converts to it when it is used.
TEST_F(EngineTranslatorTest, IsnullTakesTheTypeOfItsFirstArgument)
{
    // ProductAUID is added as int and is NULL in every row. The new WebPostData row for AUID 123
    // has Status 2, and AUID 124 has no WebPostData row, so its joined columns are NULL.
    execRaw(*session, "ALTER TABLE WebPostData ADD ProductAUID int");
    ASSERT_TRUE(run("insert into WebPostData (AUID, ProductCompanyUID, Status) values (123, 99, 2)").ok());
    struct TypedCase {
        const char *tsql;
        const char *rows;
        const char *declaration;   // of the first result column
    };
    // '' converts to int 0, 2.7 to int 2, and '7' goes unused because DeliveryCompany is 1. For
    // the varchar(50) column, 0 becomes '0'. In the area case, ordertype matches no areacode, so
    // char(2) pads '9' to '9 ' and cuts 'long' to 'lo'. '1.5' becomes the float 1.5 because
    // DeliveryCompany 9 matches no customer.
    const TypedCase cases[] = {
        // the client's partner check: int, text and int again
        {"select isnull(b.ProductAUID,'') ProductAUID,isnull(c.Customername,'') ProductCompanyname,"
         "isnull(b.Status,0) Status from Acpt a left join WebPostData b on a.AUID=b.AUID left join Customer c on "
         "b.ProductCompanyuid=c.UID Where a.AUID = 124",
         "0||0", "int"},
        {"select isnull(b.ProductAUID,''), isnull(b.Status,0) from Acpt a left join WebPostData b on a.AUID=b.AUID "
         "Where a.AUID = 123",
         "0|2", "int"},
        {"select isnull(DeliveryCompany, '') from acpt where AUID = 125", "0", "int"},
        {"select isnull(a.DeliveryCompany, 2.7) from acpt a where a.AUID = 125", "2", "int"},
        {"select isnull(a.DeliveryCompany, '7') from acpt a where a.AUID = 123", "1", "int"},
        {"select isnull(a.DeliveryNO, '') from acpt a where a.AUID = 125", "", "varchar(50)"},
        {"select isnull(a.DeliveryNO, 0) from acpt a where a.AUID = 125", "0", "varchar(50)"},
        // char(2): the replacement is cut and padded to it
        {"select isnull(b.areatypecode, '9'), isnull(b.areatypecode, 'long') from acpt a left join area b "
         "on b.areacode = a.ordertype where a.AUID = 123",
         "9 |lo", "char(2)"},
        {"select isnull(c.PrePaymentDCRate, '1.5') from acpt a left join customer c on c.UID = a.DeliveryCompany "
         "where a.AUID = 124",
         "1.5", "float"},
        {"select isnull(convert(int, null), ''), isnull(isnull(DeliveryCompany, null), '') from acpt where AUID = 125",
         "0|0", "int"},
        // an outer query's table seen from a sub-query
        {"select (select top 1 isnull(a.DeliveryCompany, '') from area) from acpt a where a.AUID = 125", "0", "int"},
    };
    for (const auto &c : cases) {
        ResultSet rs = result(c.tsql);
        EXPECT_EQ(rowsText(rs), c.rows) << c.tsql;
        ASSERT_FALSE(rs.columns.empty()) << c.tsql;
        EXPECT_EQ(rs.columns[0].type.declaration(), c.declaration) << c.tsql;
    }
    // Named ISNULL columns keep their first argument's type, varchar(50) and int, and the int
    // value is carried as Int.
    ResultSet rs = result("select isnull(c.Customername,'') n, isnull(b.Status,0) s from Acpt a left join WebPostData b "
                          "on a.AUID=b.AUID left join Customer c on b.ProductCompanyuid=c.UID Where a.AUID = 124");
    ASSERT_EQ(rs.columns.size(), 2u);
    EXPECT_EQ(rs.columns[0].type.declaration(), "varchar(50)");
    EXPECT_EQ(rs.columns[1].type.declaration(), "int");
    EXPECT_EQ(rs.rows[0][1].kind, Value::Kind::Int);

    // the converted replacement is what conditions and updates see
    EXPECT_EQ(rows("select count(*) from acpt where isnull(DeliveryCompany, '') = 0"), "1");
    // The update writes the converted 0, so DeliveryNO reads '0'.
    ASSERT_TRUE(run("update acpt set DeliveryNO = isnull(DeliveryCompany, '') where AUID = 125").ok());
    EXPECT_EQ(rows("select DeliveryNO from acpt where AUID = 125"), "0");

    // a replacement that does not convert fails only where it is taken
    std::string message;
    // 'abc' cannot become an int. AUID 125 needs the replacement and fails with 245. AUID 123 has
    // DeliveryCompany 1, so there the replacement is never converted.
    EXPECT_EQ(errorOf("select isnull(a.DeliveryCompany, 'abc') from acpt a where a.AUID = 125", &message), 245);
    EXPECT_EQ(message, "Conversion failed when converting the varchar value 'abc' to data type int.");
    EXPECT_EQ(rows("select isnull(a.DeliveryCompany, 'abc') from acpt a where a.AUID = 123"), "1");
}

// Decimal literals and numeric(p,s) keep their scale; CASE results follow type precedence.
TEST_F(EngineTranslatorTest, NumericScaleAndCaseTypes)
{
    struct TypeCase {
        const char *expression;
        const char *declaration;
    };
    // A decimal literal's precision counts its digits, and its scale counts those after the point.
    // So 8.00 is numeric(3,2), -1.5 is numeric(2,1) without the sign, and 0.5 is numeric(1,1)
    // without the leading zero; an exponent makes it float. Mixing int with 1.5 gives
    // numeric(11,1): ten integer digits for int plus one digit of scale.
    const TypeCase cases[] = {
        {"8.00", "numeric(3,2)"},
        {"-1.5", "numeric(2,1)"},
        {"0.5", "numeric(1,1)"},
        {"1.5e1", "float"},
        {"convert(numeric(18,2), 8)", "numeric(18,2)"},
        {"isnull(convert(numeric(18,2), null), 1)", "numeric(18,2)"},
        // float beats numeric, numeric beats int (keeping every integer digit and the scale)
        {"case when b.sizeunit=0 then b.wsize else convert(numeric(18,2),Round(b.wsize/2.54,1,-1)) end", "float"},
        {"case when b.sizeunit=0 then 1 else convert(numeric(18,2), b.wsize) end", "numeric(18,2)"},
        {"case when b.sizeunit=0 then 1.5 else b.seq end", "numeric(11,1)"},
        {"case when b.sizeunit=0 then b.seq else null end", "int"},
        {"case when b.sizeunit=0 then 1.5e0 else convert(numeric(18,2), 2) end", "float"},
    };
    for (const auto &c : cases) {
        // Every expression is evaluated on CategorySpec row 2, whose sizeunit is 1.
        std::string tsql = std::string("select ") + c.expression + " from CategorySpec b where b.UID = 2";
        ResultSet rs = result(tsql);
        ASSERT_EQ(rs.columns.size(), 1u) << tsql;
        EXPECT_EQ(rs.columns[0].type.declaration(), c.declaration) << tsql;
    }

    // the client's sizes: every row a float, whichever branch gave it
    ResultSet rs = result("select case when b.sizeunit=0 then b.wsize else convert(numeric(18,2),Round(b.wsize/2.54,1,-1)) "
                          "end wsize from CategorySpec b where b.CategoryA='액자' and b.used=1 order by b.seq");
    // Row 2 gives 20.32/2.54 = 8 through the numeric branch, and row 1 gives its wsize 8. Both
    // come back as Real in a float column.
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(rs.columns[0].type.type, SqlType::Float);
    EXPECT_EQ(rowsText(rs), "8\n8");
    EXPECT_EQ(rs.rows[0][0].kind, Value::Kind::Real);

    // printed with their scale by the lab's sql command
    std::istringstream in("select convert(numeric(18,2), 8) w, 8.50 x, 2.5e0 y\n");
    std::ostringstream out, err;
    EXPECT_EQ(runSqlScript({root.path(), "2018-09-03 10:20:30"}, in, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "w\tx\ty\n8.00\t8.50\t2.5\n(1 row affected)\n");
}
