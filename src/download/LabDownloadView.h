#pragma once

#include "download/DownloadRun.h"
#include "download/LabDownloadRun.h"
#include "download/LabDownloads.h"

#include <QWidget>

struct AppContext;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "다운로드": the pictures the lab prepared for the customer, upload by upload, fetched into the
// download folder with a bar per file, per upload and for the whole run; the lab is told what
// arrived. Closing it during a run asks first.
class LabDownloadView : public QWidget
{
    Q_OBJECT
public:
    // Upload grid columns (0-based); 5 and later are hidden.
    enum UploadColumn { ChoiceColumn, StateColumn, OrderColumn, CountColumn, SizeColumn, ByteColumn, UidColumn,
                        SeqColumn, DocColumn, DateColumn, UploadNoColumn, UploadColumns };
    enum FileColumn { FileOrderColumn, FileStateColumn, FileNameColumn, FileSizeColumn, FolderColumn, FileUidColumn,
                      FileColumns };

    LabDownloadView(AppContext &context, const FtpAccount &account, QWidget *parent = nullptr);
    ~LabDownloadView() override;

    // Lists the uploads of the period and choice.
    void list();
    // "다운로드".
    void download();
    bool isDownloading() const;
    LabDownloadRun &run() { return *m_run; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showUpload(int row);
    void fillFiles(const LabDownloads::Upload &upload, const QList<LabDownloads::File> &files);
    void chooseFolder();
    void setRunning(bool running);
    void finishRun(const LabDownloadRun::Result &result);
    QProgressBar *placeBar(QTableWidget *grid, int row, int column);
    void removeBar(QTableWidget *grid, QProgressBar *&bar, int row, int column);
    void showPicture(const QString &path);
    LabDownloads::Option option() const;

    AppContext &m_context;
    FtpAccount m_account;
    LabDownloadRun *m_run = nullptr;

    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QButtonGroup *m_options = nullptr;
    QTableWidget *m_uploads = nullptr;
    QTableWidget *m_files = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_picture = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_folderButton = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QProgressBar *m_runBar = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_speed = nullptr;

    QList<LabDownloads::Upload> m_uploadList;      // one per row of the upload grid
    QList<LabDownloads::Selected> m_selected;       // the run's uploads
    QList<int> m_runRows;                            // their rows in the upload grid
    int m_shownUpload = -1;                          // the run's upload in the file grid
    QProgressBar *m_uploadBar = nullptr;
    QProgressBar *m_fileBar = nullptr;
    int m_uploadBarRow = -1;
    int m_fileBarRow = -1;
    bool m_closing = false;
};
