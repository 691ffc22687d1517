#pragma once

#include "core/ViewIconIndex.h"

#include <QIcon>

// The main window's image list, drawn at start: the icons of the views (also the toolbar's
// images), by index. Needs a running QGuiApplication.
namespace ViewIcons {

// An empty icon for an index outside 1..12.
QIcon icon(int index);

} // namespace ViewIcons
