// Product pictures: the preview page scaled to the client's pane, the item picker, and
// demo pictures for a lab that has none.
#include "web/WebFiles.h"
#include "web/WebPages.h"
#include "web/WebQuery.h"

#include "engine/Engine.h"

#include <httplib.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace lab {

namespace {

constexpr int kItemsPerPage = 6;   // the picker knows the elements image1 … image6
// Size of a drawn demo picture in pixels; demoSvg places its frame and centres its text on it.
constexpr int kDemoWidth = 300;
constexpr int kDemoHeight = 225;
// How every drawn demo picture begins.
const std::string kDemoMark = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";

// One picture the picker offers; code and label differ only for sizes, where code is the spec code
// and label its name.
struct PickerItem {
    std::string code;       // what the picker hands back (title of the picture)
    // Shown under the picture and as its alt text.
    std::string label;
    std::string picture;    // file name in the picture folder
};

// Last `count` characters of UTF-8 text.
std::string lastCharacters(const std::string &text, size_t count)
{
    // Steps back one character for each byte that is not a UTF-8 continuation byte (10xxxxxx):
    // "사진.png" with count 3 gives "png", and text shorter than count comes back whole.
    size_t pos = text.size();
    while (pos > 0 && count > 0) {
        --pos;
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
            --count;
    }
    return text.substr(pos);
}

// The name the client asks for: A_B_C_D.T with characters unfit for file names replaced,
// T the type of the stored picture name ("jpg" when there is none).
std::string pictureName(const std::string &a, const std::string &b, const std::string &c,
                        const std::string &d, const std::string &storedPath, const std::string &fallbackType = "jpg")
{
    // Example: a 앨범, b 표지, c A/B, d empty and stored " x.png " give "앨범_표지_A_B_.png"; with no
    // stored name the fallback type is used.
    std::string name = a + "_" + b + "_" + c + "_" + d;
    for (char &ch : name) {
        if (std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos)
            ch = '_';
    }
    const std::string type = web::trim(storedPath).empty() ? fallbackType : lastCharacters(web::trim(storedPath), 3);
    return name + "." + type;
}

std::optional<int64_t> customerByAdscode(sqlite3 *db, const std::string &adscode)
{
    if (adscode.empty())
        return std::nullopt;
    // The adscode must equal the trimmed area code followed by the trimmed customer code; the
    // first matching customer wins, and no match means no filter.
    WebQuery query(db, "SELECT UID FROM customer WHERE trim(areacode) || trim(customercode) = ?");
    query.bind(adscode);
    if (query.next())
        return query.integer(0);
    return std::nullopt;
}

// Pictures of the values of option kind B (no parent value), or of the sizes offered
// under value C of kind B. Items without a stored picture name get a demo picture (".svg").
std::vector<PickerItem> pickerItems(sqlite3 *db, const std::string &a, const std::string &b, const std::string &c,
                                    std::optional<int64_t> customer)
{
    // With no value c, lists the values of kind b; otherwise lists the sizes of value c.
    std::vector<PickerItem> items;
    if (c.empty()) {
        // A value's own stored picture name is preferred; the subquery supplies the kind's first
        // row by UID as a fallback.
        std::string sql =
            "SELECT a.CategoryC, a.LocalImagePath,"
            " (SELECT f.LocalImagePath FROM Category f WHERE f.CategoryA = a.CategoryA AND f.CategoryB = a.CategoryB"
            "  ORDER BY f.UID LIMIT 1)"
            " FROM Category a WHERE a.CategoryA = ? AND a.CategoryB = ? AND a.CategoryC <> ''"
            " AND ifnull(a.CategoryD, '') = '' AND ifnull(a.novisibleC, 0) = 0";
        // With a customer, only values listed for that customer in this group and kind are
        // offered.
        if (customer)
            sql += " AND a.CategoryC IN (SELECT CategoryC FROM CustomerViewCategoryDetail"
                   " WHERE CustomerUID = ? AND CategoryA = ? AND CategoryB = ?)";
        sql += " ORDER BY a.seqc, a.UID";
        WebQuery query(db, sql);
        // Placeholders are bound in text order: group and kind, then the customer, group and kind
        // again.
        query.bind(a).bind(b);
        if (customer)
            query.bind(*customer).bind(a).bind(b);
        std::set<std::string> seen;
        while (query.next()) {
            const std::string value = query.text(0);
            // A value appearing on several rows is listed once, with the picture name of its first
            // row in seqc, UID order.
            if (!seen.insert(value).second)
                continue;
            const std::string stored = web::trim(query.text(1)).empty() ? query.text(2) : query.text(1);
            // No option level d, and svg as the type when neither row stores a picture name.
            items.push_back({value, value, pictureName(a, b, value, "", stored, "svg")});
        }
        return items;
    }

    // Sizes of the value; an empty kind or value in CategorySpec stands for any, and the
    // closest match wins.
    for (const char *match : {"CategoryB = ?2 AND CategoryC = ?3", "CategoryB = ?2 AND CategoryC = ''",
                              "CategoryB = '' AND CategoryC IN (?3, '')"}) {
        // Patterns go from exact to general: this kind and value, this kind with any value, then
        // any kind with this value or any; the first pattern with rows is used. For kind 표지 and
        // value 무광 without exact rows, the rows of 표지 with an empty value answer.
        WebQuery query(db, std::string("SELECT SpecCode, SpecName, LocalImagePath FROM CategorySpec"
                                       " WHERE CategoryA = ?1 AND ") + match
                               + " AND used = 1 AND tmpused = 1 ORDER BY seq, UID");
        query.bind(a).bind(b).bind(c);
        // Sizes are named after the value plus the size name, so each value's sizes get their own
        // pictures.
        while (query.next())
            items.push_back({query.text(0), query.text(1), pictureName(a, b, c, query.text(1), query.text(2), "svg")});
        if (!items.empty())
            break;
    }
    return items;
}

// The file that shows the picture `name` (a drawn demo picture may carry ".svg" besides).
std::string pictureFile(WebSite &site, const std::string &name)
{
    // Returns the name actually on disk, which may differ in case or carry an added .svg; a name
    // that is not found comes back unchanged.
    const auto file = web::findPicture(fs::path(site.fileRoot) / web::kPictureFolder, name);
    return file ? file->filename().string() : name;
}

// ---- demo pictures ----

std::string xmlEscape(const std::string &text)
{
    // Text lines go through the same escaping as HTML pages.
    return web::htmlEscape(text);
}

// Hashes the name with FNV-1a to pick a hue from 0 to 359, so the same name always gets the same
// colours.
std::string demoSvg(const std::vector<std::string> &lines, const std::string &name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const std::string hue = std::to_string(hash % 360);
    std::string svg = kDemoMark + std::to_string(kDemoWidth)
        + "\" height=\"" + std::to_string(kDemoHeight) + "\" viewBox=\"0 0 " + std::to_string(kDemoWidth) + " "
        + std::to_string(kDemoHeight) + "\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"hsl(" + hue + ",55%,86%)\"/>\n"
        "<rect x=\"10\" y=\"10\" width=\"" + std::to_string(kDemoWidth - 20) + "\" height=\""
        + std::to_string(kDemoHeight - 20) + "\" fill=\"none\" stroke=\"hsl(" + hue + ",45%,40%)\" stroke-width=\"3\"/>\n";
    const int lineHeight = 32;
    // Centres the block of lines: the first baseline is the middle plus 8, minus half the height
    // of the extra lines; three lines give baselines 88, 120 and 152, one line gives 120.
    int y = kDemoHeight / 2 + 8 - static_cast<int>(lines.size() - 1) * lineHeight / 2;
    for (const std::string &line : lines) {
        svg += "<text x=\"" + std::to_string(kDemoWidth / 2) + "\" y=\"" + std::to_string(y)
            + "\" text-anchor=\"middle\" font-family=\"NanumGothic, 'Nanum Gothic', sans-serif\" font-size=\"22\""
              " fill=\"#333\">" + xmlEscape(line) + "</text>\n";
        y += lineHeight;
    }
    return svg + "</svg>\n";
}

// Draws demo pictures into one folder, each name at most once per object, and leaves the lab's own
// pictures alone.
class DemoPictures {
public:
    explicit DemoPictures(fs::path folder) : m_folder(std::move(folder)) {}

