#pragma once
// Small SQLite helpers for building and filling the lab database.

#include "engine/Value.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lab::seed {

// Runs fixed SQL text (no values); throws SqlError.
void execSql(sqlite3 *db, const std::string &sql);

// A prepared statement run once per row of values.
class Statement {
public:
    Statement(sqlite3 *db, const std::string &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds the values in order, runs the statement and returns the new rowid.
    int64_t run(const std::vector<Value> &values);

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// The group whose sizes price another group: coating is priced per print size.
std::string sizeGroupOf(const std::string &group);

// Creates one CategoryUnitprice_<T> table per product group of the catalog
// (T = smallest Category UID of the group), with a nullable P_<newUID> column
// per size of the group. Run after the catalog is filled.
void createPriceTables(sqlite3 *db);

}  // namespace lab::seed
