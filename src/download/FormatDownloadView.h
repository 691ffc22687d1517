#pragma once

#include "download/DownloadRun.h"
#include "download/FormatDownloads.h"

#include <QWidget>

struct AppContext;
class QLineEdit;
class QTableWidget;

// "포맷 다운로드": the format files the lab publishes, chosen by publication and fetched into a
// folder while a small progress window shows.
class FormatDownloadView : public QWidget
{
    Q_OBJECT
public:
    enum Column { ChoiceColumn, DateColumn, FilesColumn, DocColumn, SizeColumn, ByteColumn, UidColumn, Columns };

    FormatDownloadView(AppContext &context, const FtpAccount &account, QWidget *parent = nullptr);

    void list();
    // "다운로드": opens the progress window for the chosen publications, then lists again.
    void download();

protected:
    bool event(QEvent *event) override;

private:
    void chooseFolder();

    AppContext &m_context;
    FtpAccount m_account;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_folder = nullptr;
    QList<FormatDownloads::Publication> m_publications;   // one per row
};
