// The lab's stored procedures and dbo. functions.
#include "procedures/LabCatalog.h"
#include "procedures/ProcedureSets.h"

namespace lab {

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

}  // namespace lab
