// The partners' web services as the stand-in serves them: the print partner Brisco's order
// status and cancel services, and the parcel carriers' tracking pages.
#include "web/WebPages.h"
#include "web/WebQuery.h"

#include "engine/Engine.h"
#include "seed/DemoPartners.h"
#include "tds/TextCodec.h"

#include <httplib.h>
#include <sqlite3.h>

namespace lab {

namespace {

// Brisco answers errors with a short text in EUC-KR (code page 949), not as a page.
void sendPartnerError(httplib::Response &response, int status, const std::string &utf8Text)
{
    response.status = status;
    response.set_content(tds::utf8ToCp949(utf8Text), "text/plain; charset=euc-kr");
}

// Brisco's replies: a page whose BODY holds one JSON object, its lines ended by CR LF.
void sendBriscoJson(httplib::Response &response, const std::string &json)
{
    response.status = 200;
    response.set_content("<HTML>\r\n<HEAD><TITLE>BRISCO</TITLE></HEAD>\r\n<BODY>\r\n" + json + "\r\n</BODY>\r\n</HTML>\r\n",
                         "text/html; charset=utf-8");
}

bool knownSite(const WebRequest &request)
{
    return request.param("SITE") == seed::kBriscoSiteCode;
}

// Only numbers reach the database; anything else is no order of the lab's.
bool orderNumber(const WebRequest &request, int64_t *number)
{
    const std::string text = request.param("OrderID");
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::stoll(text);
    return true;
}

// GET ?SITE=&OrderID=: {"status":"A0"}; an order Brisco does not know gives a null status.
void briscoStatus(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    if (!knownSite(request))
        return sendPartnerError(response, 403, "등록되지 않은 사이트 코드입니다.");
    int64_t order = 0;
    if (!orderNumber(request, &order))
        return sendPartnerError(response, 400, "주문번호가 올바르지 않습니다.");
    auto session = openWebSession(site);
    WebQuery query(session->db(), "SELECT Status FROM BriscoOrder WHERE OrderID = ? AND SiteCode = ?");
    query.bind(order).bind(std::string(seed::kBriscoSiteCode));
    const std::string id = "\"OrderID\":\"" + std::to_string(order) + "\"";
    if (query.next())
        sendBriscoJson(response, "{" + id + ",\"status\":\"" + query.text(0) + "\"}");
    else if (query.ok())
        sendBriscoJson(response, "{" + id + ",\"status\":null}");
    else
        sendPartnerError(response, 500, "주문 상태를 조회할 수 없습니다.");
}

// POST SITE=&OrderID=&OrderType=0: {"process":"0000"} cancelled, "0011" no such order,
// "0012" past the point where Brisco takes a cancel back (files received or later),
// "XXXX" Brisco's own failure.
void briscoCancel(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    if (request.method != "POST")
        return sendPartnerError(response, 405, "POST 요청만 받습니다.");
    if (!knownSite(request))
        return sendPartnerError(response, 403, "등록되지 않은 사이트 코드입니다.");
    int64_t order = 0;
    if (!orderNumber(request, &order) || request.param("OrderType") != "0")
        return sendPartnerError(response, 400, "요청 항목이 올바르지 않습니다.");
    auto session = openWebSession(site);
    sqlite3 *db = session->db();
    const auto process = [&response](const char *code) {
        sendBriscoJson(response, std::string("{\"process\":\"") + code + "\"}");
    };
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return process("XXXX");
    std::string status;
    bool found = false;
    {
        WebQuery query(db, "SELECT Status FROM BriscoOrder WHERE OrderID = ? AND SiteCode = ?");
        query.bind(order).bind(std::string(seed::kBriscoSiteCode));
        found = query.next();
        status = found ? query.text(0) : std::string();
    }
    const char *code = "0012";
    if (!found) {
        code = "0011";
    } else if (status == "A9" || status == "A0" || status == "A6") {
        WebQuery cancel(db, "UPDATE BriscoOrder SET Status = 'AX', CancelDate = ? WHERE OrderID = ?");
        cancel.bind(site.engine.now()).bind(order);
        code = cancel.run() ? "0000" : "XXXX";
    }
    sqlite3_exec(db, code == std::string("0000") ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    process(code);
}

struct Carrier {
    const char *folder;
    const char *name;
    const char *numberKey;   // query key of the parcel number; empty: the path's last part
};

const Carrier kCarriers[] = {
    {"cj", "CJ대한통운", "wblNo"},
    {"epost", "우체국택배", "sid1"},
    {"logen", "로젠택배", ""},
    {"hanjin", "한진택배", "wblnumText2"},
};

// A carrier's tracking page for one parcel, from the lab's orders that carry its number.
void carrierPage(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    const std::string folder = request.rest.substr(0, request.rest.find('/'));
    const Carrier *carrier = nullptr;
    for (const Carrier &c : kCarriers)
        if (folder == c.folder)
            carrier = &c;
    if (!carrier)
        return web::sendNotFound(response, "택배사를 찾을 수 없습니다.");
    std::string number = *carrier->numberKey ? request.param(carrier->numberKey)
                                              : request.rest.substr(request.rest.rfind('/') + 1);
    auto session = openWebSession(site);
    WebQuery query(session->db(),
                   "SELECT a.OrderName, coalesce(a.OutDate, ''), a.SendDate FROM Acpt a"
                   " WHERE a.DeliveryNO = ? AND a.DeliveryNO <> '' ORDER BY a.AUID DESC LIMIT 1");
    query.bind(number);
    std::string body = "<h2>" + web::htmlEscape(carrier->name) + " 배송조회</h2>\n<p>운송장번호 <b id=\"invoice\">" +
                       web::htmlEscape(number) + "</b></p>\n";
    if (!query.next()) {
        body += "<p id=\"state\">조회된 운송장 정보가 없습니다.</p>\n";
    } else {
        const bool delivered = !query.text(1).empty();
        std::string receiver = query.text(0);
        if (receiver.size() > 3)
            receiver = receiver.substr(0, 3) + "**";   // the first Hangul syllable, as carriers show it
        body += "<table border=\"1\" cellpadding=\"6\" style=\"border-collapse:collapse\">\n"
                "<tr><th>받는분</th><td>" + web::htmlEscape(receiver) + "</td></tr>\n"
                "<tr><th>접수일</th><td>" + web::htmlEscape(query.text(2).substr(0, 10)) + "</td></tr>\n"
                "<tr><th>상태</th><td id=\"state\">" + (delivered ? "배송완료" : "배송중") + "</td></tr>\n</table>\n";
    }
    web::sendHtml(response, web::htmlPage(std::string(carrier->name) + " 배송조회", body));
}

}  // namespace

void addPartnerPages(WebRouter &router, WebSite &site)
{
    router.page("/order_result/order_result_w2b_check.php",
                [&site](const WebRequest &request, httplib::Response &response) {
                    briscoStatus(site, request, response);
                });
    router.page("/order_request/order_request_w2c.php",
                [&site](const WebRequest &request, httplib::Response &response) {
                    briscoCancel(site, request, response);
                });
    router.tree("/carrier", [&site](const WebRequest &request, httplib::Response &response) {
        carrierPage(site, request, response);
    });
}

void publishCarrierPages(WebSite &site, const std::string &baseUrl)
{
    // The tracking addresses point at the carrier pages of whatever address this server has.
    try {
        auto session = openWebSession(site);
        WebQuery update(session->db(),
                        "UPDATE DeliverySearchURL SET searchurl = ? || substr(searchurl, instr(searchurl, '/carrier/'))"
                        " WHERE instr(searchurl, '/carrier/') > 0");
        update.bind(baseUrl).run();
    } catch (const std::exception &) {
        // a lab without the table has no tracking addresses to point
    }
}

}  // namespace lab
