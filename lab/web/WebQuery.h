#pragma once
// A prepared SQLite statement for the web pages: values are always bound, never spliced into SQL.

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace lab {

class Session;
struct WebSite;

// A database session of its own for one request; throws when the lab database cannot be opened.
std::unique_ptr<Session> openWebSession(WebSite &site);

class WebQuery {
public:
    WebQuery(sqlite3 *db, const std::string &sql);
    ~WebQuery();
    WebQuery(const WebQuery &) = delete;
    WebQuery &operator=(const WebQuery &) = delete;

    bool ok() const { return m_statement != nullptr && m_error.empty(); }
    const std::string &error() const { return m_error; }

    // Binds the next "?" in order.
    WebQuery &bind(const std::string &text);
    WebQuery &bind(int64_t number);

    bool next();          // true while a row is available; errors end the rows and set error()
    bool run();           // steps to the end; false on error
    std::string text(int column) const;
    int64_t integer(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    int m_nextBind = 1;
    std::string m_error;
};

}  // namespace lab
