// The lab's notice board ("inotice") and the pop-up notice pages.
#include "web/WebPages.h"
#include "web/WebQuery.h"

#include "engine/Engine.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace lab {

namespace {

// The only board name that knownBoard accepts, compared without regard to case; the links built
// below spell "inotice" out themselves rather than using this constant.
constexpr const char *kBoardName = "inotice";
// Page size for both the LIMIT/OFFSET in boardList and its page count; for example, 31 notices
// give (31 + 14) / 15 = 3 pages.
constexpr int kNoticesPerPage = 15;

// The lab database has no table for the board; the web side keeps its own. A notice
// with a pop-up address is also the content of that pop-up window (popuptbl.url).
constexpr const char *kCreateNoticeTable =
    "CREATE TABLE IF NOT EXISTS inotice ("
    " idx INTEGER PRIMARY KEY,"
    " title varchar(200) NOT NULL,"
    " content varchar(4000) NOT NULL DEFAULT '',"
    " writer varchar(50) NOT NULL DEFAULT '',"
    " regdate varchar(10) NOT NULL,"
    " popupurl varchar(255) NOT NULL DEFAULT '')";

// One seed row: daysAgo is subtracted from today's date to give regdate, and an empty popupUrl
// means the notice has no pop-up window.
struct DemoNotice {
    int daysAgo;
    const char *title;
    const char *content;
    const char *popupUrl;
};

// prepareNoticeTable inserts these in array order with idx 1, 2, 3 and so on. The last entry
// (daysAgo 0) therefore gets the highest idx and is listed first. Entries with a popupUrl can also
// be fetched through popupNotice at that address.
const DemoNotice kDemoNotices[] = {
    {60, "주문 프로그램 설치 및 로그인 안내",
     "주문 프로그램은 업체별로 발급된 아이디와 비밀번호로 로그인합니다.\n"
     "비밀번호를 잊으셨으면 담당 사원에게 문의 바랍니다.", ""},
    {45, "[필독] 전송 전 사진 해상도를 확인해 주세요",
     "인화 사이즈에 비해 해상도가 낮은 사진은 선명하게 출력되지 않습니다.\n"
     "주문대기 목록에서 사진 크기와 해상도를 확인하신 후 전송해 주세요.", ""},
    {30, "신규 앨범 커버(가죽 커버) 출시 안내",
     "가죽 커버가 새로 출시되었습니다.\n"
     "주문 화면의 커버종류에서 사진을 보고 선택하실 수 있습니다.", ""},
    {20, "인화 단가 조정 안내",
     "원자재 가격 인상으로 다음 달 1일 접수분부터 일부 인화 단가가 조정됩니다.\n"
     "업체별 단가는 주문 화면에서 확인하실 수 있습니다.", "/popup/notice_price_change.html"},
    {10, "연말 휴무 및 출고 일정 안내",
     "12월 31일과 1월 1일은 휴무입니다.\n"
     "연말 마지막 출고는 12월 30일 오후 3시 접수분까지입니다.", "/popup/notice_2019_yearend.html"},
    {5, "명절 연휴 택배 배송 안내",
     "명절 연휴 기간에는 출고와 택배 배송이 쉽니다.\n"
     "연휴 전 마지막 출고는 연휴 시작 이틀 전 오후 3시 접수분까지입니다.\n"
     "연휴 후 첫 출고일에는 주문이 몰리니 여유 있게 주문해 주세요.", "/popup/notice_holiday_delivery.html"},
    {0, "서버 점검 안내",
     "오늘 밤 12시부터 새벽 2시까지 서버 점검으로 주문 전송이 되지 않습니다.\n"
     "점검 전에 전송을 마쳐 주세요.", "/popup/notice_server_check.html"},
};

// One notice as firstNotice reads it, in kNoticeColumns order; the pop-up address is not carried
// because callers that need it match on it in SQL.
struct Notice {
    int64_t idx = 0;
    std::string title;
    std::string content;
    std::string writer;
    std::string regdate;
};

// Creates the table and seeds the demo notices only while the table is empty. A failed CREATE or
// BEGIN returns without error, so startup goes on with an unseeded board instead of stopping.
void prepareNoticeTable(WebSite &site)
{
    auto session = openWebSession(site);
    sqlite3 *db = session->db();
    if (sqlite3_exec(db, kCreateNoticeTable, nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    // One writer at a time, so two servers on one lab seed only once.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    // Stays false when the count yields no row, so a failed count skips seeding rather than
    // inserting duplicates.
    bool empty = false;
    {
        WebQuery count(db, "SELECT count(*) FROM inotice");
        empty = count.next() && count.integer(0) == 0;
    }
    if (empty) {
        // The first ten characters of the engine clock are handed to SQLite's date() together with
        // a modifier. With daysAgo 45 the modifier is "-45 day", so regdate lands 45 days before
        // today.
        const std::string today = site.engine.now().substr(0, 10);
        // idx is set explicitly rather than left to SQLite, so seeding order alone decides listing
        // order.
        int64_t idx = 1;
        for (const DemoNotice &notice : kDemoNotices) {
            WebQuery insert(db,
                "INSERT INTO inotice (idx, title, content, writer, regdate, popupurl)"
                " VALUES (?, ?, ?, '관리자', date(?, ?), ?)");
            // Binds follow the placeholder order; writer is fixed in the SQL, so it has no bind.
            insert.bind(idx++).bind(std::string(notice.title)).bind(std::string(notice.content))
                .bind(today).bind("-" + std::to_string(notice.daysAgo) + " day")
                .bind(std::string(notice.popupUrl)).run();
        }
    }
    // Runs whether or not anything was inserted, because it must end the IMMEDIATE transaction and
    // release the write lock taken above.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Ends in a space so callers can append a WHERE clause directly; the column order must match the
// indexes used in firstNotice.
constexpr const char *kNoticeColumns = "SELECT idx, title, content, writer, regdate FROM inotice ";

// Reads only the first row; returns nullopt when the query yields none.
std::optional<Notice> firstNotice(WebQuery &query)
{
    if (!query.next())
        return std::nullopt;
    return Notice{query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4)};
}

// Escapes first and only then replaces newlines, so the inserted <br> tags are not escaped
// themselves. Each LF becomes "<br>\n" and each CR is dropped, so "a\r\nb" becomes "a<br>\nb".
std::string textToHtml(const std::string &text)
{
    std::string out;
    for (const char c : web::htmlEscape(text)) {
        if (c == '\n')
            out += "<br>\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// A text as a JavaScript string literal that is also safe inside a <script> element.
std::string jsString(const std::string &text)
{
    // Builds a double-quoted literal byte by byte; the matching closing quote is added on return.
    std::string out = "\"";
    for (const char c : text) {
        // The unsigned copy is needed for the control-character test because plain char may be
        // signed. Bytes of 0x80 and above, which make up UTF-8 text, are copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        case '\'': out += "\\u0027"; break;
        default:
            if (u < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    // U+2028/U+2029 end a line in older JavaScript
    for (const char *separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        for (size_t pos; (pos = out.find(separator)) != std::string::npos;)
            out.replace(pos, 3, separator[2] == '\xA8' ? "\\u2028" : "\\u2029");
    }
    return out + "\"";
}

// Pop-up addresses are pages of the web: http(s) or relative. Anything else ("javascript:",
// "data:") would run in the lab's page and is refused.
bool isWebLink(const std::string &url)
{
    // An empty address is refused, which is also what popupSource returns when there is no src
    // key.
    if (url.empty())
        return false;
    // Any control byte is refused, so a tab or newline hidden inside the scheme cannot slip past
    // the checks below.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::string lower = web::toLowerAscii(url);
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return true;
    // Otherwise the address counts as relative only if it has no colon at all, or if a '/', '?' or
    // '#' comes before its first colon. So "/p.asp?t=1:2" passes, while "javascript:x" and
    // "mailto:a" fail.
    const size_t colon = url.find(':');
    const size_t stop = url.find_first_of("/?#");
    return colon == std::string::npos || (stop != std::string::npos && stop < colon);
}

// The pop-up address is the last key of the query and runs to its end: the lab's pop-up
// addresses carry queries of their own, sent without escaping.
std::string popupSource(const WebRequest &request)
{
    // Uses the undecoded query, so that '&' and '=' inside the pop-up address are still visible
    // here and can be kept.
    const std::string &query = request.rawQuery;
    size_t start = 0;
    while (start < query.size()) {
        const size_t amp = query.find('&', start);
        const size_t eq = query.find('=', start);
        // Only a pair whose '=' comes before the next '&' is examined; a bare key with no '=' is
        // skipped.
        if (eq != std::string::npos && (amp == std::string::npos || eq < amp)) {
            // The key is decoded, trimmed and lower-cased, so "SRC" and " src" both match.
            const std::string key = web::toLowerAscii(web::trim(web::urlDecode(query.substr(start, eq - start), true)));
            if (key == "src")
                return web::trim(web::toUtf8(web::urlDecode(query.substr(eq + 1), false)));
        }
        if (amp == std::string::npos)
            break;
        start = amp + 1;
    }
    // With no src key the result is empty, and popupSourcePage then refuses it through isWebLink.
    return {};
}

// Passed as the third argument of htmlPage by the board list, notice view and pop-up notice pages.
const char *kBoardStyle =
    "<style>\n"
    "body{font-family:'NanumGothic','Nanum Gothic',sans-serif;font-size:13px;margin:12px;color:#333}\n"
    "h2{font-size:18px;border-bottom:2px solid #2070c0;padding-bottom:6px}\n"
    "table.board{width:100%;border-collapse:collapse}\n"
    "table.board th{background:#eef3fa;border-top:1px solid #9ab;padding:6px}\n"
    "table.board td{border-bottom:1px solid #ddd;padding:6px;text-align:center}\n"
    "table.board td.title{text-align:left}\n"
    ".info{color:#777;margin-bottom:12px}\n"
    ".content{line-height:1.6;min-height:120px}\n"
    ".pages{text-align:center;margin-top:10px}\n"
    "</style>\n";

// A request without t_name is treated as this board.
bool knownBoard(const WebRequest &request)
{
    const std::string name = request.param("t_name");
    return name.empty() || web::toLowerAscii(name) == kBoardName;
}

void boardList(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    if (!knownBoard(request)) {
        web::sendNotFound(response, "게시판을 찾을 수 없습니다.");
        return;
    }
    // program is never used in a query; it is only URL-encoded into every list, view and back link
    // so that it survives the navigation.
    const std::string program = request.param("program");
    // The page is raised to at least 1 but has no upper limit; a page past the end yields no rows
    // and shows the "no notices" row.
    const int page = std::max(1, request.intParam("page", 1));
    auto session = openWebSession(site);
    sqlite3 *db = session->db();

    int64_t total = 0;
    {
        WebQuery count(db, "SELECT count(*) FROM inotice");
        if (count.next())
            total = count.integer(0);
        // A failed count sends a 500 page carrying the escaped SQLite error instead of a list.
        if (!count.ok()) {
            web::sendHtml(response, web::htmlPage("공지사항", "<p>" + web::htmlEscape(count.error()) + "</p>\n"), 500);
            return;
        }
    }
    std::string rows;
    // Newest first, because idx rises with each insert.
    WebQuery list(db, "SELECT idx, title, writer, regdate FROM inotice ORDER BY idx DESC LIMIT ? OFFSET ?");
    // The offset is computed in int64, so page 3 gives offset 30 and very large page numbers
    // cannot overflow int.
    list.bind(int64_t(kNoticesPerPage)).bind(int64_t(page - 1) * kNoticesPerPage);
    while (list.next()) {
        const std::string link = "/board/view.asp?t_name=inotice&idx=" + std::to_string(list.integer(0))
            + "&program=" + web::urlEncode(program);
        rows += "<tr><td>" + std::to_string(list.integer(0)) + "</td><td class=\"title\"><a href=\""
            + web::htmlEscape(link) + "\">" + web::htmlEscape(list.text(1)) + "</a></td><td>"
            + web::htmlEscape(list.text(2)) + "</td><td>" + web::htmlEscape(list.text(3)) + "</td></tr>\n";
    }
    if (rows.empty())
        rows = "<tr><td colspan=\"4\">등록된 공지사항이 없습니다.</td></tr>\n";

    std::string pages;
    // Ceiling division: 16 notices give 2 pages and 0 notices give 0.
    const int64_t pageCount = (total + kNoticesPerPage - 1) / kNoticesPerPage;
    // The pager appears only when there is more than one page; the current page is bold and not
    // linked.
    for (int64_t p = 1; pageCount > 1 && p <= pageCount; ++p) {
        if (p == page) {
            pages += "<b>" + std::to_string(p) + "</b> ";
        } else {
            const std::string link = "/board/list.asp?t_name=inotice&program=" + web::urlEncode(program)
                + "&page=" + std::to_string(p);
            pages += "<a href=\"" + web::htmlEscape(link) + "\">" + std::to_string(p) + "</a> ";
        }
    }

    const std::string body = "<h2>공지사항</h2>\n<table id=\"noticeList\" class=\"board\">\n"
        "<tr><th>번호</th><th>제목</th><th>작성자</th><th>등록일</th></tr>\n" + rows + "</table>\n"
        "<div class=\"pages\">" + pages + "</div>\n";
    web::sendHtml(response, web::htmlPage("공지사항", body, kBoardStyle));
}

// Shows one notice by its idx, with a link back to the list that keeps the program value.
void boardView(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    const int idx = request.intParam("idx", 0);
    // A missing, zero or negative idx is answered like an unknown notice, without touching the
    // database.
    if (!knownBoard(request) || idx <= 0) {
        web::sendNotFound(response, "해당 글이 없습니다.");
        return;
    }
    auto session = openWebSession(site);
    // The idx is bound as a parameter and the clause is appended to kNoticeColumns.
    WebQuery query(session->db(), std::string(kNoticeColumns) + "WHERE idx = ?");
    query.bind(int64_t(idx));
    const auto notice = firstNotice(query);
    if (!notice) {
        web::sendNotFound(response, "해당 글이 없습니다.");
        return;
    }
    const std::string back = "/board/list.asp?t_name=inotice&program=" + web::urlEncode(request.param("program"));
    const std::string body = "<h2 id=\"noticeTitle\">" + web::htmlEscape(notice->title) + "</h2>\n"
        "<div class=\"info\">" + web::htmlEscape(notice->writer) + " | " + web::htmlEscape(notice->regdate) + "</div>\n"
        "<div id=\"noticeContent\" class=\"content\">" + textToHtml(notice->content) + "</div>\n"
        "<p><a href=\"" + web::htmlEscape(back) + "\">목록</a></p>\n";
    web::sendHtml(response, web::htmlPage(notice->title, body, kBoardStyle));
}

// A pop-up window's content lives at the notice's pop-up address.
void popupNotice(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    auto session = openWebSession(site);
    // If several notices share an address, the highest idx wins; NOCASE lets the address match
    // regardless of case.
    WebQuery query(session->db(), std::string(kNoticeColumns)
                   + "WHERE popupurl = ? COLLATE NOCASE ORDER BY idx DESC LIMIT 1");
    // The stored address is matched against "/popup/" followed by request.rest, so the seeded
    // "/popup/notice_server_check.html" is found when rest is "notice_server_check.html".
    query.bind("/popup/" + request.rest);
    const auto notice = firstNotice(query);
    if (!notice) {
        web::sendNotFound(response, "해당 공지가 없습니다.");
        return;
    }
    const std::string body = "<h2 id=\"noticeTitle\">" + web::htmlEscape(notice->title) + "</h2>\n"
        "<div class=\"info\">" + web::htmlEscape(notice->regdate) + "</div>\n"
        "<div id=\"noticeContent\" class=\"content\">" + textToHtml(notice->content) + "</div>\n"
        "<p style=\"text-align:right\"><button type=\"button\" onclick=\"window.close()\">닫기</button></p>\n";
    web::sendHtml(response, web::htmlPage(notice->title, body, kBoardStyle));
}

// The page the client loads into pop-up browser i: it opens the notice window at the
// given place and size, and shows the same content in place.
void popupSourcePage(const WebRequest &request, httplib::Response &response)
{
    // id only distinguishes the window name, so each id opens or reuses its own window.
    const int id = request.intParam("id", 0);
    const int top = request.intParam("top", 0);
    const int left = request.intParam("left", 0);
    int width = request.intParam("width", 0);
    int height = request.intParam("height", 0);
    // A width or height that is missing or not positive falls back to 400; top and left are used
    // as given, even when zero or negative.
    if (width <= 0)
        width = 400;
    if (height <= 0)
        height = 400;
    const std::string source = popupSource(request);

    // An address that fails isWebLink gets an error page instead of any script or iframe.
    if (!isWebLink(source)) {
        web::sendHtml(response, web::htmlPage("공지사항", "<p>팝업 주소가 올바르지 않습니다.</p>\n"));
        return;
    }
    const std::string features = "top=" + std::to_string(top) + ",left=" + std::to_string(left)
        + ",width=" + std::to_string(width) + ",height=" + std::to_string(height)
        + ",scrollbars=yes,resizable=yes";
    // Each window.open argument goes through jsString, so quotes or "</script>" in the address
    // cannot break out of the script. For example, id 2 gives a window name ending in "Popup2".
    const std::string script = "<script>\nwindow.open(" + jsString(source) + ", "
        + jsString("quillaroPopup" + std::to_string(id)) + ", " + jsString(features) + ");\n</script>\n";
    // The same address is shown in place inside an iframe; there it is HTML-escaped because it
    // sits in an attribute, not in script.
    const std::string body = "<iframe id=\"popupContent\" name=\"popupContent\" src=\"" + web::htmlEscape(source)
        + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height)
        + "\" style=\"border:0\"></iframe>\n";
    web::sendHtml(response, web::htmlPage("공지사항", body, script));
}

}  // namespace

// The table is prepared before any route can query it. The lambdas hold site by reference, so site
// must outlive the router.
void addBoardPages(WebRouter &router, WebSite &site)
{
    prepareNoticeTable(site);
    router.page("/board/list.asp", [&site](const WebRequest &request, httplib::Response &response) {
        boardList(site, request, response);
    });
    router.page("/board/view.asp", [&site](const WebRequest &request, httplib::Response &response) {
        boardView(site, request, response);
    });
    // The only route here that needs no database, so the function is registered directly without
    // capturing site.
    router.page("/popup/popupsrc.asp", popupSourcePage);
    router.tree("/popup", [&site](const WebRequest &request, httplib::Response &response) {
        popupNotice(site, request, response);
    });
}

}  // namespace lab
