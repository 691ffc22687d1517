/*
 * Builds a fresh lab for each test on its own temporary root: the real schema, a catalog, price
 * tables, and a month of orders, income and points for customer 7. It then provides helpers that
 * call stored procedures by name, call dbo. functions directly, and read single values or named
 * cells. call() places positional inputs on a procedure's non-output parameters in declaration
 * order and collects the first statement's result sets and outputs into a CallResult. SetUp must
 * keep its order, because the price and business rows refer to tables and rows created before
 * them.
 */
#pragma once
// A small lab of its own for the procedure and function tests: the real schema, a few
// customers, a print catalog with prices, an album with a per-page item, and a month of
// orders, income and points for customer 7 (code 3010018). The clock stands at
// 2018-09-03 10:20:30 (a Monday).

#include "EngineTestSupport.h"

#include "procedures/LabCatalog.h"
#include "seed/SeedSql.h"

#include <map>
#include <optional>

namespace labtest {

// Holds what one procedure call returned: the first statement's result sets, its output values
// keyed without "@", and the error if the call failed.
struct CallResult {
    std::vector<lab::ResultSet> sets;
    std::map<std::string, lab::Value> out;   // outputs by name without "@"
    std::optional<lab::SqlError> error;

    // These accessors use at(), so asking for a result set or output the call did not produce
    // throws std::out_of_range instead of returning a default.
    const lab::ResultSet &rows(size_t i = 0) const { return sets.at(i); }
    std::string text(const std::string &name) const { return out.at(name).toText(); }
    int64_t integer(const std::string &name) const { return out.at(name).toInt(); }
};

class ProcedureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine is opened with false, unlike the demo-lab tests that pass true, and its
        // tables are filled below by hand.
        engine = openEngine(root.path(), false);
        ASSERT_TRUE(engine);
        session = engine->newSession();
        // Schema, catalog and price-table creation throw SqlError. FAIL() turns that into a test
        // failure and returns from SetUp, so the later inserts never run.
        try {
            lab::createSchema(session->db());
            execRaw(*session, kCatalog);
            // Creates the price tables, which must exist before kPrices inserts into
            // CategoryUnitprice_1 and _4.
            lab::seed::createPriceTables(session->db());
        } catch (const lab::SqlError &e) {
            FAIL() << e.message;
        }
        execRaw(*session, kPrices);
        execRaw(*session, kBusiness);
    }

    // Calls a procedure with its inputs in declaration order; every output is requested.
    CallResult call(const std::string &name, const std::vector<lab::Value> &inputs)
    {
        const lab::ProcedureDef *def = engine->findProcedure(name);
        EXPECT_TRUE(def) << name;
        CallResult result;
        if (!def)
            return result;
        std::vector<lab::Param> params;
        size_t next = 0;
        for (const auto &p : def->params) {
            // Every declared parameter is passed, and outputs start null, so every output comes
            // back.
            lab::Param a{p.name, p.type, p.output, lab::Value::null()};
            // Inputs are used only for non-output parameters, in order. For example, inputs {a, b}
            // on (x, @o OUTPUT, y) give x = a and y = b.
            if (!p.output && next < inputs.size())
                a.value = inputs[next++];
            params.push_back(a);
        }
        // Giving too many inputs is reported; giving too few leaves the trailing parameters null
        // with no complaint.
        EXPECT_EQ(next, inputs.size()) << name << ": more inputs than declared";
        lab::BatchOutcome outcome = session->callProcedure(name, params);
        result.error = outcome.error;
        // Only the first statement's result sets and outputs are kept; a failed call may leave
        // both empty.
        if (!outcome.statements.empty()) {
            result.sets = outcome.statements[0].resultSets;
            for (const auto &o : outcome.statements[0].outputs)
                result.out[o.name.substr(o.name[0] == '@' ? 1 : 0)] = o.value;
        }
        return result;
    }

    CallResult callOk(const std::string &name, const std::vector<lab::Value> &inputs)
    {
        CallResult r = call(name, inputs);
        EXPECT_FALSE(r.error) << name << ": " << (r.error ? r.error->message : "");
        return r;
    }

    // Reads the first column of the first row and keeps its SQLite storage class. When there is no
    // row or the value is NULL, a default Value is returned, which the isNull() checks rely on.
    // Any other class is read as text.
    lab::Value scalar(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(session->db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(session->db()) << "\n" << sql;
        lab::Value v;
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER: v = lab::Value::integer(sqlite3_column_int64(st, 0)); break;
            case SQLITE_FLOAT: v = lab::Value::real(sqlite3_column_double(st, 0)); break;
            case SQLITE_NULL: break;
            default: v = lab::Value::text(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            }
        }
        sqlite3_finalize(st);
        return v;
    }
    int64_t count(const std::string &sql) { return scalar(sql).toInt(); }

    // A dbo. function called directly, as the engine's SQL would.
    lab::Value function(const std::string &name, const std::vector<lab::Value> &args)
    {
        // The function body gets the engine's clock, so date-dependent functions see the fixture's
        // fixed time and not the real one.
        const lab::FunctionDef *def = engine->findFunction(name);
        EXPECT_TRUE(def) << name;
        return def ? def->body(session->db(), args, engine->now()) : lab::Value();
    }

    // A cell by column name (exact case) of a result set.
    static std::string cell(const lab::ResultSet &rs, const std::string &column, size_t row = 0)
    {
        // Returns the first column whose name matches exactly. A row past the end throws through
        // at(); an unknown column records a failure and gives "".
        for (size_t c = 0; c < rs.columns.size(); ++c)
            if (rs.columns[c].name == column)
                return rs.rows.at(row).at(c).toText();
        ADD_FAILURE() << "no column " << column;
        return {};
    }

    static lab::Value i(int64_t v) { return lab::Value::integer(v); }
    static lab::Value t(const std::string &v) { return lab::Value::text(v); }
    static lab::Value r(double v) { return lab::Value::real(v); }

    // Each test gets its own root, so no data carries over between tests, unlike the shared server
    // suite.
    TempLabRoot root;
    std::unique_ptr<lab::Engine> engine;
    std::unique_ptr<lab::Session> session;

    // Customer 7 has code 301+0018 = 3010018, prepayment DC rate 3 and Used 0. Customer 8 (0000)
    // is the area base, 9 is stopped with Used 1, 10 is 3010021, and 130 is in area 900. Category
    // 8 is hidden by noVisibleA even though customer 7 lists it. Spec PNS has NonespecSize 1, and
    // specs 3 and 7 use SizeUnit 1. Spec 6 has a per-page item with PrintQty -1 on print spec 5.
    static constexpr const char *kCatalog = R"SQL(
