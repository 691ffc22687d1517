// Must not build: core knows no other layer.
#include "db/DbGateway.h"
