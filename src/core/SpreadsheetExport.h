#pragma once

#include <QList>
#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QDateTime;
class Prompter;

// Writes a list as a spreadsheet file: a real .xlsx workbook, or tab-separated text for ".txt".
namespace SpreadsheetExport {

// A model that shows more than one header row answers this role on its horizontal header data
// with a QStringList, top row first. Without it the header's display text is the only row.
inline constexpr int HeaderRowsRole = Qt::UserRole + 2016;

struct Table {
    QList<QStringList> headerRows; // each as wide as the table
    QList<QStringList> rows;
};

enum class Format { Workbook, Text };

inline constexpr auto NoRowsMessage = u"조회된 자료가 없습니다.";
inline constexpr auto SavedMessage = u"저장되었습니다.";

// A list without rows is not exported: the user is told so and false comes back.
bool hasRowsToExport(int rowCount, Prompter &prompter);

// The name the save dialog proposes: prefix + "_" + yyyyMMdd_HHmm of `now`.
QString proposedFileName(const QString &prefix, const QDateTime &now);

// The file to write for the name the user chose: empty (nothing to write) for an empty name or a
// folder; a name ending in ".xls" (any case) ends in ".xlsx", because the content is a workbook
// and spreadsheet programs refuse or warn about a workbook under the old name.
QString savePath(const QString &chosen);

// ".txt" (any case) gives text, every other name a workbook.
Format formatFor(const QString &path);

// Header rows and every cell's display text; every column, shown or hidden.
Table tableFromModel(const QAbstractItemModel &model);

// Writes the header rows from the first sheet row and the data rows below them, every cell as
// text. A workbook's only sheet is named `sheetName` upper-cased, its used columns fitted to
// their longest text. On failure returns false with a reason in *error and leaves no partial
// text file behind.
bool write(const QString &path, const Table &table, const QString &sheetName,
           QString *error = nullptr);

} // namespace SpreadsheetExport
