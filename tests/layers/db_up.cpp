// Must not build: the gateway knows no area.
#include "catalog/CatalogDb.h"
