/*
 * Shows a report's pages in a print preview while laying them out in steps. The constructor builds
 * a Layout from the report, sets up the printer and preview widget, wires the toolbar, and starts
 * a zero-interval timer. Each tick of the timer lays out 40 more bands. When layoutStep finds the
 * layout finished, or the user presses Stop, the timer ends, the preview is repainted and
 * generated is emitted. Printing and PDF export paint from the layout, while the spreadsheet
 * export is built from the report itself.
 */
#include "ledger/ReportPreviewWindow.h"

#include "core/Prompter.h"
#include "core/SpreadsheetExport.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBandsPerStep = 40;  // laid out between two looks at the user's commands

// Appends the suffix only when it is missing, ignoring case: "a" becomes "a.pdf" and "a.PDF" stays
// as it is. An empty path stays empty.
QString withSuffix(QString path, const QString &suffix)
{
    if (!path.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

} // namespace

ReportPreviewWindow::ReportPreviewWindow(report::Report report, const QString &printerName, Prompter &prompter,
                                         QWidget *parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_prompter(prompter)
{
    setObjectName(u"frmPreview"_s);
    // The layout is built from the member m_report, because the parameter has already been moved
    // from.
    m_layout = std::make_unique<report::Layout>(m_report);
    // With no printer name, the QPrinter keeps its own default printer.
    if (!printerName.isEmpty())
        m_printer.setPrinterName(printerName);
    m_printer.setFullPage(true);
    m_printer.setDocName(m_report.title);
    // The page set-up is applied before the preview widget is created on this printer.
    report::preparePagedDevice(m_printer, m_report);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(u"previewToolBar"_s);
    layout->addWidget(bar);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(u"previewWidget"_s);
    layout->addWidget(m_preview, 1);

    // Each button is added to the toolbar in call order, which fixes the order of the buttons.
    const auto button = [&](const QString &text, const QString &name, const QString &tip) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setObjectName(name);
        b->setToolTip(tip);
        bar->addWidget(b);
        return b;
    };
    connect(button(u"인쇄"_s, u"printButton"_s, u"Print"_s), &QToolButton::clicked, this, [this] { print(); });
    bar->addSeparator();
    connect(button(u"|<"_s, u"firstPageButton"_s, u"First Page"_s), &QToolButton::clicked, this,
            [this] { m_preview->setCurrentPage(1); });
    connect(button(u"<"_s, u"previousPageButton"_s, u"Previous Page"_s), &QToolButton::clicked, this,
            [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    connect(button(u">"_s, u"nextPageButton"_s, u"Next Page"_s), &QToolButton::clicked, this,
            [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    connect(button(u">|"_s, u"lastPageButton"_s, u"Last Page"_s), &QToolButton::clicked, this,
            [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    bar->addSeparator();
    connect(button(u"+"_s, u"zoomInButton"_s, u"Zoom In"_s), &QToolButton::clicked, m_preview,
            [this] { m_preview->zoomIn(); });
    connect(button(u"-"_s, u"zoomOutButton"_s, u"Zoom Out"_s), &QToolButton::clicked, m_preview,
            [this] { m_preview->zoomOut(); });
    connect(button(u"100%"_s, u"zoom100Button"_s, u"Zoom 100%"_s), &QToolButton::clicked, m_preview, [this] {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(1.0);
    });
    bar->addSeparator();
    m_stopButton = button(u"Stop"_s, u"stopButton"_s, u"Stop"_s);
    connect(m_stopButton, &QToolButton::clicked, this, [this] { stop(); });
    connect(button(u"&PDF"_s, u"pdfButton"_s, u"Export To PDF"_s), &QToolButton::clicked, this,
            [this] { askAndExportPdf(); });
    connect(button(u"&Xls"_s, u"xlsButton"_s, u"Export To Excell"_s), &QToolButton::clicked, this,
            [this] { askAndExportSpreadsheet(); });

    // The default chooser is a save dialog; setFileChooser can replace it.
    m_chooseFile = [this](const QString &proposed, const QString &filter) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, filter);
    };
    // Every repaint of the preview paints the pages laid out so far.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        report::paintPages(*printer, *m_layout);
    });
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(1.0);

    // the pages are laid out a few bands at a time so that "Stop" can end a long report
    connect(&m_timer, &QTimer::timeout, this, [this] { layoutStep(); });
    // An interval of 0 runs a step on each pass of the event loop, so clicks on Stop are handled
    // between steps.
    m_timer.start(0);
}

ReportPreviewWindow::~ReportPreviewWindow() = default;

int ReportPreviewWindow::pageCount() const
{
    // This counts only the pages laid out so far, and it grows while the window is still
    // generating.
    return int(m_layout->pages().size());
}

void ReportPreviewWindow::layoutStep()
{
    // layoutSome returns false while bands remain; the finishing work below runs only on the step
    // that completes the layout.
    if (!m_layout->layoutSome(kBandsPerStep))
        return;
    m_timer.stop();
    m_stopButton->setEnabled(false);
    // updatePreview makes the widget emit paintRequested again, so the complete page set is shown.
    m_preview->updatePreview();
    emit generated();
}

void ReportPreviewWindow::stop()
{
    // After generation has ended, whether it finished or was stopped, Stop does nothing, so the
    // message and the signal come only once.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_stopButton->setEnabled(false);
    m_preview->updatePreview();
    m_prompter.information(QString(), u"Report Stopped"_s);
    emit generated();
}

bool ReportPreviewWindow::exportPdf(const QString &path)
{
    QString error;
    // The PDF holds the layout's pages as they stand, which after Stop are only those laid out so
    // far.
    if (!report::writePdf(*m_layout, path, &error)) {
        m_prompter.error(QString(), error);
        return false;
    }
    return true;
}

bool ReportPreviewWindow::exportSpreadsheet(const QString &path)
{
    QString error;
    // The sheet is built from the report itself rather than from the layout.
    if (!SpreadsheetExport::write(path, report::table(m_report), u"Sheet1"_s, &error)) {
        m_prompter.error(QString(), error);
        return false;
    }
    return true;
}

void ReportPreviewWindow::askAndExportPdf()
{
    // A cancelled dialog returns an empty path, so nothing is exported.
    const QString path = m_chooseFile(u"worksheet.pdf"_s, u"Portable Document Format (*.pdf)"_s);
    if (!path.isEmpty())
        exportPdf(withSuffix(path, u".pdf"_s));
}

void ReportPreviewWindow::askAndExportSpreadsheet()
{
    // a real workbook: .xlsx
    const QString path = m_chooseFile(u"worksheet.xlsx"_s, u"Excel Format (*.xlsx)"_s);
    if (!path.isEmpty())
        exportSpreadsheet(withSuffix(path, u".xlsx"_s));
}

void ReportPreviewWindow::print()
{
    // The dialog edits m_printer directly, so the printer and settings chosen there are the ones
    // used for painting.
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may change the printer's settings, so full-page mode and the report's page set-up
    // are applied again before painting.
    m_printer.setFullPage(true);
    report::preparePagedDevice(m_printer, m_report);
    // The pages are painted as laid out at this moment, so printing before generation ends prints
    // only part of the report.
    report::paintPages(m_printer, *m_layout);
}
