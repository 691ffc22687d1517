// The lab's stored procedures and dbo. functions.
#include "procedures/LabCatalog.h"

namespace lab {

std::vector<ProcedureDef> labProcedures()
{
    return {};
}

std::vector<FunctionDef> labFunctions()
{
    return {};
}

}  // namespace lab
