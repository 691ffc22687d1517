/*
 * Gets a database session for one request from the site's engine, and wraps a single prepared
 * SQLite statement. A query is built from SQL, gets its values through bind() in the order of the
 * "?" marks, and then is stepped with next() or run(). text() and integer() read columns of the
 * current row, so they belong only after next() has returned true. A failed prepare or step is
 * kept in error() and makes ok() false.
 */
#include "web/WebQuery.h"

#include "engine/Engine.h"
#include "web/WebRouter.h"

#include <sqlite3.h>

#include <stdexcept>

namespace lab {

std::unique_ptr<Session> openWebSession(WebSite &site)
{
    auto session = site.engine.newSession();
    if (!session)
        throw std::runtime_error("cannot open the lab database");
    return session;
}

WebQuery::WebQuery(sqlite3 *db, const std::string &sql)
    : m_db(db)
{
    // On a failed prepare the statement is finalized and nulled. ok() then stays false, every bind
    // becomes a no-op, and next() returns false at once.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
        m_error = sqlite3_errmsg(db);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

WebQuery::~WebQuery()
{
    sqlite3_finalize(m_statement);
}

WebQuery &WebQuery::bind(const std::string &text)
{
    if (m_statement)
        sqlite3_bind_text(m_statement, m_nextBind++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

WebQuery &WebQuery::bind(int64_t number)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, m_nextBind++, number);
    return *this;
}

bool WebQuery::next()
{
    if (!ok())
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = sqlite3_errmsg(m_db);
    return false;
}

bool WebQuery::run()
{
    while (next()) {
    }
    return ok();
}

std::string WebQuery::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!data)
        return {};
    return std::string(data, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

int64_t WebQuery::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

}  // namespace lab
