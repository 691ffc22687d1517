// The lab's web pages against a freshly seeded lab, fetched over loopback.
#include "engine/Engine.h"
#include "procedures/LabCatalog.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace fs = std::filesystem;
using namespace lab;

namespace {

// Runs the SQL on a new session and returns every row as strings, with NULL columns as empty
// strings. If prepare fails, the failure is recorded and stmt stays null, so the loop is skipped
// and an empty list is returned. sqlite3_finalize on a null statement does nothing.
std::vector<std::vector<std::string>> rows(Engine &engine, const std::string &sql)
{
    auto session = engine.newSession();
    sqlite3_stmt *stmt = nullptr;
    std::vector<std::vector<std::string>> out;
    EXPECT_EQ(sqlite3_prepare_v2(session->db(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return out;
}

void writeFile(const fs::path &path, const std::string &content)
{
    // Parent folders are created first because the fixture writes into nested dated folders.
    // Binary mode keeps header bytes such as the JPEG and PNG prefixes unchanged.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Percent-encodes every byte except letters, digits and "-_./". Slashes stay so a path still reads
// as a path; for example, the space in "사진 01.JPG" becomes %20 and each UTF-8 byte of the Korean
// becomes %XX. Bytes are read as unsigned, so c >> 4 and c & 15 each stay within 0..15.
std::string encode(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The picture name the client asks the preview page for.
std::string previewName(std::string a, const std::string &b, const std::string &c, const std::string &d,
                        const std::string &stored)
{
    // Joins the four levels with underscores, and any character in the set below becomes '_'. For
    // example, "a", "b/c", "d", "e" with stored "x.jpg" gives "a_b_c_d_e.jpg", because the
    // extension is the last three characters of the stored path.
    std::string name = a + "_" + b + "_" + c + "_" + d;
    for (char &ch : name) {
        if (std::string("\\/:*?\"<>|").find(ch) != std::string::npos)
            ch = '_';
    }
    return name + "." + stored.substr(stored.size() - 3);
}

// A 100 x 50 PNG header is all the size reader needs.
std::string pngOf(int width, int height)
{
    // The PNG signature followed by the IHDR chunk's length and type. The length is passed
    // explicitly because the literal holds NUL bytes that would otherwise end it early.
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    // Width, then height, each written as a big-endian 32-bit value, which is what the size reader
    // looks for right after "IHDR".
    for (int v : {width, height}) {
        png += static_cast<char>(v >> 24);
        png += static_cast<char>(v >> 16);
        png += static_cast<char>(v >> 8);
        png += static_cast<char>(v);
    }
    // The rest of the IHDR fields, again with an explicit length because of the embedded NULs.
    return png + std::string("\x08\x02\0\0\0", 5);
}

class WebServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::random_device random;
        // A random suffix keeps runs that overlap from sharing or deleting each other's lab
        // folder.
        s_root = fs::temp_directory_path() / ("quillaro-web-" + std::to_string(random()));
        std::string error;
        // The lab clock is fixed at 2018-09-03, which matches the dated upload folders below and
        // the popup expiry check in the popup test.
        s_engine = Engine::open(labEngineOptions(s_root.string(), "2018-09-03 10:00:00"), &error);
        ASSERT_TRUE(s_engine) << error;
        // The server serves only below this folder. secret.txt is written one level above it so
        // the escape tests have something that must never be reached.
        s_fileRoot = s_root / "ftp";
        writeFile(s_fileRoot / "tmp_thumb/2018-09-03/앨범/123/사진 01.JPG", "\xFF\xD8\xFF\xE0thumbnail");
        writeFile(s_fileRoot / "2018-09-03/앨범/123/주문서.txt", "upload tree");
        writeFile(s_fileRoot / "productImage/test_wide.png", pngOf(100, 50));
        // uploads whose bytes are not what their names say
        const std::string script = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>";
        writeFile(s_fileRoot / "2018-09-03/앨범/123/사진 02.jpg", script);
        writeFile(s_fileRoot / "2018-09-03/앨범/123/logo.svg", script);
        writeFile(s_fileRoot / "2018-09-03/앨범/123/page.html", "<html><script>alert(1)</script></html>");
        writeFile(s_fileRoot / "tmp_thumb/2018-09-03/앨범/123/page.html", "<html><script>alert(1)</script></html>");
        writeFile(s_fileRoot / "productImage/test_script.svg", script);
        writeFile(s_root / "secret.txt", "outside the file root");

        s_server = new WebServer;
        // Port 0 lets the system pick a free port, and port() reports the one actually bound.
        ASSERT_TRUE(s_server->start("127.0.0.1", 0, *s_engine, s_fileRoot.string(), &error)) << error;
        ASSERT_GT(s_server->port(), 0);
    }

    static void TearDownTestSuite()
    {
        // The server is deleted before the engine it was started on is released.
        delete s_server;
        s_server = nullptr;
        s_engine.reset();
        std::error_code ec;
        // The error_code overload means a failed cleanup does not throw out of teardown.
        fs::remove_all(s_root, ec);
    }

    httplib::Result get(const std::string &target)
    {
        // Each request uses its own client, so no connection state carries from one test to the
        // next.
        httplib::Client client("127.0.0.1", s_server->port());
        return client.Get(target.c_str());
    }

    std::string page(const std::string &target, int status = 200)
    {
        auto result = get(target);
        EXPECT_TRUE(result) << target;
        // With no response, an empty body is returned, so the callers' find checks fail instead of
        // dereferencing a failed result.
        if (!result)
            return {};
        EXPECT_EQ(result->status, status) << target;
        return result->body;
    }

    static fs::path s_root;
    static fs::path s_fileRoot;
    static std::unique_ptr<Engine> s_engine;
    static WebServer *s_server;
};

fs::path WebServerTest::s_root;
fs::path WebServerTest::s_fileRoot;
std::unique_ptr<Engine> WebServerTest::s_engine;
WebServer *WebServerTest::s_server = nullptr;

TEST_F(WebServerTest, NoticeBoardListsTheLabsNoticesAndShowsEachOne)
{
    // Ordered by idx descending because that is the order the list page must show.
    const auto notices = rows(*s_engine, "SELECT idx, title, content FROM inotice ORDER BY idx DESC");
    ASSERT_FALSE(notices.empty());

    auto list = get("/board/list.asp?t_name=inotice&program=");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_NE(list->get_header_value("Content-Type").find("charset=utf-8"), std::string::npos);
    EXPECT_NE(list->body.find("<meta charset=\"utf-8\">"), std::string::npos);
    size_t previous = 0;
    for (const auto &notice : notices) {   // newest first
        const size_t at = list->body.find(notice[1]);
        ASSERT_NE(at, std::string::npos) << notice[1];
        // Each title must appear after the previous one. Since previous starts at 0, the first
        // title may not sit at the very start of the body.
        EXPECT_GT(at, previous);
        previous = at;
        // The link's query separator is HTML-escaped as &amp; inside the page.
        EXPECT_NE(list->body.find("view.asp?t_name=inotice&amp;idx=" + notice[0]), std::string::npos);

        const std::string view = page("/board/view.asp?t_name=inotice&idx=" + notice[0]);
        EXPECT_NE(view.find(notice[1]), std::string::npos);
        // Only the content's first line is searched; if there is no newline, find returns npos and
        // substr takes the whole text.
        EXPECT_NE(view.find(notice[2].substr(0, notice[2].find('\n'))), std::string::npos);
    }

    page("/board/view.asp?t_name=inotice&idx=99999", 404);
    // An idx that is not a plain number is answered with 404 rather than a notice.
    page("/board/view.asp?t_name=inotice&idx=1%20or%201=1", 404);
    page("/board/list.asp?t_name=other&program=", 404);
    page("/BOARD/List.ASP?T_NAME=inotice");   // the lab's server is case-blind
}

TEST_F(WebServerTest, PopupSourceOpensThePopupAddressAtItsPlaceAndSize)
{
    // Only popups still valid on the lab date 2018-09-03 are listed.
    auto popups = rows(*s_engine, "SELECT width, height, url FROM popuptbl WHERE expiredate >= '2018-09-03' ORDER BY uid");
    ASSERT_FALSE(popups.empty());
    int i = 0;
    for (const auto &popup : popups) {
        // Each window is offset 60 pixels per index; for example, the third popup (i = 2) gets
        // top=120 and left=120.
        const std::string offset = std::to_string(60 * i);
        const std::string html = page("/popup/popupsrc.asp?id=" + std::to_string(i) + "&top=" + offset + "&left="
                                      + offset + "&width=" + popup[0] + "&height=" + popup[1] + "&src=" + popup[2]);
        EXPECT_NE(html.find("window.open(\"" + popup[2]), std::string::npos) << html;
        EXPECT_NE(html.find("top=" + offset + ",left=" + offset + ",width=" + popup[0] + ",height=" + popup[1]),
                  std::string::npos);
        EXPECT_NE(html.find("id=\"popupContent\""), std::string::npos);
        // The window's content: the notice published under that address.
        const auto notice = rows(*s_engine, "SELECT title FROM inotice WHERE popupurl = '" + popup[2] + "'");
        // Each popup address must belong to exactly one notice, and fetching that address must
        // show the notice's title.
        ASSERT_EQ(notice.size(), 1u) << popup[2];
        EXPECT_NE(page(popup[2]).find(notice[0][0]), std::string::npos);
        ++i;
    }
    page("/popup/no_such_notice.html", 404);

    // The address runs to the end of the query, its own "&" included.
    const std::string own = page("/popup/popupsrc.asp?id=0&top=0&left=0&width=300&height=200"
                                 "&src=/board/view.asp%3Ft_name=inotice&idx=1");
    EXPECT_NE(own.find("\"/board/view.asp?t_name=inotice\\u0026idx=1\""), std::string::npos) << own;
    EXPECT_NE(own.find("src=\"/board/view.asp?t_name=inotice&amp;idx=1\""), std::string::npos);

    // Script addresses are not pop-ups.
    const std::string script = page("/popup/popupsrc.asp?id=0&width=300&height=200&src=javascript:alert(1)");
    // A javascript: address yields neither a window.open call nor the text of the script anywhere
    // in the page.
    EXPECT_EQ(script.find("window.open"), std::string::npos);
    EXPECT_EQ(script.find("alert"), std::string::npos);
}

TEST_F(WebServerTest, ImageViewScalesThePictureIntoTheBoxOrShowsABlankPage)
{
    // An empty imgn still yields a UTF-8 page, but one with no image element.
    const std::string blank = page("/imageview.asp?imgn=&pW=350&pH=245");
    EXPECT_NE(blank.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_EQ(blank.find("<img"), std::string::npos);

    struct Case { int boxW, boxH; const char *size; };
    // The picture is 100 x 50, and its scale is the smaller of boxW/100 and boxH/50. A 50 x 50 box
    // gives 0.5 (50 x 25); a 400 x 100 box gives min(4, 2) = 2 (200 x 100); a 100 x 50 box gives
    // 1.
    const Case cases[] = {
        {50, 50, "width=\"50\" height=\"25\""},      // width decides
        {400, 100, "width=\"200\" height=\"100\""},  // height decides, scaled up
        {100, 50, "width=\"100\" height=\"50\""},
    };
    for (const Case &c : cases) {
        const std::string html = page("/imageview.asp?imgn=test_wide.png&pW=" + std::to_string(c.boxW)
                                      + "&pH=" + std::to_string(c.boxH));
        EXPECT_NE(html.find(c.size), std::string::npos) << c.boxW << "x" << c.boxH << html;
        EXPECT_NE(html.find("src=\"/productImage/test_wide.png\""), std::string::npos);
    }
    // A name that climbs out of productImage and a name with no file both give a page without an
    // image.
    EXPECT_EQ(page("/imageview.asp?imgn=../secret.txt&pW=100&pH=100").find("<img"), std::string::npos);
    EXPECT_EQ(page("/imageview.asp?imgn=nothing.jpg&pW=100&pH=100").find("<img"), std::string::npos);
}

TEST_F(WebServerTest, EveryStoredPreviewPictureNameHasAPicture)
{
    // Only categories that store a local picture path are checked.
    const auto stored = rows(*s_engine, "SELECT CategoryA, CategoryB, CategoryC, CategoryD, LocalImagePath FROM Category"
                                        " WHERE LocalImagePath <> ''");
    ASSERT_FALSE(stored.empty());
    for (const auto &row : stored) {
        const std::string name = previewName(row[0], row[1], row[2], row[3], row[4]);
        // In a 600 x 300 box, a 300 x 225 picture scales by min(2, 300/225 ≈ 1.33), giving 400 x
        // 300.
        const std::string html = page("/imageview.asp?imgn=" + encode(name) + "&pW=600&pH=300");
        // demo pictures are 300 x 225
        EXPECT_NE(html.find("width=\"400\" height=\"300\""), std::string::npos) << name;
        // the page shows the picture from where it lies (a drawing of a ".jpg" name is an SVG beside it)
        const size_t src = html.find("src=\"/productImage/");
        ASSERT_NE(src, std::string::npos) << name;
        // src + 5 skips the five characters `src="`, and the length runs to the closing quote,
        // giving the bare path to fetch.
        auto picture = get(html.substr(src + 5, html.find('"', src + 5) - src - 5));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200) << name;
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/svg+xml");
        // Each drawing carries its CategoryC text, which ties the fetched picture to this row.
        EXPECT_NE(picture->body.find(row[2]), std::string::npos);
    }
}

TEST_F(WebServerTest, ImageListOffersTheItemsOfAKindAsImage1ToImage6)
{
    // Kinds are (CategoryA, CategoryB) pairs on the image board that have at least one value row
    // with a CategoryC.
    const auto kinds = rows(*s_engine, "SELECT DISTINCT a.CategoryA, a.CategoryB FROM Category a"
                                       " WHERE a.ImageBoard <> 0 AND a.CategoryB <> ''"
                                       " AND EXISTS (SELECT 1 FROM Category v WHERE v.CategoryA = a.CategoryA"
                                       " AND v.CategoryB = a.CategoryB AND v.CategoryC <> '')");
    ASSERT_FALSE(kinds.empty());
    const std::string a = kinds[0][0], b = kinds[0][1];
    // The values the page should offer for the first kind: top-level CategoryC rows that are not
    // hidden, in seqc then UID order.
    const auto values = rows(*s_engine, "SELECT DISTINCT CategoryC FROM Category WHERE CategoryA = '" + a
                                        + "' AND CategoryB = '" + b + "' AND CategoryC <> '' AND CategoryD = ''"
                                        " AND novisibleC = 0 ORDER BY seqc, UID");
    ASSERT_FALSE(values.empty());

    // The client's query: Korean as it comes, a blank before "&categoryC", keys in mixed case.
    const std::string html = page("/imagelist.asp?categorya=" + encode(a) + "&categoryb=" + encode(b)
                                  + "%20&categoryC=&Adscode=");
    // At most six values are offered, as image1 to image6.
    const size_t shown = std::min<size_t>(values.size(), 6);
    for (size_t i = 0; i < shown; ++i) {
        const std::string element = "name=\"image" + std::to_string(i + 1) + "\"";
        const size_t at = html.find(element);
        ASSERT_NE(at, std::string::npos) << element << html;
        // The first title after the element must be this value's title, which pins each value to
        // its slot.
        EXPECT_EQ(html.find("title=\"" + values[i][0] + "\"", at), html.find("title=", at)) << values[i][0];
    }
    // The slot one past the last shown must be absent; this also checks that a seventh value is
    // never offered.
    EXPECT_EQ(html.find("name=\"image" + std::to_string(shown + 1) + "\""), std::string::npos);

    // Under a chosen value the items are its sizes, titled with their SpecCode; a size
    // stored for any kind and value is offered under every value.
    const auto sizes = rows(*s_engine, "SELECT s.SpecCode, s.CategoryA, s.CategoryB, s.CategoryC,"
                                       " (SELECT v.CategoryB || '|' || v.CategoryC FROM Category v WHERE v.CategoryA = s.CategoryA"
                                       "  AND v.CategoryC <> '' ORDER BY v.seqb, v.seqc LIMIT 1)"
                                       " FROM CategorySpec s WHERE s.used = 1 AND s.tmpused = 1"
                                       " AND ((s.CategoryB <> '' AND s.CategoryC <> '') OR (s.CategoryB = '' AND s.CategoryC = ''))"
                                       " ORDER BY s.CategoryB = '', s.seq, s.UID");
    ASSERT_FALSE(sizes.empty());
    bool wildcard = false;
    std::set<std::string> asked;   // the first size of each value is on the first page
    for (const auto &size : sizes) {
        std::string kind = size[2], value = size[3];
        if (kind.empty()) {
            // Only the first usable wildcard is requested; a wildcard whose CategoryA has no value
            // is skipped.
            if (wildcard || size[4].empty())
                continue;
            kind = size[4].substr(0, size[4].find('|'));
            value = size[4].substr(size[4].find('|') + 1);
        }
        // Only the first size seen for each group, kind and value is checked, because only that
        // size is expected in image1.
        if (!asked.insert(size[1] + "|" + kind + "|" + value).second)
            continue;
        // The flag is set only once a wildcard actually reaches a request.
        wildcard = wildcard || size[2].empty();
        const std::string sizesPage = page("/imagelist.asp?CATEGORYA=" + encode(size[1]) + "&categoryB=" + encode(kind)
                                       + "%20&categoryc=" + encode(value) + "&adscode=");
        const size_t first = sizesPage.find("name=\"image1\"");
        ASSERT_NE(first, std::string::npos) << sizesPage;
        // The first title after image1 must be this SpecCode's title.
        EXPECT_EQ(sizesPage.find("title=", first), sizesPage.find("title=\"" + size[0] + "\"")) << size[0];
    }
    // Fails if no wildcard size could be exercised.
    EXPECT_TRUE(wildcard);

    const std::string none = page("/imagelist.asp?categorya=없는그룹&categoryb=없는종류 &categoryC=&Adscode=");
    // An unknown group and kind yield no items at all.
    EXPECT_EQ(none.find("name=\"image1\""), std::string::npos);
}

TEST_F(WebServerTest, FileTreesServeFilesBelowTheRootOnly)
{
    // /tmp_thumb maps onto the tmp_thumb folder under the file root.
    auto thumb = get("/tmp_thumb/" + encode("2018-09-03/앨범/123/사진 01.JPG"));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->status, 200);
    EXPECT_EQ(thumb->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(thumb->body, "\xFF\xD8\xFF\xE0thumbnail");

    // /tmp_client maps onto the file root itself: the file was written at
    // s_fileRoot/2018-09-03/...
    auto upload = get("/tmp_client/" + encode("2018-09-03/앨범/123/주문서.txt"));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    EXPECT_EQ(upload->body, "upload tree");
    // (the client library hands the header back percent-decoded)
    EXPECT_EQ(upload->get_header_value("Content-Disposition"), "attachment; filename*=UTF-8''주문서.txt");

    // These cover plain and encoded "..", encoded slashes, backslashes, a folder, a missing file
    // and an unknown page; each must give 404.
    for (const char *escape : {"/tmp_client/../secret.txt", "/tmp_client/%2e%2e/secret.txt",
                               "/tmp_client/2018-09-03/..%2F..%2F..%2Fsecret.txt", "/tmp_thumb/..%5C..%5Csecret.txt",
                               "/tmp_client/2018-09-03", "/tmp_thumb/missing.jpg", "/nothing.asp"}) {
        auto result = get(escape);
        ASSERT_TRUE(result) << escape;
        EXPECT_EQ(result->status, 404) << escape;
        // Apart from the status, the secret file's text must never appear in any answer.
        EXPECT_EQ(result->body.find("outside the file root"), std::string::npos) << escape;
    }
}

TEST_F(WebServerTest, StoredFilesShowOnlyAsThePicturesTheirNamesSay)
{
    struct Case {
        const char *path;
        const char *type;   // empty: handed out as a download
    };
    for (const Case &c : {Case{"/tmp_client/2018-09-03/앨범/123/사진 02.jpg", "image/jpeg"},
                          Case{"/tmp_client/2018-09-03/앨범/123/logo.svg", ""},
                          Case{"/tmp_client/2018-09-03/앨범/123/page.html", ""},
                          Case{"/tmp_thumb/2018-09-03/앨범/123/page.html", ""},
                          Case{"/productImage/test_wide.png", "image/png"},
                          Case{"/productImage/test_script.svg", "image/svg+xml"}}) {
        // encode keeps the slashes, so only the space and the Korean bytes are escaped.
        auto result = get(encode(c.path));
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, 200) << c.path;
        // nosniff is required on every stored file, so the declared type is the only one a browser
        // uses.
        EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
        const std::string disposition = result->get_header_value("Content-Disposition");
        // A non-empty type means the file is shown inline as that image type; an empty one means
        // it must go out as application/octet-stream with an attachment disposition.
        if (*c.type) {
            EXPECT_EQ(result->get_header_value("Content-Type"), c.type) << c.path;
            EXPECT_EQ(disposition, "") << c.path;
        } else {
            EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream") << c.path;
            // rfind with position 0 returns 0 only when the header starts with "attachment;".
            EXPECT_EQ(disposition.rfind("attachment;", 0), 0u) << c.path;
        }
        // nothing stored runs scripts even when opened on its own
        EXPECT_NE(result->get_header_value("Content-Security-Policy").find("sandbox"), std::string::npos) << c.path;
    }
}

TEST_F(WebServerTest, LargeBodiesAreRefused)
{
    httplib::Client client("127.0.0.1", s_server->port());
    const auto small = client.Post("/nothing.asp", std::string(1000, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 404);
    // 8u << 20 is 8,388,608 bytes. The 1000-byte body reaches routing and gets 404, while this one
    // is refused with 413, so the size limit lies between the two.
    const auto large = client.Post("/nothing.asp", std::string(8u << 20, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
}

}  // namespace
