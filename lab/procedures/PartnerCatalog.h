#pragma once
// The databases of the lab's partner production services ("Zentra", "Corvel"): each its own
// SQLite file beside the lab's, with the partner's order table and its CancelOrder procedure.

#include "engine/Engine.h"

#include <string>
#include <vector>

struct sqlite3;

namespace lab {

// The partner's name as the login names its database ("Zentra", "Corvel"), or empty when
// `database` names no partner; compared without regard to case.
std::string partnerDatabaseName(const std::string &database);

// Creates the partner's tables and fills them with the demo orders the lab forwarded to it.
// Throws SqlError.
void createPartnerSchema(sqlite3 *db);
void seedPartnerDatabase(sqlite3 *db, const std::string &partner, const std::string &today);

std::vector<ProcedureDef> partnerProcedures();

}  // namespace lab
