// The lab's online payment pages and a simulated payment gateway behind them.
//
// Two page families share the gateway: "kivo" (order payments and free user payments) and
// "pelm" (point charges). A start page holds the buyer form the client fills; its submit
// leads to the gateway page, where a person or a test picks the payment method and whether
// the card company approves; the result page then carries the outcome in hidden fields the
// client reads. Every attempt is a row of PgTransaction, keyed by a one-time token the
// gateway page hands out: the amount is taken from that row, never from the result form,
// and a result posted twice (a reload) shows the first outcome again instead of charging
// twice. Approved rows are what the gateway charged; tests compare them with the records.
#include "web/WebPages.h"
#include "web/WebQuery.h"

#include "engine/Engine.h"

#include <httplib.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace lab {

namespace {

// Token is unique, giving one row per gateway page, and Tid is unique once set. An empty
// ResultCode marks an attempt that decide has not settled yet.
constexpr const char *kCreateTransactionTable =
    "CREATE TABLE IF NOT EXISTS PgTransaction ("
    " UID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Token varchar(64) NOT NULL UNIQUE,"
    " Flow varchar(10) NOT NULL,"             // kivo | pelm
    " PaymentFlag int NULL,"                  // kivopaymentflag: 0 order, 1 user payment
    " CustomerUID int NULL,"
    " Mid varchar(50) NOT NULL DEFAULT '',"
    " Oid varchar(50) NOT NULL DEFAULT '',"
    " GoodName varchar(100) NOT NULL DEFAULT '',"
    " BuyerName varchar(100) NOT NULL DEFAULT '',"
    " BuyerEmail varchar(100) NOT NULL DEFAULT '',"
    " BuyerTel varchar(50) NOT NULL DEFAULT '',"
    " Amount int NOT NULL,"
    " ResultCode varchar(4) NOT NULL DEFAULT '',"  // '' while the gateway page is open
    " ResultMsg varchar(100) NOT NULL DEFAULT '',"
    " Tid varchar(50) NULL UNIQUE,"
    " PayMethod varchar(20) NOT NULL DEFAULT '',"
    " CardNumber varchar(30) NOT NULL DEFAULT '',"
    " CardCode varchar(4) NOT NULL DEFAULT '',"
    " CardQuota varchar(4) NOT NULL DEFAULT '',"
    " AuthCode varchar(20) NOT NULL DEFAULT '',"
    " BankCode varchar(4) NOT NULL DEFAULT '',"
    " AuthDateTime varchar(20) NOT NULL DEFAULT '',"
    " ChkPaymentErrorUID int NULL,"
    " OpenedAt varchar(19) NOT NULL,"
    " DecidedAt varchar(19) NULL)";

// value is what the form posts and what isChoice checks; label is only displayed.
struct Choice {
    const char *value;
    const char *label;
};

// decide accepts only the values in these four lists. In each list the first entry is the default,
// as the first radio button is checked and the first option is selected.
const Choice kMethods[] = {{"CARD", "신용카드"}, {"VCARD", "안심클릭/ISP 카드(VCARD)"}, {"DIRECTBANK", "실시간계좌이체"}};
const Choice kCards[] = {{"01", "비씨카드"}, {"04", "삼성카드"}, {"06", "신한카드"}, {"11", "KB국민카드"}, {"12", "NH농협카드"}};
const Choice kQuotas[] = {{"00", "일시불"}, {"02", "2개월"}, {"03", "3개월"}, {"06", "6개월"}};
const Choice kBanks[] = {{"004", "KB국민은행"}, {"011", "NH농협은행"}, {"020", "우리은행"}, {"088", "신한은행"}};

// One family of pages: where its forms post and how its result fields are named.
struct Family {
    // Stored in PgTransaction.Flow and compared in decide, so a token opened by one family cannot
    // be settled through the other family's result page.
    std::string flow;          // kivo | pelm
    std::string gatewayPath;
    std::string resultPath;
    // Prepended to every result field name; for example, "kivo_" + "resultcode" gives
    // "kivo_resultcode".
    std::string prefix;        // of the result fields
    // Only kKivo sets this, so only order and user payments write a chkpaymenterror row on
    // approval.
    bool paymentCheck;         // the result creates a chkpaymenterror row
};

const Family kKivo{"kivo", "/cart/kivo_gateway.asp", "/cart/kivo_Secureresult.asp", "kivo_", true};
const Family kPelm{"pelm", "/cart/pelm_gateway.asp", "/cart/pelm_inisecurepay_user.asp", "pelm_", false};

// Returns the trimmed LabCompany of the first Companyinfo row, or an empty string when there is
// none.
std::string labCompany(sqlite3 *db)
{
    WebQuery query(db, "SELECT LabCompany FROM Companyinfo ORDER BY rowid LIMIT 1");
    return query.next() ? web::trim(query.text(0)) : std::string();
}

// Groups digits from the right. For 1234567 a comma goes before index 1 and index 4, giving
// "1,234,567"; a minus sign is restored in front.
std::string thousands(int64_t amount)
{
    std::string digits = std::to_string(amount < 0 ? -amount : amount);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return amount < 0 ? "-" + out : out;
}

// Only the value is escaped; every name passed in is built from literals or from a family prefix.
std::string hidden(const std::string &name, const std::string &value)
{
    return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + web::htmlEscape(value) + "\">\n";
}

std::string textRow(const std::string &name, const std::string &label)
{
    return "<tr><th><label for=\"" + name + "\">" + label + "</label></th><td><input type=\"text\" id=\"" + name
        + "\" name=\"" + name + "\" value=\"\"></td></tr>\n";
}

// Lists the half-open range [first, last) as options, in array order.
std::string choiceList(const std::string &name, const Choice *first, const Choice *last, const std::string &label)
{
    std::string out = "<label for=\"" + name + "\">" + label + "</label> <select id=\"" + name + "\" name=\"" + name
        + "\">\n";
    for (const Choice *c = first; c != last; ++c)
        out += std::string("<option value=\"") + c->value + "\">" + c->label + "</option>\n";
    return out + "</select>\n";
}

std::string randomToken()
{
    // Each thread seeds its own generator once and keeps it, so concurrent requests never share
    // generator state.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char text[33];
    // Two 64-bit draws, each printed as 16 hex digits, make a 32-character token that fits
    // text[33] with its terminating NUL.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return text;
}

// A whole positive amount, or 0 for anything else.
int64_t amountOf(const std::string &text)
{
    // At most ten digits keeps the value below 10,000,000,000, well inside int64.
    if (text.empty() || text.size() > 10)
        return 0;
    int64_t value = 0;
    for (const char c : text) {
        // Signs, spaces, commas or decimals make the whole amount 0, and "0" itself also yields 0,
        // so callers treat anything not positive as invalid.
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

void sendError(httplib::Response &response, const std::string &title, const std::string &message)
{
    // Every payment error is sent as an escaped message with status 400.
    web::sendHtml(response, web::htmlPage(title, "<p>" + web::htmlEscape(message) + "</p>\n"), 400);
}

const char *kStyle =
    "<style>body{font-family:sans-serif;font-size:13px;margin:16px} th{text-align:left;padding-right:8px}"
    " .amount{font-size:18px;font-weight:bold;color:#c00} fieldset{margin:8px 0}</style>\n";

// ---- start pages --------------------------------------------------------------------------

void startPage(const Family &family, const std::string &company, int64_t price, httplib::Response &response)
{
    std::string body = "<h2 id=\"cname\">" + web::htmlEscape(company) + "  온라인결제</h2>\n";
    body += "<form name=\"payform\" id=\"payform\" method=\"post\" action=\"" + family.gatewayPath + "\">\n";
    // Left empty in the form for the client to fill, like the buyer rows below.
    body += hidden("mid", "");
    std::string rows;
    // For point charges the buyer types the amount into a visible price field. For kivo the price
    // is fixed by the start request, shown formatted and posted back as a hidden field.
    if (family.flow == "pelm") {
        body += hidden("goodname", "");
        rows += "<tr><th><label for=\"price\">충전금액</label></th><td><input type=\"text\" id=\"price\" name=\"price\""
                " value=\"\"> 원</td></tr>\n";
    } else {
        body += "<p>결제금액: <span class=\"amount\">" + thousands(price) + "</span>원</p>\n";
        body += hidden("price", std::to_string(price));
        body += hidden("kivopaymentflag", "");
        body += hidden("customeruid", "");
    }
    rows += textRow("buyername", "구매자") + textRow("buyeremail", "이메일") + textRow("buyertel", "휴대폰")
        + textRow("oid", "주문번호");
    body += "<table>\n" + rows + "</table>\n";
    body += "<p><button type=\"submit\" id=\"paybutton\">결제하기</button></p>\n</form>\n";
    // The same title rule is used by gatewayPage, so both pages carry the family's title.
    web::sendHtml(response, web::htmlPage(family.flow == "pelm" ? company + "(포인트충전)" : "결제-" + company,
                                          body, kStyle));
}

// ---- the gateway ----------------------------------------------------------------------------

void gatewayPage(WebSite &site, const Family &family, const WebRequest &request, httplib::Response &response)
{
    auto session = openWebSession(site);
    sqlite3 *db = session->db();
    const std::string company = labCompany(db);
    // The amount is parsed again from the posted price. A pelm charge typed as "1,000" therefore
    // gives 0 and is refused here, before any row exists.
    const int64_t amount = amountOf(request.param("price"));
    if (amount <= 0) {
        sendError(response, "결제오류", "결제금액이 올바르지 않습니다.");
        return;
    }
    if (request.param("buyername").empty()) {
        sendError(response, "결제오류", "구매자 정보가 없습니다.");
        return;
    }
    const std::string token = randomToken();
    WebQuery insert(db,
        "INSERT INTO PgTransaction (Token, Flow, PaymentFlag, CustomerUID, Mid, Oid, GoodName, BuyerName, BuyerEmail,"
        " BuyerTel, Amount, OpenedAt) VALUES (?, ?, nullif(?, ''), nullif(?, ''), ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(token).bind(family.flow).bind(request.param("kivopaymentflag")).bind(request.param("customeruid"))
        .bind(request.param("mid")).bind(request.param("oid")).bind(request.param("goodname"))
        .bind(request.param("buyername")).bind(request.param("buyeremail")).bind(request.param("buyertel"))
        .bind(amount).bind(site.engine.now());
    // A failed insert throws rather than showing a gateway page whose token has no row behind it.
    if (!insert.run())
        throw std::runtime_error("PgTransaction: " + insert.error());

    std::string body = "<h2>Quillaro PG 결제창 (모의)</h2>\n";
    body += "<table>\n<tr><th>상점</th><td>" + web::htmlEscape(company) + " " + web::htmlEscape(request.param("mid"))
        + "</td></tr>\n<tr><th>결제금액</th><td><span class=\"amount\" id=\"pgamount\">" + thousands(amount)
        + "</span>원</td></tr>\n<tr><th>구매자</th><td>" + web::htmlEscape(request.param("buyername"))
        + "</td></tr>\n</table>\n";
    // The result form carries the token and the choices but no amount; decide takes the amount
    // from the row this token names.
    body += "<form name=\"pgform\" id=\"pgform\" method=\"post\" action=\"" + family.resultPath + "\">\n";
    body += hidden("token", token);
    body += "<fieldset><legend>결제수단</legend>\n";
    bool first = true;
    for (const Choice &m : kMethods) {
        body += std::string("<label><input type=\"radio\" name=\"paymethod\" value=\"") + m.value + "\""
            + (first ? " checked" : "") + "> " + m.label + "</label><br>\n";
        first = false;
    }
    // Card and bank selects are always shown; decide reads the bank code only for DIRECTBANK and
    // the card fields for every other method.
    body += "</fieldset>\n<p>" + choiceList("cardcode", std::begin(kCards), std::end(kCards), "카드사") + " "
        + choiceList("cardquota", std::begin(kQuotas), std::end(kQuotas), "할부") + "</p>\n<p>"
        + choiceList("bankcode", std::begin(kBanks), std::end(kBanks), "이체은행") + "</p>\n";
    // Stands in for the card company's or bank's answer; only the value "approve" leads to
    // approval in decide.
    body += "<fieldset><legend>카드사/은행 응답 (모의)</legend>\n"
            "<label><input type=\"radio\" name=\"outcome\" value=\"approve\" checked> 승인</label>\n"
            "<label><input type=\"radio\" name=\"outcome\" value=\"decline\"> 거절</label>\n</fieldset>\n";
    body += "<p><button type=\"submit\" id=\"approve\">결제 요청</button></p>\n</form>\n";
    // the client refuses to close its payment dialog while this title is shown
    web::sendHtml(response, web::htmlPage(family.flow == "pelm" ? company + "(포인트충전)" : "결제-" + company, body,
                                          kStyle));
}

// Mirrors the result columns of PgTransaction in kOutcomeColumns order; amount always comes from
// the stored row.
struct Outcome {
    std::string resultCode;
    std::string resultMsg;
    std::string tid;
    std::string payMethod;
    std::string cardNumber;
    std::string cardCode;
    std::string cardQuota;
    std::string authCode;
    std::string bankCode;
    std::string authDateTime;
    std::string paymentCheck;   // chkpaymenterror UID, "" when none
    int64_t amount = 0;
};

bool isChoice(const std::string &value, const Choice *first, const Choice *last)
{
    for (const Choice *c = first; c != last; ++c)
        if (value == c->value)
            return true;
    return false;
}

std::string digitsOf(const std::string &text)
{
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

// Zero-pads on the left to width, so padded(42, 6) gives "000042"; longer numbers are returned
// unchanged.
std::string padded(int64_t value, int width)
{
    std::string text = std::to_string(value);
    return text.size() >= size_t(width) ? text : std::string(size_t(width) - text.size(), '0') + text;
}

// Reads columns 0 to 11; decide itself reads UID, CustomerUID and Flow at indexes 12 to 14.
Outcome readOutcome(WebQuery &row)
{
    Outcome o;
    o.resultCode = row.text(0);
    o.resultMsg = row.text(1);
    o.tid = row.text(2);
    o.payMethod = row.text(3);
    o.cardNumber = row.text(4);
    o.cardCode = row.text(5);
    o.cardQuota = row.text(6);
    o.authCode = row.text(7);
    o.bankCode = row.text(8);
    o.authDateTime = row.text(9);
    o.paymentCheck = row.text(10);
    o.amount = row.integer(11);
    return o;
}

constexpr const char *kOutcomeColumns =
    "SELECT ResultCode, ResultMsg, ifnull(Tid, ''), PayMethod, CardNumber, CardCode, CardQuota, AuthCode, BankCode,"
    " AuthDateTime, ifnull(ChkPaymentErrorUID, ''), Amount, UID, CustomerUID, Flow FROM PgTransaction WHERE Token = ?";

// Decides a pending attempt once; a decided one keeps its outcome.
std::optional<Outcome> decide(WebSite &site, const Family &family, const WebRequest &request)
{
    auto session = openWebSession(site);
    sqlite3 *db = session->db();
    // one writer decides a token; a second post of the same form waits and then reads it
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // Rolls back on every early return and on any exception; done is set only after COMMIT
    // succeeds.
    struct Rollback {
        sqlite3 *db;
        bool done = false;
        ~Rollback()
        {
            if (!done)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } guard{db};

    Outcome o;
    int64_t uid = 0;
    std::string customer;
    {
        WebQuery row(db, kOutcomeColumns);
        row.bind(request.param("token"));
        // An unknown token, or one opened by the other family, is refused, and the row is left
        // exactly as it was.
        if (!row.next() || row.text(14) != family.flow)
            return std::nullopt;
        o = readOutcome(row);
        uid = row.integer(12);
        customer = row.text(13);
    }
    if (!o.resultCode.empty())
        return o;  // decided before: the same page again, nothing charged twice

    // One timestamp feeds the Tid, the auth date-time, DecidedAt and the chkpaymenterror row, so
    // all of them agree.
    const std::string now = site.engine.now();
    const std::string method = request.param("paymethod");
    // Invalid choices return nullopt, so the guard rolls back and the row stays pending; the same
    // form can be posted again with valid choices.
    if (!isChoice(method, std::begin(kMethods), std::end(kMethods)))
        return std::nullopt;
    o.payMethod = method;
    // Combines a literal prefix, the digits of the clock and the row UID padded to six places, so
    // UID 42 gives a Tid ending in "000042".
    o.tid = "QLRPG" + digitsOf(now) + padded(uid, 6);
    // Joins the digits of the first ten characters of the clock, a space, and the digits from
    // position 11 onward.
    o.authDateTime = digitsOf(now.substr(0, 10)) + " " + digitsOf(now.substr(11));
    if (method == "DIRECTBANK") {
        o.bankCode = request.param("bankcode");
        if (!isChoice(o.bankCode, std::begin(kBanks), std::end(kBanks)))
            return std::nullopt;
    } else {
        o.cardCode = request.param("cardcode");
        o.cardQuota = request.param("cardquota");
        if (!isChoice(o.cardCode, std::begin(kCards), std::end(kCards))
            || !isChoice(o.cardQuota, std::begin(kQuotas), std::end(kQuotas)))
            return std::nullopt;
        // The last four digits come from the UID; for example, UID 12345 gives "2345".
        o.cardNumber = "94101234****" + padded(uid % 10000, 4);
        // Derived from the UID alone and padded to eight digits; for example, UID 1 gives (7919 +
        // 30011) % 100000000 = 37930, so "00037930".
        o.authCode = padded((uid * 7919 + 30011) % 100000000, 8);
    }
    if (request.param("outcome") == "approve") {
        o.resultCode = "00";
        o.resultMsg = "정상처리";
        if (family.paymentCheck) {
            // ReturnUID is written empty and an empty customer becomes NULL. The new rowid is
            // reported to the client as kivo_chkpaymenterroruid.
            WebQuery check(db, "INSERT INTO chkpaymenterror (ReturnUID, CustomerUID, Amount, InputDate)"
                               " VALUES ('', nullif(?, ''), ?, ?)");
            check.bind(customer).bind(o.amount).bind(now);
            if (!check.run())
                throw std::runtime_error("chkpaymenterror: " + check.error());
            o.paymentCheck = std::to_string(sqlite3_last_insert_rowid(db));
        }
    } else {
        // A decline keeps the Tid, method and masked card number but clears the auth code.
        o.resultCode = "01";
        o.resultMsg = method == "DIRECTBANK" ? "계좌 잔액 부족(모의 거절)" : "카드 승인 거절(모의 거절)";
        o.authCode.clear();
    }
    // Writing ResultCode here is what marks the row settled, so the next post of this token
    // returns early above.
    WebQuery update(db,
        "UPDATE PgTransaction SET ResultCode = ?, ResultMsg = ?, Tid = ?, PayMethod = ?, CardNumber = ?, CardCode = ?,"
        " CardQuota = ?, AuthCode = ?, BankCode = ?, AuthDateTime = ?, ChkPaymentErrorUID = nullif(?, ''),"
        " DecidedAt = ? WHERE UID = ?");
    update.bind(o.resultCode).bind(o.resultMsg).bind(o.tid).bind(o.payMethod).bind(o.cardNumber).bind(o.cardCode)
        .bind(o.cardQuota).bind(o.authCode).bind(o.bankCode).bind(o.authDateTime).bind(o.paymentCheck).bind(now)
        .bind(uid);
    if (!update.run())
        throw std::runtime_error("PgTransaction: " + update.error());
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    guard.done = true;
    return o;
}

void resultPage(WebSite &site, const Family &family, const WebRequest &request, httplib::Response &response)
{
    const std::optional<Outcome> outcome = decide(site, family, request);
    if (!outcome) {
        sendError(response, "결제오류", "결제 요청이 올바르지 않습니다.");
        return;
    }
    const Outcome &o = *outcome;
    std::string company;
    {
        auto session = openWebSession(site);
        company = labCompany(session->db());
    }
    // Both CARD and VCARD count as card payments; only DIRECTBANK is a transfer.
    const bool card = o.payMethod != "DIRECTBANK";
    const std::string &p = family.prefix;
    std::string fields = hidden(p + "resultcode", o.resultCode) + hidden(p + "resultmsg", o.resultMsg)
        + hidden(p + "tid", o.tid) + hidden(p + "paymethod", o.payMethod) + hidden(p + "cardnumber", o.cardNumber)
        + hidden(p + "authcode", o.authCode) + hidden(p + "cardquota", o.cardQuota)
        + hidden(p + "cardcode", o.cardCode) + hidden(p + "bankcode", o.bankCode);
    if (family.flow == "pelm") {
        // the point charge page names a transfer's date-time field differently
        fields += hidden("pelm_pgauthdatetime", card ? o.authDateTime : std::string());
        fields += hidden("pelm_paguthdatetime", card ? std::string() : o.authDateTime);
    } else {
        fields += hidden("kivo_pgauthdatetime", o.authDateTime);
        // Empty for a declined payment, because decide sets paymentCheck only on approval.
        fields += hidden("kivo_chkpaymenterroruid", o.paymentCheck);
    }
    std::string body;
    if (o.resultCode == "00") {
        body = "<h2>결제가 완료되었습니다.</h2>\n<table>\n<tr><th>거래번호</th><td id=\"tid\">" + web::htmlEscape(o.tid)
            + "</td></tr>\n<tr><th>결제금액</th><td>" + thousands(o.amount) + "원</td></tr>\n<tr><th>결제수단</th><td>"
            + web::htmlEscape(o.payMethod) + "</td></tr>\n</table>\n<p>잠시 후 결제창이 닫힙니다.</p>\n";
    } else {
        body = "<h2>결제가 실패하였습니다.</h2>\n<p>" + web::htmlEscape(o.resultMsg)
            + "</p>\n<p>창을 닫고 다시 시도해 주세요.</p>\n";
    }
    // The form has no action or button; it exists only so the client can read the hidden fields.
    body += "<form name=\"resultform\">\n" + fields + "</form>\n";
    web::sendHtml(response, web::htmlPage("결제결과-" + company, body, kStyle));
}

}  // namespace

void addPaymentPages(WebRouter &router, WebSite &site)
{
    {
        // The table is created while routes are registered, and a failure throws with SQLite's
        // message after freeing it, so startup stops instead of the gateway failing later.
        auto session = openWebSession(site);
        char *error = nullptr;
        if (sqlite3_exec(session->db(), kCreateTransactionTable, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "PgTransaction";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    // The lambdas capture this pointer, so site must outlive the router.
    WebSite *s = &site;

    // The kivo start page takes its price from the request and refuses anything not positive
    // before showing the form.
    router.page("/cart/kivo_paystart.asp", [s](const WebRequest &request, httplib::Response &response) {
        const int64_t price = amountOf(request.param("price"));
        auto session = openWebSession(*s);
        const std::string company = labCompany(session->db());
        if (price <= 0) {
            sendError(response, "결제-" + company, "결제금액이 올바르지 않습니다.");
            return;
        }
        startPage(kKivo, company, price, response);
    });
    router.page("/pelm_cart.asp", [](const WebRequest &, httplib::Response &response) {
        response.set_redirect("/cart/pelm_user_payment.html");
    });
    // The 0 price is never shown, because the pelm start form asks the buyer for the amount.
    router.page("/cart/pelm_user_payment.html", [s](const WebRequest &, httplib::Response &response) {
        auto session = openWebSession(*s);
        startPage(kPelm, labCompany(session->db()), 0, response);
    });
    // Both families get a gateway route and a result route. The captured pointers point at
    // namespace-scope constants, so they stay valid for the program's lifetime.
    for (const Family *family : {&kKivo, &kPelm}) {
        router.page(family->gatewayPath, [s, family](const WebRequest &request, httplib::Response &response) {
            // Only POST is served, so a plain GET of a gateway or result address never opens or
            // settles a PgTransaction row.
            if (request.method != "POST") {
                sendError(response, "결제오류", "결제 요청이 올바르지 않습니다.");
                return;
            }
            gatewayPage(*s, *family, request, response);
        });
        router.page(family->resultPath, [s, family](const WebRequest &request, httplib::Response &response) {
            if (request.method != "POST") {
                sendError(response, "결제오류", "결제 요청이 올바르지 않습니다.");
                return;
            }
            resultPage(*s, *family, request, response);
        });
    }
}

}  // namespace lab