INSERT INTO Companyinfo (LabCompany, Tel, Tolerance) VALUES ('퀼라로랩', '02-123-4567', 0.1);
INSERT INTO area (areacode, areatypecode, paymentcode) VALUES ('301', '02', 'PAY301');
INSERT INTO customer (UID, areacode, customercode, userid, passwd, customername, Used, PrePaymentDCRate, Tel, Addr1, Addr2, Owner, RegID)
VALUES (7, '301', '0018', 'Studio1', 'Secret1', '스튜디오1', 0, 3, '02-111-1111', '서울', '1층', '김대표', '1234567890'),
       (8, '301', '0000', 'base301', 'base', '301지역', 0, 0, NULL, NULL, NULL, NULL, NULL),
       (9, '301', '0020', 'stopped', 'pw', '거래중지', 1, 0, NULL, NULL, NULL, NULL, NULL),
       (10, '301', '0021', 'studio2', 'pw2', '스튜디오2', 0, 0, NULL, NULL, NULL, NULL, NULL),
       (130, '900', '0130', 'zentra', 'x', 'Zentra', 0, 0, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Process (UID, Process, seq) VALUES (1, '접수', 1), (2, '작업', 2), (3, '출고', 3);

INSERT INTO Category (UID, CategoryA, CategoryB, CategoryC, seqa) VALUES
  (1, '출력', '', '', 1), (2, '출력', '은염', '유광', 1), (3, '출력', '은염', '무광', 1);
INSERT INTO Category (UID, CategoryA, CategoryB, CategoryC, seqa, noVisibleB) VALUES
  (4, '코팅', '', '', 9, 1), (5, '코팅', '유광코팅', '', 9, 0);
INSERT INTO Category (UID, CategoryA, CategoryB, CategoryC, seqa, OnlyPrint, NeedTime, ImageTrans) VALUES
  (6, '앨범', '', '', 2, 2, 5, 1), (7, '앨범', '사이즈', '8x12', 2, 0, 0, 0), (8, '숨김', '', '', 3, 0, 0, 0);
UPDATE Category SET noVisibleA = 1 WHERE UID = 8;
INSERT INTO CustomerViewCategoryDetail (CustomerUID, CategoryA, CategoryB, CategoryC) VALUES
  (7, '출력', '은염', '유광'), (7, '앨범', '사이즈', '8x12'), (7, '숨김', '', '');

INSERT INTO CategorySpec (UID, newUID, CategoryA, SpecCode, SpecName, Wsize, HSize, SizeUnit, NonespecSize, seq) VALUES
  (1, 1, '출력', 'P46', '4x6', 4, 6, 0, 0, 1),
  (2, 2, '출력', 'P57', '5x7', 5, 7, 0, 0, 2),
  (3, 3, '출력', 'P1318', '13x18cm', 13, 18, 1, 0, 3),
  (4, 4, '출력', 'PNS', '비규격', 0, 0, 0, 1, 9),
  (5, 5, '출력', 'P812', '8x12', 8, 12, 0, 0, 5),
  (6, 6, '앨범', 'A812', '8x12', 8, 12, 0, 0, 1),
  (7, 7, '앨범', 'A1020', '10x20cm', 20.32, 30.48, 1, 0, 2);
INSERT INTO CategorySpec (UID, newUID, CategoryA, CategoryB, CategoryC, SpecCode, SpecName, Wsize, HSize, seq) VALUES
  (8, 8, '액자', '원목', '월넛', 'F57', '5x7액자', 5, 7, 1),
  (9, 9, '액자', '원목', '오크', 'F810', '8x10액자', 8, 10, 2);
INSERT INTO CategorySpecItem (CategorySpecUID, PrintspecUID, PrintQty, Paper) VALUES (6, 5, -1, '인디고');
)SQL";

    // Customer 7 has its own print prices (300, 500, NULL) and coating prices (50, NULL); base
    // customer 8 has all of them. The price tests get P1318 at 400 and coated P57 at 70, so 7's
    // NULL columns fall back to customer 8's row.
    static constexpr const char *kPrices = R"SQL(
