#pragma once

#include "ledger/BandedReport.h"

#include <QDialog>

#include <functional>
#include <optional>

class DbGateway;
class Prompter;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPrinter;
struct UserContext;

// "frmRptDayList": asks the period and the customer range of a summary report (property
// `RptType`: 0 the daily statement, 1 the size totals (규격별집계)), fetches its rows and hands the
// report to a preview or prints it.
class RptDayListDialog : public QDialog
{
    Q_OBJECT
public:
    RptDayListDialog(DbGateway &db, const UserContext &user, Prompter &prompter, QWidget *parent = nullptr);

    int rptType() const;

    // What the dialog hands over when it closes for a preview.
    struct Preview
    {
        report::Report report;
        QString title;
        QString printerName;
    };
    std::optional<Preview> takePreview() { return std::exchange(m_preview, std::nullopt); }

    // Shows the print dialog for the printer; true to print. Tests replace it.
    using PrintDialog = std::function<bool(QPrinter &)>;
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }

    // "출 력"
    void run();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DbGateway &m_db;
    const UserContext &m_user;
    Prompter &m_prompter;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_fromCustomer = nullptr;
    QLineEdit *m_toCustomer = nullptr;
    QCheckBox *m_previewBox = nullptr;
    std::optional<Preview> m_preview;
    PrintDialog m_printDialog;
};
