// The lab's stored procedures and dbo. functions, and how the engine opens the lab.
#include "procedures/LabCatalog.h"
#include "procedures/ProcedureSets.h"

namespace lab {

// The sets are appended in this fixed order into one list.
std::vector<ProcedureDef> labProcedures()
{
    std::vector<ProcedureDef> all;
    procs::addLoginProcedures(all);
    procs::addCatalogProcedures(all);
    procs::addOrderProcedures(all);
    procs::addPaymentProcedures(all);
    procs::addStatusProcedures(all);
    procs::addLedgerProcedures(all);
    procs::addDownloadProcedures(all);
    return all;
}

std::vector<FunctionDef> labFunctions()
{
    std::vector<FunctionDef> all;
    procs::addLabFunctions(all);
    return all;
}

Engine::Options labEngineOptions(const std::string &root, const std::string &fixedNow, bool withDemoData)
{
    Engine::Options options;
    options.root = root;
    options.fixedNow = fixedNow;
    options.procedures = labProcedures();
    options.functions = labFunctions();
    // The lambda captures withDemoData by value because it runs after this call has returned. It
    // creates the schema first, since the demo seed fills those tables.
    options.createTables = [withDemoData](sqlite3 *db, const std::string &today) {
        createSchema(db);
        if (withDemoData)
            seedDemoLab(db, today);
    };
    return options;
}

}  // namespace lab
