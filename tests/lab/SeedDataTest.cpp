// The lab database a fresh lab folder starts with: every table the client reads, and demo
// data that holds each login case, each special catalog group and a consistent history.
#include "engine/Engine.h"
#include "procedures/LabCatalog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

// Fixed lab date used twice: as the engine clock at 10:00:00 in SetUpTestSuite and as the seed
// date of the in-memory copies. The history checks hard-code '2024-05-15', so that text and this
// one must change together.
constexpr const char *kToday = "2024-05-15";

// Folds letters to lower case one byte at a time. The cast to unsigned char keeps bytes of
// non-ASCII text, such as the Korean group names, valid arguments for std::tolower.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Minimal stand-in for the engine's collation, for seeding a bare connection.
int compareFolded(void *, int n1, const void *p1, int n2, const void *p2)
{
    // The byte counts give the lengths, since SQLite collation input is not NUL-terminated.
    // Trailing blanks are dropped and case is folded before comparing, so "Abc  " and "abc"
    // compare equal (0); the sign of std::string::compare is the order. The first parameter is the
    // user pointer, registered here as nullptr and never read.
    std::string a(static_cast<const char *>(p1), size_t(n1)), b(static_cast<const char *>(p2), size_t(n2));
    while (!a.empty() && a.back() == ' ')
        a.pop_back();
    while (!b.empty() && b.back() == ' ')
        b.pop_back();
    return lower(a).compare(lower(b));
}

// Builds a seeded database on its own in-memory connection, apart from the engine's lab folder.
// The caller owns the handle and must sqlite3_close it.
sqlite3 *seededMemoryDb(const std::string &today)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // Registered before the schema and seed run, so the TSQL collation the text columns name is
    // known on this bare connection.
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, compareFolded, nullptr);
    lab::createSchema(db);
    lab::seedDemoLab(db, today);
    return db;
}

// Rows of a query as texts ("" for NULL).
std::vector<std::vector<std::string>> rows(sqlite3 *db, const std::string &sql)
{
    // Every column comes back as text, so numbers read in SQLite's text form: a REAL rate of 10
    // reads "10.0", as the discount check below expects.
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt *st = nullptr;
    // A statement that fails to prepare records a non-fatal test failure naming the SQL and
    // SQLite's message, then yields no rows, so the calling test goes on.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return out;
    }
    // Stepping stops at the first result that is not a row, normally SQLITE_DONE.
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char *t = sqlite3_column_text(st, i);
            // A NULL reads as an empty string, so NULL and '' look the same to callers.
            row.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
}

std::string scalar(sqlite3 *db, const std::string &sql)
{
    auto r = rows(db, sql);
    // Returns the first column of the first row. A query with no rows gives the marker "<no row>",
    // which differs from the "" a NULL yields; the price checks rely on it to tell a missing price
    // row from a found one.
    return r.empty() || r[0].empty() ? std::string("<no row>") : r[0][0];
}

std::string dump(sqlite3 *db)
{
    std::string out;
    for (const auto &t : rows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
        out += "#" + t[0] + "\n";
        // The table name is put in double quotes so the SELECT works whatever characters the name
        // holds.
        for (const auto &r : rows(db, "SELECT * FROM \"" + t[0] + "\""))
            for (const auto &v : r)
                out += v + "|";
    }
    return out;
}

// Opens one engine and one session for the whole suite on a fresh temporary lab folder. Every test
// reads that seeded folder through db(), except the determinism test, which seeds its own
// in-memory databases. The tests only read, so they do not depend on their order.
class SeedDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent test processes apart. remove_all clears anything left
        // from an earlier run with the same id, so the engine starts from an empty folder.
        root = std::filesystem::temp_directory_path() / ("quillaro-seed-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::string error;
        // The engine's clock is kToday at 10:00:00, so the dates it seeds match the kToday queries
        // below. On failure the error text filled by open is shown.
        engine = lab::Engine::open(lab::labEngineOptions(root.string(), std::string(kToday) + " 10:00:00"), &error).release();
        ASSERT_NE(engine, nullptr) << error;
        session = engine->newSession().release();
        ASSERT_NE(session, nullptr);
    }
    static void TearDownTestSuite()
    {
        // The session is deleted before the engine that created it, and the folder is deleted
        // last.
        delete session;
        delete engine;
        std::filesystem::remove_all(root);
    }
    // This is the session's raw connection, the one the contract checks run their SQL against.
    static sqlite3 *db() { return session->db(); }

    static inline std::filesystem::path root;
    static inline lab::Engine *engine = nullptr;
    static inline lab::Session *session = nullptr;
};

