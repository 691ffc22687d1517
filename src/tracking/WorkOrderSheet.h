#pragma once

#include "ledger/BandedReport.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DbGateway;
class DbRow;
class Prompter;
class QPagedPaintDevice;
struct UserContext;

// The work order sheet: one A4 page per order with its bar code, studio, dates, memos, product
// lines and a contact sheet of its thumbnails, packed with the photos. Drawing needs no window:
// the pages go to any paged device (a QPrinter, a QPdfWriter) or, for printing without a dialog,
// through a PDF to a CUPS printer.
namespace WorkOrderSheet {

inline constexpr int kOptionPlaces = 12;

struct OptionLine
{
    QString subject;
    QString item;
};

struct Sheet
{
    qint64 auid = 0;
    QString barcodeText;     // the six-digit order code
    QString companyCode;     // adscode-serial
    QString tel;
    QString companyName;
    QString receptionDate;   // "05월 01일"
    QString dueDate;
    QString clientName;
    QString orderMemo;
    QString workMemo;
    QString product;         // the product group
    QList<OptionLine> options;  // at most kOptionPlaces
    bool cancelled = false;
    bool printOrder = false;
    QStringList thumbnails;  // paths, sorted by file name
    QString footer;          // the lab company and its telephone
};

// The last six digits of AUID + 1000000: order 7 gives "000007".
QString barcodeText(qint64 auid);
// Characters 6-7 and 9-10 of a yyyy-mm-dd… text as "05월 01일"; empty for a shorter text.
QString monthDay(const QString &date);
// A thumbnail's caption: the file name without its extension; for print orders without the
// serial in front (0012_4x6_PNX_2_없음-0003 gives 4x6_PNX_2_없음-0003).
QString thumbnailCaption(const QString &fileName, bool printOrder);
// Every *.JPG (any case) of the folder and its sub-folders, sorted by file name; none for an
// empty or missing folder.
QStringList thumbnailFiles(const QString &folder);

// The sheet from the rows of "orderStatus <AUID>" (the first row gives the header, every row an
// option line).
Sheet sheetFromRows(qint64 auid, const QList<DbRow> &rows, const UserContext &user, const QString &curFolder);
QString orderStatusSql(qint64 auid);
// Reads the order on the secondary connection (opened and closed here). Throws DbError.
Sheet load(DbGateway &db, const UserContext &user, qint64 auid, const QString &curFolder);

// Where the contact sheet's cells go in an area of `area` millimetres.
struct ContactSheetGeometry
{
    qreal cellWidth = 36.0;  // mm
    qreal pictureHeight = 32.0;
    qreal gap = 1.0;         // between cells across
    qreal rowPitch = 37.0;   // from one row's top to the next
    int columns = 5;
    int rows = 0;            // rows that fit down the area
    qreal namePointSize = 9;
};
ContactSheetGeometry contactSheetGeometry(int pictures, const QSizeF &area);

// The sheets as one report, a page each.
report::Report sheetsReport(const QList<Sheet> &sheets);
// Draws the sheets on a paged device (sets its page to A4).
void render(QPagedPaintDevice &device, const QList<Sheet> &sheets);
// Writes the sheets into a PDF file.
bool writePdf(const QList<Sheet> &sheets, const QString &path, QString *error = nullptr);

// ---- the command "작업지시서" --------------------------------------------------------------

struct Job
{
    qint64 auid = 0;
    QString curFolder;       // the folder of the order's first thumbnail; empty when none
};

struct CommandHooks
{
    // true when the order is cancelled (it gets no sheet)
    std::function<bool(qint64 auid)> isCancelled;
    // fetches the order's thumbnails into the local cache; the first one's local path or empty
    std::function<QString(qint64 auid)> fetchThumbnails;
};

// The sheets a command prints, in printing order. One selected row: the order last clicked
// (none when nothing was clicked). Several: the selected orders in list order without the
// cancelled ones, printed from the last to the first.
QList<Job> planCommand(const QList<qint64> &selectedInListOrder, std::optional<qint64> lastClicked,
                       const CommandHooks &hooks);

// "Select * From acpt Where auid = N and (canceldata+manualcancel<>0) " through recordExists.
bool isCancelled(DbGateway &db, qint64 auid);

// Prints sheets on the report printer without a dialog and marks each printed order.
class Printer
{
public:
    Printer(DbGateway &db, const UserContext &user, Prompter &prompter);

    // One sheet: the report printer (the system default when it cannot be had), the A4 paper
    // ("지정한 용지를 찾지 못했습니다." when the printer has none), the sheet, then the order's
    // printed mark. False when nothing was printed.
    bool printSheet(qint64 auid, const QString &curFolder);
    // The planned jobs in order; the number of sheets printed.
    int print(const QList<Job> &jobs);

    // The printer the last sheet went to.
    const QString &printerName() const { return m_printerName; }
    int lastJob() const { return m_lastJob; }

    static QString printingStatusSql(qint64 auid, const QString &adscode);

private:
    DbGateway &m_db;
    const UserContext &m_user;
    Prompter &m_prompter;
    QString m_printerName;
    int m_lastJob = 0;
};

} // namespace WorkOrderSheet
