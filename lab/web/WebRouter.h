#pragma once
// Request routing and the small helpers every page of the lab's web server shares.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}

namespace lab {

class Engine;

// What the pages may reach: the lab's database and the file server's tree.
struct WebSite {
    Engine &engine;
    std::string fileRoot;   // FTP root; the upload tree, thumbnails and product pictures live in it
};

// One request as the pages see it: the decoded path, the query (and a form body)
// with keys trimmed and lower-cased, since the lab's clients vary blanks and case.
struct WebRequest {
    const httplib::Request &raw;
    std::string method;
    std::string path;                          // decoded, as UTF-8
    std::string rest;                          // for a tree: the part after its prefix, without the "/"
    std::string rawQuery;                      // the query as sent, not decoded
    std::multimap<std::string, std::string> params;

    bool has(const std::string &key) const;
    // First value of the key, trimmed of surrounding blanks; `fallback` when absent.
    std::string param(const std::string &key, const std::string &fallback = {}) const;
    // Whole number or `fallback` when absent or not a number.
    int intParam(const std::string &key, int fallback) const;
};

class WebRouter {
public:
    using Handler = std::function<void(const WebRequest &, httplib::Response &)>;

    // An exact path, compared ignoring case (the lab's server is case-blind in paths).
    void page(const std::string &path, Handler handler);
    // Every path below `prefix` ("/tmp_thumb" matches "/tmp_thumb/…").
    void tree(const std::string &prefix, Handler handler);

    // Fills `response`; unknown paths get the 404 page.
    void dispatch(const httplib::Request &request, httplib::Response &response) const;

private:
    std::map<std::string, Handler> m_pages;                   // key: lower-case path
    std::vector<std::pair<std::string, Handler>> m_trees;     // lower-case prefix
};

namespace web {

std::string htmlEscape(const std::string &text);
// Percent-encodes everything but unreserved characters (and "/" when `keepSlash`).
std::string urlEncode(const std::string &text, bool keepSlash = false);
// Decodes %XX escapes (and "+" as a blank when `plusIsBlank`); bad escapes stay as they are.
std::string urlDecode(const std::string &text, bool plusIsBlank);
// Text that is not valid UTF-8 is taken as code page 949, as older lab clients send it.
std::string toUtf8(const std::string &text);
bool isValidUtf8(const std::string &text);
std::string trim(const std::string &text);
std::string toLowerAscii(std::string text);

// A complete UTF-8 page.
std::string htmlPage(const std::string &title, const std::string &body, const std::string &head = {});
void sendHtml(httplib::Response &response, const std::string &html, int status = 200);
void sendNotFound(httplib::Response &response, const std::string &message = {});

}  // namespace web
}  // namespace lab