TEST_F(SeedDataTest, SeedIsDeterministicAndFollowsTheLabDate)
{
    // Two seeds of the same date must be identical cell for cell. A third seed uses a later date
    // to show which dates move.
    sqlite3 *a = seededMemoryDb(kToday);
    sqlite3 *b = seededMemoryDb(kToday);
    sqlite3 *later = seededMemoryDb("2025-01-02");
    EXPECT_EQ(dump(a), dump(b));
    // The newest order falls on the seed date in both cases.
    EXPECT_EQ(scalar(a, "SELECT max(AcptDate) FROM Acpt"), kToday);
    EXPECT_EQ(scalar(later, "SELECT max(AcptDate) FROM Acpt"), "2025-01-02");
    // Historic orders keep their dates; recent ones move with the clock (month and year turns).
    EXPECT_EQ(scalar(later, "SELECT min(AcptDate) FROM Acpt"), "2018-09-03");
    // A recent set-album order of customer 7 moves with the clock and lands on 2024-11-23 when the
    // seed date is 2025-01-02.
    EXPECT_EQ(scalar(later, "SELECT AcptDate FROM Acpt WHERE OrderType='세트앨범' AND CustomerUID=7 LIMIT 1"),
              "2024-11-23");
    for (sqlite3 *db : {a, b, later})
        sqlite3_close(db);
    // A date not written as YYYY-MM-DD is expected to raise lab::SqlError from seeding.
    EXPECT_THROW(seededMemoryDb("15.05.2024"), lab::SqlError);
}

