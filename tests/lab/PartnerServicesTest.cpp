// The partners of the stand-in: the partner services' own databases and their CancelOrder, the
// SQL Server Browser that finds service B's instance, Brisco's services, the carriers' tracking
// pages and the drawn thumbnails of the seeded orders.
#include "EngineTestSupport.h"

#include "seed/DemoPartners.h"
#include "tds/BrowserServer.h"
#include "tds/TextCodec.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

using namespace lab;

namespace {

// An error, no result set or no rows all give an empty string, so "no row" and an empty value look
// the same to callers.
std::string scalar(Engine &engine, const std::string &sql)
{
    auto session = engine.newSession();
    const BatchOutcome out = session->executeBatch(sql);
    EXPECT_TRUE(out.ok()) << sql << ": " << (out.error ? out.error->message : "");
    if (!out.ok() || out.statements.empty() || out.statements[0].resultSets.empty()
        || out.statements[0].resultSets[0].rows.empty())
        return {};
    return out.statements[0].resultSets[0].rows[0][0].toText();
}

// An error comes back as its message and success as nullopt, after checking that the first output,
// the parameter marked true, returned 0.
std::optional<std::string> cancelAt(Engine &engine, int64_t orderNo)
{
    auto session = engine.newSession();
    std::vector<Param> params = {{"@AUID", {}, false, Value::integer(orderNo)},
                                 {"@UserType", {}, false, Value::integer(1)},
                                 {"@RetPoint", {}, true, Value::null()}};
    const BatchOutcome out = session->callProcedure("CancelOrder", params);
    if (out.error)
        return out.error->message;
    EXPECT_EQ(out.statements.at(0).outputs.at(0).value.toInt(), 0);
    return std::nullopt;
}

} // namespace

// The database option is matched regardless of case and opens the database under its stored
// spelling. Each partner database keeps its own orders, so a number unknown to one can be
// cancelled in the other, and a name with no database fails with that name in the error.
TEST(PartnerDatabases, CancelOrderFollowsThePartnersOwnState)
{
    labtest::TempLabRoot root;
    Engine::Options options;
    options.root = root.path();
    options.fixedNow = "2018-09-03 10:00:00";
    options.database = "zentra";   // logins name it in any case
    std::string error;
    const auto zentra = Engine::open(options, &error);
    ASSERT_TRUE(zentra) << error;
    EXPECT_EQ(zentra->databaseName(), "Zentra");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root.path()) / "Zentra.db"));

    // The first cancel succeeds and sets Status to 9; a repeat is refused with its own message.
    EXPECT_EQ(cancelAt(*zentra, 88150), std::nullopt);
    EXPECT_EQ(scalar(*zentra, "select Status from PartnerOrder where OrderNo=88150"), "9");
    EXPECT_EQ(cancelAt(*zentra, 88150).value_or(""), "이미 취소된 주문입니다.");
    EXPECT_EQ(cancelAt(*zentra, 88123).value_or(""), "생산작업 중인 주문은 취소할 수 없습니다.");
    EXPECT_EQ(cancelAt(*zentra, 88170).value_or(""), "출고된 주문은 취소할 수 없습니다.");
    EXPECT_EQ(cancelAt(*zentra, 7001260).value_or(""), "주문번호 7001260 의 주문이 없습니다.");
    // an order the lab has not forwarded has no partner number: nothing to cancel
    EXPECT_EQ(cancelAt(*zentra, 0), std::nullopt);

    options.database = "Corvel";
    const auto corvel = Engine::open(options, &error);
    ASSERT_TRUE(corvel) << error;
    EXPECT_EQ(cancelAt(*corvel, 7001260), std::nullopt);
    EXPECT_EQ(cancelAt(*corvel, 7001234).value_or(""), "생산작업 중인 주문은 취소할 수 없습니다.");
    // the partner has none of the lab's procedures
    EXPECT_EQ(corvel->findProcedure("selectProcessingForClient_20180723"), nullptr);

    options.database = "Nowhere";
    EXPECT_FALSE(Engine::open(options, &error));
    EXPECT_NE(error.find("Nowhere"), std::string::npos);
}

// The request is built with an explicit length of 8 so the trailing zero byte is kept. A
// lower-case name finds the upper-case instance. The reply starts with byte 5, and bytes 1 and 2
// hold the length of the rest, low byte first: a 60-byte reply carries 57 and 0. An unknown name
// or a one-byte request gets an empty string.
TEST(PartnerDatabases, BrowserAnswersServiceBsInstance)
{
    const std::map<std::string, uint16_t> instances = {{"ZENTRA", 10433}};
    const std::string reply = BrowserServer::reply(std::string("\x04zentra\0", 8), instances);
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(reply[0], '\x05');
    EXPECT_EQ(size_t(uint8_t(reply[1]) | uint8_t(reply[2]) << 8), reply.size() - 3);
    EXPECT_NE(reply.find(";InstanceName;ZENTRA;"), std::string::npos);
    EXPECT_NE(reply.find(";tcp;10433;;"), std::string::npos);
    EXPECT_EQ(BrowserServer::reply(std::string("\x04OTHER\0", 7), instances), "");
    EXPECT_EQ(BrowserServer::reply(std::string("\x03", 1), instances), "");
}

