// Runs T-SQL batches.
#include "engine/EngineInternal.h"

namespace lab {

struct TranslatedBatch {};

BatchOutcome Session::executeBatch(const std::string &, const std::vector<Param> &)
{
    BatchOutcome outcome;
    SqlError e;
    e.number = 102;
    e.message = "Incorrect syntax near ''.";
    outcome.error = e;
    return outcome;
}

}  // namespace lab