// Every table and column the client names, with the stand-in tables the procedures use.
TEST_F(SeedDataTest, EveryContractTableHasItsColumns)
{
    const std::map<std::string, std::vector<std::string>> contract = {
        {"customer",
         {"UID", "areacode", "customercode", "userid", "passwd", "customername", "Used", "selfCompany", "zip", "Addr1",
          "Addr2", "Tel", "Htel", "Email", "noviewUnitprice", "MustPayment", "UsedPoint", "RestraintOrder",
          "RestraintAdd", "disableOrder", "disableOrderAlert", "noprintview", "Bank", "PaymentAddPointPercent",
          "EnableWorksheetPrint", "OnlyNoCutSize", "noPrintProduct", "OrderStop", "PrePaymentDCRate",
          "PrePaymentAddPercent", "Deliverycourse", "BasicTab", "OrderStopMsg", "StartPage", "VatCustomerName", "RegID",
          "Fax", "BStatus", "BItems", "Owner"}},
        {"area", {"areacode", "areatypecode", "paymentcode"}},
        {"Companyinfo",
         {"LabCompany", "RegNO", "Owner", "Tel", "Addr1", "Addr2", "DeliveryURL", "FreeDeliveryAmount",
          "DeliveryAmount", "BankName1", "BankAccount1", "BankDepositor1", "BankName2", "BankAccount2",
          "BankDepositor2", "OutsourcingPrint", "Ordercanceltime", "DirectOutsourcing", "UsedNoGrossy", "Tolerance"}},
        {"Category",
         {"UID", "CategoryA", "CategoryB", "CategoryC", "CategoryD", "seqa", "seqb", "seqc", "seqd", "noVisibleB",
          "novisibleC", "SelectColor", "SelectSize", "UnitprCalType", "ProductImage", "filter1", "filter2",
          "LocalImagePath", "NeedTime", "EditNeedTime", "ImageTrans", "OnlyPrint", "NoneAmountOrder", "noVisibleA",
          "ImageBoard"}},
        {"CategorySpec",
         {"UID", "newUID", "CategoryA", "CategoryB", "CategoryC", "SpecCode", "SpecName", "Cotting", "NonespecSize",
          "Wsize", "HSize", "SizeUnit", "used", "tmpused", "seq", "filter1", "Filter2", "ProductImage",
          "LocalImagePath"}},
        {"CategorySpecItem", {"uid", "CategorySpecUID", "PrintspecUID", "PrintQty", "Paper"}},
        {"CustomerViewCategoryDetail", {"CustomerUID", "CategoryA", "CategoryB", "CategoryC"}},
        {"customerdcratedetail", {"CustomerUID", "categoryA", "categoryB", "categoryC", "dcrate"}},
        {"CustomerCategoryDeliveryDetail",
         {"CustomerUID", "categoryA", "categoryB", "categoryC", "Needtime", "EditNeedtime"}},
        {"FavoriteTBL", {"UID", "CustomerUID", "Title", "AUID"}},
        {"Acpt",
         {"AUID", "CustomerUID", "AcptID", "Aserial", "Old_UID", "FileCount", "PkgCount", "AcptType", "curStatus",
          "DeliveryMethod", "OrderDC", "SetAlbumUID", "Delivery", "TotalByte", "Doc", "UserMemo", "SendDate", "EndDate",
          "AcptDate", "OrderType", "OrderName", "OrderTel", "OrderZip", "OrderAddr1", "OrderAddr2", "NeedTime",
          "CFolder", "EstimateDate", "OutDate", "bPrint", "bPrint1", "CancelData", "ManualCancel", "DeliveryCompany",
          "DeliveryNO", "workmemo", "WorksheetPrinted", "DC", "sflg"}},
        {"AcptFile",
         {"uid", "AUID", "OrgfileName", "FileName", "FileByte", "SpecCode", "Qty", "ImageFull", "Grossy", "Border",
          "Cotting", "Edit", "Reprint", "ReprintCode", "Doc", "noneSpecSizeH", "noneSpecSizeV", "noneSpecSizeInchCm",
          "FullPath", "DPI", "Paper"}},
        {"AcptDetail",
         {"UID", "AUID", "CategoryA", "CategoryB", "CategoryC", "Speccode", "SpecUID", "noneSpecSizeInchCm",
          "noneSpecSizeH", "noneSpecSizeV", "Amount", "Qty", "Unitpr", "UnitprB", "CotQty", "CotUnitpr", "CotUnitprB",
          "EditUnitpr", "EditUnitprB", "CotKind", "EditKind"}},
        {"SetAlbum", {"UID", "AUID"}},
        {"acptSettleINFO",
         {"uid", "auid", "Amount", "DC", "SettleAmount", "PayMethod", "ReturnID", "ReturnInfo1", "ReturnInfo2",
          "ReturnInfo3", "ReturnInfo4", "ReturnInfo5", "PaymentErrorUID", "InputDate"}},
        {"chkpaymenterror", {"UID", "ReturnUID"}},
        {"CustomerPointTBL", {"uid", "CustomerUID", "cDate", "cTime", "AddPoint", "RemovePoint", "AUID", "Doc"}},
        {"WebPostData",
         {"UID", "AUID", "URL", "Postdata", "ProductCompanyUID", "InputDate", "Status", "RetMsg", "ProductAUID"}},
        {"Process", {"UID", "Process", "seq"}},
        {"DeliverySearchURL", {"UID", "searchurl"}},
        {"uploadTBL", {"UID", "UDate", "Doc"}},
        {"uploadTBLSub", {"UID", "PUID", "fname", "fsize"}},
        {"popuptbl", {"uid", "expiredate", "width", "height", "url"}},
        {"EmployeeCategorylist", {"EmployeeCode", "CategoryUID"}},
        {"AcptSub", {"AUID", "OrderType", "Item", "Amount"}},
        {"AcptProcess", {"AUID", "ProcessUID", "seq", "ProcessDate", "ProcessTime"}},
        {"AcptPayment", {"AUID", "Amount", "Flag"}},
        {"Income",
         {"UID", "IDate", "areacode", "CustomerCode", "Income", "DC", "IncomeType", "DataFlag", "SettlementUID", "Doc",
          "PaymentErrorUID", "UserID", "curStatus"}},
        {"PrePayment",
         {"CustomerUID", "Amount", "AddPoint", "ReturnID", "ReturnInfo1", "ReturnInfo5", "PointFlag", "cDate", "Flag"}},
        {"ClientUpload", {"UID", "CustomerUID", "ASerial", "Sequenceno", "Sendmemo", "Uploaddate", "DownComplit"}},
        {"ClientUploadSub", {"UID", "PUID", "Upfilename", "Upfilesize", "UpFolder", "Fetched"}},
        {"TmpSales", {"CustomerUID", "AUID", "SDate", "Item", "TmpAmount", "DC"}},
    };
    for (const auto &[table, columns] : contract) {
        std::set<std::string> present;
        for (const auto &r : rows(db(), "SELECT name FROM pragma_table_info('" + table + "')"))
            present.insert(r[0]);
        // A missing table stops this test at once, while each missing column is reported on its
        // own and the test goes on.
        ASSERT_FALSE(present.empty()) << "missing table " << table;
        for (const std::string &column : columns)
            EXPECT_TRUE(present.count(column)) << table << "." << column << " (spelled as the client spells it)";
    }
}

