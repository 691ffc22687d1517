// The lab's payment pages and its simulated gateway, driven over loopback as a browser posts
// their forms: buyer form fields, the gateway's choices, the hidden result fields, the
// payment-check rows and the ledger of what the gateway charged; and the post code search.
#include "engine/Engine.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>

namespace fs = std::filesystem;
using namespace lab;

namespace {

using Form = std::multimap<std::string, std::string>;

// Runs one query on a new engine session and returns every row as strings. A failed prepare is
// reported with the SQL, leaves stmt null so the loop never runs, and yields an empty result.
std::vector<std::vector<std::string>> rows(Engine &engine, const std::string &sql)
{
    auto session = engine.newSession();
    sqlite3_stmt *stmt = nullptr;
    std::vector<std::vector<std::string>> out;
    EXPECT_EQ(sqlite3_prepare_v2(session->db(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // sqlite3_column_text gives null for an SQL NULL. Mapping it to "" makes NULL and
            // empty text compare equal, which the ifnull in the charged-row query also relies on.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "");
        }
        out.push_back(std::move(row));
    }
    // Runs whether or not prepare succeeded; sqlite3_finalize on a null statement does nothing.
    sqlite3_finalize(stmt);
    return out;
}

// The value attribute of the first element named `name`; nullopt when there is none.
std::optional<std::string> field(const std::string &html, const std::string &name)
{
    // Matches only an input tag whose name attribute comes before its value attribute. The name is
    // put into the regex as is, so it must hold no regex metacharacters. An empty value gives ""
    // rather than nullopt, and the tests use that difference: an empty field still exists.
    const std::regex pattern("<input[^>]*name=\"" + name + "\"[^>]*value=\"([^\"]*)\"");
    std::smatch match;
    if (!std::regex_search(html, match, pattern))
        return std::nullopt;
    return match[1].str();
}

// The 7 skips the length of "<title>". A page with no opening tag gives an empty title.
std::string title(const std::string &html)
{
    const size_t open = html.find("<title>");
    const size_t close = html.find("</title>");
    return open == std::string::npos ? std::string() : html.substr(open + 7, close - open - 7);
}

// A single engine and web server serve the whole suite, so rows written by one test stay for the
// next. Each test therefore finds its own rows by token or tid rather than by counting a table.
class PaymentPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::random_device random;
        // The random suffix keeps concurrent or leftover runs from sharing a lab folder.
        s_root = fs::temp_directory_path() / ("quillaro-pay-" + std::to_string(random()));
        std::string error;
        // The fixed clock string is why every approval below reports kivo_pgauthdatetime "20180903
        // 101530", which is 2018-09-03 10:15:30 written as YYYYMMDD HHMMSS.
        s_engine = Engine::open({s_root.string(), "2018-09-03 10:15:30", true}, &error);
        ASSERT_TRUE(s_engine) << error;
        s_server = new WebServer;
        // Port 0 lets the system pick a free port, which client() reads back through port(). If an
        // assertion here fails, the rest of the setup is skipped.
        ASSERT_TRUE(s_server->start("127.0.0.1", 0, *s_engine, (s_root / "ftp").string(), &error)) << error;
    }
    static void TearDownTestSuite()
    {
        // The server was started against *s_engine, so it goes first and the engine is released
        // after it.
        delete s_server;
        s_server = nullptr;
        s_engine.reset();
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ec;
        fs::remove_all(s_root, ec);
    }

    // A new client is built for each request, so no connection is reused between posts.
    httplib::Client client() { return httplib::Client("127.0.0.1", s_server->port()); }

    std::string get(const std::string &target, int status = 200)
    {
        // When no response arrives, the failure is recorded and an empty body is returned. Later
        // field lookups on that body then give nullopt instead of crashing.
        auto result = client().Get(target.c_str());
        EXPECT_TRUE(result) << target;
        if (!result)
            return {};
        EXPECT_EQ(result->status, status) << target;
        return result->body;
    }
    std::string post(const std::string &target, const Form &form, int status = 200)
    {
        // httplib::Params is also a multimap, so the form is copied as is, duplicate keys
        // included, and posted url-encoded like a browser form.
        httplib::Params params(form.begin(), form.end());
        auto result = client().Post(target.c_str(), params);
        EXPECT_TRUE(result) << target;
        if (!result)
            return {};
        EXPECT_EQ(result->status, status) << target;
        return result->body;
    }

