/*
 * Turns an item model into a Table of header rows and data rows, then writes it as either CRLF
 * tab-separated text through QSaveFile or an xlsxwriter workbook. The format is chosen by
 * formatFor() from the file's suffix. The small public helpers serve the export command around
 * write(): the empty-list check, the proposed name and the path normalisation.
 */
#include "core/SpreadsheetExport.h"

#include "core/Prompter.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace SpreadsheetExport {

namespace {

// Spreadsheet column widths count characters of the default font; Hangul and other wide
// characters take about two.
int displayWidth(const QString &text)
{
    int longest = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        int width = 0;
        for (const QChar c : line) {
            // A surrogate pair is counted once, through its high surrogate, which is at or above
            // 0x1100 and so counts 2.
            if (c.isLowSurrogate())
                continue;
            // For example, a cell holding "가a" is 3 wide, and a cell with two lines is as wide as
            // its longer line.
            width += c.unicode() >= 0x1100 ? 2 : 1;
        }
        longest = std::max(longest, width);
    }
    return longest;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString textField(const QString &cell)
{
    // A cell is quoted only when a tab, line break or quote would otherwise break the field; inner
    // quotes are doubled, so a"b becomes "a""b".
    if (!cell.contains(u'\t') && !cell.contains(u'\n') && !cell.contains(u'\r')
        && !cell.contains(u'"'))
        return cell;
    QString quoted = cell;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

bool writeText(const QString &path, const Table &table, QString *error)
{
    // QSaveFile writes to a temporary file and only replaces the target on commit(), so an error
    // leaves no half-written text file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    auto writeRow = [&file](const QStringList &row) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString &cell : row)
            fields.append(textField(cell));
        file.write(fields.join(u'\t').toUtf8());
        file.write("\r\n");
    };
    for (const QStringList &row : table.headerRows)
        writeRow(row);
    for (const QStringList &row : table.rows)
        writeRow(row);
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

QString lxwMessage(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

bool writeWorkbook(const QString &path, const Table &table, const QString &sheetName,
                   QString *error)
{
    qsizetype columns = 0;
    for (const QStringList &row : table.headerRows)
        columns = std::max(columns, row.size());
    for (const QStringList &row : table.rows)
        columns = std::max(columns, row.size());
    // The size check comes before the workbook is created, so an oversized table creates no file
    // at all.
    if (columns > LXW_COL_MAX || table.headerRows.size() + table.rows.size() > LXW_ROW_MAX) {
        setError(error, u"The list is larger than a worksheet."_s);
        return false;
    }

    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(fileName.constData());
    if (!workbook) {
        setError(error, u"Cannot create the workbook."_s);
        return false;
    }

    // An empty name passes nullptr, which lets the library choose its default sheet name.
    const QByteArray name = sheetName.toUpper().toUtf8();
    if (!name.isEmpty()) {
        const lxw_error nameError = workbook_validate_sheet_name(workbook, name.constData());
        if (nameError != LXW_NO_ERROR) {
            setError(error, lxwMessage(nameError));
            workbook_close(workbook);
            // The workbook is closed first so the library releases it, and then the file is
            // removed.
            QFile::remove(path);
            return false;
        }
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.constData());
    lxw_format *textFormat = workbook_add_format(workbook);
    format_set_num_format_index(textFormat, 49); // the built-in text format "@"

    // No row is longer than columns, so widths[c] in writeRow stays in range.
    QList<int> widths(columns, 0);
    lxw_row_t sheetRow = 0;
    lxw_error cellError = LXW_NO_ERROR;
    auto writeRow = [&](const QStringList &row) {
        // After the first cell error, no further cells are written; later rows only advance
        // sheetRow.
        for (qsizetype c = 0; c < row.size() && cellError == LXW_NO_ERROR; ++c) {
            const QString &cell = row.at(c);
            widths[c] = std::max(widths.at(c), displayWidth(cell));
            if (cell.isEmpty())
                cellError = worksheet_write_blank(sheet, sheetRow, lxw_col_t(c), textFormat);
            else
                cellError = worksheet_write_string(sheet, sheetRow, lxw_col_t(c),
                                                   cell.toUtf8().constData(), textFormat);
        }
        ++sheetRow;
    };
    for (const QStringList &row : table.headerRows)
        writeRow(row);
    for (const QStringList &row : table.rows)
        writeRow(row);

    // every cell of the sheet is text; used columns as wide as their longest text
    for (qsizetype c = 0; c < columns; ++c) {
        // Width is the longest text plus one, capped at 255; for example, a longest cell of 10
        // gives 11, and an empty column keeps the default width.
        const double width = widths.at(c) > 0 ? std::min(255, widths.at(c) + 1) : LXW_DEF_COL_WIDTH;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, textFormat);
    }
    // The columns after the used ones also get the text format, so anything typed there later
    // stays text.
    if (columns < LXW_COL_MAX)
        worksheet_set_column(sheet, lxw_col_t(columns), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, textFormat);

    if (cellError != LXW_NO_ERROR) {
        setError(error, lxwMessage(cellError));
        workbook_close(workbook);
        QFile::remove(path);
        return false;
    }
    // The workbook is written to disk when it is closed, so only this result tells whether the
    // file was saved.
    const lxw_error closeError = workbook_close(workbook);
    if (closeError != LXW_NO_ERROR) {
        setError(error, lxwMessage(closeError));
        return false;
    }
    return true;
}

} // namespace

bool hasRowsToExport(int rowCount, Prompter &prompter)
{
    if (rowCount > 0)
        return true;
    // An empty title makes the prompter use the program's name.
    prompter.information(QString(), QString::fromUtf16(NoRowsMessage));
    return false;
}

QString proposedFileName(const QString &prefix, const QDateTime &now)
{
    // For example, prefix "List" gives "List_" followed by eight date digits, "_" and four time
    // digits.
    return prefix + u'_' + now.toString(u"yyyyMMdd_HHmm"_s);
}

QString savePath(const QString &chosen)
{
    const QString path = chosen.trimmed();
    if (path.isEmpty() || path.endsWith(u'/') || path.endsWith(u'\\'))
        return {};
    // The added letter follows the case of the last one: "a.XLS" gives "a.XLSX", and "a.xls" gives
    // "a.xlsx".
    if (path.endsWith(u".xls"_s, Qt::CaseInsensitive))
        return path + (path.back().isUpper() ? u'X' : u'x');
    return path;
}

Format formatFor(const QString &path)
{
    return QFileInfo(path).suffix().compare(u"txt"_s, Qt::CaseInsensitive) == 0 ? Format::Text
                                                                                : Format::Workbook;
}

Table tableFromModel(const QAbstractItemModel &model)
{
    Table table;
    const int columns = model.columnCount();
    const int rowCount = model.rowCount();

    QList<QStringList> headers;
    // There is at least one header row whenever there is a column, even if every header is empty.
    qsizetype headerRows = columns > 0 ? 1 : 0;
    for (int c = 0; c < columns; ++c) {
        const QVariant rows = model.headerData(c, Qt::Horizontal, HeaderRowsRole);
        QStringList texts = rows.isValid() ? rows.toStringList()
                                           : QStringList{model.headerData(c, Qt::Horizontal).toString()};
        headerRows = std::max(headerRows, texts.size());
        headers.append(texts);
    }
    for (qsizetype r = 0; r < headerRows; ++r) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(headers.at(c).value(r));
        table.headerRows.append(row);
    }

    table.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(model.data(model.index(r, c)).toString());
        table.rows.append(row);
    }
    return table;
}

bool write(const QString &path, const Table &table, const QString &sheetName, QString *error)
{
    // An empty path would otherwise be treated as a workbook by formatFor().
    if (path.isEmpty()) {
        setError(error, u"No file name."_s);
        return false;
    }
    return formatFor(path) == Format::Text ? writeText(path, table, error)
                                           : writeWorkbook(path, table, sheetName, error);
}

} // namespace SpreadsheetExport
