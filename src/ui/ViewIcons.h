#pragma once

#include <QIcon>

// The main window's image list, drawn at start: the icons of the views (also the toolbar's
// images), by index. Needs a running QGuiApplication.
namespace ViewIcons {

enum Index {
    Order = 1,        // order entry
    Status = 2,       // work and delivery state
    Transactions = 3, // transaction ledger
    Points = 4,       // point ledger
    Reports = 5,      // summary reports
    Download = 6,
    Payment = 7,
    Notice = 8,
    Company = 9,
    Password = 10,
    Exit = 11,
    Settings = 12,
};

// An empty icon for an index outside 1..12.
QIcon icon(int index);

} // namespace ViewIcons
