/*
 * Wraps the SQLite C API for seeding the lab database: execSql runs parameterless SQL, Statement
 * prepares one SQL text once and runs it per row of bound values, and createPriceTables builds
 * price tables from the already filled Category and CategorySpec rows. Failures become a thrown
 * SqlError that carries SQLite's own error text.
 */
#include "seed/SeedSql.h"

#include <sqlite3.h>

#include <utility>

namespace lab::seed {

namespace {

// Reads the connection's latest error, so it must follow the failing call before any other call on
// db.
[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    SqlError error;
    error.number = 50000;
    error.message = what + ": " + sqlite3_errmsg(db);
    throw error;
}

}  // namespace

void execSql(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        SqlError error;
        error.number = 50000;
        error.message = message ? message : "SQL failed";
        sqlite3_free(message);
        throw error;
    }
}

Statement::Statement(sqlite3 *db, const std::string &sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare " + sql);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

int64_t Statement::run(const std::vector<Value> &values)
{
    // Resetting and clearing the bindings let the statement run again: parameters not supplied
    // this time become NULL rather than keeping the previous row's values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    int index = 1;
    for (const Value &v : values) {
        switch (v.kind) {
        case Value::Kind::Null: sqlite3_bind_null(m_stmt, index); break;
        case Value::Kind::Int: sqlite3_bind_int64(m_stmt, index, v.i); break;
        case Value::Kind::Real: sqlite3_bind_double(m_stmt, index, v.r); break;
        case Value::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text, so v need not outlive the step.
            sqlite3_bind_text(m_stmt, index, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
            break;
        }
        ++index;
    }
    // Anything but SQLITE_DONE counts as failure, including a statement that returns a row.
    if (sqlite3_step(m_stmt) != SQLITE_DONE)
        fail(m_db, std::string("insert ") + sqlite3_sql(m_stmt));
    return sqlite3_last_insert_rowid(m_db);
}

std::string sizeGroupOf(const std::string &group)
{
    return group == "코팅" ? std::string("출력") : group;
}

void createPriceTables(sqlite3 *db)
{
    std::vector<std::pair<std::string, int64_t>> groups;
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT CategoryA, min(UID) FROM Category GROUP BY CategoryA ORDER BY min(UID)",
                               -1, &st, nullptr) != SQLITE_OK)
            fail(db, "read groups");
        while (sqlite3_step(st) == SQLITE_ROW)
            groups.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_stmt *sizes = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT newUID FROM CategorySpec WHERE CategoryA = ? ORDER BY seq, UID", -1, &sizes,
                           nullptr) != SQLITE_OK)
        fail(db, "read sizes");
    // Example: a group whose Category UIDs are 7, 9 and 12 gets CategoryUnitprice_7; if its size
    // group's rows carry newUID 101 and 102, the table gets columns P_101 and P_102 after the
    // three key columns.
    for (const auto &[group, table] : groups) {
        const std::string sizeGroup = sizeGroupOf(group);
        sqlite3_reset(sizes);
        sqlite3_bind_text(sizes, 1, sizeGroup.data(), int(sizeGroup.size()), SQLITE_TRANSIENT);
        // Identifiers cannot be bound: the names are built from integers only.
        std::string ddl = "CREATE TABLE IF NOT EXISTS CategoryUnitprice_" + std::to_string(table) +
                          " (categoryUID int NOT NULL DEFAULT 0, customerUID int NOT NULL DEFAULT 0,"
                          " Kind varchar(20) COLLATE TSQL NOT NULL DEFAULT ''";
        while (sqlite3_step(sizes) == SQLITE_ROW)
            ddl += ", P_" + std::to_string(sqlite3_column_int64(sizes, 0)) + " int NULL";
        ddl += ")";
        // IF NOT EXISTS leaves a table from an earlier run unchanged, without columns for sizes
        // added since.
        try {
            execSql(db, ddl);
            execSql(db, "CREATE INDEX IF NOT EXISTS ix_unitprice_" + std::to_string(table) + " ON CategoryUnitprice_" +
                            std::to_string(table) + "(categoryUID, customerUID)");
        } catch (...) {
            sqlite3_finalize(sizes);
            throw;
        }
    }
    sqlite3_finalize(sizes);
}

}  // namespace lab::seed
