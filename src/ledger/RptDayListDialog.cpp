/*
 * A dialog that asks for a date range and a customer-code range and then produces one of the
 * summary reports. run fetches the rows on the main connection and closes it. It then builds the
 * report, whose carried-forward lookups use the secondary connection, and closes that connection
 * afterwards. Next it checks that the chosen printer has A4 paper. Finally it either stores the
 * report for takePreview and accepts the dialog, or asks for a printer through m_printDialog and
 * prints straight away. Database errors at any of these steps end up in DbGateway::reportError.
 */
#include "ledger/RptDayListDialog.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "ledger/LedgerViewParts.h"
#include "ledger/PrintQueue.h"
#include "ledger/SummaryReports.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RptDayListDialog::RptDayListDialog(DbGateway &db, const UserContext &user, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_user(user)
    , m_prompter(prompter)
{
    setObjectName(u"frmRptDayList"_s);
    auto *layout = new QVBoxLayout(this);

    auto *dates = new QGroupBox(u"날짜 구간"_s, this);
    auto *dateRow = new QHBoxLayout(dates);
    // The period defaults to the start of the server date's month through the server date.
    m_from = LedgerViewParts::dateField(u"fromDate"_s, LedgerViewParts::periodStart(user.serverDate), dates);
    m_to = LedgerViewParts::dateField(u"toDate"_s, LedgerViewParts::periodEnd(user.serverDate), dates);
    dateRow->addWidget(m_from);
    dateRow->addWidget(new QLabel(u"부터"_s, dates));
    dateRow->addWidget(m_to);
    dateRow->addWidget(new QLabel(u"까지"_s, dates));
    layout->addWidget(dates);

    auto *customers = new QGroupBox(u"거래처 구간"_s, this);
    auto *customerRow = new QHBoxLayout(customers);
    const auto codeField = [&](const QString &name) {
        // Both ends of the customer range start as the user's own code, so the default report
        // covers only that customer.
        auto *field = new QLineEdit(user.adscode, customers);
        field->setObjectName(name);
        field->setMaxLength(10);
        customerRow->addWidget(field);
        auto *search = new QPushButton(u"..."_s, customers);
        search->setEnabled(false);  // the customer search is not offered
        search->setMaximumWidth(28);
        customerRow->addWidget(search);
        return field;
    };
    m_fromCustomer = codeField(u"fromCustomer"_s);
    customerRow->addWidget(new QLabel(u"부터"_s, customers));
    m_toCustomer = codeField(u"toCustomer"_s);
    customerRow->addWidget(new QLabel(u"까지"_s, customers));
    layout->addWidget(customers);

    auto *bottom = new QHBoxLayout;
    m_previewBox = new QCheckBox(u"미리보기"_s, this);
    m_previewBox->setObjectName(u"previewCheck"_s);
    // Preview is on by default, so run ends with accept() unless the user unticks the box.
    m_previewBox->setChecked(true);
    bottom->addWidget(m_previewBox);
    bottom->addStretch();
    auto *printButton = new QPushButton(u"출 력"_s, this);
    printButton->setObjectName(u"printButton"_s);
    bottom->addWidget(printButton);
    layout->addLayout(bottom);
    connect(printButton, &QPushButton::clicked, this, [this] { run(); });

    // The default print dialog can be replaced through setPrintDialog.
    m_printDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

int RptDayListDialog::rptType() const
{
    // The property is set by whoever opens the dialog. When it is unset, toInt gives 0, the daily
    // statement.
    return property("RptType").toInt();
}

void RptDayListDialog::showEvent(QShowEvent *event)
{
    // Only known types have a title; for any other type the window keeps its current title.
    const QString title = SummaryReports::dialogTitle(rptType());
    if (!title.isEmpty())
        setWindowTitle(title);
    QDialog::showEvent(event);
}

void RptDayListDialog::run()
{
    SummaryReports::Request request;
    request.type = rptType();
    request.from = LedgerViewParts::dateText(m_from);
    request.to = LedgerViewParts::dateText(m_to);
    request.fromCustomer = m_fromCustomer->text().trimmed();
    request.toCustomer = m_toCustomer->text().trimmed();
    try {
        // When the connection cannot be opened, run stops without a message of its own.
        if (!m_db.openMainConnection())
            return;
        SummaryReports::FetchedTable rows;
        try {
            rows = SummaryReports::fetch(m_db, request);
        } catch (...) {
            m_db.closeConnection();
            throw;
        }
        m_db.closeConnection();
        // An empty result ends the run with a message, before any printer is touched.
        if (rows.isEmpty()) {
            m_prompter.information(QString(), u"해당 데이터가 없습니다."_s);
            return;
        }
        // The user's report printer is used when the system has it; otherwise the default printer
        // is used. This can be empty when there is neither.
        const QString printerName = PrintQueue::selectPrinter(m_user.rptPrinter);
        report::Report built;
        // The carried-forward lookup opens the secondary connection on its first use, so that
        // connection is closed on both paths.
        try {
            built = SummaryReports::build(request.type, rows, request.from, request.to,
                                          SummaryReports::carriedForwardFrom(m_db, request.from));
        } catch (...) {
            m_db.closeConnection(m_db.secondaryConnection());
            throw;
        }
        m_db.closeConnection(m_db.secondaryConnection());
        // 210000 × 297000 thousandths of a millimetre is A4. An empty or unknown printer name also
        // gives -1 and stops the run here.
        if (PrintQueue::ensurePaperForm(printerName, u"A4"_s, 210000, 297000) == -1) {
            m_prompter.information(QString(), u"지정한 용지를 찾지 못했습니다."_s);
            return;
        }
        if (m_previewBox->isChecked()) {
            // The report leaves the dialog through takePreview after accept().
            m_preview = Preview{std::move(built), windowTitle(), printerName};
            accept();
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(printerName);
        printer.setDocName(built.title);
        printer.setFullPage(true);
        // The page set-up is applied before the dialog, so the dialog opens with the report's
        // paper and orientation.
        report::preparePagedDevice(printer, built);
        if (!m_printDialog(printer))
            return;
        // The dialog may change the settings, so the report's set-up is applied again before
        // painting.
        printer.setFullPage(true);
        report::preparePagedDevice(printer, built);
        report::Layout layout(built);
        // The whole report is laid out at once here, unlike the stepwise layout of the preview
        // window.
        layout.layoutAll();
        report::paintPages(printer, layout);
    } catch (const DbError &error) {
        m_db.reportError(error);
    }
}
