#pragma once
// The lab's schema, demo data, stored procedures and dbo. functions.

#include "engine/Engine.h"

#include <vector>

struct sqlite3;

namespace lab {

// Creates every table of the lab database (SQL Server-like declared types).
// Throws SqlError on failure.
void createSchema(sqlite3 *db);

// Fills an empty lab with the demo data set.
void seedDemoLab(sqlite3 *db, const std::string &today);

std::vector<ProcedureDef> labProcedures();
std::vector<FunctionDef> labFunctions();

// How the engine opens the stand-in lab on `root`: with the lab's procedures and functions,
// and, for a folder without a database yet, its schema and (`withDemoData`) the demo lab.
Engine::Options labEngineOptions(const std::string &root, const std::string &fixedNow = {}, bool withDemoData = true);

}  // namespace lab