INSERT INTO CategoryUnitprice_1 (categoryUID, customerUID, Kind, P_1, P_2, P_3) VALUES
  (2, 7, '', 300, 500, NULL), (2, 8, '', 350, 550, 400);
INSERT INTO CategoryUnitprice_4 (categoryUID, customerUID, Kind, P_1, P_2) VALUES
  (5, 7, '', 50, NULL), (5, 8, '', 60, 70);
)SQL";

    // Customer 7's August: shipped, unshipped (prepaid, discount booked), cancelled,
    // point-paid and returned orders, a manual sales line, two incomes, points.
    static constexpr const char *kBusiness = R"SQL(
INSERT INTO Acpt (AUID, CustomerUID, AcptID, Aserial, AcptDate, OutDate, OrderType, UserMemo, DC, sflg, CancelData, SendDate, EndDate) VALUES
  (101, 7, '3010018', '0001', '2018-08-10', '2018-08-12', '출력', '홍길동', 0, 0, 0, '2018-08-10 09:00:00', '2018-08-10 09:05:00'),
  (102, 7, '3010018', '0001', '2018-08-20', NULL, '앨범', '김철수', 150, 0, 0, '2018-08-20 09:00:00', '2018-08-20 09:05:00'),
  (103, 7, '3010018', '0002', '2018-08-15', NULL, '출력', '이영희', 0, 0, 1, '2018-08-15 09:00:00', '2018-08-15 09:05:00'),
  (104, 7, '3010018', '0001', '2018-08-25', NULL, '출력', 'O_~_Neil', 0, 0, 0, '2018-08-25 09:00:00', '2018-08-25 09:05:00'),
  (105, 7, '3010018', '0001', '2018-08-26', NULL, '출력', '반품고객', 0, 3, 0, '2018-08-26 09:00:00', '2018-08-26 09:05:00'),
  (106, 7, '3010018', '0001', '2018-09-02', NULL, '출력', '박민수', 0, 0, 0, '2018-09-02 09:00:00', '2018-09-02 09:05:00'),
  (107, 7, '3010018', '0001', '2018-07-01', '2018-07-02', '출력', '오래된', 0, 0, 0, '2018-07-01 09:00:00', '2018-07-01 09:05:00');
INSERT INTO AcptSub (AUID, OrderType, Item, Amount) VALUES
  (101, '출력', '4x6/은염/유광', 10000), (102, '앨범', '8x12/스냅', 5000), (106, '출력', '5x7', 6000), (107, '출력', '4x6', 700);
INSERT INTO AcptDetail (AUID, CategoryA, CategoryB, CategoryC, Speccode, Amount, Qty, Unitpr, CotKind, CotQty) VALUES
  (101, '출력', '은염', '유광', 'P46', 6000, 20, 300, '<없음>', 0),
  (101, '출력', '은염', '유광', 'P57', 4000, 8, 500, '유광코팅', 8),
  (101, '출력', '배송비', '1', '999', 3000, 1, 3000, '<없음>', 0),
  (102, '앨범', '사이즈', '8x12', '', 4000, 1, 4000, '', 0),
  (102, '앨범', '권수', '2권', '', 1000, 2, 500, '', 0),
  (103, '출력', '은염', '유광', 'P46', 7000, 1, 7000, '<없음>', 0),
  (104, '출력', '은염', '유광', 'P46', 2000, 1, 2000, '<없음>', 0),
  (105, '출력', '은염', '유광', 'P46', 1000, 1, 1000, '<없음>', 0),
  (106, '출력', '은염', '유광', 'P57', 6000, 12, 500, '<없음>', 0),
  (107, '출력', '은염', '유광', 'P46', 700, 1, 700, '<없음>', 0);
INSERT INTO Income (IDate, areacode, CustomerCode, Income, DC, Doc) VALUES
  ('2018-07-05', '301', '0018', 700, 0, '계좌입금'),
  ('2018-08-31', '301', '0018', 9700, 300, '카드결제(1234)'),
  ('2018-09-03', '301', '0018', 5000, 0, '실시간계좌이체(088)');
INSERT INTO TmpSales (CustomerUID, SDate, Item, TmpAmount, DC) VALUES (7, '2018-08-28', '임시매출 액자수리', 500, 0);
INSERT INTO CustomerPointTBL (CustomerUID, cDate, cTime, AddPoint, RemovePoint, AUID, Doc) VALUES
  (7, '2018-08-01', '10:00:00', 5000, 0, NULL, '포인트충전'),
  (7, '2018-08-25', '09:00:00', 0, 2000, 104, '포인트결제');
)SQL";
};

}  // namespace labtest
