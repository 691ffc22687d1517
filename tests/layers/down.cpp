// Builds: an area sees core and the gateway (the control case of the probes beside it).
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "catalog/CatalogDb.h"
