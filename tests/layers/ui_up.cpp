// Must not build: reusable widgets know no area.
#include "order/OrderEntryView.h"