// Declared types are SQL Server's so that result columns report them, every text column
// compares with the lab's collation, and the flags read without a null check are NOT NULL.
TEST_F(SeedDataTest, ColumnsUseSqlServerTypesAndTheLabCollation)
{
    // These are the only non-text declared types allowed. They are compared after lower-casing, so
    // "INT" and "int" both pass.
    const std::set<std::string> plain = {"int", "bigint", "float", "real", "integer"};
    // SQLite's internal tables are skipped, since their types are not part of the contract.
    for (const auto &t : rows(db(), "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'")) {
        for (const auto &c : rows(db(), "SELECT name, type FROM pragma_table_info('" + t[0] + "')")) {
            const char *declared = nullptr, *collation = nullptr;
            int notNull = 0, primaryKey = 0, autoinc = 0;
            // Fetches the declared type, the collation name, and the NOT NULL, primary key and
            // autoincrement flags of one column.
            ASSERT_EQ(sqlite3_table_column_metadata(db(), nullptr, t[0].c_str(), c[0].c_str(), &declared, &collation,
                                                    &notNull, &primaryKey, &autoinc),
                      SQLITE_OK);
            const std::string type = lower(declared ? declared : "");
            // rfind with position 0 is a starts-with test. "varchar(50)" and "char(10)" count as
            // text, while a type such as "nvarchar(50)" fails the check above.
            const bool text = type.rfind("varchar(", 0) == 0 || type.rfind("char(", 0) == 0;
            EXPECT_TRUE(text || plain.count(type)) << t[0] << "." << c[0] << " declared " << type;
            // The bare type "integer" is reserved for autoincrementing primary keys. Every other
            // whole-number column must be declared int or bigint.
            if (type == "integer") {
                EXPECT_TRUE(primaryKey && autoinc) << t[0] << "." << c[0] << ": identity keys only";
            }
            if (text) {
                // Every text column must name TSQL. EXPECT_STREQ also fails when no collation is
                // reported (nullptr).
                EXPECT_STREQ(collation, "TSQL") << t[0] << "." << c[0];
            }
        }
    }
    // Each entry names a column the client reads. true means it must accept NULL, and false means
    // it must be declared NOT NULL.
    for (const auto &[table, column, nullable] :
         std::vector<std::tuple<std::string, std::string, bool>>{{"customer", "MustPayment", false},
                                                                 {"customer", "OrderStopMsg", false},
                                                                 {"customer", "StartPage", false},
                                                                 {"customer", "Addr1", true},
                                                                 {"Companyinfo", "DeliveryURL", false},
                                                                 {"Companyinfo", "FreeDeliveryAmount", false},
                                                                 {"Acpt", "OutDate", true},
                                                                 {"Acpt", "EstimateDate", true},
                                                                 {"AcptDetail", "SpecUID", true},
                                                                 {"CustomerPointTBL", "RemovePoint", false},
                                                                 {"CustomerPointTBL", "AUID", true},
                                                                 {"WebPostData", "Status", true},
                                                                 {"chkpaymenterror", "ReturnUID", false}}) {
        int notNull = 0;
        ASSERT_EQ(sqlite3_table_column_metadata(db(), nullptr, table.c_str(), column.c_str(), nullptr, nullptr,
                                                &notNull, nullptr, nullptr),
                  SQLITE_OK);
        // sqlite3_table_column_metadata reports NOT NULL as non-zero, so notNull==0 means the
        // column is nullable.
        EXPECT_EQ(notNull == 0, nullable) << table << "." << column;
    }
}

// One query per case the login, order guard and partner rules tell apart; each must find
// exactly the demo customer named.
TEST_F(SeedDataTest, DemoCustomersCoverEveryLoginCase)
{
    // Each pair holds a label and a WHERE clause for one login case, and each clause must match
    // exactly one customer. areacode||customercode joins the two codes: '301'||'0018' gives
    // '3010018'. Customer code '0000' marks an area's base customer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ordinary customer of the examples", "userid='studio1' AND UID=7 AND areacode||customercode='3010018' "
                                              "AND passwd='studio1' AND Used=0 AND OrderStop=0"},
        {"area base customer", "areacode||customercode='3010000'"},
        {"stopped account", "userid='closed1' AND Used<>0"},
        {"order stop with a message", "userid='stop1' AND OrderStop=1 AND OrderStopMsg<>''"},
        {"the lab's own account", "selfCompany=1"},
        {"ink-jet paper mark customer", "UID=64 AND Used=0"},
        {"partner Zentra", "UID=130 AND customername='Zentra'"},
        {"partner Corvel", "UID=131 AND customername='Corvel'"},
        {"partner Brisco", "UID=132 AND customername='Brisco'"},
        {"test account", "userid='test'"},
        {"rode studio", "userid='rode주문'"},
        {"zavi studio", "userid='zavi주문'"},
        {"area 600 (fee label)", "areacode='600' AND customercode<>'0000'"},
        {"area from 900", "areacode>='900' AND customercode<>'0000'"},
        {"refused while a balance is due", "userid='credit1' AND disableOrder=1 AND RestraintOrder=10 AND RestraintAdd=5"},
        {"refused while anything is due", "userid='nocredit' AND disableOrder=1 AND RestraintOrder=0"},
        {"warned while a balance is due", "userid='studio2' AND disableOrderAlert=1 AND MustPayment=1"},
        {"second bank account", "userid='studio2' AND Bank<>0"},
        {"password differing in case only", "userid='studio2' AND passwd='Studio2'"},
        {"start page preset", "userid='album1' AND StartPage='좌시작' AND Deliverycourse<>''"},
        {"first tab naming a group not shown", "userid='credit1' AND BasicTab<>'' AND BasicTab NOT IN "
                                               "(SELECT CategoryA FROM CustomerViewCategoryDetail WHERE CustomerUID=11)"},
        {"customer without product groups",
         "userid='newbie' AND UID NOT IN (SELECT CustomerUID FROM CustomerViewCategoryDetail)"},
    };
    // count(*) comes back as text, so exactly one match reads "1"; a clause matching two customers
    // fails too.
    for (const auto &[what, where] : cases)
        EXPECT_EQ(scalar(db(), "SELECT count(*) FROM customer WHERE " + where), "1") << what;

    // Login query 4 joins the area: every account that may log in has one, and area "01" exists.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM customer a LEFT JOIN area b ON a.areacode=b.areacode "
                           "WHERE a.Used=0 AND a.customercode<>'0000' AND b.areacode IS NULL"),
              "0");
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM area WHERE areatypecode='01'"), "1");
    // Every area has its base customer for the area prices.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM area WHERE areacode||'0000' NOT IN "
                           "(SELECT areacode||customercode FROM customer)"),
              "0");
    // The client reads a single company row.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM Companyinfo"), "1");
}

