#pragma once

// Indices of the main window's image list: the `meIcon` of each view and the toolbar's images.
// The pictures themselves are drawn by ui/ViewIcons.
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
} // namespace ViewIcons