// One seeded engine with a fixed clock and one web server serve the whole suite; teardown deletes
// them in reverse, server first. A failing ASSERT in SetUpTestSuite leaves only that function.
class PartnerPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = new labtest::TempLabRoot;
        s_engine = labtest::openEngine(s_root->path(), true, "2018-09-03 10:00:00").release();
        s_server = new WebServer;
        std::string error;
        ASSERT_TRUE(s_server->start("127.0.0.1", 0, *s_engine, s_root->path() + "/ftp", &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_engine;
        delete s_root;
    }

    // A new client per request, so no connection state carries between calls.
    httplib::Result get(const std::string &target)
    {
        httplib::Client client("127.0.0.1", s_server->port());
        return client.Get(target);
    }
    httplib::Result cancel(const std::string &body)
    {
        httplib::Client client("127.0.0.1", s_server->port());
        return client.Post("/order_request/order_request_w2c.php", body, "application/x-www-form-urlencoded");
    }
    // The AUID of customer 7's seeded order with this memo, or an empty string if there is none.
    std::string order(const std::string &userMemo)
    {
        return scalar(*s_engine, "select AUID from Acpt where CustomerUID=7 and UserMemo='" + userMemo + "'");
    }

    static inline labtest::TempLabRoot *s_root = nullptr;
    static inline Engine *s_engine = nullptr;
    static inline WebServer *s_server = nullptr;
};

// The status page wraps a JSON object in BODY tags on CRLF lines; an order with no partner status
// gives null. An unknown SITE is 403 with a code page 949 text, and an OrderID that is not a bare
// number is 400.
TEST_F(PartnerPages, BriscoStatusAndCancel)
{
    const std::string filesReceived = order("유나 프로필");
    auto status = get("/order_result/order_result_w2b_check.php?SITE=QLR01&OrderID=" + filesReceived);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_NE(status->body.find("<BODY>\r\n{\"OrderID\":\"" + filesReceived + "\",\"status\":\"A7\"}\r\n</BODY>"),
              std::string::npos)
        << status->body;
    status = get("/order_result/order_result_w2b_check.php?SITE=QLR01&OrderID=" + order("김민지 돌잔치"));
    EXPECT_NE(status->body.find("\"status\":null"), std::string::npos);
    // errors are short EUC-KR texts
    status = get("/order_result/order_result_w2b_check.php?SITE=NOPE&OrderID=" + filesReceived);
    EXPECT_EQ(status->status, 403);
    EXPECT_EQ(tds::cp949ToUtf8(status->body), "등록되지 않은 사이트 코드입니다.");
    EXPECT_EQ(get("/order_result/order_result_w2b_check.php?SITE=QLR01&OrderID=1%20or%201")->status, 400);

    const std::string received = order("도하 돌스냅");
    // Cancelling answers process 0000 and sets the partner status to AX. A repeat, or a cancel of
    // the order checked above, answers 0012; an unknown order answers 0011. OrderType 1 is a bad
    // request.
    auto reply = cancel("SITE=QLR01&OrderID=" + received + "&OrderType=0");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->body.find("{\"process\":\"0000\"}"), std::string::npos);
    EXPECT_EQ(scalar(*s_engine, "select Status from BriscoOrder where OrderID=" + received), "AX");
    EXPECT_NE(cancel("SITE=QLR01&OrderID=" + received + "&OrderType=0")->body.find("0012"), std::string::npos);
    EXPECT_NE(cancel("SITE=QLR01&OrderID=" + filesReceived + "&OrderType=0")->body.find("0012"), std::string::npos);
    EXPECT_NE(cancel("SITE=QLR01&OrderID=999999&OrderType=0")->body.find("0011"), std::string::npos);
    EXPECT_EQ(cancel("SITE=QLR01&OrderID=" + received + "&OrderType=1")->status, 400);
    EXPECT_EQ(cancel("SITE=X&OrderID=" + received + "&OrderType=0")->status, 403);
}

TEST_F(PartnerPages, CarrierPagesAndThumbnails)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(s_server->port());
    // The stored search URL names this web server's real port and ends in a placeholder for the
    // waybill number.
    EXPECT_EQ(scalar(*s_engine, "select searchurl from DeliverySearchURL where UID=1"),
              base + "/carrier/cj/tracking.html?wblNo=송장번호");
    auto page = get("/carrier/cj/tracking.html?wblNo=612345680011");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("612345680011"), std::string::npos);
    EXPECT_NE(page->body.find("배송중"), std::string::npos);
    page = get("/carrier/logen/trace/38012345678");
    EXPECT_NE(page->body.find("배송완료"), std::string::npos);

    // every file of the seeded orders has a JPEG thumbnail in the tree
    const std::string path = scalar(*s_engine, "select top 1 FullPath from AcptFile order by uid");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(s_root->path() + "/ftp/tmp_thumb" + path)));
    httplib::Client client("127.0.0.1", s_server->port());
    std::string target;
    // Encodes each byte from 0x80 up, and the space, as %XX in upper-case hex, and leaves the
    // rest, slashes included: a space becomes %20 and byte 0xEC becomes %EC. Iterating as unsigned
    // char keeps c >> 4 within 0 to 15.
    for (const unsigned char c : "/tmp_thumb" + path) {
        static const char hex[] = "0123456789ABCDEF";
        if (c < 0x80 && c != ' ')
            target += char(c);
        else
            target += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    const auto thumb = client.Get(target);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->status, 200);
    EXPECT_EQ(thumb->get_header_value("Content-Type"), "image/jpeg");
    // The body must begin with the JPEG start-of-image marker.
    EXPECT_EQ(thumb->body.substr(0, 3), "\xFF\xD8\xFF");
}
