// The lab database's tables.
#include "procedures/LabCatalog.h"

#include <sqlite3.h>

namespace lab {

void createSchema(sqlite3 *)
{
}

}  // namespace lab