    // The gateway page for the start form as the client fills it; returns its token.
    std::string openGateway(const std::string &gateway, const Form &buyer, std::string *page = nullptr)
    {
        const std::string html = post(gateway, buyer);
        if (page)
            *page = html;
        // The hidden token ties the later result post to this gateway visit. A missing token
        // becomes "", which the result page then refuses.
        const auto token = field(html, "token");
        EXPECT_TRUE(token);
        return token.value_or("");
    }

    static fs::path s_root;
    static std::unique_ptr<Engine> s_engine;
    static WebServer *s_server;
};

fs::path PaymentPages::s_root;
std::unique_ptr<Engine> PaymentPages::s_engine;
WebServer *PaymentPages::s_server = nullptr;

// The buyer form the start page's client fills. The test checks price 13000, customeruid 8 and
// kivopaymentflag 0 against the charged PgTransaction row as Amount, CustomerUID and PaymentFlag.
// mid is left empty.
const Form kOrderBuyer{{"price", "13000"},   {"mid", ""},         {"buyername", "꽃담스튜디오"},
                       {"buyeremail", "a@b"}, {"buyertel", "010"}, {"oid", "tmp_01"},
                       {"kivopaymentflag", "0"}, {"customeruid", "8"}};

TEST_F(PaymentPages, OrderStartPageCarriesTheBuyerFormTheClientFills)
{
    const std::string html = get("/cart/kivo_paystart.asp?price=13000");
    EXPECT_EQ(title(html), "결제-퀼라로 현상소");
    EXPECT_NE(html.find("id=\"cname\""), std::string::npos);
    // The page shows the amount with a thousands separator but keeps the raw 13000 in the price
    // field checked below.
    EXPECT_NE(html.find("13,000"), std::string::npos);
    for (const char *name : {"buyername", "buyeremail", "buyertel", "oid", "kivopaymentflag", "customeruid", "mid"})
        EXPECT_TRUE(field(html, name)) << name;
    EXPECT_EQ(field(html, "price"), "13000");
    EXPECT_NE(html.find("action=\"/cart/kivo_gateway.asp\""), std::string::npos);

    // The price must be a positive run of digits. Empty, zero, negative, trailing letters and the
    // encoded "1 or 1" are each refused with 400.
    for (const char *bad : {"", "0", "-5", "12a", "1%20or%201"})
        get(std::string("/cart/kivo_paystart.asp?price=") + bad, 400);
}

