#pragma once
// The lab's procedures and functions, by area; LabProcedures.cpp joins them.

#include "engine/Engine.h"

#include <vector>

namespace lab::procs {

void addLoginProcedures(std::vector<ProcedureDef> &defs);
void addCatalogProcedures(std::vector<ProcedureDef> &defs);
void addOrderProcedures(std::vector<ProcedureDef> &defs);
void addPaymentProcedures(std::vector<ProcedureDef> &defs);
void addStatusProcedures(std::vector<ProcedureDef> &defs);
void addLedgerProcedures(std::vector<ProcedureDef> &defs);
void addDownloadProcedures(std::vector<ProcedureDef> &defs);

void addLabFunctions(std::vector<FunctionDef> &defs);

}  // namespace lab::procs
