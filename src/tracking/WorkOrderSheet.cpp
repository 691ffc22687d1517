/*
 * Builds, renders and prints A4 work order sheets, one page per order. load() reads an order's
 * rows over the secondary database connection; sheetFromRows() turns them into a Sheet with header
 * fields, option lines and the JPEG files under the order's cache folder. sheetsReport() turns
 * each Sheet into a header band that starts a page and a contact sheet band, plus a footer looked
 * up by the order number carried as the band context. planCommand() picks which orders to print
 * and in what order. Printer writes each sheet to a temporary PDF, prints it and then runs
 * printing_status for the order.
 */
#include "tracking/WorkOrderSheet.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "ledger/BarcodeSymbol.h"
#include "ledger/PrintQueue.h"

#include <QCollator>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace WorkOrderSheet {

namespace {

// An order whose trimmed CategoryA equals this gets print-order captions and "spec=quantity"
// option lines.
const QString kPrintGroup = u"출력"_s;
// Option rows with this CategoryB are left off sheets that are not print orders.
const QString kDeliveryFee = u"배송비"_s;
// A coating of this value is shown as a blank item.
const QString kNone = u"<없음>"_s;

// A4 portrait inside 13 mm side and 10 mm top and bottom margins.
constexpr qreal kWidth = 184;
// Millimetres of the printable area. The header takes 110 and the footer 7, which leaves 160 mm
// for the contact sheet.
constexpr qreal kHeight = 277;
constexpr qreal kHeaderHeight = 110;
constexpr qreal kFooterHeight = 7;

// The contact sheet's rules: cells 36 mm wide by default, pictures 4 mm less high than wide,
// 1 mm apart across, rows 5 mm apart below the pictures, five cells a row; with 21 pictures or
// more the cells narrow 5 mm (and the names 1 pt) a step until the page holds them all plus one.
constexpr qreal kCellWidth = 36.0;
constexpr qreal kPictureLess = 4.0;
constexpr qreal kGapAcross = 1.0;
constexpr qreal kGapDown = 5.0;
constexpr int kDefaultColumns = 5;
constexpr int kNarrowFrom = 21;
constexpr qreal kStep = 5.0;
constexpr qreal kNamePoint = 9;
constexpr qreal kSmallestCell = 6.0;
constexpr qreal kSmallestNamePoint = 4;
constexpr int kThumbnailPixels = 480;  // enough for a 36 mm cell at 300 dpi

const QColor kThumbnailFrame(192, 192, 192);
const QColor kLabelBack(235, 235, 235);
const QColor kStampRed(210, 30, 30);

// CRLF is replaced before LF and CR, so a Windows line break becomes one space, not two; memos
// thus fit a single framed cell.
QString oneLine(const QString &text)
{
    QString out = text;
    out.replace(u"\r\n"_s, u" "_s);
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    return out;
}

report::Cell cell(const QRectF &rect, const QString &text, qreal size, bool bold = false,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    report::Cell c;
    c.rect = rect;
    c.text = text;
    c.pointSize = size;
    c.bold = bold;
    c.align = align;
    return c;
}

// Bold 9.5 pt centred captions in framed grey cells, used for the left column of the data table.
report::Cell label(const QRectF &rect, const QString &text)
{
    report::Cell c = cell(rect, text, 9.5, true, Qt::AlignCenter);
    c.frame = true;
    c.background = kLabelBack;
    return c;
}

// Framed left-aligned values; wrapping is turned on only for the two memo rows.
report::Cell value(const QRectF &rect, const QString &text, qreal size = 10, bool wrap = false)
{
    report::Cell c = cell(rect, text, size, false, Qt::AlignLeft | Qt::AlignVCenter);
    c.frame = true;
    c.wrap = wrap;
    return c;
}

QImage loadThumbnail(const QString &path)
{
    // Applies the file's orientation tag. An image whose longer side is over 480 pixels is decoded
    // already scaled, e.g. 1920×1080 becomes 480×270, which keeps memory low across many cells.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kThumbnailPixels)
        reader.setScaledSize(size.scaled(kThumbnailPixels, kThumbnailPixels, Qt::KeepAspectRatio));
    return reader.read();  // null when the file cannot be read: the cell keeps its frame and name
}

report::Band headerBand(const Sheet &sheet)
{
    report::Band band;
    band.height = kHeaderHeight;
    // Each order's header starts a new page, and the band context (the order number) selects that
    // page's footer.
    band.pageBreakBefore = true;
    band.context = QString::number(sheet.auid);

    // top line: title, order number, cancel stamp, bar code with the company code under it
    band.cells << cell(QRectF(0, 0, 56, 14), u"작업지시서"_s, 22, true)
               << cell(QRectF(56, 0, 42, 14), QString::number(sheet.auid), 16, true, Qt::AlignCenter);
    // The six-digit bar code text is drawn as Code 128, 40 mm wide at the top right, with the same
    // text and then the company code below it.
    report::Bars bars = BarcodeSymbol::code128(sheet.barcodeText);
    const qreal barsWidth = 40;
    bars.rect = QRectF(kWidth - barsWidth, 0, barsWidth, 11);
    band.barcodes.append(bars);
    band.cells << cell(QRectF(kWidth - barsWidth - 4, 11, barsWidth + 4, 4.5), sheet.barcodeText, 8, false,
                       Qt::AlignCenter)
               << cell(QRectF(kWidth - barsWidth - 4, 15.5, barsWidth + 4, 5), sheet.companyCode, 10, true,
                       Qt::AlignCenter);
    // A cancelled order gets a red framed stamp with two extra horizontal strokes just inside its
    // top and bottom edges.
    if (sheet.cancelled) {
        const QRectF stamp(100, 1, 38, 14);
        report::Cell text = cell(stamp, u"주문취소"_s, 18, true, Qt::AlignCenter);
        text.colour = kStampRed;
        band.cells.append(text);
        const qreal w = 0.6;
        band.lines << report::Line{QLineF(stamp.topLeft(), stamp.topRight()), w, kStampRed}
                   << report::Line{QLineF(stamp.bottomLeft(), stamp.bottomRight()), w, kStampRed}
                   << report::Line{QLineF(stamp.topLeft(), stamp.bottomLeft()), w, kStampRed}
                   << report::Line{QLineF(stamp.topRight(), stamp.bottomRight()), w, kStampRed}
                   // the two strokes
                   << report::Line{QLineF(stamp.left() + 1, stamp.top() + 2, stamp.right() - 1, stamp.top() + 2), w,
                                   kStampRed}
                   << report::Line{QLineF(stamp.left() + 1, stamp.bottom() - 2, stamp.right() - 1,
                                          stamp.bottom() - 2),
                                   w, kStampRed};
    }

    // the table of the order's data
    const qreal l = 22, v = kWidth / 2 - l, row = 8;
    // Labels are 22 mm wide and each value takes the rest of half the page (70 mm), so two pairs
    // share an 8 mm row; the full-width rows give their value 162 mm.
    qreal y = 22;
    // Captures y by reference, so each call lands on the row that is current when it is called.
    const auto pair = [&](qreal x, const QString &caption, const QString &text) {
        band.cells << label(QRectF(x, y, l, row), caption) << value(QRectF(x + l, y, v, row), text);
    };
    pair(0, u"업체코드"_s, sheet.companyCode);
    pair(kWidth / 2, u"전화번호"_s, sheet.tel);
    y += row;
    band.cells << label(QRectF(0, y, l, row), u"업 체 명"_s) << value(QRectF(l, y, kWidth - l, row), sheet.companyName, 11);
    y += row;
    pair(0, u"접수일자"_s, sheet.receptionDate);
    pair(kWidth / 2, u"출고예정일"_s, sheet.dueDate);
    y += row;
    band.cells << label(QRectF(0, y, l, row), u"고 객 명"_s) << value(QRectF(l, y, kWidth - l, row), sheet.clientName, 11);
    y += row;
    band.cells << label(QRectF(0, y, l, 10), u"주문메모"_s) << value(QRectF(l, y, kWidth - l, 10), sheet.orderMemo, 9.5, true);
    y += 10;
    band.cells << label(QRectF(0, y, l, 10), u"작업메모"_s) << value(QRectF(l, y, kWidth - l, 10), sheet.workMemo, 9.5, true);
    y += 10;

    // the product and its option lines, two columns of six
    const qreal productHeight = kHeaderHeight - 2 - y;
    band.cells << label(QRectF(0, y, l, productHeight), u"품    목"_s);
    report::Cell frame = value(QRectF(l, y, kWidth - l, productHeight), QString());
    band.cells.append(frame);
    band.cells.append(cell(QRectF(l + 1, y, kWidth - l - 2, 6.5), sheet.product, 11, true));
    // With the rows above, y ends at 22 + 4×8 + 2×10 = 74. The product box is 110 − 2 − 74 = 34 mm
    // high, and each of the six option lines is (34 − 7) / 6 = 4.5 mm.
    const qreal lineHeight = (productHeight - 7) / 6;
    const qreal columnWidth = (kWidth - l) / 2;
    // Options fill the first column from top to bottom and then the second: index 7 lands in the
    // second column, second line. The subject takes 58% of the column and the item the rest less 2
    // mm.
    for (int i = 0; i < sheet.options.size() && i < kOptionPlaces; ++i) {
        const qreal x = l + (i / 6) * columnWidth + 1;
        const qreal top = y + 6.5 + (i % 6) * lineHeight;
        band.cells << cell(QRectF(x, top, columnWidth * 0.58, lineHeight), sheet.options[i].subject, 9.5)
                   << cell(QRectF(x + columnWidth * 0.58, top, columnWidth * 0.42 - 2, lineHeight),
                           sheet.options[i].item, 9.5);
    }
    return band;
}

report::Band contactSheetBand(const Sheet &sheet)
{
    report::Band band;
    // 277 − 110 − 7 leaves a 184 × 160 mm area for pictures.
    const QSizeF area(kWidth, kHeight - kHeaderHeight - kFooterHeight);
    band.height = area.height();
    band.context = QString::number(sheet.auid);
    const ContactSheetGeometry g = contactSheetGeometry(int(sheet.thumbnails.size()), area);
    // Pictures past rows × columns are not drawn; negative rows are clamped to 0.
    const int capacity = g.columns * std::max(g.rows, 0);
    for (int i = 0; i < sheet.thumbnails.size() && i < capacity; ++i) {
        const int column = i % g.columns;
        const int rowIndex = i / g.columns;
        const qreal x = column * (g.cellWidth + kGapAcross);
        // Rows start 1 mm down. Each name sits in the 4.5 mm below its picture, inside the 5 mm
        // row gap.
        const qreal top = 1 + rowIndex * g.rowPitch;
        report::Picture picture;
        picture.rect = QRectF(x, top, g.cellWidth, g.pictureHeight);
        picture.image = loadThumbnail(sheet.thumbnails[i]);
        picture.frame = kThumbnailFrame;
        band.pictures.append(picture);
        report::Cell name = cell(QRectF(x, top + g.pictureHeight, g.cellWidth, kGapDown - 0.5),
                                 thumbnailCaption(QFileInfo(sheet.thumbnails[i]).fileName(), sheet.printOrder),
                                 g.namePointSize, false, Qt::AlignHCenter | Qt::AlignTop);
        band.cells.append(name);
    }
    return band;
}

} // namespace