    void add(const std::string &name, std::vector<std::string> lines)
    {
        // Empty names and names this object has already handled are skipped, whatever happened to
        // them the first time.
        if (name.empty() || !m_done.insert(name).second)
            return;
        std::error_code ec;
        fs::create_directories(m_folder, ec);
        // a drawing is stored as what it is: a name of another type gets ".svg" added
        const bool svgName = web::toLowerAscii(fs::path(name).extension().string()) == ".svg";
        // A name such as "A_B_C_.jpg" is drawn into "A_B_C_.jpg.svg", which findPicture tries when
        // the plain name is missing.
        const fs::path file = m_folder / (svgName ? name : name + ".svg");
        if (!svgName && movedBeside(m_folder / name, file))
            return;
        // findPicture also catches a case-insensitive match or an existing .svg companion.
        if (fs::exists(file, ec) || web::findPicture(m_folder, name))
            return;   // never replace a picture of the lab's own
        // An empty line would still take a line's height in the centring, so empty lines are
        // removed first.
        std::erase_if(lines, [](const std::string &line) { return line.empty(); });
        std::ofstream out(file, std::ios::binary);
        out << demoSvg(lines, name);
    }

private:
    // A drawing an older lab stored under the picture's own name moves beside it.
    static bool movedBeside(const fs::path &named, const fs::path &svg)
    {
        // Only a file that begins with kDemoMark is taken as a drawing; a shorter file fails the
        // read and stays where it is.
        std::ifstream in(named, std::ios::binary);
        std::string head(kDemoMark.size(), '\0');
        if (!in.read(head.data(), std::streamsize(head.size())) || head != kDemoMark)
            return false;
        // Closed before the rename so the file is no longer held open while it moves.
        in.close();
        std::error_code ec;
        fs::rename(named, svg, ec);
        return !ec;
    }

