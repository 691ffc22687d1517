// The demo lab a fresh lab folder starts with: a small Korean photo lab, its customers,
// catalog, prices and a history of orders, payments and points. Dates are counted from
// the lab clock's date so that recent orders stay recent; a few orders keep fixed dates.
#include "procedures/LabCatalog.h"
#include "seed/DemoCatalog.h"
#include "seed/DemoPartners.h"
#include "seed/SeedSql.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

// Designated initializers leave the remaining fields at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lab {

namespace {

using seed::Statement;

// Short builders for bound parameter values, so the long run() lists below stay readable. Each one
// maps a C++ value to one SQL storage class.
Value I(int64_t v) { return Value::integer(v); }
Value R(double v) { return Value::real(v); }
Value T(const std::string &v) { return Value::text(v); }
Value N() { return Value::null(); }
// An empty string becomes SQL NULL rather than empty text, so optional columns such as Zip, Email
// or OutDate stay NULL when the source field is empty.
Value optText(const std::string &v) { return v.empty() ? Value::null() : Value::text(v); }

// ---- dates ---------------------------------------------------------------------------

int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    // Moves January and February into the previous year, so each shifted year starts in March and
    // the leap day falls at its very end.
    y -= m <= 2;
    // Splits the year into 400-year eras of exactly 146097 days. The -399 makes the integer
    // division round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Gives the day of the shifted year, with the first of March as 0. (153*mp+2)/5 counts the
    // days before each month of the 30/31 pattern: January has mp 10 and starts at day 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Gives the day of the era: 365 days per year, plus a leap day every fourth year, minus the
    // century years that skip one.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves the origin, so the result counts days from the Unix epoch day and is
    // negative before it.
    return int64_t(era) * 146097 + int64_t(doe) - 719468;
}

// Turns a day count from daysFromCivil back into a zero-padded "YYYY-MM-DD" string, the form every
// date column here uses.
std::string civilFromDays(int64_t z)
{
    // Undoes the epoch shift, so z counts days from the start of an era again.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Removes the era's leap days before dividing by 365, so the year of the era comes out without
    // a separate leap-year check.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is the month counted from March (March 0 ... February 11). It is the inverse of the 153/5
    // formula in daysFromCivil.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Moves January and February back into the next calendar year, undoing the shift made at the
    // start of daysFromCivil.
    const int64_t y = int64_t(yoe) + era * 400 + (m <= 2);
    char buf[48];
    // The format is zero-padded with a four-digit year, so the result strings compare correctly as
    // plain text. OrderWriter::add relies on this when it clamps dates with > on strings.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(y), m, d);
    return buf;
}

