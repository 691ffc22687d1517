// The demo lab a fresh lab folder starts with.
#include "procedures/LabCatalog.h"

#include <sqlite3.h>

namespace lab {

void seedDemoLab(sqlite3 *, const std::string &)
{
}

}  // namespace lab