QString barcodeText(qint64 auid)
{
    // Keeps the last six digits, zero-padded: 42 becomes 1000042 and then "000042"; 1234567
    // becomes "234567".
    return QString::number(auid + 1000000).right(6);
}

QString monthDay(const QString &date)
{
    // Expects at least 10 characters with the month at positions 5–6 and the day at 8–9, as in
    // YYYY-MM-DD; shorter text gives empty.
    if (date.size() < 10)
        return {};
    return date.mid(5, 2) + u"월 "_s + date.mid(8, 2) + u"일"_s;
}

QString thumbnailCaption(const QString &fileName, bool printOrder)
{
    // Drops the last four characters (the ".jpg"). For print orders, parts 2 to 5 between
    // underscores are kept: "a_b_c_d_e_f" gives "b_c_d_e", and a name without an underscore gives
    // an empty caption.
    const QString name = fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
    if (!printOrder)
        return name;
    const QStringList parts = name.split(u'_');
    return parts.mid(1, 4).join(u'_');
}

QStringList thumbnailFiles(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    QStringList files;
    // Searches subfolders too, so every JPEG of the order under its cache folder is collected.
    QDirIterator it(folder, {u"*.jpg"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // by the name after the last separator, as the names are written
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        // Plain QString comparison by code unit; the stable sort keeps the iteration order of
        // equal names from different subfolders.
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return files;
}

QString orderStatusSql(qint64 auid)
{
    return u"orderStatus "_s + sqlNumber(auid);
}

Sheet sheetFromRows(qint64 auid, const QList<DbRow> &rows, const UserContext &user, const QString &curFolder)
{
    Sheet sheet;
    sheet.auid = auid;
    sheet.barcodeText = barcodeText(auid);
    sheet.footer = user.LabCompany + u" ("_s + user.companyTel + u')';
    // Thumbnails are gathered before the row check, so an order with no rows still gets its
    // pictures, number, bar code and footer.
    sheet.thumbnails = thumbnailFiles(curFolder);
    if (rows.isEmpty())
        return sheet;
    const DbRow &first = rows.first();
    sheet.product = first.text(u"CategoryA"_s).trimmed();
    sheet.printOrder = sheet.product == kPrintGroup;
    // Either cancel flag set to one marks the sheet cancelled.
    sheet.cancelled = first.isOne(u"CancelData"_s) || first.isOne(u"ManualCancel"_s);
    sheet.companyName = first.text(u"Customername"_s);
    sheet.companyCode = first.text(u"Adscode"_s).trimmed() + u'-' + first.text(u"Aserial"_s).trimmed();
    sheet.tel = first.text(u"tel"_s);
    sheet.receptionDate = monthDay(first.text(u"Senddate"_s));
    const QString estimate = first.text(u"EstimateDate"_s).trimmed();
    // The estimate date is used when present; otherwise NeedTime is used.
    sheet.dueDate = monthDay(estimate.isEmpty() ? first.text(u"NeedTime"_s).trimmed() : estimate);
    // the client name is stored as encoded free text, like the memos
    sheet.clientName = oneLine(DbGateway::decodeText(first.value(u"Usermemo"_s)));
    sheet.orderMemo = oneLine(DbGateway::decodeText(first.value(u"Doc"_s)));
    sheet.workMemo = oneLine(DbGateway::decodeText(first.value(u"workmemo"_s)));
    // One option per row, capped at kOptionPlaces. A print order gives e.g. Specname "4x6" and Qty
    // "10" as "4x6=10", with the coating beside it.
    for (const DbRow &row : rows) {
        if (sheet.options.size() >= kOptionPlaces)
            break;
        if (sheet.printOrder) {
            const QString coating = row.text(u"CotKind"_s).trimmed();
            sheet.options.append({row.text(u"Specname"_s).trimmed() + u'=' + row.text(u"Qty"_s).trimmed(),
                                  coating == kNone ? QString() : coating});
        } else if (row.text(u"CategoryB"_s).trimmed() != kDeliveryFee) {
            sheet.options.append({row.text(u"CategoryB"_s).trimmed(), row.text(u"CategoryC"_s).trimmed()});
        }
    }
    return sheet;
}

Sheet load(DbGateway &db, const UserContext &user, qint64 auid, const QString &curFolder)
{
    DbConnection &connection = db.secondaryConnection();
    if (!db.openConnection(connection, db.mainConnectionString()))
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"orderStatus"_s, true);
    QList<DbRow> rows;
    try {
        DbRecordset rs = db.openQuery(orderStatusSql(auid), connection);
        rows = rs.fetchAll();
    } catch (...) {
        db.closeConnection(connection);
        throw;
    }
    db.closeConnection(connection);
    return sheetFromRows(auid, rows, user, curFolder);
}

ContactSheetGeometry contactSheetGeometry(int pictures, const QSizeF &area)
{
    ContactSheetGeometry g;
    // At the default 36 mm width, pictures are 32 mm and the row pitch is 37 mm, so rows =
    // floor(160 / 37) = 4; five columns give 20 cells, which is why narrowing starts at 21. The
    // 1e-6 keeps an exact fit from rounding down.
    const auto fit = [&](qreal width) {
        g.cellWidth = width;
        g.pictureHeight = width - kPictureLess;
        g.rowPitch = g.pictureHeight + kGapDown;
        g.rows = int(std::floor((area.height() + 1e-6) / g.rowPitch));
    };
    fit(kCellWidth);
    g.columns = kDefaultColumns;
    g.namePointSize = kNamePoint;
    if (pictures < kNarrowFrom)
        return g;
    qreal width = kCellWidth;
    qreal point = kNamePoint;
    // Each step narrows the cell by 5 mm and the name by 1 pt, down to 6 mm and 4 pt. Example, 30
    // pictures: 31 mm gives 5×5 = 25, 26 mm gives 6×5 = 30, and 21 mm gives 8×7 = 56 ≥ 31, so it
    // stops at 21 mm and 7 pt. If even 6 mm falls short, the last geometry stays and pictures past
    // its capacity are not drawn.
    while (width - kStep >= kSmallestCell) {
        width -= kStep;
        point = std::max(kSmallestNamePoint, point - 1);
        fit(width);
        // Adding one gap to the width allows for the last cell having no gap after it: (184 + 1) /
        // (26 + 1) gives 6 columns.
        g.columns = int(std::floor((area.width() + kGapAcross + 1e-6) / (width + kGapAcross)));
        g.namePointSize = point;
        if (g.columns * g.rows >= pictures + 1)
            break;
    }
    return g;
}

report::Report sheetsReport(const QList<Sheet> &sheets)
{
    report::Report r;
    r.title = u"작업지시서"_s;
    r.margins = QMarginsF(13, 10, 13, 10);
    QHash<QString, QString> footers;
    for (const Sheet &sheet : sheets) {
        r.body << headerBand(sheet) << contactSheetBand(sheet);
        footers.insert(QString::number(sheet.auid), sheet.footer);
    }
    // The lambda holds its own copy of the footer map. A page whose context matches no order gets
    // an empty footer text.
    r.pageFooter = [footers](const report::PageInfo &page) {
        report::Band band;
        band.height = kFooterHeight;
        band.cells.append(cell(QRectF(0, 1, kWidth, kFooterHeight - 1), footers.value(page.context), 9, false,
                               Qt::AlignCenter));
        band.lines.append({QLineF(0, 0.5, kWidth, 0.5), 0.2, Qt::gray});
        return band;
    };
    return r;
}

void render(QPagedPaintDevice &device, const QList<Sheet> &sheets)
{
    const report::Report r = sheetsReport(sheets);
    report::Layout layout(r);
    // The layout is complete before anything is painted, and the device is prepared from the
    // report first.
    layout.layoutAll();
    report::preparePagedDevice(device, r);
    report::paintPages(device, layout);
}

bool writePdf(const QList<Sheet> &sheets, const QString &path, QString *error)
{
    const report::Report r = sheetsReport(sheets);
    report::Layout layout(r);
    layout.layoutAll();
    return report::writePdf(layout, path, error);
}

// ---- the command ---------------------------------------------------------------------------

QList<Job> planCommand(const QList<qint64> &selectedInListOrder, std::optional<qint64> lastClicked,
                       const CommandHooks &hooks)
{
    // Gives the folder of the order's first fetched thumbnail; it is empty when there is no hook
    // or no thumbnail.
    const auto folderOf = [&](qint64 auid) {
        const QString first = hooks.fetchThumbnails ? hooks.fetchThumbnails(auid) : QString();
        return first.isEmpty() ? QString() : QFileInfo(first).path();
    };
    QList<Job> jobs;
    if (selectedInListOrder.isEmpty())
        return jobs;
    // With one row selected, only the last-clicked order is printed, whatever row is selected, and
    // its cancel state is not checked; nothing is planned when no order was clicked.
    if (selectedInListOrder.size() == 1) {
        if (lastClicked)
            jobs.append({*lastClicked, folderOf(*lastClicked)});
        return jobs;
    }
    for (qint64 auid : selectedInListOrder) {
        if (hooks.isCancelled && hooks.isCancelled(auid))
            continue;
        jobs.append({auid, folderOf(auid)});
    }
    // Thumbnails are fetched in list order, then the jobs are reversed. Example: selected 11, 12,
    // 13 with 12 cancelled gives 13, then 11.
    std::reverse(jobs.begin(), jobs.end());
    return jobs;
}

bool isCancelled(DbGateway &db, qint64 auid)
{
    // Matches the order when the sum of its two cancel flags is not zero.
    return db.recordExists(u"acpt"_s, u"auid"_s, auid, false, {}, u" and (canceldata+manualcancel<>0) "_s);
}

Printer::Printer(DbGateway &db, const UserContext &user, Prompter &prompter)
    : m_db(db)
    , m_user(user)
    , m_prompter(prompter)
{
}

QString Printer::printingStatusSql(qint64 auid, const QString &adscode)
{
    return u"printing_status "_s + sqlNumber(auid) + u',' + sqlQuote(adscode);
}

bool Printer::printSheet(qint64 auid, const QString &curFolder)
{
    m_printerName = PrintQueue::selectPrinter(m_user.rptPrinter);
    // A return of -1 stops before anything is loaded or printed, with a message to the user.
    if (PrintQueue::ensurePaperForm(m_printerName, u"A4"_s, 210000, 297000) == -1) {
        m_prompter.information(QString(), u"지정한 용지를 찾지 못했습니다."_s);
        return false;
    }
    try {
        const Sheet sheet = load(m_db, m_user, auid, curFolder);
        // The temporary folder and its PDF are removed when this scope ends, which is after
        // printPdf() has returned.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"worksheet-%1.pdf"_s.arg(auid));
        QString error;
        if (!dir.isValid() || !writePdf({sheet}, pdf, &error)) {
            m_prompter.error(QString(), u"작업지시서를 만들지 못했습니다.\n"_s + error);
            return false;
        }
        m_lastJob = PrintQueue::printPdf(m_printerName, pdf, u"작업지시서 "_s + QString::number(auid), u"A4"_s, &error);
        if (m_lastJob == 0) {
            // nothing reached the printer: the order is not marked printed
            m_prompter.error(QString(), u"작업지시서를 인쇄하지 못했습니다.\n"_s + error);
            return false;
        }
        DbConnection &connection = m_db.secondaryConnection();
        if (!m_db.openConnection(connection, m_db.mainConnectionString()))
            return false;
        try {
            // Runs printing_status for the order with the user's adscode; an exception closes the
            // connection and is rethrown, and a DbError is then reported below.
            m_db.execute(connection, printingStatusSql(auid, m_user.adscode));
        } catch (...) {
            m_db.closeConnection(connection);
            throw;
        }
        m_db.closeConnection(connection);
        return true;
    } catch (const DbError &error) {
        m_db.reportError(error);
        return false;
    }
}

int Printer::print(const QList<Job> &jobs)
{
    int printed = 0;
    // Each job is tried on its own, so one failure does not stop later ones; the result counts the
    // sheets that printed.
    for (const Job &job : jobs)
        printed += printSheet(job.auid, job.curFolder) ? 1 : 0;
    return printed;
}

} // namespace WorkOrderSheet