// Reads the leading "YYYY-MM-DD" of a string into a day count. It throws an SqlError numbered
// 50000, naming the text, when the text is shorter than ten characters or a field is missing or
// out of range.
int64_t parseDate(const std::string &ymd)
{
    int y = 0;
    unsigned m = 0, d = 0;
    // Only the field ranges are checked: month 1-12 and day 1-31. Text after the day, such as a
    // time, is ignored by sscanf, so a full "YYYY-MM-DD hh:mm:ss" stamp also parses.
    if (ymd.size() < 10 || std::sscanf(ymd.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
        d > 31) {
        SqlError error;
        error.number = 50000;
        // The message quotes the rejected text, so a bad date in the order tables below can be
        // found from the exception alone.
        error.message = "demo data: bad date '" + ymd + "'";
        throw error;
    }
    return daysFromCivil(y, m, d);
}

// Goes through the day count, so month and year ends roll over: adding -1 to the first of a month
// gives the last day of the month before, and adding 0 only re-formats.
std::string addDays(const std::string &ymd, int days) { return civilFromDays(parseDate(ymd) + days); }

// Rounds to the nearest multiple of step, with halves rounded away from zero by llround.
// roundTo(2125, 10) is 213*10 = 2130, and roundTo(2802.5, 5) is 561*5 = 2805.
int64_t roundTo(double v, int step) { return int64_t(std::llround(v / step)) * step; }

// ---- customers ------------------------------------------------------------------------

struct CustomerDef {
    // The customer's fixed key. Orders, prices, view rows, discounts, points and uploads below all
    // refer to customers by this number, and it is written to customer.UID directly.
    int uid = 0;
    std::string area, code, userid, passwd, name;
    // Written as Used. The closed studio and the partner accounts set it to 1. seedCustomers falls
    // back from vatName to the name only when it is 0.
    int used = 0;
    int selfCompany = 0;
    std::string zip, addr1, addr2, tel, htel, email;
    int noviewUnitprice = 0, mustPayment = 0, usedPoint = 0, restraintOrder = 0, restraintAdd = 0;
    int disableOrder = 0, disableOrderAlert = 0, noprintview = 0, bank = 0, paymentAddPointPercent = 0;
    int enableWorksheetPrint = 0, onlyNoCutSize = 0, noPrintProduct = 0, orderStop = 0;
    double prePaymentDCRate = 0, prePaymentAddPercent = 0;
    // startPage defaults to "<기본>". Customers 8 and 18 override it with a start side that matches
    // their album orders.
    std::string deliverycourse, basicTab, orderStopMsg, startPage = "<기본>";
    std::string vatName, regId, fax, bstatus = "서비스", bitems = "사진촬영", owner;
    int priceRate = 0;                    // percent of the area price; 0 = no price rows of its own
    std::vector<std::string> groups;      // product groups the customer may see
    // Area code followed by customer code: area "301" and code "0018" give "3010018". Orders store
    // it as AcptID, and OrderWriter numbers serials per value of it and per day.
    std::string adscode() const { return area + code; }
};

// Eleven group names for fully enabled customers. seedCustomerCatalog matches them by name against
// demoCatalog(), so a name missing there gives no view rows.
const std::vector<std::string> kAllGroups = {"출력", "앨범", "세트앨범", "일반액자", "액자", "우드보드", "잉크젯출력앨범",
                                             "잉크젯(출력)", "재작업", "기타상품", "E-출력"};

// Builds every customer in memory. The same vector then feeds seedCustomers, seedPrices,
// seedCustomerCatalog and OrderWriter, so any UID used later must be created here.
std::vector<CustomerDef> demoCustomers()
{
    std::vector<CustomerDef> c;
    // Adds one area's base-price row. Code "0000" marks it, and seedPrices gives such rows the
    // area price itself, without priceRate or rounding to 5.
    auto base = [&](int uid, const std::string &area, const std::string &name) {
        CustomerDef d;
        d.uid = uid;
        d.area = area;
        d.code = "0000";
        d.userid = "area" + area;
        d.passwd = "area" + area;
        d.name = name;
        d.priceRate = 100;
        d.tel = "02-555-1234";
        c.push_back(d);
    };
    // UIDs 1-4 are the base rows of the four areas that seedCompany writes.
    base(1, "301", "강남지역 기준단가");
    base(2, "302", "강북지역 기준단가");
    base(3, "600", "제주지역 기준단가");
    base(4, "901", "일본지역 기준단가");

    // Designated initializers must follow CustomerDef's declaration order, so each entry lists its
    // fields in that order. Omitted fields keep their defaults: "<기본>" start page, business status
    // and items, and zero flags.
    c.push_back({.uid = 5, .area = "301", .code = "0001", .userid = "quillaro", .passwd = "lab1234",
                 .name = "퀼라로 현상소(직영)", .selfCompany = 1, .zip = "06164", .addr1 = "서울특별시 강남구 테헤란로 123",
                 .addr2 = "퀼라로빌딩 1층", .tel = "02-555-1234", .htel = "010-5555-1234", .email = "studio@quillaro.co.kr",
                 .usedPoint = 1, .enableWorksheetPrint = 1, .basicTab = "출력", .vatName = "(주)퀼라로",
                 .regId = "2148612345", .fax = "02-555-1235", .owner = "김현수", .priceRate = 70, .groups = kAllGroups});
    // UID 7 is the customer most of seedOrders, the discount and lead-time rows and the special
    // prices refer to. Its prePaymentDCRate feeds the prepaid discount in OrderWriter::add, and
    // paymentAddPointPercent the settlement points in pay.
    c.push_back({.uid = 7, .area = "301", .code = "0018", .userid = "studio1", .passwd = "studio1", .name = "햇살사진관",
                 .zip = "06035", .addr1 = "서울특별시 강남구 가로수길 45", .addr2 = "2층 햇살사진관", .tel = "02-3445-1018",
                 .htel = "010-2345-6789", .email = "sunshine@studio.kr", .usedPoint = 1, .paymentAddPointPercent = 3,
                 .enableWorksheetPrint = 1, .prePaymentDCRate = 2, .prePaymentAddPercent = 5, .basicTab = "앨범",
                 .vatName = "햇살사진관", .regId = "2110512345", .fax = "02-3445-1019", .owner = "이햇살",
                 .priceRate = 85, .groups = kAllGroups});
    // Customer 8 is also skipped for the 인디고 kind in seedPrices and has three values hidden in
    // seedCustomerCatalog, so it sees some values without a price row of its own.
    c.push_back({.uid = 8, .area = "301", .code = "0020", .userid = "studio2", .passwd = "Studio2", .name = "꽃담스튜디오",
                 .zip = "06123", .addr1 = "서울특별시 강남구 논현로 512", .addr2 = "지하 1층", .tel = "02-511-2020",
                 .htel = "010-3030-2020", .email = "flower@kkotdam.kr", .noviewUnitprice = 1, .mustPayment = 1,
                 .disableOrderAlert = 1, .noprintview = 1, .bank = 1, .startPage = "우시작", .vatName = "꽃담",
                 .regId = "2200923456", .owner = "박꽃담", .priceRate = 95,
                 .groups = {"출력", "앨범", "세트앨범", "일반액자", "액자", "기타상품"}});
    // Used is 1 and priceRate stays 0, so this customer gets no price rows, and VatCustomerName
    // stays NULL.
    c.push_back({.uid = 9, .area = "301", .code = "0021", .userid = "closed1", .passwd = "closed1",
                 .name = "추억사진관(폐업)", .used = 1, .zip = "06236", .addr1 = "서울특별시 강남구 역삼로 77",
                 .tel = "02-567-2121", .owner = "최추억", .groups = {"출력"}});
    // orderStop with its message. There is no priceRate, so seedPrices skips it.
    c.push_back({.uid = 10, .area = "302", .code = "0015", .userid = "stop1", .passwd = "stop1", .name = "하늘스튜디오",
                 .zip = "01811", .addr1 = "서울특별시 노원구 동일로 1400", .tel = "02-948-1515", .orderStop = 1,
                 .orderStopMsg = "거래가 일시 중지되었습니다. 담당자(02-555-1234)에게 문의 바랍니다.",
                 .owner = "정하늘", .groups = {"출력", "앨범"}});
    // Customer 11 has restraint values and disableOrder set. seedOrders gives it two unpaid
    // orders, one partial deposit and a discounted manual sale.
    c.push_back({.uid = 11, .area = "302", .code = "0016", .userid = "credit1", .passwd = "credit1", .name = "바다사진관",
                 .zip = "02831", .addr1 = "서울특별시 성북구 동소문로 88", .addr2 = "3층", .tel = "02-923-1616",
                 .htel = "010-1616-1616", .restraintOrder = 10, .restraintAdd = 5, .disableOrder = 1,
                 .basicTab = "세트앨범", .owner = "한바다", .priceRate = 90, .groups = {"출력", "앨범", "일반액자"}});
    // priceRate 100, so its prices are the area prices rounded to 5. Its single order below is
    // left unpaid.
    c.push_back({.uid = 12, .area = "302", .code = "0017", .userid = "nocredit", .passwd = "nocredit",
                 .name = "별빛스튜디오", .zip = "02712", .addr1 = "서울특별시 성북구 보문로 21", .tel = "02-921-1717",
                 .disableOrder = 1, .owner = "윤별빛", .priceRate = 100, .groups = {"출력"}});
    c.push_back({.uid = 13, .area = "600", .code = "0031", .userid = "jeju1", .passwd = "jeju1", .name = "한라사진관",
                 .zip = "63122", .addr1 = "제주특별자치도 제주시 중앙로 101", .tel = "064-752-3131",
                 .htel = "010-6464-3131", .usedPoint = 1, .owner = "고한라", .priceRate = 90,
                 .groups = {"출력", "앨범", "세트앨범"}});
    // zip is explicitly empty, so optText stores NULL.
    c.push_back({.uid = 14, .area = "901", .code = "0002", .userid = "tokyo1", .passwd = "tokyo1", .name = "도쿄포토",
                 .zip = "", .addr1 = "東京都 新宿区 西新宿 1-1", .tel = "81-3-1234-0002", .owner = "김도쿄",
                 .priceRate = 100, .groups = {"출력", "앨범"}});
    c.push_back({.uid = 15, .area = "301", .code = "0022", .userid = "test", .passwd = "test", .name = "테스트업체",
                 .zip = "06164", .addr1 = "서울특별시 강남구 테헤란로 123", .tel = "02-555-0000", .usedPoint = 1,
                 .owner = "테스트", .priceRate = 85, .groups = kAllGroups});
    // Group names are matched literally against demoCatalog(), so only groups present there
    // produce view rows for this customer.
    c.push_back({.uid = 16, .area = "301", .code = "0023", .userid = "rode주문", .passwd = "rode", .name = "로데스튜디오",
                 .zip = "06052", .addr1 = "서울특별시 강남구 도산대로 200", .tel = "02-544-2323", .owner = "로데",
                 .groups = {"rode 출력의뢰", "출력"}});
    c.push_back({.uid = 17, .area = "301", .code = "0024", .userid = "zavi주문", .passwd = "zavi", .name = "자비앨범",
                 .zip = "06053", .addr1 = "서울특별시 강남구 도산대로 210", .tel = "02-544-2424", .owner = "자비",
                 .groups = {"zavi 출력의뢰", "출력"}});
    c.push_back({.uid = 18, .area = "302", .code = "0018", .userid = "album1", .passwd = "album1", .name = "온새미로앨범",
                 .zip = "02580", .addr1 = "서울특별시 동대문구 왕산로 150", .addr2 = "5층", .tel = "02-966-1818",
                 .htel = "010-1818-1818", .email = "onsaemiro@album.kr", .usedPoint = 1, .paymentAddPointPercent = 2,
                 .onlyNoCutSize = 1, .noPrintProduct = 1, .prePaymentDCRate = 3, .prePaymentAddPercent = 3,
                 .deliverycourse = "강북A코스", .basicTab = "세트앨범", .startPage = "좌시작", .owner = "온새미",
                 .priceRate = 90, .groups = {"세트앨범", "앨범", "잉크젯출력앨범", "출력"}});
    // No priceRate and no groups, so this customer gets no price rows and no
    // CustomerViewCategoryDetail rows.
    c.push_back({.uid = 19, .area = "302", .code = "0019", .userid = "newbie", .passwd = "newbie",
                 .name = "새싹스튜디오", .zip = "02590", .addr1 = "서울특별시 동대문구 천호대로 10", .tel = "02-966-1919",
                 .owner = "이새싹"});
    c.push_back({.uid = 64, .area = "301", .code = "0064", .userid = "inkjet64", .passwd = "inkjet64",
                 .name = "잉크젯앨범공방", .zip = "06300", .addr1 = "서울특별시 강남구 개포로 64", .tel = "02-572-6464",
                 .owner = "서잉크", .priceRate = 90, .groups = {"잉크젯출력앨범", "출력", "앨범"}});
    // Partner accounts use UIDs 130-132, the numbers PartnerPost::company uses. They have an empty
    // password, Used 1, no price rows and no groups.
    auto partner = [&](int uid, const std::string &code, const std::string &userid, const std::string &name) {
        CustomerDef d;
        d.uid = uid;
        d.area = "301";
        d.code = code;
        d.userid = userid;
        d.passwd = "";
        d.name = name;
        d.used = 1;
        c.push_back(d);
    };
    partner(130, "0130", "zentra", "Zentra");
    partner(131, "0131", "corvel", "Corvel");
    partner(132, "0132", "brisco", "Brisco");
    return c;
}

// Inserts one row per customer with its UID given explicitly, so the numbers in CustomerDef become
// the table's keys.
void seedCustomers(sqlite3 *db, const std::vector<CustomerDef> &customers)
{
    Statement st(db,
                 "INSERT INTO customer (UID, areacode, customercode, userid, passwd, customername, Used, selfCompany,"
                 " zip, Addr1, Addr2, Tel, Htel, Email, noviewUnitprice, MustPayment, UsedPoint, RestraintOrder,"
                 " RestraintAdd, disableOrder, disableOrderAlert, noprintview, Bank, PaymentAddPointPercent,"
                 " EnableWorksheetPrint, OnlyNoCutSize, noPrintProduct, OrderStop, PrePaymentDCRate,"
                 " PrePaymentAddPercent, Deliverycourse, BasicTab, OrderStopMsg, StartPage, VatCustomerName, RegID,"
                 " Fax, BStatus, BItems, Owner)"
                 " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const CustomerDef &c : customers) {
        // The 40 values must keep the column order of the statement above. Flags go in as integers
        // even when 0, and optional texts as NULL when empty. VatCustomerName takes the customer
        // name only when vatName is empty and Used is 0.
        st.run({I(c.uid), T(c.area), T(c.code), T(c.userid), T(c.passwd), T(c.name), I(c.used), I(c.selfCompany),
                optText(c.zip), optText(c.addr1), optText(c.addr2), optText(c.tel), optText(c.htel), optText(c.email),
                I(c.noviewUnitprice), I(c.mustPayment), I(c.usedPoint), I(c.restraintOrder), I(c.restraintAdd),
                I(c.disableOrder), I(c.disableOrderAlert), I(c.noprintview), I(c.bank), I(c.paymentAddPointPercent),
                I(c.enableWorksheetPrint), I(c.onlyNoCutSize), I(c.noPrintProduct), I(c.orderStop),
                R(c.prePaymentDCRate), R(c.prePaymentAddPercent), T(c.deliverycourse), T(c.basicTab),
                T(c.orderStopMsg), T(c.startPage), optText(c.vatName.empty() && c.used == 0 ? c.name : c.vatName),
                optText(c.regId), optText(c.fax), T(c.bstatus), T(c.bitems), optText(c.owner)});
    }
}

// Writes the four areas whose codes the customers and areaRate use, and the single Companyinfo
// row.
void seedCompany(sqlite3 *db)
{
    // Areas 301, 302, 600 and 901 match the area codes in demoCustomers. areaRate derives price
    // levels from the same codes.
    Statement area(db, "INSERT INTO area (areacode, areaname, areatypecode, paymentcode) VALUES (?,?,?,?)");
    area.run({T("301"), T("서울 강남"), T("02"), T("QLR301PAY")});
    area.run({T("302"), T("서울 강북"), T("02"), T("QLR302PAY")});
    area.run({T("600"), T("제주"), T("01"), T("QLR600NOPAY")});
    area.run({T("901"), T("일본"), T("02"), T("QLR901PAY")});

    Statement co(db,
                 "INSERT INTO Companyinfo (LabCompany, RegNO, Owner, Tel, Addr1, Addr2, DeliveryURL,"
                 " FreeDeliveryAmount, DeliveryAmount, BankName1, BankAccount1, BankDepositor1, BankName2,"
                 " BankAccount2, BankDepositor2, OutsourcingPrint, Ordercanceltime, DirectOutsourcing, UsedNoGrossy,"
                 " Tolerance) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The values follow the column list above. The last three are integer flags, then Tolerance as
    // a real.
    co.run({T("퀼라로 현상소"), T("214-86-12345"), T("김현수"), T("02-555-1234"), T("서울특별시 강남구 테헤란로 123"),
            T("퀼라로빌딩 3층"), T("https://trace.cjlogistics.com/next/tracking.html?wblNo="), I(50000), I(4000),
            T("국민은행"), T("123401-04-567890"), T("(주)퀼라로"), T("신한은행"), T("110-234-567890"),
            T("(주)퀼라로 현상소"), I(1), I(9), I(1), I(1), R(0.1)});
}

// ---- catalog --------------------------------------------------------------------------

struct SpecRow {
    // UID of the CategorySpec row. CategorySpecItem and the order lines reference sizes by it.
    int64_t uid = 0;
    // newUID of the same row, always uid + 100. The price tables name their columns by it
    // (P_<newUid>).
    int64_t newUid = 0;
    // Points into the vector that demoCatalog() returns. The name, kind, code, factor and items of
    // the size are read through it.
    const seed::SpecDef *def = nullptr;
};

// Keys that seedCatalog hands to the later steps, so none of them queries the tables it wrote.
struct CatalogIds {
    std::map<std::string, int64_t> groupUid;                                       // group -> price table
    std::map<std::tuple<std::string, std::string, std::string>, int64_t> valueUid;  // (A,B,C) value row
    // Sizes per group, pushed in insertion order, which is seq order. Both finders below return
    // the first match in that order.
    std::map<std::string, std::vector<SpecRow>> specs;                              // group -> sizes in seq order

    // Finds the first size of group with this SpecName. With kind empty, any kind and value match;
    // otherwise both must be equal. It returns 0 when none matches, and specs.at throws
    // std::out_of_range when the group has no sizes at all.
    int64_t specUid(const std::string &group, const std::string &name, const std::string &kind = "",
                    const std::string &value = "") const
    {
        for (const SpecRow &s : specs.at(group))
            if (s.def->name == name && (kind.empty() || (s.def->kind == kind && s.def->value == value)))
                return s.uid;
        return 0;
    }
    // Runs the same search as specUid but returns the SpecCode, or an empty string when nothing
    // matches.
    std::string specCode(const std::string &group, const std::string &name, const std::string &kind = "",
                         const std::string &value = "") const
    {
        for (const SpecRow &s : specs.at(group))
            if (s.def->name == name && (kind.empty() || (s.def->kind == kind && s.def->value == value)))
                return s.def->code;
        return {};
    }
};

// Writes Category, CategorySpec and CategorySpecItem in three passes and returns the keys the
// price, reference and order steps need.
CatalogIds seedCatalog(sqlite3 *db)
{
    const auto &catalog = seed::demoCatalog();
    CatalogIds ids;
    Statement cat(db,
                  "INSERT INTO Category (CategoryA, CategoryB, CategoryC, CategoryD, seqa, seqb, seqc, seqd,"
                  " noVisibleA, noVisibleB, novisibleC, SelectColor, SelectSize, UnitprCalType, ProductImage, filter1,"
                  " filter2, LocalImagePath, NeedTime, EditNeedTime, ImageTrans, OnlyPrint, NoneAmountOrder,"
                  " ImageBoard) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The group's own properties go on every row: look-ups that take "the first row"
    // of a group find them whichever row comes first.
    auto row = [&](const seed::GroupDef &g, const std::string &b, const std::string &c, const std::string &d,
                   int seqb, int seqc, int seqd, int noVisibleB, int novisibleC, const seed::KindDef *k,
                   const std::string &filter1, const std::string &filter2, const std::string &image) {
        // The value of run is taken as the new row's UID. For group rows it becomes the
        // price-table number, and for value rows the categoryUID of price rows.
        return cat.run({T(g.name), T(b), T(c), T(d), I(g.seqa), I(seqb), I(seqc), I(seqd), I(g.hiddenGroup),
                        I(noVisibleB), I(novisibleC), I(k ? k->selectColor : 0), I(k ? k->selectSize : 0),
                        I(k ? k->calcType : 0), T(k ? k->productImage : ""), T(filter1), T(filter2), T(image),
                        I(g.needTime), I(g.editNeedTime), I(g.imageTrans), I(g.onlyPrint), I(g.noneAmountOrder),
                        I(g.imageBoard)});
    };
    // Writes every group row before any kind or value row, so group UIDs come first and follow
    // catalog order, as the header's "출력" 1, "코팅" 2, "앨범" 3 expects.
    for (const auto &g : catalog)
        ids.groupUid[g.name] = row(g, "", "", "", 0, 0, 0, g.hiddenGroupKind, 0, nullptr, "", "", "");
    for (const auto &g : catalog) {
        // seqb, seqc and seqd count from 1 within their parent: the first kind of a group has seqb
        // 1, and its first value seqc 1.
        int seqb = 0;
        for (const auto &k : g.kinds) {
            ++seqb;
            int seqc = 0;
            for (const auto &v : k.values) {
                ++seqc;
                // Keyed by (group, kind, value). A repeated triple would leave the map holding the
                // later row's UID, and seedPrices looks prices up through this key.
                ids.valueUid[{g.name, k.name, v.name}] =
                    row(g, k.name, v.name, "", seqb, seqc, 0, k.hidden, v.hidden, &k, v.filter1, v.filter2, v.image);
                int seqd = 0;
                // Adds one extra row per colour, with CategoryD set and the same seqb and seqc.
                // The value row itself keeps an empty CategoryD.
                for (const auto &colour : v.colours) {
                    ++seqd;
                    // Drops the last four characters (the extension) and appends "_" + colour +
                    // ".jpg": "frame.jpg" with colour "black" becomes "frame_black.jpg". An empty
                    // image stays empty.
                    row(g, k.name, v.name, colour, seqb, seqc, seqd, k.hidden, v.hidden, &k, v.filter1, v.filter2,
                        v.image.empty() ? "" : v.image.substr(0, v.image.size() - 4) + "_" + colour + ".jpg");
                }
            }
        }
    }

    Statement spec(db,
                   "INSERT INTO CategorySpec (newUID, CategoryA, CategoryB, CategoryC, SpecCode, SpecName, Cotting,"
                   " NonespecSize, Wsize, HSize, SizeUnit, used, tmpused, seq, filter1, Filter2, ProductImage,"
                   " LocalImagePath) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Statement setNew(db, "UPDATE CategorySpec SET newUID = ? WHERE UID = ?");
    for (const auto &g : catalog) {
        // seq grows in steps of 10 per group: 10, 20, 30 and so on.
        int seq = 0;
        for (const auto &s : g.specs) {
            seq += 10;
            // Inserted with newUID 0, because the final number depends on the UID known only after
            // the insert. ProductImage is 1 exactly when the size has its own picture.
            const int64_t uid = spec.run({I(0), T(g.name), T(s.kind), T(s.value), T(s.code), T(s.name), I(s.cotting),
                                          I(s.noneSpec), R(s.w), R(s.h), I(s.unit), I(s.used), I(s.tmpused), I(seq),
                                          T(s.filter1), T(s.filter2), I(s.image.empty() ? 0 : 1), T(s.image)});
            // The price column number differs from the key on purpose: callers must use newUID.
            const int64_t newUid = uid + 100;
            // For example, UID 12 gets newUID 112, and its price column is P_112.
            setNew.run({I(newUid), I(uid)});
            // The pointer into the catalog vector is kept, so items and later look-ups read the
            // definition without copying it.
            ids.specs[g.name].push_back({uid, newUid, &s});
        }
    }

    // Items are written only after every group's sizes exist, so an item can name a print size of
    // any group, including one defined later in the catalog.
    Statement item(db, "INSERT INTO CategorySpecItem (CategorySpecUID, PrintspecUID, PrintQty, Paper) VALUES (?,?,?,?)");
    for (const auto &g : catalog)
        for (const SpecRow &s : ids.specs[g.name])
            for (const auto &it : s.def->items) {
                // An empty group means the size prints itself. Otherwise the size is looked up by
                // name in that group, and any kind or value matches.
                const int64_t printUid = it.group.empty() ? s.uid : ids.specUid(it.group, it.printName);
                // An item whose print size does not exist stops the whole seed, naming the group
                // and size.
                if (printUid == 0) {
                    SqlError error;
                    error.message = "demo catalog: no print size " + it.group + "/" + it.printName;
                    throw error;
                }
                // PrintQty is stored as given, including -1 for one print per page.
                item.run({I(s.uid), I(printUid), I(it.qty), T(it.paper)});
            }
    return ids;
}

// Area prices grow with the distance from the lab.
int areaRate(const std::string &area)
{
    if (area == "302")
        return 110;
    if (area == "600")
        return 120;
    if (area == "901")
        return 130;
    return 100;
}

// Creates one price table per group. It has one column per size of the group's size group and one
// row per priced value, customer and album kind.
void seedPrices(sqlite3 *db, const CatalogIds &ids, const std::vector<CustomerDef> &customers)
{
    seed::createPriceTables(db);
    for (const auto &g : seed::demoCatalog()) {
        // sizeGroupOf picks the group whose sizes form the columns. When that group has no sizes,
        // the rows carry only the three key columns.
        const auto &sizes = ids.specs.count(seed::sizeGroupOf(g.name)) ? ids.specs.at(seed::sizeGroupOf(g.name))
                                                                         : std::vector<SpecRow>{};
        // The table is named after the group row's UID, so seedCatalog must have run first.
        const std::string table = "CategoryUnitprice_" + std::to_string(ids.groupUid.at(g.name));
        std::string sql = "INSERT INTO " + table + " (categoryUID, customerUID, Kind";
        std::string marks = "?,?,?";
        for (const SpecRow &s : sizes) {
            // Columns use newUid, not uid, so P_112 belongs to the size whose UID is 12.
            sql += ", P_" + std::to_string(s.newUid);
            marks += ",?";
        }
        // One statement per group is reused for every row. The value count must equal the column
        // count, which the size loop keeps by pushing exactly one value per size.
        Statement st(db, sql + ") VALUES (" + marks + ")");
        for (const auto &k : g.kinds) {
            for (const auto &v : k.values) {
                // A value with price 0 gets no price rows at all.
                if (v.price == 0)
                    continue;
                const int64_t valueUid = ids.valueUid.at({g.name, k.name, v.name});
                // Album-kind values get two rows per customer, one per kind. The others get a
                // single row with an empty Kind.
                const std::vector<std::string> kinds =
                    k.albumKindPrices ? std::vector<std::string>{"스냅", "원판"} : std::vector<std::string>{""};
                for (const CustomerDef &c : customers) {
                    // Customers with priceRate 0 (closed, stopped, new and partner accounts) get
                    // no rows.
                    if (c.priceRate == 0)
                        continue;
                    // A customer without its own row sees the area price only.
                    if (c.uid == 8 && g.name == "출력" && k.name == "인디고")
                        continue;
                    for (const std::string &kind : kinds) {
                        std::vector<Value> values = {I(valueUid), I(c.uid), T(kind)};
                        for (const SpecRow &s : sizes) {
                            // With flatPrice, every size with a nonzero factor is charged at
                            // factor 100. A factor of 0 leaves the size unpriced either way.
                            const int factor = k.flatPrice ? (s.def->factor ? 100 : 0) : s.def->factor;
                            // Unpriced or unused sizes get NULL, not 0, in their column.
                            if (factor == 0 || !s.def->used) {
                                values.push_back(N());
                                continue;
                            }
                            // Example: price 300, factor 100 and area "302" (rate 110) give 300 *
                            // 1 * 1.1 = 330, and rounding to 10 keeps 330.
                            double area = double(roundTo(v.price * factor / 100.0 * areaRate(c.area) / 100.0, 10));
                            if (kind == "원판")
                                area = double(roundTo(area * 1.2, 10));
                            // Base rows keep the area price. Other customers take priceRate
                            // percent rounded to 5: 300 at 85% gives 255, and 330 at 90% gives
                            // 297.
                            int64_t price = c.code == "0000" ? int64_t(area) : roundTo(area * c.priceRate / 100.0, 5);
                            // Prices the discount examples of the price look-up work with.
                            if (c.uid == 7 && g.name == "기타상품" && v.name == "앨범 케이스")
                                price = 1235;
                            // These fixed prices replace the computed ones for customer 7 only,
                            // and only for these two products.
                            if (c.uid == 7 && g.name == "기타상품" && v.name == "쇼핑백")
                                price = 1225;
                            // Leaves this one cell NULL for customer 7 while the rest of its row
                            // stays priced.
                            if (c.uid == 7 && g.name == "출력" && v.name == "러스터" && s.def->name == "11x14") {
                                values.push_back(N());
                                continue;
                            }
                            values.push_back(I(price));
                        }
                        // Writes one row per kind, with the key columns followed by one value per
                        // size column.
                        st.run(values);
                    }
                }
            }
        }
    }
}

// Writes which catalog values each customer sees, then per-customer discount rates and lead times
// for single values.
void seedCustomerCatalog(sqlite3 *db, const std::vector<CustomerDef> &customers)
{
    Statement view(db, "INSERT INTO CustomerViewCategoryDetail (CustomerUID, CategoryA, CategoryB, CategoryC) VALUES (?,?,?,?)");
    // Values a customer is not shown although it sees the group.
    const std::set<std::tuple<int, std::string, std::string>> hidden = {
        {8, "인디고", "르네상스 190g"}, {8, "인디고", "랑데뷰 240g 미색"}, {8, "커버", "레더커버"},
        {11, "잉크젯", "잉크젯 캔버스"}};
    // Follows the customer's group order. Each group name is compared with every catalog group,
    // and a name absent from the catalog writes nothing.
    for (const CustomerDef &c : customers) {
        for (const std::string &group : c.groups) {
            for (const auto &g : seed::demoCatalog()) {
                if (g.name != group)
                    continue;
                // Writes one view row per kind and value of the group. The colour rows of
                // seedCatalog are not listed here.
                for (const auto &k : g.kinds)
                    for (const auto &v : k.values)
                        if (!hidden.count({c.uid, k.name, v.name}))
                            view.run({I(c.uid), T(g.name), T(k.name), T(v.name)});
            }
        }
    }

    // dcrate is a percentage per customer and value, for example 10 for 유광 prints of customer 7
    // and 7.5 for one set-album cover.
    Statement dc(db, "INSERT INTO customerdcratedetail (CustomerUID, categoryA, categoryB, categoryC, dcrate) VALUES (?,?,?,?,?)");
    dc.run({I(7), T("출력"), T("은염"), T("유광"), R(10)});
    dc.run({I(7), T("기타상품"), T("상품"), T("앨범 케이스"), R(10)});
    dc.run({I(7), T("기타상품"), T("상품"), T("쇼핑백"), R(10)});
    dc.run({I(7), T("일반액자"), T("액자종류"), T("원목액자"), R(5)});
    dc.run({I(8), T("앨범"), T("커버"), T("하드커버"), R(15)});
    dc.run({I(18), T("세트앨범"), T("커버"), T("가죽커버"), R(7.5)});

    // Per-customer lead times by value, as Needtime and EditNeedtime in days.
    Statement lead(db,
                   "INSERT INTO CustomerCategoryDeliveryDetail (CustomerUID, categoryA, categoryB, categoryC, Needtime,"
                   " EditNeedtime) VALUES (?,?,?,?,?,?)");
    lead.run({I(7), T("출력"), T("은염"), T("유광"), I(1), I(0)});
    lead.run({I(7), T("출력"), T("인디고"), T("랑데뷰 210g"), I(3), I(1)});
    lead.run({I(7), T("앨범"), T("커버"), T("레더커버"), I(2), I(1)});
    lead.run({I(7), T("앨범"), T("출력방식"), T("은염 러스터"), I(3), I(1)});
    lead.run({I(7), T("일반액자"), T("액자종류"), T("원목액자"), I(2), I(0)});
    lead.run({I(18), T("세트앨범"), T("커버"), T("가죽커버"), I(4), I(2)});
}

// ---- reference rows -------------------------------------------------------------------

void seedReference(sqlite3 *db, const std::string &today, const CatalogIds &ids)
{
    // Seven steps with UIDs and seq 1-7. OrderWriter::add writes one AcptProcess row for each of
    // these seven for every order.
    Statement process(db, "INSERT INTO Process (UID, Process, seq) VALUES (?,?,?)");
    const char *steps[] = {"주문접수", "파일확인", "출력", "편집", "제본", "검수", "출고"};
    // The loop count must match the seven entries of steps.
    for (int i = 0; i < 7; ++i)
        process.run({I(i + 1), T(steps[i]), I(i + 1)});

    Statement url(db, "INSERT INTO DeliverySearchURL (UID, DeliveryCompanyName, searchurl) VALUES (?,?,?)");
    // The carriers' tracking pages are pages of the stand-in's web server; `serve` points these
    // addresses at the address it serves them on.
    url.run({I(1), T("CJ대한통운"), T("http://127.0.0.1:8080/carrier/cj/tracking.html?wblNo=송장번호")});
    // UIDs 1-4 are the DeliveryCompany values the orders below use.
    url.run({I(2), T("우체국택배"), T("http://127.0.0.1:8080/carrier/epost/trace.RetrieveDomRigiTraceList.comm?sid1=송장번호")});
    url.run({I(3), T("로젠택배"), T("http://127.0.0.1:8080/carrier/logen/trace/송장번호")});
    url.run({I(4), T("한진택배"), T("http://127.0.0.1:8080/carrier/hanjin/WaybillResult.do?mCode=MN038&wblnumText2=송장번호")});

    // Expiry dates sit around today: one fixed past date, 30 days ahead, yesterday and today
    // itself. Both sides of an expiry comparison are covered.
    Statement popup(db, "INSERT INTO popuptbl (expiredate, width, height, url) VALUES (?,?,?,?)");
    popup.run({T("2019-12-31"), I(400), I(500), T("/popup/notice_2019_yearend.html")});
    // Relative dates keep this notice current whatever the lab clock's date is.
    popup.run({T(addDays(today, 30)), I(420), I(560), T("/popup/notice_holiday_delivery.html")});
    popup.run({T(addDays(today, -1)), I(400), I(400), T("/popup/notice_price_change.html")});
    popup.run({T(today), I(500), I(360), T("/popup/notice_server_check.html")});

    // Employees are linked to groups by the group row UIDs from seedCatalog. at() throws if the
    // catalog lacks one of these group names.
    Statement emp(db, "INSERT INTO EmployeeCategorylist (EmployeeCode, CategoryUID) VALUES (?,?)");
    emp.run({T("8001"), I(ids.groupUid.at("출력"))});
    emp.run({T("8001"), I(ids.groupUid.at("E-출력"))});
    emp.run({T("8002"), I(ids.groupUid.at("기타상품"))});

    // Parent and child rows: each uploadTBLSub row takes the UID that run returns for its parent
    // as PUID.
    Statement up(db, "INSERT INTO uploadTBL (UDate, Doc) VALUES (?,?)");
    Statement upSub(db, "INSERT INTO uploadTBLSub (PUID, fname, fsize) VALUES (?,?,?)");
    // the files lie in the file server's "productFormat" folder (written when the lab serves files)
    const int64_t u1 = up.run({T("2018-03-02"), T("앨범 표지 템플릿(10x10, 11x14)_$_포토샵 PSD 파일입니다.")});
    // Each file of an upload gets its own row with its size in bytes.
    upSub.run({I(u1), T("앨범표지_10x10.psd"), I(921600)});
    upSub.run({I(u1), T("앨범표지_11x14.psd"), I(1228800)});
    const int64_t u2 = up.run({T("2019-07-15"), T("주문서 양식_$__~_작업요청서_~_ 엑셀 파일")});
    upSub.run({I(u2), T("작업요청서.xls"), I(45056)});
    // The third upload is dated 14 days before today, so one entry is always recent.
    const int64_t u3 = up.run({T(addDays(today, -14)), T("세트앨범 폴더 구성 안내_$__|_스냅_|_, _|_원판_|_ 폴더 예시 포함")});
    upSub.run({I(u3), T("세트앨범_폴더구성.pdf"), I(348160)});
    upSub.run({I(u3), T("세트앨범_예시.zip"), I(524288)});
    upSub.run({I(u3), T("readme.txt"), I(2048)});
}

// ---- orders and money -----------------------------------------------------------------

struct LineDef {
    // b and c become CategoryB and CategoryC of the AcptDetail row. speccode is also used by
    // specUidOf to find the size.
    std::string b, c, speccode;
    int qty = 0;
    int unitpr = 0, unitprB = 0;
    // "<없음>" marks a line without coating or edit. print() replaces it only when a coating is
    // named.
    std::string cotKind = "<없음>";
    int cotQty = 0, cotUnitpr = 0, cotUnitprB = 0;
    std::string editKind = "<없음>";
    double noneH = 0, noneV = 0;
    int inchCm = 0;

    // Option lines have qty 0 and carry their whole amount in unitpr. Print lines multiply: 30
    // prints at 510 with coating at 170 give 30*510 + 30*170 = 20400.
    int amount() const { return qty == 0 ? unitpr : qty * unitpr + cotQty * cotUnitpr; }
};

// Builds an option line. The customer's amount goes to unitpr, amountB to unitprB, and qty stays
// 0, so amount() returns amount unchanged.
LineDef opt(const std::string &b, const std::string &c, int amount, int amountB, const std::string &speccode = "")
{
    LineDef l;
    l.b = b;
    l.c = c;
    l.speccode = speccode;
    l.unitpr = amount;
    l.unitprB = amountB;
    return l;
}

// Builds a print line. Coating quantity and prices are set only when a coating is named, and then
// the coating count equals the print count.
LineDef print(const std::string &speccode, int qty, int unitpr, int unitprB, const std::string &coating = "<없음>",
              int cotUnitpr = 0, int cotUnitprB = 0)
{
    LineDef l;
    l.speccode = speccode;
    l.qty = qty;
    l.unitpr = unitpr;
    l.unitprB = unitprB;
    l.cotKind = coating;
    // Without a coating, cotQty stays 0, so amount() adds nothing for it.
    if (coating != "<없음>") {
        l.cotQty = qty;
        l.cotUnitpr = cotUnitpr;
        l.cotUnitprB = cotUnitprB;
    }
    return l;
}

struct FileDef {
    std::string orgName;
    int qty = 1;
    std::string speccode;
    // The name is used as a path level in serverPath. An empty size puts the file straight into
    // the order folder.
    std::string size;        // size name (print sub-folder) or source sub-folder
    // Three letters read in writeFile. The first picks ImageFull (I 1, L 2, R 3, any other 0), a
    // second letter N clears Grossy, and a third letter B sets Border.
    std::string option = "PFX";
    std::string coating = "<없음>";
    std::string paper = "은염";
    // 0 means fileBytes derives a size from the original name.
    int bytes = 0;
    double noneH = 0, noneV = 0;
    int dpi = 300;
};

// Chooses which money rows OrderWriter::pay writes after an order: none, a prepaid payment, an
// online settlement with income, or points taken off.
enum class Pay { None, Prepaid, Settlement, Points };

struct PartnerPost {
    int company = 0;                   // 130 Zentra, 131 Corvel, 132 Brisco
    // Left empty, the post's Status is written as NULL.
    std::optional<int> status;
    std::optional<int> productAuid;
    std::string brisco;                // Brisco's status code of the order; empty: Brisco does not know it
};

struct OrderDef {
    int customer = 0;
    std::string date;
    std::string time = "10:00:00";
    // Group name of the order. It is written as OrderType and CategoryA, looked up with findGroup
    // for the lead time, and "출력" switches serverName to the coded file names.
    std::string kind;
    std::string item;
    std::string userMemo;
    std::string doc;
    std::vector<LineDef> lines;
    int fee = 0;
    std::vector<FileDef> files;
    // Empty means not shipped: OutDate stays NULL, and process dates are not clamped to it.
    std::string outDate;
    int deliveryCompany = 0;
    std::string deliveryNo;
    // Plain flags written to Acpt unchanged. A nonzero cancel or manualCancel also sets
    // CancelDate.
    int bPrint = 0, bPrint1 = 0, acptType = 0, cancel = 0, manualCancel = 0, sflg = 0;
    int steps = 7;                     // stamped production steps
    // SetAlbumUID. -1 means the order belongs to no set album.
    int setAlbum = -1;
    Pay pay = Pay::None;
    std::string payMethod = "CARD";
    std::vector<PartnerPost> posts;
    std::string workmemo;
};

// Writes orders and the money around them. add writes an order with its lines, files, process
// steps, payment and partner posts, and the other public methods add loose ledger rows. All
// statements are prepared once and reused.
class OrderWriter {
public:
    // Every Statement is prepared here, so a misnamed table or column fails when the writer is
    // built, before any order is written.
    OrderWriter(sqlite3 *db, const std::string &today, const CatalogIds &ids, const std::vector<CustomerDef> &customers)
        : m_db(db)
        , m_today(today)
        , m_ids(ids)
        , m_acpt(db,
                 "INSERT INTO Acpt (CustomerUID, AcptID, Aserial, Doc, SendDate, EndDate, FileCount, TotalByte,"
                 " AcptType, OrderType, AcptDate, DeliveryMethod, OrderName, OrderZip, OrderAddr1, OrderAddr2,"
                 " OrderTel, UserMemo, NeedTime, CFolder, OrderDC, SetAlbumUID, Delivery, EstimateDate, OutDate,"
                 " bPrint, bPrint1, CancelData, ManualCancel, DeliveryCompany, DeliveryNO, workmemo, DC, sflg,"
                 " CancelDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        , m_sub(db, "INSERT INTO AcptSub (AUID, OrderType, Item, Amount) VALUES (?,?,?,?)")
        , m_detail(db,
                   "INSERT INTO AcptDetail (AUID, CategoryA, CategoryB, CategoryC, Speccode, SpecUID,"
                   " noneSpecSizeInchCm, noneSpecSizeH, noneSpecSizeV, Amount, Qty, Unitpr, UnitprB, CotKind, CotQty,"
                   " CotUnitpr, CotUnitprB, EditKind, EditUnitpr, EditUnitprB)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        , m_file(db,
                 "INSERT INTO AcptFile (AUID, OrgfileName, FileName, FileByte, SpecCode, Qty, ImageFull, Grossy,"
                 " Border, Cotting, Edit, noneSpecSizeH, noneSpecSizeV, noneSpecSizeInchCm, FullPath, DPI, Paper)"
                 " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        , m_process(db, "INSERT INTO AcptProcess (AUID, ProcessUID, seq, ProcessDate, ProcessTime) VALUES (?,?,?,?,?)")
        , m_payment(db, "INSERT INTO AcptPayment (AUID, Amount, Flag, PayDate) VALUES (?,?,?,?)")
        , m_settle(db,
                   "INSERT INTO acptSettleINFO (auid, Amount, DC, SettleAmount, PayMethod, ReturnID, ReturnInfo1,"
                   " ReturnInfo2, ReturnInfo3, ReturnInfo4, ReturnInfo5, PaymentErrorUID, InputDate)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
        , m_chk(db, "INSERT INTO chkpaymenterror (ReturnUID, CustomerUID, Amount, InputDate) VALUES (?,?,?,?)")
        , m_income(db,
                   "INSERT INTO Income (IDate, areacode, CustomerCode, Income, DC, IncomeType, DataFlag,"
                   " SettlementUID, Doc, PaymentErrorUID, UserID, curStatus, InputDate)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
        , m_point(db, "INSERT INTO CustomerPointTBL (CustomerUID, cDate, cTime, AddPoint, RemovePoint, AUID, Doc)"
                      " VALUES (?,?,?,?,?,?,?)")
        , m_post(db,
                 "INSERT INTO WebPostData (AUID, URL, Postdata, ProductCompanyUID, InputDate, Status, RetMsg,"
                 " ProductAUID) VALUES (?,?,?,?,?,?,?,?)")
        , m_setAlbum(db, "INSERT INTO SetAlbum (AUID) VALUES (?)")
        , m_prePayment(db,
                       "INSERT INTO PrePayment (CustomerUID, Amount, AddPoint, ReturnID, ReturnInfo1, ReturnInfo2,"
                       " ReturnInfo3, ReturnInfo4, ReturnInfo5, PointFlag, cDate, Flag, InputDate)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
        , m_tmpSale(db, "INSERT INTO TmpSales (CustomerUID, AUID, SDate, Item, TmpAmount, DC, Doc) VALUES (?,?,?,?,?,?,?)")
        , m_favorite(db, "INSERT INTO FavoriteTBL (CustomerUID, Title, AUID) VALUES (?,?,?)")
        , m_brisco(db, "INSERT INTO BriscoOrder (OrderID, SiteCode, Status) VALUES (?,?,?)")
    {
        // Copies the customers into a map by UID. add and income look them up with at(), which
        // throws for an unknown UID.
        for (const CustomerDef &c : customers)
            m_customers[c.uid] = c;
    }

    // Writes one order and returns its AUID. Serials depend on call order, so adding orders in a
    // different order changes the serial numbers.
    int64_t add(const OrderDef &o)
    {
        const CustomerDef &c = m_customers.at(o.customer);
        // The serial counts from 0001 per customer code and order date.
        const std::string serial = nextSerial(c.adscode(), o.date);
        int lineSum = 0;
        for (const LineDef &l : o.lines)
            lineSum += l.amount();
        // The Acpt row and the payment take the total with the fee. AcptSub and the prepaid
        // discount use lineSum without it.
        const int total = lineSum + o.fee;
        int64_t bytes = 0;
        for (const FileDef &f : o.files)
            bytes += fileBytes(f);
        const seed::GroupDef *group = findGroup(o.kind);
        // The estimate is the order date plus the group's NeedTime, at least 1 day, or 2 days when
        // the kind is not a catalog group.
        const std::string needTime = addDays(o.date, group ? std::max(group->needTime, 1) : 2);
        int dc = 0;
        // Only prepaid orders get a discount. Example: lines summing to 76100 at rate 2 give 1522,
        // written to both OrderDC and DC.
        if (o.pay == Pay::Prepaid)
            dc = int(std::lround(lineSum * c.prePaymentDCRate / 100.0));
        const std::string stamp = o.date + " " + o.time;
        // Cancelled orders get a cancel time on the order day itself.
        const std::string cancelDate = (o.cancel || o.manualCancel) ? addDays(o.date, 0) + " 17:40:00" : "";
        // The values follow the column list of m_acpt. EstimateDate is NULL for an order not
        // shipped and stamped for fewer than 3 steps. FileCount is the number of files, and
        // TotalByte is the sum of fileBytes.
        const int64_t auid = m_acpt.run(
            {I(c.uid), T(c.adscode()), T(serial), T(o.doc), T(stamp), T(endStamp(o)), I(int(o.files.size())),
             I(bytes), I(o.acptType), T(o.kind), T(o.date), I(o.fee ? 1 : 0), T(c.name), T(c.zip), T(c.addr1),
             T(c.addr2), T(c.tel), T(o.userMemo), T(needTime), T("D:\\사진\\" + o.userMemo), I(dc), I(o.setAlbum),
             I(o.fee ? 1 : 0), o.outDate.empty() && o.steps < 3 ? N() : T(needTime), optText(o.outDate),
             I(o.bPrint), I(o.bPrint1), I(o.cancel), I(o.manualCancel), I(o.deliveryCompany), T(o.deliveryNo),
             T(o.workmemo), I(dc), I(o.sflg), optText(cancelDate)});

        // AcptSub holds the line sum without the fee.
        m_sub.run({I(auid), T(o.kind), T(o.item), I(lineSum)});
        for (const LineDef &l : o.lines)
            writeLine(auid, o.kind, l);
        // The fee becomes its own AcptDetail line with speccode "999" and qty 1, so amount() gives
        // 1 * fee: a fee of 4000 yields a 4000 line.
        if (o.fee) {
            LineDef fee = opt("배송비", "1", o.fee, o.fee, "999");
            fee.qty = 1;
            writeLine(auid, o.lines.empty() ? o.kind : o.kind, fee);
        }
        // Files are numbered from 1 in list order. serverName puts this index into print file
        // names.
        int index = 0;
        for (const FileDef &f : o.files)
            writeFile(auid, o, serial, f, ++index);
        // All seven process rows are always written. The steps not yet reached keep NULL date and
        // time.
        for (int step = 1; step <= 7; ++step) {
            if (step <= o.steps) {
                // Each pair of steps moves one day on: steps 1-2 fall on the order day, 3-4 one
                // day later, 5-6 two days and step 7 three days later.
                std::string date = addDays(o.date, (step - 1) / 2);
                // Dates are clamped to the ship date and to today. The string comparison works
                // because both sides are zero-padded ISO dates.
                if (!o.outDate.empty() && date > o.outDate)
                    date = o.outDate;
                if (date > m_today)
                    date = m_today;
                char time[16];
                // Step n is stamped at (9+n):(10+5n): step 1 at 10:15 and step 7 at 16:45.
                std::snprintf(time, sizeof time, "%02d:%02d:00", 9 + step, 10 + step * 5);
                m_process.run({I(auid), I(step), I(step), T(date), T(time)});
            } else {
                m_process.run({I(auid), I(step), I(step), N(), N()});
            }
        }
        // Money rows are written last, once the AUID exists, because settlement, income and point
        // rows store it.
        pay(o, c, auid, total);
        for (const PartnerPost &p : o.posts)
            writePost(auid, o, c, serial, p);
        return auid;
    }

    // Creates an empty set album first, so its UID can go into each order. fillSetAlbum writes the
    // member list once the orders exist.
    int64_t newSetAlbum() { return m_setAlbum.run({T("")}); }
    // auids is the comma-terminated list of the set's orders, for example "41,42,".
    void fillSetAlbum(int64_t uid, const std::string &auids)
    {
        Statement st(m_db, "UPDATE SetAlbum SET AUID = ? WHERE UID = ?");
        st.run({T(auids), I(uid)});
    }

    // Ledger row keyed by area and customer code, not UID. DataFlag is always 1, and the input
    // time is fixed at 11:20:00 on the given date.
    void income(int customer, const std::string &date, int amount, int dc, int type, const std::string &doc,
                int64_t settlement = 0, int64_t chk = 0)
    {
        const CustomerDef &c = m_customers.at(customer);
        m_income.run({T(date), T(c.area), T(c.code), I(amount), I(dc), I(type), I(1), I(settlement), T(doc), I(chk),
                      T(""), I(0), T(date + " 11:20:00")});
    }

    // An online payment not (yet) taken by an order: prepaid credit.
    void looseSettlement(int customer, const std::string &date, int amount, const std::string &method)
    {
        // The payment-check row and the settlement point at each other. The check row starts with
        // an empty ReturnUID, the settlement stores the check row's UID, and then the check row is
        // updated.
        const int64_t chk = m_chk.run({T(""), I(customer), I(amount), T(date + " 16:02:11")});
        // auid -1 marks a settlement that belongs to no order.
        const int64_t uid = settlement(-1, amount, method, date, chk);
        Statement fix(m_db, "UPDATE chkpaymenterror SET ReturnUID = ? WHERE UID = ?");
        fix.run({T(std::to_string(uid)), I(chk)});
        // Income type 2 is the same type that pay writes for an order settled online.
        income(customer, date, amount, 0, 2, incomeDoc(method), uid, chk);
    }

    void point(int customer, const std::string &date, const std::string &time, int add, int remove,
               std::optional<int64_t> auid, const std::string &doc)
    {
        // A missing auid is written as NULL, for points not tied to an order.
        m_point.run({I(customer), T(date), T(time), I(add), I(remove), auid ? I(*auid) : N(), T(doc)});
    }

    void chargePoints(int customer, const std::string &date, int amount)
    {
        const CustomerDef &c = m_customers.at(customer);
        // Adds the customer's prepayment bonus, rounded: 100000 at 5% gives 105000 points.
        const int add = int(std::lround(amount * (1 + c.prePaymentAddPercent / 100.0)));
        // The return ID is built from the date digits and a fixed sequence, so it depends only on
        // the charge date.
        m_prePayment.run({I(customer), I(amount), I(add), T("QLRPT" + date.substr(0, 4) + date.substr(5, 2) +
                                                               date.substr(8, 2) + "0001"),
                          T("30012345"), T("5327-12**-****-3456"), T(compact(date) + "101500"), T("00"), T("04"),
                          I(0), T(date), I(0), T(date + " 10:15:00")});
        point(customer, date, "10:15:00", add, 0, std::nullopt, "포인트충전");
    }

    void tmpSale(int customer, std::optional<int64_t> auid, const std::string &date, const std::string &item,
                 int amount, int dc, const std::string &doc)
    {
        m_tmpSale.run({I(customer), auid ? I(*auid) : N(), T(date), T(item), I(amount), I(dc), T(doc)});
    }

    void favorite(int customer, int64_t auid, const std::string &title)
    {
        m_favorite.run({I(customer), T(title), I(auid)});
    }

private:
    // Turns "YYYY-MM-DD" into "YYYYMMDD" by cutting out the dashes. It assumes the dashed form
    // that civilFromDays produces.
    static std::string compact(const std::string &date)
    {
        return date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
    }

    // Ledger text per payment method. Any method other than the two named ones gets the card text.
    static std::string incomeDoc(const std::string &method)
    {
        if (method == "DIRECTBANK")
            return "실시간계좌이체(국민은행)";
        if (method == "VCARD")
            return "카드결제(국민카드 9430-01**-****-7788)";
        return "카드결제(신한카드 5327-12**-****-3456)";
    }

    std::string endStamp(const OrderDef &o) const
    {
        // Registration ends a few minutes after the run starts.
        const int hh = std::stoi(o.time.substr(0, 2));
        // Adds four minutes and carries into the hour: 14:58:00 becomes 15:02:00. The seconds are
        // copied unchanged.
        const int mm = std::stoi(o.time.substr(3, 2)) + 4;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s %02d:%02d:%s", o.date.c_str(), hh + mm / 60, mm % 60, o.time.substr(6, 2).c_str());
        return buf;
    }

    std::string nextSerial(const std::string &adscode, const std::string &date)
    {
        // Counts per (customer code, date) pair. The third order of a customer on one day gets
        // "0003".
        const int n = ++m_serials[{adscode, date}];
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", n);
        return buf;
    }

    // Linear search by group name. It returns nullptr for kinds that are not catalog groups, and
    // add then uses a 2-day lead time.
    static const seed::GroupDef *findGroup(const std::string &name)
    {
        for (const auto &g : seed::demoCatalog())
            if (g.name == name)
                return &g;
        return nullptr;
    }

    // Gives files without an explicit size a fixed, name-dependent size, so repeated seeds produce
    // the same totals. The result lies between 2400000 and 2400000 + 3*1000002.
    static int fileBytes(const FileDef &f)
    {
        if (f.bytes)
            return f.bytes;
        int h = 0;
        for (unsigned char ch : f.orgName)
            h = (h * 31 + ch) % 1000003;
        return 2400000 + h * 3;
    }

    // Size lines ("사이즈") are found by name in the order's group. Other lines are found by speccode
    // over all groups in the map's key order, taking the first match. A line without a match gets
    // NULL.
    Value specUidOf(const std::string &group, const LineDef &l) const
    {
        int64_t uid = 0;
        // This branch needs sizes in the group. Otherwise specs.at throws std::out_of_range.
        if (l.b == "사이즈")
            uid = m_ids.specUid(group, l.c);
        else if (!l.speccode.empty()) {
            for (const auto &[g, rows] : m_ids.specs)
                for (const SpecRow &s : rows)
                    if (uid == 0 && s.def->code == l.speccode)
                        uid = s.uid;
        }
        return uid ? I(uid) : N();
    }

    void writeLine(int64_t auid, const std::string &group, const LineDef &l)
    {
        // Edit prices are always 0. The line amount comes from amount(), so the fee line and print
        // lines stay consistent with the Acpt total.
        m_detail.run({I(auid), T(group), T(l.b), T(l.c), T(l.speccode), specUidOf(group, l), I(l.inchCm),
                      R(l.noneH), R(l.noneV), I(l.amount()), I(l.qty), I(l.unitpr), I(l.unitprB), T(l.cotKind),
                      I(l.cotQty), I(l.cotUnitpr), I(l.cotUnitprB), T(l.editKind), I(0), I(0)});
    }

    // Server name of a file: print files carry serial, size, option, quantity, coating and position.
    static std::string serverName(const OrderDef &o, const std::string &serial, const FileDef &f, int index)
    {
        // Only "출력" orders get coded names. All other kinds keep the customer's original file
        // name.
        if (o.kind != "출력")
            return f.orgName;
        char tail[16];
        std::snprintf(tail, sizeof tail, "-%04d.JPG", index);
        const std::string coating = f.coating == "<없음>" ? "없음" : f.coating;
        // Example: serial "0003", size "4x6", option "PFX", qty 10, no coating and index 2 give
        // "0003_4x6_PFX_10_없음-0002.JPG".
        return serial + "_" + f.size + "_" + f.option + "_" + std::to_string(f.qty) + "_" + coating + tail;
    }

    // Day / order kind / order / sub-folder / file, as the upload lays orders out.
    static std::string serverPath(int64_t auid, const OrderDef &o, const std::string &serial, const FileDef &f,
                                  int index)
    {
        // For example "/<date>/출력/57/4x6/<name>". The size level is left out when the file has
        // none.
        std::string path = "/" + o.date + "/" + o.kind + "/" + std::to_string(auid);
        if (!f.size.empty())
            path += "/" + f.size;
        return path + "/" + serverName(o, serial, f, index);
    }

    void writeFile(int64_t auid, const OrderDef &o, const std::string &serial, const FileDef &f, int index)
    {
        const std::string name = serverName(o, serial, f, index);
        const std::string path = serverPath(auid, o, serial, f, index);
        // option must not be empty, since its first character is read unchecked. The default "PFX"
        // gives ImageFull 0, Grossy 1 and Border 0, while "LFX" gives ImageFull 2.
        const int imageFull = f.option[0] == 'I' ? 1 : f.option[0] == 'L' ? 2 : f.option[0] == 'R' ? 3 : 0;
        m_file.run({I(auid), T(f.orgName), T(name), I(fileBytes(f)), T(f.speccode), I(f.qty), I(imageFull),
                    I(f.option.size() > 1 && f.option[1] == 'N' ? 0 : 1), I(f.option.size() > 2 && f.option[2] == 'B'),
                    T(f.coating), T("<없음>"), R(f.noneH), R(f.noneV), I(0), T(path), I(f.dpi), T(f.paper)});
    }

    // Writes one settlement row and returns its UID. Return IDs stay unique within one writer
    // because m_settlements grows with every call.
    int64_t settlement(int64_t auid, int amount, const std::string &method, const std::string &date, int64_t chk)
    {
        // Bank transfers get a bank code and empty card fields. Every other method gets card-like
        // fields.
        const bool bank = method == "DIRECTBANK";
        return m_settle.run({I(auid), I(amount), I(0), I(amount), T(method),
                             T("QLR" + compact(date) + std::to_string(100000 + m_settlements++)), T("30012345"),
                             T(bank ? "004" : "5327-12**-****-3456"), T(compact(date) + "142233"), T(bank ? "" : "00"),
                             T(bank ? "" : "04"), I(chk), T(date + " 14:22:33")});
    }

    // Writes the money rows of one order for its Pay kind. A prepaid order only records the
    // payment with Flag 0.
    void pay(const OrderDef &o, const CustomerDef &c, int64_t auid, int total)
    {
        const std::string when = o.date + " " + o.time;
        switch (o.pay) {
        case Pay::None:
            break;
        case Pay::Prepaid:
            m_payment.run({I(auid), I(total), I(0), T(when)});
            break;
        case Pay::Settlement: {
            // The check row stores the order's AUID as text, and the settlement stores the check
            // row's UID back.
            const int64_t chk = m_chk.run({T(std::to_string(auid)), I(c.uid), I(total), T(when)});
            const int64_t uid = settlement(auid, total, o.payMethod, o.date, chk);
            income(c.uid, o.date, total, 0, 2, incomeDoc(o.payMethod), uid, chk);
            // The AcptPayment row is marked with Flag 1 for an online payment.
            m_payment.run({I(auid), I(total), I(1), T(when)});
            if (c.paymentAddPointPercent > 0) {
                // Points are earned on the lines without the fee.
                const int lineSum = total - o.fee;
                // nearbyint uses the current rounding mode, which by default rounds halves to
                // even. Example: lines of 20400 at 3% give 612 points.
                const int earned = int(std::nearbyint(lineSum * c.paymentAddPointPercent / 100.0));
                point(c.uid, o.date, o.time, earned, 0, auid,
                      "주문번호:" + std::to_string(auid) + " 주문금액:" + std::to_string(lineSum) + "x" +
                          std::to_string(c.paymentAddPointPercent) + "%");
            }
            break;
        }
        case Pay::Points:
            // Points pay the whole total, fee included, as RemovePoint.
            point(c.uid, o.date, o.time, 0, total, auid, "포인트결제");
            break;
        }
    }

    // Records the order form sent to a partner. The file list repeats serverPath, so the posted
    // paths match the AcptFile rows.
    void writePost(int64_t auid, const OrderDef &o, const CustomerDef &c, const std::string &serial,
                   const PartnerPost &p)
    {
        std::string url, form;
        const std::string a = std::to_string(auid);
        std::string files;
        int count = 0;
        // count ends as the number of files. It serves as the page count, file count and index in
        // the paths.
        for (const FileDef &f : o.files) {
            ++count;
            files += "&file=http://img.quillaro.co.kr/tmp_client" + serverPath(auid, o, serial, f, count);
        }
        // Partner 132 gets a fixed form with its own field names. The AUID is the order ID there.
        if (p.company == 132) {
            url = "http://api.brisco.co.kr/order_request/order_request_w2b.php";
            form = "SITE=QLR01&OrderID=" + a + "&OrderTag=" + o.userMemo + "&OrderMemo=" + o.doc + "&OrderMemoAdd=" +
                   o.userMemo + "&OrderType=0&DeliveryType=0&B_PostCode=&B_Sender=&B_Address1=&B_Address2=" +
                   "&PrintQuantity=1&PrintSide=2&PageNum=" + std::to_string(count) +
                   "&PageLayout=1&PageFlip=1&PageDesign=DSNPG1&StartPage=BNDLF&Paper=RDV210&OHP=0&Fold=PRFD0" +
                   "&Coating=&Binding=BNDPIN&RtnPage=&FileCount=" + std::to_string(count);
        } else {
            // The other two partners share one form layout, with different site IDs and order
            // type.
            const bool zentra = p.company == 130;
            url = zentra ? "http://order.zentra.co.kr/weborder/kivoweborder_quillaro.asp"
                         : "http://order.corvel.co.kr/weborder/kivoweborder_v4.asp";
            form = std::string(zentra ? "siteid=1000001" : "siteid=quillaro") + "&pw=&transno=" + a +
                   "&ordertype=" + (zentra ? "인화" : o.kind) + "&ordername=" + o.userMemo +
                   "&sitecustomercode=" + c.adscode() + "&sitecustomername=" + c.name + "&doc=" + o.doc +
                   "&ordercnt=1" + files + "&filecnt=" + std::to_string(count);
            // Only spaces are replaced with '+'. No other character of the form is encoded.
            for (char &ch : form)
                if (ch == ' ')
                    ch = '+';
        }
        // The post time is the order's own date and time. RetMsg is always NULL, and an empty
        // status or product AUID is written as NULL.
        m_post.run({I(auid), T(url), T(form), I(p.company), T(o.date + " " + o.time),
                    p.status ? I(*p.status) : N(), N(), p.productAuid ? I(*p.productAuid) : N()});
        // Partner 132 also keeps its own status row, but only when the post names a status code.
        if (p.company == 132 && !p.brisco.empty())
            m_brisco.run({I(auid), T(seed::kBriscoSiteCode), T(p.brisco)});
    }

    sqlite3 *m_db;
    std::string m_today;
    // A reference to the caller's ids, so the CatalogIds must outlive the writer.
    const CatalogIds &m_ids;
    std::map<int, CustomerDef> m_customers;
    // Per (customer code, date) counter behind nextSerial.
    std::map<std::pair<std::string, std::string>, int> m_serials;
    // Counter that makes settlement return IDs unique.
    int m_settlements = 0;
    Statement m_acpt, m_sub, m_detail, m_file, m_process, m_payment, m_settle, m_chk, m_income, m_point, m_post,
        m_setAlbum, m_prePayment, m_tmpSale, m_favorite, m_brisco;
};

// Builds count print files named prefix_0001.JPG, prefix_0002.JPG and so on, each with qtyEach
// prints of the same size, paper, option and coating.
std::vector<FileDef> prints(const std::string &prefix, int count, int qtyEach, const std::string &speccode,
                            const std::string &size, const std::string &paper = "은염", const std::string &option = "PFX",
                            const std::string &coating = "<없음>")
{
    std::vector<FileDef> files;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        // Four-digit numbering, so names sort in order for up to 9999 files.
        std::snprintf(name, sizeof name, "%s_%04d.JPG", prefix.c_str(), i);
        FileDef f;
        f.orgName = name;
        f.qty = qtyEach;
        f.speccode = speccode;
        f.size = size;
        f.paper = paper;
        f.option = option;
        f.coating = coating;
        files.push_back(f);
    }
    return files;
}

// Builds an album's files in one folder: an optional "표지.jpg" cover followed by pages 001.jpg to
// the page count. The files keep the default option "PFX" and quantity 1.
std::vector<FileDef> albumFiles(const std::string &folder, int pages, const std::string &paper, bool cover,
                                const std::string &speccode = "")
{
    std::vector<FileDef> files;
    if (cover) {
        FileDef f;
        f.orgName = "표지.jpg";
        f.size = folder;
        f.paper = paper;
        f.speccode = speccode;
        files.push_back(f);
    }
    // Pages are numbered with three digits: 001.jpg, 002.jpg and so on.
    for (int i = 1; i <= pages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d.jpg", i);
        FileDef f;
        f.orgName = name;
        f.size = folder;
        f.paper = paper;
        f.speccode = speccode;
        files.push_back(f);
    }
    return files;
}

// Writes every order and money row through one OrderWriter. Calls run in a fixed order, which
// decides AUIDs and serial numbers.
void seedOrders(sqlite3 *db, const std::string &today, const CatalogIds &ids, const std::vector<CustomerDef> &customers)
{
    OrderWriter w(db, today, ids, customers);
    // Dates relative to the lab clock's date: day(-1) is yesterday.
    auto day = [&](int offset) { return addDays(today, offset); };

    // Points first: the charge pays for the point orders below.
    w.point(7, "2018-09-05", "09:30:00", 1000, 0, std::nullopt, "신규가입 이벤트 적립");
    // At customer 7's 5% bonus, the 100000 charge gives 105000 points, which the point-paid orders
    // below spend.
    w.chargePoints(7, day(-60), 100000);

    // 1-2: the studio's first orders, fixed dates.
    w.add({.customer = 7, .date = "2018-09-03", .time = "14:05:00", .kind = "출력",
                              .item = "4x6=20,5x7=4", .userMemo = "김민지 돌잔치", .doc = "밝게 보정 부탁드립니다.",
                              .lines = {print("0406", 20, 255, 300), print("0507", 4, 510, 600)},
                              .files = [] {
                                  // Combines two sizes in one order. The file order sets the index
                                  // that serverName appends.
                                  auto f = prints("IMG", 2, 10, "0406", "4x6");
                                  auto g = prints("DSC", 1, 4, "0507", "5x7");
                                  f.insert(f.end(), g.begin(), g.end());
                                  return f;
                              }(),
                              .outDate = "2018-09-05", .deliveryCompany = 1, .deliveryNo = "612345678901"});
    // o2 is kept to mark it as a favorite. Its lines sum to 12750 + 25500 + 15300 = 53550.
    const int64_t o2 = w.add({.customer = 7, .date = "2018-09-03", .time = "15:30:00", .kind = "앨범",
                              .item = "하드커버/8x8/30페이지/은염 러스터/코팅없음/좌시작/1권",
                              .userMemo = "박서준_이하나 웨딩", .doc = "표지 금박 문구: Our Wedding",
                              .lines = {opt("커버", "하드커버", 12750, 15000), opt("사이즈", "8x8", 0, 0, "AH08"),
                                        opt("페이지", "30페이지", 25500, 30000), opt("출력방식", "은염 러스터", 15300, 18000),
                                        opt("코팅", "코팅없음", 0, 0), opt("시작방향", "좌시작", 0, 0), opt("권수", "1권", 0, 0)},
                              .files = albumFiles("웨딩", 15, "은염", true, "AP08"),
                              .outDate = "2018-09-10", .deliveryCompany = 1, .deliveryNo = "612345678902"});
    w.favorite(7, o2, "2018-09-03 15:34:02");
    // The deposit covers orders 1 and 2 exactly: order 1 is 20*255 + 4*510 = 7140, and 7140 +
    // 53550 = 60690.
    w.income(7, "2018-09-10", 60690, 0, 1, "무통장입금(이햇살)");

    // 3-4: one set of two albums (snap and portrait), paid from the prepaid balance.
    const int64_t set1 = w.newSetAlbum();
    // Collects the AUIDs of both set members for fillSetAlbum.
    std::string setAuids;
    // One order per album kind. The tuple holds the kind, the cover amount, and the page amounts
    // for the customer and for the B price.
    for (const auto &[kind, cover, pageAmount, pagesB] :
         {std::tuple<const char *, int, int, int>{"스냅", 25500, 20000, 5000}, {"원판", 30600, 11900, 14000}}) {
        // The folder name also becomes the order's user memo and CFolder.
        const std::string folder = std::string("김민지_") + kind + "_1권";
        // The B cover price comes from the customer amount at rate 85: 25500 * 100 / 85 = 30000.
        const int64_t auid = w.add(
            {.customer = 7, .date = day(-40), .time = "11:20:00", .kind = "세트앨범",
             .item = std::string("크리스탈커버/") + kind + "/10x10/30페이지/은염 유광/유광코팅/0.6mm/좌시작/절단있음/1권",
             .userMemo = folder, .doc = "스냅, 원판 같은 세트입니다.",
             .lines = {opt("커버", "크리스탈커버", cover, cover * 100 / 85), opt("종류", kind, 0, 0),
                       opt("사이즈", "10x10", 0, 0, "SC10"), opt("페이지", "30페이지", pageAmount, pagesB),
                       opt("출력방식", "은염 유광", 20400, 24000), opt("코팅", "유광코팅", 5100, 6000),
                       opt("속지", "0.6mm", 5100, 6000), opt("시작방향", "좌시작", 0, 0), opt("절단유무", "절단있음", 0, 0),
                       opt("권수", "1권", 0, 0)},
             .files = albumFiles(folder, 15, "은염", true),
             .outDate = day(-33), .deliveryCompany = 1, .deliveryNo = "612345679011", .setAlbum = int(set1),
             .pay = Pay::Prepaid});
        // Every AUID is followed by a comma, trailing one included.
        setAuids += std::to_string(auid) + ",";
    }
    // Runs after both orders exist, since the list needs their AUIDs.
    w.fillSetAlbum(set1, setAuids);
    w.income(7, day(-60), 300000, 0, 1, "선입금(무통장입금)");
    // The 1000 goes to DC, next to the 50000 deposit.
    w.income(7, day(-30), 50000, 1000, 1, "무통장입금(끝전 할인)");

    // 5: a frame with a delivery fee and a manual sales line.
    const int64_t o5 = w.add({.customer = 7, .date = day(-20), .time = "16:40:00", .kind = "일반액자",
                              .item = "원목액자/클래식 몰딩/월넛/8x10/1", .userMemo = "이도윤 가족사진",
                              .lines = {opt("액자종류", "원목액자", 9690, 12000), opt("몰딩종류", "클래식 몰딩", 2550, 3000),
                                        opt("색상", "월넛", 0, 0), opt("사이즈", "8x10", 0, 0, "FW80"),
                                        opt("수량", "1", 0, 0)},
                              .fee = 4000, .files = prints("FAMILY", 1, 1, "0810", ""),
                              .outDate = day(-17), .deliveryCompany = 1, .deliveryNo = "612345679123"});
    // o5 is also the AUID that the manual sale below refers to.
    w.favorite(7, o5, "원목액자 8x10 단골");
    // A manual sale tied to order 5, worth 15000 with no discount.
    w.tmpSale(7, o5, day(-20), "임시매출 - 액자 각인 추가", 15000, 0, "각인 문구: 2024 우리가족");

    // 6-8: orders made by the three partners.
    w.add({.customer = 7, .date = day(-12), .time = "13:10:00", .kind = "출력", .item = "랑데뷰 210g/4x6=50",
           .userMemo = "최지우 졸업앨범", .lines = {print("0406", 50, 340, 400)},
           .files = prints("GRAD", 2, 25, "0406", "4x6", "인디고", "LFX"), .outDate = day(-9), .deliveryCompany = 3,
           .deliveryNo = "38012345678", .bPrint1 = 1, .posts = {{132, std::nullopt, 560123, "A2"}}});
    // Settled by bank transfer: the line is 30*510 + 30*170 = 20400. Customer 7 earns 612 points
    // on it at 3%.
    w.add({.customer = 7, .date = day(-10), .time = "10:30:00", .kind = "출력", .item = "5x7=30",
           .userMemo = "정우성 프로필", .doc = "무광으로 부탁드려요",
           .lines = {print("0507", 30, 510, 600, "유광코팅", 170, 200)},
           .files = prints("PROFILE", 3, 10, "0507", "5x7", "은염", "PNX", "유광코팅"), .bPrint1 = 1, .steps = 3,
           .pay = Pay::Settlement, .payMethod = "DIRECTBANK", .posts = {{130, 1, 88123}}});
    // Prepaid, so add writes a 2% discount on its lines and an AcptPayment row with Flag 0.
    w.add({.customer = 7, .date = day(-7), .time = "09:45:00", .kind = "잉크젯출력앨범",
           .item = "소프트커버/8x10/20페이지/잉크젯 매트/좌시작/1권", .userMemo = "한가람 성장앨범",
           .lines = {opt("커버", "소프트커버", 6800, 8000), opt("사이즈", "8x10", 0, 0, "IS80"),
                     opt("페이지", "20페이지", 11900, 14000), opt("출력방식", "잉크젯 매트", 8500, 10000),
                     opt("시작방향", "좌시작", 0, 0), opt("권수", "1권", 0, 0)},
           .files = albumFiles("성장앨범", 10, "잉크젯", true, "IP80"), .bPrint1 = 1, .steps = 4, .pay = Pay::Prepaid,
           .posts = {{131, 5, 7001234}}});

    // 9: paid with points.
    w.add({.customer = 7, .date = day(-5), .time = "15:00:00", .kind = "앨범",
           .item = "레더커버/블랙/10x10/20페이지/인디고 양면 랑데뷰 210g/유광코팅/우시작/1권",
           .userMemo = "윤아름 만삭", .lines = {opt("커버", "레더커버", 27625, 32500), opt("색상", "블랙", 0, 0),
                                            opt("사이즈", "10x10", 0, 0, "AL10"), opt("페이지", "20페이지", 22100, 26000),
                                            opt("출력방식", "인디고 양면 랑데뷰 210g", 9950, 11700),
                                            opt("코팅", "유광코팅", 6600, 7800), opt("시작방향", "우시작", 0, 0),
                                            opt("권수", "1권", 0, 0)},
           .files = albumFiles("만삭", 10, "인디고", true, "AP10"), .steps = 2, .pay = Pay::Points});

    // 10-12: service, redo and return rows of the ledger.
    LineDef free = print("9999", 2, 400, 470);
    // Non-standard size lines carry their measures in noneH and noneV. The speccode "9999" is not
    // expected to match a catalog size.
    free.noneH = 5;
    free.noneV = 5;
    // sflg 1, 2 and 3 mark the service, redo and return orders.
    w.add({.customer = 7, .date = day(-3), .time = "11:00:00", .kind = "출력", .item = "4x6=10,비규격=2",
           .userMemo = "서비스 인화", .doc = "지난 주문 누락분 서비스",
           .lines = {print("0406", 10, 255, 300), free},
           .files = prints("SVC", 2, 5, "0406", "4x6"), .outDate = day(-2), .deliveryCompany = 2,
           .deliveryNo = "6891234567890", .sflg = 1});
    // The redo line carries its amount on the quantity option, so the other lines add 0.
    w.add({.customer = 7, .date = day(-2), .time = "10:10:00", .kind = "재작업", .item = "색상불량/4x6/1",
           .userMemo = "김민지 돌잔치 재인화", .doc = "색이 너무 붉게 나왔습니다.",
           .lines = {opt("재작업사유", "색상불량", 0, 0), opt("사이즈", "4x6", 0, 0, "R046"), opt("수량", "1", 2550, 3000)},
           .files = prints("REDO", 1, 1, "0406", ""), .outDate = day(-1), .deliveryCompany = 1,
           .deliveryNo = "612345679555", .sflg = 2});
    // This order has no files, so FileCount and TotalByte are 0.
    w.add({.customer = 7, .date = day(-2), .time = "14:30:00", .kind = "기타상품", .item = "앨범 케이스/기본/2",
           .userMemo = "앨범 케이스 반품", .doc = "파손 반품",
           .lines = {opt("상품", "앨범 케이스", 2224, 2800), opt("사이즈", "기본", 0, 0, "G000"), opt("수량", "2", 0, 0)},
           .outDate = day(-1), .sflg = 3});

    // 13: cancelled by the customer; the points it used came back.
    const int64_t o13 = w.add({.customer = 7, .date = day(-1), .time = "17:05:00", .kind = "출력", .item = "4x6=12",
                               .userMemo = "취소된 주문", .lines = {print("0406", 12, 255, 300)},
                               .files = prints("CXL", 2, 6, "0406", "4x6"), .cancel = 1, .steps = 1,
                               .pay = Pay::Points, .posts = {{130, 9, std::nullopt}}});
    // Gives back exactly what order 13 took: 12 prints at 255 = 3060 points.
    w.point(7, day(-1), "17:20:00", 3060, 0, o13, "주문취소 포인트복원");

    // 14-16: today's orders: cancellable, in production, cancelled by the lab.
    w.add({.customer = 7, .date = today, .time = "09:00:00", .kind = "출력", .item = "4x6=8,6x8=2",
           .userMemo = "오늘 접수 인화", .doc = "",
           .lines = {print("0406", 8, 255, 300), print("0608", 2, 765, 900)},
           .files = [] {
               // The first two files are 4x6 and the third is 6x8, so the 6x8 file gets index 3 in
               // its name.
               auto f = prints("TODAY", 2, 4, "0406", "4x6");
               auto g = prints("BIG", 1, 2, "0608", "6x8");
               f.insert(f.end(), g.begin(), g.end());
               return f;
           }(),
           .steps = 1});
    // Dated today and stamped for 2 steps, so EstimateDate is written and both process dates are
    // today.
    w.add({.customer = 7, .date = today, .time = "09:30:00", .kind = "일반액자",
           .item = "알루미늄액자/모던 몰딩/블랙/11x14/1", .userMemo = "강하늘 바디프로필",
           .lines = {opt("액자종류", "알루미늄액자", 20400, 24000), opt("몰딩종류", "모던 몰딩", 3400, 4000),
                     opt("색상", "블랙", 0, 0), opt("사이즈", "11x14", 0, 0, "FA11"), opt("수량", "1", 0, 0)},
           .fee = 4000, .files = prints("BODY", 1, 1, "1114", ""), .bPrint = 1, .acptType = 1, .steps = 2,
           .pay = Pay::Prepaid});
    // The user memo doubles as the file prefix. The work memo holds the lab's reason for the
    // cancellation.
    w.add({.customer = 7, .date = day(-1), .time = "13:00:00", .kind = "액자", .item = "원목/은염 유광/8x10/1",
           .userMemo = "IMG_2231", .lines = {opt("액자재질", "원목", 7650, 9000), opt("출력용지", "은염 유광", 425, 500),
                                             opt("사이즈", "8x10", 0, 0, "PW80"), opt("수량", "1", 0, 0)},
           .files = prints("IMG_2231", 1, 1, "0810", ""), .manualCancel = 1, .steps = 1,
           .workmemo = "파일 해상도 부족(150DPI)으로 취소 처리"});

    // An online payment left over from a stopped run: prepaid credit.
    w.looseSettlement(7, day(-9), 30000, "VCARD");

    // Other customers: unpaid balances for the order guards, a settled set album, the
    // ink-jet mark customer, the test account and the partner studios.
    w.add({.customer = 8, .date = day(-15), .time = "12:00:00", .kind = "출력", .item = "4x6=40",
           .userMemo = "꽃담 촬영분", .lines = {print("0406", 40, 285, 300)},
           .files = prints("KD", 4, 10, "0406", "4x6"), .outDate = day(-13), .deliveryCompany = 1,
           .deliveryNo = "612345670808"});
    // Unpaid, like the next order. Its lines sum to 14850 + 19800 + 11880 = 46530.
    w.add({.customer = 11, .date = day(-45), .time = "10:00:00", .kind = "앨범",
           .item = "하드커버/8x8/20페이지/은염 러스터/코팅없음/좌시작/1권", .userMemo = "바다 웨딩",
           .lines = {opt("커버", "하드커버", 14850, 16500), opt("사이즈", "8x8", 0, 0, "AH08"),
                     opt("페이지", "20페이지", 19800, 22000), opt("출력방식", "은염 러스터", 11880, 13200),
                     opt("코팅", "코팅없음", 0, 0), opt("시작방향", "좌시작", 0, 0), opt("권수", "1권", 0, 0)},
           .files = albumFiles("바다웨딩", 10, "은염", true, "AP08"), .outDate = day(-40), .deliveryCompany = 4,
           .deliveryNo = "508812345678"});
    // Another unpaid order: 100 prints at 297 = 29700. Together with the album, 76230 is billed
    // against the 20000 deposit below.
    w.add({.customer = 11, .date = day(-35), .time = "10:00:00", .kind = "출력", .item = "4x6=100",
           .userMemo = "바다 단체사진", .lines = {print("0406", 100, 297, 330)},
           .files = prints("GROUP", 4, 25, "0406", "4x6"), .outDate = day(-33), .deliveryCompany = 4,
           .deliveryNo = "508812345699"});
    // A partial bank deposit for customer 11.
    w.income(11, day(-30), 20000, 0, 1, "무통장입금(한바다)");
    // a manual sales line with a discount: the balance, the ledger and the overdue amount take
    // the amount less the discount
    w.tmpSale(11, std::nullopt, day(-40), "임시매출 - 앨범 케이스 추가", 12000, 1500, "케이스 2개, 단골 할인");
    // An unpaid order for a customer that has disableOrder set. 30 prints at 330 = 9900.
    w.add({.customer = 12, .date = day(-3), .time = "18:00:00", .kind = "출력", .item = "4x6=30",
           .userMemo = "별빛 증명사진", .lines = {print("0406", 30, 330, 330)},
           .files = prints("ID", 3, 10, "0406", "4x6"), .steps = 5});

    // This set album has a single member. Its list is filled after the order, like set 1.
    const int64_t set2 = w.newSetAlbum();
    // Settled by card. Customer 18 earns 2% on its lines: 2% of 114050 = 2281 points.
    const int64_t setOrder = w.add(
        {.customer = 18, .date = day(-6), .time = "14:00:00", .kind = "세트앨범",
         .item = "가죽커버/스냅/10x10/40페이지/은염 무광/무광코팅/1.0mm/좌시작/절단없음/1권", .userMemo = "온새미_스냅_1권",
         .lines = {opt("커버", "가죽커버", 44550, 49500), opt("종류", "스냅", 0, 0), opt("사이즈", "10x10", 0, 0, "SL10"),
                   opt("페이지", "40페이지", 9900, 11000), opt("출력방식", "은염 무광", 35640, 39600),
                   opt("코팅", "무광코팅", 10890, 12100), opt("속지", "1.0mm", 13070, 14520),
                   opt("시작방향", "좌시작", 0, 0), opt("절단유무", "절단없음", 0, 0), opt("권수", "1권", 0, 0)},
         .files = albumFiles("온새미_스냅_1권", 20, "은염", true), .steps = 3, .setAlbum = int(set2),
         .pay = Pay::Settlement, .payMethod = "CARD"});
    // Writes a one-member list, again ending in a comma.
    w.fillSetAlbum(set2, std::to_string(setOrder) + ",");
    // A post to partner 131 with neither status nor product AUID, so both columns are NULL.
    w.add({.customer = 64, .date = day(-4), .time = "11:11:00", .kind = "잉크젯출력앨범",
           .item = "하드커버/10x10/30페이지/잉크젯 아이보리/좌시작/1권", .userMemo = "공방 샘플북",
           .lines = {opt("커버", "하드커버", 12960, 14400), opt("사이즈", "10x10", 0, 0, "IH10"),
                     opt("페이지", "30페이지", 22680, 25200), opt("출력방식", "잉크젯 아이보리", 17820, 19800),
                     opt("시작방향", "좌시작", 0, 0), opt("권수", "1권", 0, 0)},
           .files = albumFiles("샘플북", 15, "잉크젯", true, "IP10"), .steps = 2,
           .posts = {{131, std::nullopt, std::nullopt}}});
    // The test customer's order to partner 132. It gets no partner status row, because the post
    // has no code.
    w.add({.customer = 15, .date = day(-1), .time = "16:00:00", .kind = "출력", .item = "르네상스 190g/4x6=20",
           .userMemo = "테스트 주문", .doc = "테스트입니다. 작업하지 마세요.",
           .lines = {print("0406", 20, 325, 380)}, .files = prints("TEST", 2, 10, "0406", "4x6", "인디고", "RFX"),
           .steps = 1, .posts = {{132, 9, std::nullopt}}});
    // The fee makes the Acpt total 10*760 + 4000 = 11600, while AcptSub keeps 7600.
    w.add({.customer = 13, .date = day(-8), .time = "10:20:00", .kind = "출력", .item = "5x7=10",
           .userMemo = "한라 가족사진", .lines = {print("0507", 10, 760, 840)}, .fee = 4000,
           .files = prints("HALLA", 2, 5, "0507", "5x7", "은염", "PFB"), .outDate = day(-6), .deliveryCompany = 2,
           .deliveryNo = "6891234500013"});
    // All line amounts are 0. The files have no cover and carry the spec code "RD10P".
    w.add({.customer = 16, .date = day(-4), .time = "15:15:00", .kind = "rode 출력의뢰",
           .item = "10x10/10페이지/은염 러스터/1권", .userMemo = "rode_의뢰_0415",
           .lines = {opt("사이즈", "10x10", 0, 0, "RD10"), opt("페이지", "10페이지", 0, 0),
                     opt("출력방식", "은염 러스터", 0, 0), opt("권수", "1권", 0, 0)},
           .files = albumFiles("rode_의뢰", 5, "은염", false, "RD10P"), .steps = 2});

    // studio1's orders on their way: one of each state the order status view tells apart. They
    // are not paid yet, so the points and payments of the ledgers stay as they were.
    // Lab-made, on its way to the customer.
    w.add({.customer = 7, .date = day(-3), .time = "10:40:00", .kind = "앨범",
           .item = "하드커버/8x8/20페이지/은염 러스터/코팅없음/좌시작/1권", .userMemo = "이서아 백일앨범",
           .lines = {opt("커버", "하드커버", 12750, 15000), opt("사이즈", "8x8", 0, 0, "AH08"),
                     opt("페이지", "20페이지", 17000, 20000), opt("출력방식", "은염 러스터", 10200, 12000),
                     opt("코팅", "코팅없음", 0, 0), opt("시작방향", "좌시작", 0, 0), opt("권수", "1권", 0, 0)},
           .files = albumFiles("백일앨범", 10, "은염", true, "AP08"), .deliveryCompany = 1,
           .deliveryNo = "612345680011", .bPrint = 1, .acptType = 1, .steps = 6});
    // Service B: not forwarded yet (cancellable), forwarded and still waiting at the partner,
    // and shipped by the partner.
    w.add({.customer = 7, .date = day(-1), .time = "11:30:00", .kind = "출력", .item = "4x6=24",
           .userMemo = "지안 입학사진", .lines = {print("0406", 24, 255, 300)},
           .files = prints("SCHOOL", 2, 12, "0406", "4x6"), .steps = 1,
           .posts = {{130, std::nullopt, std::nullopt}}});
    // Status 0 with a product AUID: forwarded and waiting at the partner.
    w.add({.customer = 7, .date = day(-2), .time = "15:20:00", .kind = "출력", .item = "5x7=12",
           .userMemo = "서윤 백일 인화", .lines = {print("0507", 12, 510, 600)},
           .files = prints("BAEK", 2, 6, "0507", "5x7"), .steps = 2,
           .posts = {{130, 0, 88150}}});
    // Shipped by the partner. It has a tracking number but no OutDate, so the process dates are
    // not clamped.
    w.add({.customer = 7, .date = day(-6), .time = "09:10:00", .kind = "출력", .item = "4x6=40",
           .userMemo = "민호네 가족 인화", .lines = {print("0406", 40, 255, 300)},
           .files = prints("FAM", 4, 10, "0406", "4x6"), .deliveryCompany = 2, .deliveryNo = "6891234580017",
           .bPrint1 = 1, .steps = 6, .posts = {{130, 5, 88170}}});
    // Service A: forwarded and still waiting at the partner.
    w.add({.customer = 7, .date = day(-2), .time = "16:45:00", .kind = "잉크젯출력앨범",
           .item = "소프트커버/8x10/20페이지/잉크젯 매트/좌시작/1권", .userMemo = "하린 돌앨범",
           .lines = {opt("커버", "소프트커버", 6800, 8000), opt("사이즈", "8x10", 0, 0, "IS80"),
                     opt("페이지", "20페이지", 11900, 14000), opt("출력방식", "잉크젯 매트", 8500, 10000),
                     opt("시작방향", "좌시작", 0, 0), opt("권수", "1권", 0, 0)},
           .files = albumFiles("돌앨범", 10, "잉크젯", true, "IP80"), .steps = 2,
           .posts = {{131, 0, 7001260}}});
    // Brisco: order received (cancellable), files received (Brisco refuses the cancel), packing
    // and on its way.
    w.add({.customer = 7, .date = day(-1), .time = "14:10:00", .kind = "출력", .item = "랑데뷰 210g/4x6=30",
           .userMemo = "도하 돌스냅", .lines = {print("0406", 30, 340, 400)},
           .files = prints("DOL", 3, 10, "0406", "4x6", "인디고", "LFX"), .steps = 1,
           .posts = {{132, std::nullopt, 560200, "A0"}}});
    // Same partner, a different status code, so BriscoOrder holds a row per code.
    w.add({.customer = 7, .date = day(-1), .time = "15:40:00", .kind = "출력", .item = "랑데뷰 210g/5x7=10",
           .userMemo = "유나 프로필", .lines = {print("0507", 10, 680, 800)},
           .files = prints("YUNA", 2, 5, "0507", "5x7", "인디고", "LFX"), .steps = 1,
           .posts = {{132, std::nullopt, 560210, "A7"}}});
    // Stamped for 5 steps with carrier 3 and a tracking number, matching the partner code for an
    // order on its way.
    w.add({.customer = 7, .date = day(-4), .time = "13:25:00", .kind = "출력", .item = "랑데뷰 210g/4x6=20",
           .userMemo = "시우 졸업사진", .lines = {print("0406", 20, 340, 400)},
           .files = prints("GRADU", 2, 10, "0406", "4x6", "인디고", "LFX"), .deliveryCompany = 3,
           .deliveryNo = "38012345699", .bPrint1 = 1, .steps = 5,
           .posts = {{132, std::nullopt, 560190, "A5"}}});
}

// Writes customer uploads with their files. Each upload is dated relative to today, at 18:30 on
// its day.
void seedClientUploads(sqlite3 *db, const std::string &today)
{
    Statement up(db,
                 "INSERT INTO ClientUpload (CustomerUID, ASerial, Sequenceno, Sendmemo, Uploaddate, DownComplit,"
                 " DownDate) VALUES (?,?,?,?,?,?,?)");
    Statement file(db,
                   "INSERT INTO ClientUploadSub (PUID, Upfilename, Upfilesize, UpFolder, Fetched, FetchDate)"
                   " VALUES (?,?,?,?,?,?)");
    // UpFolder is the lab's own folder of the files: with two levels (…\F1\F0) the customer finds
    // them under the order's folder, with one under the upload's sequence number (see DemoFiles).
    struct Upload {
        // Customer UID of the upload.
        int customer;
        // Days relative to today: -25 is 25 days ago.
        int offset;
        const char *serial;
        const char *memo;
        // 1 marks the upload and its files as fetched, 0 leaves them waiting with NULL dates.
        int done;
        // Written to every file row as UpFolder. One path level or two decides where the customer
        // finds the files.
        const char *folder;
        std::vector<std::pair<std::string, int64_t>> files;
    };
    const std::vector<Upload> uploads = {
        {7, -25, "0003", "웨딩 원본 보정본입니다._$_확인 부탁드립니다.", 0, "D:\\보정작업\\웨딩\\보정본",
         {{"웨딩_보정_001.jpg", 1258291}, {"웨딩_보정_002.jpg", 734003}}},
        {7, -10, "0001", "프로필 보정본", 1, "D:\\프로필", {{"프로필_A.jpg", 524288}, {"프로필_B.jpg", 481280}}},
        {7, -2, "0002", "돌잔치 _~_셀렉_~_ 파일 3종", 0, "돌잔치",
         {{"돌잔치_01.jpg", 2202009}, {"돌잔치_02.jpg", 96000}, {"돌잔치_03.jpg", 1536000}}},
        {18, -5, "0001", "샘플 디자인 시안", 0, "시안", {{"시안_표지.psd", 3145728}}},
    };
    // Each upload gets one parent row. Its files take the UID that run returns as PUID.
    for (const Upload &u : uploads) {
        const std::string date = addDays(today, u.offset);
        // A fetched upload gets DownDate at 09:10 on the day after the upload.
        const int64_t puid = up.run({I(u.customer), T(u.serial), T("1"), T(u.memo), T(date + " 18:30:00"), I(u.done),
                                     u.done ? T(addDays(today, u.offset + 1) + " 09:10:00") : N()});
        // A fetched file's FetchDate is 09:10 on the upload day itself, not the next day.
        for (const auto &[name, size] : u.files)
            file.run({I(puid), T(name), I(size), T(u.folder), I(u.done), u.done ? T(date + " 09:10:00") : N()});
    }
}

}  // namespace

// Seeds a fresh database in dependency order. Areas and the company come before customers, the
// catalog before prices, views and orders, and reference rows before orders.
void seedDemoLab(sqlite3 *db, const std::string &today)
{
    // Validates today before anything is written, so a malformed date throws without leaving
    // partial rows.
    parseDate(today);
    const std::vector<CustomerDef> customers = demoCustomers();
    seedCompany(db);
    seedCustomers(db, customers);
    // ids carries the group UIDs, value UIDs and size rows that prices, reference rows and orders
    // need.
    const CatalogIds ids = seedCatalog(db);
    seedPrices(db, ids, customers);
    seedCustomerCatalog(db, customers);
    seedReference(db, today, ids);
    // Runs after seedReference, so the process steps and carrier UIDs the orders use already
    // exist.
    seedOrders(db, today, ids, customers);
    seedClientUploads(db, today);
}

}  // namespace lab