// The groups and values the client treats specially, each as the rows it looks for.
TEST_F(SeedDataTest, CatalogHoldsEverySpecialGroupAndValue)
{
    // Each query must give 1. Comparisons such as count(...)>0 or OnlyPrint=2 evaluate to 1 when
    // true, and counts that must be exactly one, or flag columns such as noVisibleB, are read
    // directly. For example, count(DISTINCT CategoryB)=2 gives 1 only if both print types exist.
    // The "smallest UID" and "price table 1" cases tie group rows to the CategoryUnitprice_<UID>
    // names checked in the next test.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print group with its print types", "SELECT count(DISTINCT CategoryB)=2 FROM Category WHERE CategoryA='출력' "
                                             "AND CategoryB IN ('은염','인디고')"},
        {"coating group row hides its empty kind", "SELECT noVisibleB FROM Category WHERE CategoryA='코팅' AND CategoryB=''"},
        {"a coating to list", "SELECT count(*)>0 FROM Category WHERE CategoryA='코팅' AND CategoryB<>'' AND noVisibleB=0"},
        {"set album is an album group", "SELECT OnlyPrint=2 FROM Category WHERE CategoryA='세트앨범' AND CategoryB=''"},
        {"set album offers 출력유무 only to be left out",
         "SELECT count(*)>0 FROM Category WHERE CategoryA='세트앨범' AND CategoryB='출력유무'"},
        {"frame kind selects sizes", "SELECT SelectSize FROM Category WHERE CategoryA='일반액자' AND CategoryB='액자종류' LIMIT 1"},
        {"moulding follows the frame kind",
         "SELECT count(*)>0 FROM Category WHERE CategoryA='일반액자' AND CategoryB='액자종류' AND filter1='몰딩종류'"},
        {"moulding values filtered by the frame",
         "SELECT count(*)>0 FROM Category WHERE CategoryA='일반액자' AND CategoryB='몰딩종류' AND instr(filter2,'원목액자')>0"},
        {"moulding colours", "SELECT count(*)>0 FROM Category WHERE CategoryA='일반액자' AND CategoryD<>''"},
        {"album cover kind", "SELECT count(*)>0 FROM Category WHERE CategoryA='앨범' AND CategoryB='커버' AND SelectSize=1"},
        {"album page spec items", "SELECT count(*)>0 FROM CategorySpecItem i JOIN CategorySpec s ON s.UID=i.CategorySpecUID "
                                  "WHERE s.CategoryA='앨범' AND i.PrintQty=-1"},
        {"album kind prices", "SELECT count(*)>0 FROM Category WHERE CategoryA='세트앨범' AND CategoryB='1p추가단가' "
                              "AND CategoryC='스냅'"},
        {"per-file group", "SELECT OnlyPrint=3 FROM Category WHERE CategoryA='액자' AND CategoryB=''"},
        {"rework group", "SELECT count(*) FROM Category WHERE CategoryA='재작업' AND CategoryB=''"},
        {"ink-jet album with a print method", "SELECT count(*)>0 FROM Category WHERE CategoryA='잉크젯출력앨범' "
                                              "AND CategoryB='출력방식'"},
        {"picture board group", "SELECT count(*) FROM Category WHERE ImageBoard=1 AND CategoryB='' "
                                "AND CategoryA IN (SELECT CategoryA FROM Category WHERE CategoryB='커버종류')"},
        {"partner studio groups", "SELECT count(*)=2 FROM Category WHERE CategoryA IN ('rode 출력의뢰','zavi 출력의뢰') "
                                  "AND CategoryB=''"},
        {"free print size", "SELECT count(*) FROM CategorySpec WHERE CategoryA='출력' AND SpecName='비규격' AND NonespecSize=1"},
        {"inch and cm print sizes", "SELECT count(DISTINCT SizeUnit)=2 FROM CategorySpec WHERE CategoryA='출력' AND used=1"},
        {"a print size kept but not offered", "SELECT count(*)>0 FROM CategorySpec WHERE CategoryA='출력' AND used=1 AND tmpused=0"},
        {"a cm print item (20.32 cm)", "SELECT count(*)>0 FROM CategorySpec WHERE SizeUnit=1 AND Wsize=20.32"},
        {"every group row holds its group's smallest UID",
         "SELECT count(*)=0 FROM Category g WHERE g.CategoryB='' AND g.CategoryC='' AND g.CategoryD='' "
         "AND g.UID<>(SELECT min(UID) FROM Category WHERE CategoryA=g.CategoryA)"},
        {"print group is price table 1", "SELECT UID FROM Category WHERE CategoryA='출력' AND CategoryB=''"},
        {"spec items point at existing sizes",
         "SELECT count(*)=0 FROM CategorySpecItem i LEFT JOIN CategorySpec s ON s.UID=i.PrintspecUID WHERE s.UID IS NULL"},
        {"quick-cancel lists", "SELECT count(DISTINCT EmployeeCode)=2 FROM EmployeeCategorylist "
                               "WHERE EmployeeCode IN ('8001','8002')"},
    };
    // A query that finds no row gives "<no row>" and fails here with its label.
    for (const auto &[what, sql] : cases)
        EXPECT_EQ(scalar(db(), sql), "1") << what;

    // The tab list of studio1: visible groups with a detail row, in display order.
    std::vector<std::string> tabs;
    // Group rows have empty CategoryB and CategoryC. A group becomes a tab for customer 7 only if
    // it is visible (noVisibleA=0) and has a row in CustomerViewCategoryDetail, and tabs are
    // sorted by seqa.
    for (const auto &r : rows(db(), "SELECT CategoryA FROM Category WHERE CategoryB='' AND CategoryC='' AND noVisibleA=0 "
                                    "AND CategoryA IN (SELECT CategoryA FROM CustomerViewCategoryDetail WHERE CustomerUID=7) "
                                    "ORDER BY seqa"))
        tabs.push_back(r[0]);
    // Both the set of groups and their order must match exactly.
    EXPECT_EQ(tabs, (std::vector<std::string>{"출력", "세트앨범", "앨범", "일반액자", "액자", "우드보드", "잉크젯출력앨범",
                                              "잉크젯(출력)", "재작업", "기타상품", "E-출력"}));
}

