#pragma once

#include <QDateTime>
#include <QString>

class Prompter;
class QAbstractItemView;

enum class GridExportOutcome { Saved, Cancelled, NoRows, Failed };

// Asks the user for a file name ("<prefix>_yyyyMMdd_HHmm" of `now`, .xlsx or .txt) and writes the
// grid's header rows and every row and column, hidden columns too, into it; tells the user through
// the prompter when there is nothing to save and when the file is saved. A write failure is
// returned with its reason in *error for the calling view's error handling.
GridExportOutcome exportGridToSpreadsheet(QAbstractItemView *grid, const QString &fileNamePrefix,
                                          const QString &sheetName, Prompter &prompter, QString *error = nullptr,
                                          const QDateTime &now = QDateTime::currentDateTime());
