// The post code search: "/postcode.asp" is the page the client loads into a tiny browser of
// its delivery address dialog; it opens the search as a pop-up window, and the address the
// user picks there is written back into the page's fields `zipcode` and `addr1`, which the
// client reads.
#include "web/WebPages.h"

#include <httplib.h>

namespace lab {

namespace {

struct Address {
    const char *zip;
    const char *road;     // road name address
    const char *parcel;   // the older lot number address, searched as well
};

// A small address book standing in for the national road name database.
const Address kAddresses[] = {
    {"06035", "서울특별시 강남구 가로수길 45", "서울특별시 강남구 신사동 535-17"},
    {"06123", "서울특별시 강남구 논현로 512", "서울특별시 강남구 역삼동 826-21"},
    {"06164", "서울특별시 강남구 테헤란로 123", "서울특별시 강남구 역삼동 736-1"},
    {"06236", "서울특별시 강남구 역삼로 77", "서울특별시 강남구 역삼동 612-4"},
    {"06300", "서울특별시 강남구 개포로 64", "서울특별시 강남구 개포동 1238"},
    {"06052", "서울특별시 강남구 도산대로 200", "서울특별시 강남구 논현동 88-12"},
    {"04524", "서울특별시 중구 세종대로 110", "서울특별시 중구 태평로1가 31"},
    {"03154", "서울특별시 종로구 종로 1", "서울특별시 종로구 종로1가 1"},
    {"04104", "서울특별시 마포구 신촌로 80", "서울특별시 마포구 노고산동 57-1"},
    {"07335", "서울특별시 영등포구 여의대로 108", "서울특별시 영등포구 여의도동 22"},
    {"02831", "서울특별시 성북구 동소문로 88", "서울특별시 성북구 동선동1가 1-1"},
    {"02712", "서울특별시 성북구 보문로 21", "서울특별시 성북구 보문동1가 9"},
    {"02580", "서울특별시 동대문구 왕산로 150", "서울특별시 동대문구 용두동 39-8"},
    {"01811", "서울특별시 노원구 동일로 1400", "서울특별시 노원구 상계동 724"},
    {"13494", "경기도 성남시 분당구 판교역로 235", "경기도 성남시 분당구 삼평동 681"},
    {"16499", "경기도 수원시 팔달구 효원로 241", "경기도 수원시 팔달구 인계동 1111"},
    {"21999", "인천광역시 연수구 센트럴로 123", "인천광역시 연수구 송도동 23-4"},
    {"34126", "대전광역시 유성구 대학로 99", "대전광역시 유성구 궁동 220"},
    {"41911", "대구광역시 중구 동덕로 130", "대구광역시 중구 삼덕동2가 50"},
    {"48058", "부산광역시 해운대구 해운대해변로 264", "부산광역시 해운대구 우동 1411"},
    {"61475", "광주광역시 동구 금남로 245", "광주광역시 동구 금남로1가 1"},
    {"63122", "제주특별자치도 제주시 중앙로 101", "제주특별자치도 제주시 이도일동 1344"},
    {"63535", "제주특별자치도 서귀포시 중정로 91", "제주특별자치도 서귀포시 서귀동 285"},
};

constexpr size_t kMaxResults = 30;

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Blanks do not matter to the search: "가로수길45" finds "가로수길 45".
std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

// A value for a JavaScript string inside an HTML attribute.
std::string jsArgument(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return web::htmlEscape(out + "'");
}

const char *kStyle =
    "<style>body{font-family:sans-serif;font-size:13px;margin:12px} table{border-collapse:collapse;width:100%}"
    " td,th{border-bottom:1px solid #ddd;padding:4px;text-align:left} .zip{color:#c00;font-weight:bold}</style>\n";

void searchPage(const WebRequest &request, httplib::Response &response)
{
    const std::string query = request.param("q");
    std::string body = "<h3>우편번호 검색</h3>\n"
                       "<form name=\"searchform\" method=\"get\" action=\"/postcode_search.asp\">\n"
                       "<label for=\"q\">도로명, 건물번호, 지번 또는 우편번호</label><br>\n"
                       "<input type=\"text\" id=\"q\" name=\"q\" size=\"40\" value=\""
        + web::htmlEscape(query) + "\" autofocus> <button type=\"submit\" id=\"search\">검색</button>\n</form>\n";
    if (!query.empty()) {
        const std::string wanted = withoutBlanks(query);
        std::string rows;
        size_t found = 0;
        for (const Address &a : kAddresses) {
            if (!contains(withoutBlanks(a.road), wanted) && !contains(withoutBlanks(a.parcel), wanted)
                && !contains(a.zip, wanted))
                continue;
            if (++found > kMaxResults)
                break;
            rows += std::string("<tr><td class=\"zip\">") + a.zip + "</td><td><a href=\"#\" class=\"pick\" onclick=\"pick("
                + jsArgument(a.zip) + "," + jsArgument(a.road) + ");return false;\">" + web::htmlEscape(a.road)
                + "</a><br><small>[지번] " + web::htmlEscape(a.parcel) + "</small></td></tr>\n";
        }
        body += rows.empty() ? std::string("<p id=\"noresult\">검색 결과가 없습니다.</p>\n")
                             : "<table id=\"results\">\n<tr><th>우편번호</th><th>주소</th></tr>\n" + rows + "</table>\n";
    }
    const std::string script =
        "<script>\n"
        "function pick(zip, addr) {\n"
        "  var page = window.opener && !window.opener.closed ? window.opener.document : null;\n"
        "  if (page) {\n"
        "    page.getElementsByName('zipcode')[0].value = zip;\n"
        "    page.getElementsByName('addr1')[0].value = addr;\n"
        "  }\n"
        "  window.close();\n"
        "}\n"
        "</script>\n";
    web::sendHtml(response, web::htmlPage("우편번호 검색", body, std::string(kStyle) + script));
}

void hostPage(httplib::Response &response)
{
    // The page lives in a browser too small to be seen; the search opens as its own window.
    const std::string body =
        "<form name=\"postform\">\n"
        "<input type=\"text\" name=\"zipcode\" value=\"\" readonly>\n"
        "<input type=\"text\" name=\"addr1\" value=\"\" readonly>\n"
        "</form>\n"
        "<script>window.open('/postcode_search.asp', 'postcode_search', 'width=520,height=600,scrollbars=yes');"
        "</script>\n";
    web::sendHtml(response, web::htmlPage("우편번호", body));
}

}  // namespace

void addPostcodePages(WebRouter &router, WebSite &)
{
    router.page("/postcode.asp", [](const WebRequest &, httplib::Response &response) { hostPage(response); });
    router.page("/postcode_search.asp", searchPage);
}

}  // namespace lab