TEST_F(SeedDataTest, EveryPriceTableMatchesItsGroupsSizes)
{
    // Each group's price table is named after the smallest UID among the group's rows, for example
    // CategoryUnitprice_1 for the print group.
    const auto groups = rows(db(), "SELECT CategoryA, min(UID) FROM Category GROUP BY CategoryA");
    // Guards against a seed so small that the loop proves little.
    ASSERT_GE(groups.size(), 10u);
    for (const auto &g : groups) {
        const std::string table = "CategoryUnitprice_" + g[1];
        // A price table holds the three key columns plus one P_<newUID> column per size of its
        // group.
        std::set<std::string> columns, expected = {"categoryUID", "customerUID", "Kind"};
        for (const auto &r : rows(db(), "SELECT name FROM pragma_table_info('" + table + "')"))
            columns.insert(r[0]);
        // The coating group has no sizes of its own and is priced on the print group's sizes.
        const std::string sizeGroup = g[0] == "코팅" ? "출력" : g[0];
        for (const auto &r : rows(db(), "SELECT newUID FROM CategorySpec WHERE CategoryA='" + sizeGroup + "'"))
            expected.insert("P_" + r[0]);
        // Set equality rejects extra columns as well as missing ones.
        EXPECT_EQ(columns, expected) << table << " (" << g[0] << ")";
    }

    // The price look-up of the examples: customer, area base, album kind, a missing customer row.
    auto price = [&](const std::string &table, const std::string &a, const std::string &b, const std::string &c,
                     const std::string &customer, const std::string &kind, const std::string &spec) {
        // First maps the spec UID to its newUID to pick the column P_<newUID>. It then reads that
        // column from the row whose categoryUID is the smallest UID of the matching A/B/C
        // category, for the given customer and Kind. "<no row>" means that customer has no price
        // row there.
        return scalar(db(), "SELECT P_" + scalar(db(), "SELECT newUID FROM CategorySpec WHERE UID=" + spec) + " FROM " +
                                table + " WHERE categoryUID=(SELECT min(UID) FROM Category WHERE CategoryA='" + a +
                                "' AND CategoryB='" + b + "' AND CategoryC='" + c + "') AND customerUID=" + customer +
                                " AND Kind='" + kind + "'");
    };
    // Looks up the print size with spec code 0406, used as the size for the print price checks.
    const std::string spec4x6 = scalar(db(), "SELECT UID FROM CategorySpec WHERE CategoryA='출력' AND SpecCode='0406'");
    // Customer 7 has a price row of its own (255), while customer 1 holds 300 for the same print
    // size and paper.
    EXPECT_EQ(price("CategoryUnitprice_1", "출력", "은염", "유광", "7", "", spec4x6), "255");
    EXPECT_EQ(price("CategoryUnitprice_1", "출력", "은염", "유광", "1", "", spec4x6), "300");
    // Customer 8 has no row for this indigo paper, but customer 1 does.
    EXPECT_EQ(price("CategoryUnitprice_1", "출력", "인디고", "랑데뷰 210g", "8", "", spec4x6), "<no row>");
    EXPECT_NE(price("CategoryUnitprice_1", "출력", "인디고", "랑데뷰 210g", "1", "", spec4x6), "<no row>");
    const std::string set = scalar(db(), "SELECT UID FROM Category WHERE CategoryA='세트앨범' AND CategoryB=''");
    const std::string cover = scalar(db(), "SELECT UID FROM CategorySpec WHERE CategoryA='세트앨범' AND SpecCode='SC10'");
    // The set-album cover is priced separately for each album kind, so one customer has a row per
    // Kind.
    EXPECT_NE(price("CategoryUnitprice_" + set, "세트앨범", "커버", "크리스탈커버", "7", "스냅", cover), "<no row>");
    EXPECT_NE(price("CategoryUnitprice_" + set, "세트앨범", "커버", "크리스탈커버", "7", "원판", cover), "<no row>");
    EXPECT_EQ(price("CategoryUnitprice_" + set, "세트앨범", "1p추가단가", "스냅", "1", "", cover), "500");
    // The rate is stored as a real, so it reads as "10.0", not "10".
    EXPECT_EQ(scalar(db(), "SELECT dcrate FROM customerdcratedetail WHERE CustomerUID=7 AND categoryA='출력' "
                           "AND categoryB='은염' AND categoryC='유광'"),
              "10.0");
}

