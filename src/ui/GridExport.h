#pragma once

#include <QString>

class QAbstractItemView;

enum class GridExportOutcome { Saved, Cancelled, NoRows, Failed };

// Asks the user for a file name ("<prefix>_yyyyMMdd_HHmm", .xlsx or .txt) and writes the grid's
// header rows and every row and column, hidden columns too, into it; tells the user when there
// is nothing to save and when the file is saved. A write failure is returned with its reason in
// *error for the calling view's error handling.
GridExportOutcome exportGridToSpreadsheet(QAbstractItemView *grid, const QString &fileNamePrefix,
                                          const QString &sheetName, QString *error = nullptr);