    fs::path m_folder;
    // Names handled by add so far, so a picture reached from several queries is drawn once.
    std::set<std::string> m_done;
};

// Returns the first column of every row in order; any distinctness comes only from the query text.
// Binds are applied in the order given.
std::vector<std::string> distinctValues(sqlite3 *db, const std::string &sql, const std::vector<std::string> &binds)
{
    WebQuery query(db, sql);
    for (const std::string &bind : binds)
        query.bind(bind);
    std::vector<std::string> values;
    while (query.next())
        values.push_back(query.text(0));
    return values;
}

// Every picture the catalog can ask for gets a file: the preview names of the option
// values and sizes that have a stored picture name, and the items of the picker groups.
void prepareDemoPictures(WebSite &site)
{
    // Four passes; a name reached by more than one pass is drawn once.
    auto session = openWebSession(site);
    sqlite3 *db = session->db();
    DemoPictures pictures(fs::path(site.fileRoot) / web::kPictureFolder);

    {
        // Option rows with a stored picture name: the name keeps the stored type, and the drawing
        // shows group, kind, value and level d.
        WebQuery rows(db, "SELECT CategoryA, CategoryB, CategoryC, ifnull(CategoryD, ''), LocalImagePath FROM Category"
                          " WHERE trim(ifnull(LocalImagePath, '')) <> ''");
        while (rows.next())
            pictures.add(pictureName(rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4)),
                         {rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
    }
    {
        // Kinds whose picture is looked up by kind: every value shows the kind's picture type.
        WebQuery rows(db,
            "SELECT a.CategoryA, a.CategoryB, a.CategoryC,"
            " (SELECT f.LocalImagePath FROM Category f WHERE f.CategoryA = a.CategoryA AND f.CategoryB = a.CategoryB"
            "  ORDER BY f.UID LIMIT 1)"
            " FROM Category a WHERE a.ProductImage = 'B' AND a.CategoryC <> '' AND ifnull(a.CategoryD, '') = ''");
        // The kind's first row by UID decides the type; a kind whose first row stores nothing gets
        // no pictures here.
        while (rows.next()) {
            if (!web::trim(rows.text(3)).empty())
                pictures.add(pictureName(rows.text(0), rows.text(1), rows.text(2), "", rows.text(3)),
                             {rows.text(0), rows.text(1), rows.text(2)});
        }
    }
    {
        WebQuery rows(db, "SELECT CategoryA, CategoryB, CategoryC, SpecName, LocalImagePath FROM CategorySpec"
                          " WHERE trim(ifnull(LocalImagePath, '')) <> ''");
        while (rows.next()) {
            const std::string a = rows.text(0), b = rows.text(1), c = rows.text(2), sizeName = rows.text(3);
            // The client names a size's picture after the first option row's kind and value;
            // a size offered for any kind or value gets one per value.
            std::string kind = b;
            // A size offered for any kind is named after the group's first visible kind by seqb
            // and UID.
            if (kind.empty()) {
                const auto first = distinctValues(db, "SELECT CategoryB FROM Category WHERE CategoryA = ?"
                                                      " AND CategoryB <> '' AND noVisibleB = 0 ORDER BY seqb, UID LIMIT 1", {a});
                kind = first.empty() ? std::string() : first.front();
            }
            std::vector<std::string> values{c};
            // A size offered for any value gets one picture per value of that kind; if no kind was
            // found, values stays {""} and one picture is drawn with an empty kind.
            if (c.empty() && !kind.empty())
                values = distinctValues(db, "SELECT DISTINCT CategoryC FROM Category WHERE CategoryA = ?"
                                            " AND CategoryB = ? AND CategoryC <> ''", {a, kind});
            for (const std::string &value : values)
                pictures.add(pictureName(a, kind, value, sizeName, rows.text(4)), {a, kind, value, sizeName});
        }
    }
    // Groups shown through the picker: every item and size is drawn without a customer filter, so
    // any customer's list finds its pictures.
    const auto groups = distinctValues(db, "SELECT DISTINCT CategoryA FROM Category WHERE ifnull(ImageBoard, 0) <> 0", {});
    for (const std::string &a : groups) {
        for (const std::string &b : distinctValues(db, "SELECT DISTINCT CategoryB FROM Category WHERE CategoryA = ?"
                                                       " AND CategoryB <> ''", {a})) {
            // Value items label the drawing with group, kind and value; size items label it with
            // group, value and size.
            for (const PickerItem &value : pickerItems(db, a, b, "", std::nullopt)) {
                pictures.add(value.picture, {a, b, value.label});
                for (const PickerItem &size : pickerItems(db, a, b, value.code, std::nullopt))
                    pictures.add(size.picture, {a, value.label, size.label});
            }
        }
    }
}

// ---- pages ----

const char *kPickerStyle =
    "<style>\n"
    "body{font-family:'NanumGothic','Nanum Gothic',sans-serif;font-size:13px;margin:10px;color:#333}\n"
    ".items{display:flex;flex-wrap:wrap;gap:12px}\n"
    ".item{width:170px;text-align:center}\n"
    ".item img{width:160px;height:120px;object-fit:contain;border:1px solid #ccc;cursor:pointer}\n"
    ".pages{margin-top:12px;text-align:center}\n"
    "</style>\n";

// imgn names the picture, and pw and ph give the pane in pixels; 0 or an absent value means no
// bound in that direction.
void imageView(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    const std::string name = request.param("imgn");
    const int boxWidth = request.intParam("pw", 0);
    const int boxHeight = request.intParam("ph", 0);
    std::string boxStyle = "display:flex;align-items:center;justify-content:center;";
    if (boxWidth > 0)
        boxStyle += "width:" + std::to_string(boxWidth) + "px;";
    if (boxHeight > 0)
        boxStyle += "height:" + std::to_string(boxHeight) + "px;";
    const std::string head = "<style>html,body{margin:0;padding:0;overflow:hidden;background:#fff}</style>\n";

    // No name gives an empty white page.
    if (name.empty()) {
        web::sendHtml(response, web::htmlPage("", "", head));
        return;
    }
    const auto file = web::findPicture(fs::path(site.fileRoot) / web::kPictureFolder, name);
    if (!file) {
        web::sendHtml(response, web::htmlPage(name, "<div id=\"pictureBox\" style=\"" + boxStyle
            + "color:#999\">미리보기 이미지가 없습니다.</div>\n", head));
        return;
    }

    // Fit into the box, keeping the picture's proportions.
    std::string sizeAttributes;
    // Scales to fit: a 400 by 300 picture in a 300 by 300 pane gets scale 0.75 and 300 by 225;
    // with only pw 150 the scale is 0.375 and a height of 112.5 rounds to 113; with no pane the
    // natural size is kept. Each side stays at least one pixel.
    if (const auto size = web::pictureSize(*file)) {
        double scale = 1.0;
        if (boxWidth > 0 && boxHeight > 0)
            scale = std::min(double(boxWidth) / size->first, double(boxHeight) / size->second);
        else if (boxWidth > 0)
            scale = double(boxWidth) / size->first;
        else if (boxHeight > 0)
            scale = double(boxHeight) / size->second;
        const long width = std::max(1L, std::lround(size->first * scale));
        const long height = std::max(1L, std::lround(size->second * scale));
        sizeAttributes = " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
    } else {
        // Unknown size: CSS fits the picture into the box instead.
        sizeAttributes = " style=\"max-width:100%;max-height:100%;object-fit:contain\"";
    }
    // The link uses the name found on disk, which may carry the added .svg, percent-encoded for
    // the URL and escaped for the attribute.
    const std::string source = "/productImage/" + web::urlEncode(file->filename().string());
    const std::string body = "<div id=\"pictureBox\" style=\"" + boxStyle + "\">\n<img id=\"picture\" name=\"picture\" src=\""
        + web::htmlEscape(source) + "\" alt=\"" + web::htmlEscape(name) + "\"" + sizeAttributes + ">\n</div>\n";
    web::sendHtml(response, web::htmlPage(name, body, head));
}

void imageList(WebSite &site, const WebRequest &request, httplib::Response &response)
{
    const std::string a = request.param("categorya");
    const std::string b = request.param("categoryb");
    const std::string c = request.param("categoryc");
    // Pages below 1 are treated as page 1.
    const int page = std::max(1, request.intParam("page", 1));

    auto session = openWebSession(site);
    sqlite3 *db = session->db();
    std::vector<PickerItem> items;
    // Without group and kind there is nothing to list; an unknown adscode lists the unfiltered
    // items.
    if (!a.empty() && !b.empty())
        items = pickerItems(db, a, b, c, customerByAdscode(db, request.param("adscode")));

    std::string body = "<h3>" + web::htmlEscape("[" + a + "] -> [" + b + "]" + (c.empty() ? "" : " -> [" + c + "]"))
        + "</h3>\n<div class=\"items\">\n";
    // Page 2 shows items 6 to 11 as image1 to image6; a page past the end shows no items and,
    // since items is not empty, no message either.
    const size_t first = static_cast<size_t>(page - 1) * kItemsPerPage;
    for (size_t i = first; i < items.size() && i < first + kItemsPerPage; ++i) {
        const PickerItem &item = items[i];
        const std::string element = "image" + std::to_string(i - first + 1);
        body += "<div class=\"item\"><img name=\"" + element + "\" id=\"" + element + "\" title=\""
            + web::htmlEscape(item.code) + "\" alt=\"" + web::htmlEscape(item.label) + "\" src=\""
            + web::htmlEscape("/productImage/" + web::urlEncode(pictureFile(site, item.picture))) + "\"><div>"
            + web::htmlEscape(item.label) + "</div></div>\n";
    }
    if (items.empty())
        body += "<p>선택할 수 있는 항목이 없습니다.</p>\n";
    body += "</div>\n";

    // More than six items: the picker follows these links and finds image1 … image6 again.
    if (items.size() > kItemsPerPage) {
        // The links carry the same query parameters, so the next page lists the same items.
        const auto link = [&](int target) {
            return "/imagelist.asp?categorya=" + web::urlEncode(a) + "&categoryb=" + web::urlEncode(b)
                + "&categoryC=" + web::urlEncode(c) + "&Adscode=" + web::urlEncode(request.param("adscode"))
                + "&page=" + std::to_string(target);
        };
        body += "<div class=\"pages\">";
        if (page > 1)
            body += "<a id=\"previousPage\" href=\"" + web::htmlEscape(link(page - 1)) + "\">이전</a> ";
        // Next appears only when items lie beyond this page.
        if (first + kItemsPerPage < items.size())
            body += "<a id=\"nextPage\" href=\"" + web::htmlEscape(link(page + 1)) + "\">다음</a>";
        body += "</div>\n";
    }
    web::sendHtml(response, web::htmlPage("상품 선택", body, kPickerStyle));
}

}  // namespace

// Demo pictures are drawn once, before the pages are added; site is captured by reference, so it
// must outlive the router's handlers.
void addImagePages(WebRouter &router, WebSite &site)
{
    prepareDemoPictures(site);
    router.page("/imageview.asp", [&site](const WebRequest &request, httplib::Response &response) {
        imageView(site, request, response);
    });
    router.page("/imagelist.asp", [&site](const WebRequest &request, httplib::Response &response) {
        imageList(site, request, response);
    });
}

}  // namespace lab