// The history the status view, ledgers and reports show is complete and self-consistent.
TEST_F(SeedDataTest, OrderHistoryIsConsistent)
{
    // Each query counts rows breaking one rule and must give 0. A file path must contain
    // "/<AUID>/". A product text amount must equal the sum of its order's lines other than
    // delivery lines (배송비). An auid of -1 is allowed in settlements. SetAlbum.AUID holds a
    // comma-terminated list, so order 102 must appear as "102," in a list such as "101,102,".
    const std::vector<std::pair<std::string, std::string>> none = {
        {"order without its product text", "SELECT count(*) FROM Acpt WHERE AUID NOT IN (SELECT AUID FROM AcptSub)"},
        {"order without process rows", "SELECT count(*) FROM Acpt WHERE AUID NOT IN (SELECT AUID FROM AcptProcess)"},
        {"file outside its order folder",
         "SELECT count(*) FROM AcptFile f WHERE instr(f.FullPath, '/' || f.AUID || '/')=0"},
        {"order whose code differs from its customer",
         "SELECT count(*) FROM Acpt a JOIN customer c ON c.UID=a.CustomerUID "
         "WHERE a.AcptID<>c.areacode||c.customercode"},
        {"size line without its spec", "SELECT count(*) FROM AcptDetail WHERE CategoryB='사이즈' AND SpecUID IS NULL"},
        {"product text amount differing from the lines",
         "SELECT count(*) FROM AcptSub s WHERE s.Amount<>(SELECT sum(Amount) FROM AcptDetail d "
         "WHERE d.AUID=s.AUID AND d.CategoryB<>'배송비')"},
        {"point balance below zero", "SELECT count(*) FROM (SELECT CustomerUID, sum(AddPoint)-sum(RemovePoint) b "
                                     "FROM CustomerPointTBL GROUP BY CustomerUID) WHERE b<0"},
        {"settlement of a missing order",
         "SELECT count(*) FROM acptSettleINFO WHERE auid<>-1 AND auid NOT IN (SELECT AUID FROM Acpt)"},
        {"set album listing a missing order", "SELECT count(*) FROM Acpt WHERE SetAlbumUID>0 AND "
                                              "instr((SELECT AUID FROM SetAlbum WHERE UID=SetAlbumUID), AUID || ',')=0"},
    };
    // Any non-zero count fails with the label of the rule it broke.
    for (const auto &[what, sql] : none)
        EXPECT_EQ(scalar(db(), sql), "0") << what;

    // Each case must occur at least once. The sflg values 1, 2 and 3 mark the service, redo and
    // return rows, and WebPostData status 9 marks a post not to send. The dates '2024-05-15' must
    // equal kToday for the today and pop-up cases to hold.
    const std::vector<std::pair<std::string, std::string>> some = {
        {"delivery line", "SELECT count(*) FROM AcptDetail WHERE CategoryB='배송비' AND CategoryC='1' AND Speccode='999'"},
        {"service row", "SELECT count(*) FROM Acpt WHERE sflg=1"},
        {"redo row", "SELECT count(*) FROM Acpt WHERE sflg=2"},
        {"return row", "SELECT count(*) FROM Acpt WHERE sflg=3"},
        {"order paid by points", "SELECT count(*) FROM CustomerPointTBL WHERE RemovePoint>0 AND AUID IS NOT NULL"},
        {"manual sales line", "SELECT count(*) FROM TmpSales WHERE instr(Item,'임시매출')>0"},
        {"manual sales line with a discount", "SELECT count(*) FROM TmpSales WHERE DC>0 AND DC<TmpAmount"},
        {"order of today still cancellable", "SELECT count(*) FROM Acpt WHERE AcptDate='2024-05-15' AND bPrint=0 "
                                             "AND CancelData=0 AND ManualCancel=0 AND OutDate IS NULL"},
        {"cancelled by the customer", "SELECT count(*) FROM Acpt WHERE CancelData=1"},
        {"cancelled by the lab", "SELECT count(*) FROM Acpt WHERE ManualCancel=1"},
        {"shipped with a carrier", "SELECT count(*) FROM Acpt a JOIN DeliverySearchURL d ON d.UID=a.DeliveryCompany "
                                   "WHERE a.DeliveryNO<>'' AND instr(d.searchurl,'송장번호')>0"},
        {"Zentra producing (1)", "SELECT count(*) FROM WebPostData WHERE ProductCompanyUID=130 AND Status=1"},
        {"Corvel producing (5)", "SELECT count(*) FROM WebPostData WHERE ProductCompanyUID=131 AND Status=5"},
        {"Brisco order", "SELECT count(*) FROM WebPostData WHERE ProductCompanyUID=132 AND ProductAUID>0"},
        {"not to send (9)", "SELECT count(*) FROM WebPostData WHERE Status=9"},
        {"online settlement with its income", "SELECT count(*) FROM acptSettleINFO s JOIN Income i ON i.SettlementUID=s.uid"},
        {"settlement not taken by an order", "SELECT count(*) FROM acptSettleINFO WHERE auid=-1"},
        {"income with a discount", "SELECT count(*) FROM Income WHERE DC>0"},
        {"point charge", "SELECT count(*) FROM PrePayment p JOIN CustomerPointTBL c ON c.CustomerUID=p.CustomerUID "
                         "AND c.Doc='포인트충전'"},
        {"favourite", "SELECT count(*) FROM FavoriteTBL f JOIN Acpt a ON a.AUID=f.AUID"},
        {"current pop-up", "SELECT count(*) FROM popuptbl WHERE expiredate>='2024-05-15'"},
        {"expired pop-up", "SELECT count(*) FROM popuptbl WHERE expiredate<'2024-05-15'"},
        {"format files", "SELECT count(*) FROM uploadTBL u JOIN uploadTBLSub s ON s.PUID=u.UID"},
        {"pending lab upload", "SELECT count(*) FROM ClientUpload u JOIN ClientUploadSub s ON s.PUID=u.UID "
                               "WHERE u.DownComplit=0"},
        {"fetched lab upload", "SELECT count(*) FROM ClientUpload WHERE DownComplit=1"},
        {"payment check linked to orders", "SELECT count(*) FROM chkpaymenterror WHERE ReturnUID<>''"},
        {"ink-jet files of UID 64", "SELECT count(*) FROM AcptFile f JOIN Acpt a ON a.AUID=f.AUID "
                                    "WHERE a.CustomerUID=64 AND f.Paper='잉크젯'"},
    };
    // EXPECT_NE against "0" also passes on "<no row>", though a count(*) query always returns one
    // row.
    for (const auto &[what, sql] : some)
        EXPECT_NE(scalar(db(), sql), "0") << what;
}

}  // namespace
