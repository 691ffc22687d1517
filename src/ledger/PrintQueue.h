#pragma once

#include <QString>
#include <QStringList>

// The system's printers through CUPS (the scheduler named by CUPS_SERVER or the local one).
// No call shows anything; failures come back as values.
namespace PrintQueue {

QStringList printerNames();
// The system's default printer; empty when there is none.
QString defaultPrinter();
// `wanted` when the system has a printer of that name, otherwise the default printer; empty
// when neither can be had.
QString selectPrinter(const QString &wanted);

// The 1-based position of the paper form of `width` x `height` (thousandths of a millimetre) among
// the printer's paper sizes, or -1 when the printer cannot be opened or has no such paper. A CUPS
// printer's papers come from its driver: no form can be added to it, so `formName` only names the
// form for the caller. Sizes within half a millimetre count as equal (drivers give them in points).
int ensurePaperForm(const QString &printer, const QString &formName, int width, int height);

// Sends a PDF file to the printer on paper `media` ("A4"); the job number, or 0 with a reason.
int printPdf(const QString &printer, const QString &path, const QString &title, const QString &media,
             QString *error = nullptr);

} // namespace PrintQueue