TEST_F(PaymentPages, EachMethodAndOutcomeGivesItsResultFieldsAndOnlyApprovalsCharge)
{
    struct Case {
        std::string method, outcome, code;
        bool card;
    };
    // Approvals return code "00" and declines "01". card marks the methods (CARD, VCARD) whose
    // results carry a card code, card number and auth code; for DIRECTBANK the bank code is
    // carried instead.
    const Case cases[] = {
        {"CARD", "approve", "00", true},
        {"VCARD", "approve", "00", true},
        {"DIRECTBANK", "approve", "00", false},
        {"CARD", "decline", "01", true},
        {"DIRECTBANK", "decline", "01", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method + " " + c.outcome);
        std::string gateway;
        // Each case opens a fresh gateway, so each has its own token and tid and its ledger lookup
        // cannot see another case's row.
        const std::string token = openGateway("/cart/kivo_gateway.asp", kOrderBuyer, &gateway);
        EXPECT_EQ(title(gateway), "결제-퀼라로 현상소");
        const std::string result = post("/cart/kivo_Secureresult.asp", {{"token", token}, {"paymethod", c.method},
                                                                          {"cardcode", "11"}, {"cardquota", "00"},
                                                                          {"bankcode", "088"}, {"outcome", c.outcome}});
        EXPECT_NE(title(result), "결제-퀼라로 현상소");  // the client's dialog may close now
        EXPECT_EQ(field(result, "kivo_resultcode"), c.code);
        EXPECT_EQ(field(result, "kivo_paymethod"), c.method);
        const std::string tid = field(result, "kivo_tid").value_or("");
        EXPECT_FALSE(tid.empty());
        EXPECT_EQ(field(result, "kivo_pgauthdatetime"), "20180903 101530");
        // The field must exist even when empty, because field() gives "" for an empty value and
        // nullopt only when the input is absent.
        EXPECT_EQ(field(result, "kivo_cardcode"), c.card ? "11" : "");
        EXPECT_EQ(field(result, "kivo_bankcode"), c.card ? "" : "088");
        EXPECT_EQ(field(result, "kivo_cardnumber").value_or("").empty(), !c.card);
        // An auth code comes back only for a card approval; card declines and bank transfers have
        // none.
        EXPECT_EQ(field(result, "kivo_authcode").value_or("").empty(), !(c.card && c.code == "00"));

        // "?" as the fallback keeps a missing field from matching the empty value that declines
        // must carry.
        const std::string check = field(result, "kivo_chkpaymenterroruid").value_or("?");
        // Only rows with ResultCode '00' count as charged, so a declined tid finds nothing here.
        const auto charged = rows(*s_engine, "SELECT Amount, CustomerUID, PaymentFlag, ifnull(ChkPaymentErrorUID, '')"
                                             " FROM PgTransaction WHERE ResultCode = '00' AND Tid = '" + tid + "'");
        if (c.code == "00") {
            ASSERT_EQ(charged.size(), 1u);
            EXPECT_EQ(charged[0], (std::vector<std::string>{"13000", "8", "0", check}));
            // Each approval also leaves a chkpaymenterror row for the same customer and amount
            // with an empty ReturnUID, and the result page returns that row's UID.
            EXPECT_EQ(rows(*s_engine, "SELECT ReturnUID, CustomerUID, Amount FROM chkpaymenterror WHERE UID = " + check),
                      (std::vector<std::vector<std::string>>{{"", "8", "13000"}}));
        } else {
            EXPECT_TRUE(charged.empty());
            EXPECT_EQ(check, "");
        }
    }
}

TEST_F(PaymentPages, ResultPostedAgainShowsTheFirstOutcomeWithoutChargingTwice)
{
    const std::string token = openGateway("/cart/kivo_gateway.asp", kOrderBuyer);
    const Form approve{{"token", token}, {"paymethod", "CARD"}, {"cardcode", "04"}, {"cardquota", "03"},
                       {"bankcode", "004"}, {"outcome", "approve"}};
    const std::string first = post("/cart/kivo_Secureresult.asp", approve);
    // erase removes every "outcome" entry, so the repost carries only the decline.
    Form decline = approve;
    decline.erase("outcome");
    decline.emplace("outcome", "decline");
    const std::string again = post("/cart/kivo_Secureresult.asp", decline);
    // The repost gets the stored approval back: same code, same tid and same check UID. The
    // decline has no effect.
    EXPECT_EQ(field(again, "kivo_resultcode"), "00");
    EXPECT_EQ(field(again, "kivo_tid"), field(first, "kivo_tid"));
    EXPECT_EQ(field(again, "kivo_chkpaymenterroruid"), field(first, "kivo_chkpaymenterroruid"));
    // One ledger row per token, so the second post did not charge again.
    EXPECT_EQ(rows(*s_engine, "SELECT count(*) FROM PgTransaction WHERE Token = '" + token + "'")[0][0], "1");

    // a token the gateway never gave, a token of the other page family, a method it does not offer
    post("/cart/kivo_Secureresult.asp", {{"token", "forged"}, {"paymethod", "CARD"}, {"outcome", "approve"}}, 400);
    // A kivo token posted to the pelm result page is refused: a token is valid only on the page
    // family that issued it.
    post("/cart/pelm_inisecurepay_user.asp", approve, 400);
    const std::string other = openGateway("/cart/kivo_gateway.asp", kOrderBuyer);
    post("/cart/kivo_Secureresult.asp", {{"token", other}, {"paymethod", "HPP"}, {"outcome", "approve"}}, 400);
    // Indexing [0][0] needs a row, so opening the gateway has already written a pending row. The
    // refused HPP post leaves its ResultCode empty.
    EXPECT_EQ(rows(*s_engine, "SELECT ResultCode FROM PgTransaction WHERE Token = '" + other + "'")[0][0], "");

    Form noAmount = kOrderBuyer;
    noAmount.erase("price");
    // A buyer form with no price is refused at the gateway itself.
    post("/cart/kivo_gateway.asp", noAmount, 400);
}

