#pragma once

#include "download/DownloadRun.h"
#include "download/FormatDownloads.h"

#include <QDialog>

class Prompter;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// "포멧 다운로드 중 . . .": fetches the chosen publications' files into a folder half a second
// after it opens, with a bar for the file and one for all, and closes when done. "취 소" stops
// after the file being fetched, the close box at once; both ask first.
class FormatDownloadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;

    FormatDownloadDialog(Prompter &prompter, const FtpAccount &account,
                         const QList<FormatDownloads::Publication> &selected, const QString &downFolder,
                         QWidget *parent = nullptr);
    ~FormatDownloadDialog() override;

    bool isDownloading() const { return m_run.isRunning(); }
    DownloadRun &run() { return m_run; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startRun();
    void cancelAfterFile();
    void finishRun(const DownloadRun::Result &result);

    Prompter &m_prompter;
    FtpAccount m_account;
    QList<FormatDownloads::Publication> m_selected;
    QString m_downFolder;
    qint64 m_totalBytes = 0;   // TotalImgByte
    DownloadRun m_run;
    QTimer *m_timer = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_count = nullptr;
    QProgressBar *m_fileBar = nullptr;
    QProgressBar *m_totalBar = nullptr;
    QPushButton *m_cancel = nullptr;
};
