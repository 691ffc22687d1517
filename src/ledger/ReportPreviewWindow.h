#pragma once

#include "ledger/BandedReport.h"

#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class Prompter;
class QPrintPreviewWidget;
class QToolButton;

// "frmPreview": a report's pages in a print preview (zoom 100), with printing, "Stop" while the
// pages are still being laid out, and export to PDF ("&PDF") and to a spreadsheet ("&Xls").
class ReportPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    ReportPreviewWindow(report::Report report, const QString &printerName, Prompter &prompter,
                        QWidget *parent = nullptr);
    ~ReportPreviewWindow() override;

    // Asks for a file name: (proposed name, filter) -> path, empty when cancelled. Tests replace it.
    using FileChooser = std::function<QString(const QString &proposed, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    bool generating() const { return m_timer.isActive(); }
    int pageCount() const;
    void stop();
    bool exportPdf(const QString &path);
    bool exportSpreadsheet(const QString &path);
    QPrintPreviewWidget *previewWidget() const { return m_preview; }

signals:
    void generated();

private:
    void layoutStep();
    void askAndExportPdf();
    void askAndExportSpreadsheet();
    void print();

    report::Report m_report;
    std::unique_ptr<report::Layout> m_layout;
    Prompter &m_prompter;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget *m_preview = nullptr;
    QToolButton *m_stopButton = nullptr;
    QTimer m_timer;
    FileChooser m_chooseFile;
};