TEST_F(PaymentPages, PointChargeGoesThroughTheCartToItsOwnFormAndResultFields)
{
    // The cart address answers with a redirect, not a page, so the redirect is read raw instead of
    // through get().
    auto redirect = client().Get("/pelm_cart.asp");
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "/cart/pelm_user_payment.html");

    const std::string form = get("/cart/pelm_user_payment.html");
    EXPECT_EQ(title(form), "퀼라로 현상소(포인트충전)");
    for (const char *name : {"mid", "goodname", "price", "buyername", "buyeremail", "buyertel", "oid"})
        EXPECT_TRUE(field(form, name)) << name;
    EXPECT_NE(form.find("id=\"cname\""), std::string::npos);

    // The same point-charge form is run for card and for bank transfer, and both are approved.
    for (const std::string method : {"CARD", "DIRECTBANK"}) {
        const std::string token = openGateway("/cart/pelm_gateway.asp",
                                              {{"mid", "QLR301PAY"}, {"goodname", "인화료"}, {"price", "50000"},
                                               {"buyername", "햇살사진관"}, {"oid", "-20180903"}});
        const std::string result = post("/cart/pelm_inisecurepay_user.asp",
                                        {{"token", token}, {"paymethod", method}, {"cardcode", "06"},
                                         {"cardquota", "00"}, {"bankcode", "020"}, {"outcome", "approve"}});
        EXPECT_EQ(field(result, "pelm_resultcode"), "00");
        EXPECT_EQ(field(result, "pelm_paymethod"), method);
        // the card's date-time and the transfer's come in differently named fields
        EXPECT_EQ(field(result, "pelm_pgauthdatetime"), method == "CARD" ? "20180903 101530" : "");
        EXPECT_EQ(field(result, "pelm_paguthdatetime"), method == "CARD" ? "" : "20180903 101530");
        // The point-charge result carries no payment-check reference at all.
        EXPECT_FALSE(field(result, "kivo_chkpaymenterroruid"));
        // The ledger row records the page family as Flow "pelm", together with the mid and
        // goodname from the form.
        const auto charged = rows(*s_engine, "SELECT Amount, Flow, Mid, GoodName FROM PgTransaction WHERE Tid = '"
                                                 + field(result, "pelm_tid").value_or("") + "'");
        EXPECT_EQ(charged, (std::vector<std::vector<std::string>>{{"50000", "pelm", "QLR301PAY", "인화료"}}));
    }
}

TEST_F(PaymentPages, PostcodePageOpensTheSearchWhosePickWritesBackZipcodeAndAddr1)
{
    const std::string host = get("/postcode.asp");
    EXPECT_TRUE(field(host, "zipcode"));
    EXPECT_TRUE(field(host, "addr1"));
    EXPECT_NE(host.find("window.open('/postcode_search.asp'"), std::string::npos);

    const std::string found = get("/postcode_search.asp?q=%EA%B0%80%EB%A1%9C%EC%88%98%EA%B8%B845");  // 가로수길45
    // The pick call is written with its single quotes HTML-escaped as &#39;.
    EXPECT_NE(found.find("pick(&#39;06035&#39;,&#39;서울특별시 강남구 가로수길 45&#39;)"), std::string::npos);
    // A search by post code digits finds its address too.
    EXPECT_NE(get("/postcode_search.asp?q=63122").find("제주특별자치도 제주시 중앙로 101"), std::string::npos);
    // The markup query finds nothing and is echoed into the search box HTML-escaped, not as a tag.
    const std::string nothing = get("/postcode_search.asp?q=%3Cb%3E");
    EXPECT_NE(nothing.find("noresult"), std::string::npos);
    EXPECT_NE(nothing.find("value=\"&lt;b&gt;\""), std::string::npos);
}

}  // namespace
