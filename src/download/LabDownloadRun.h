#pragma once

#include "download/DownloadRun.h"
#include "download/LabDownloads.h"

#include <QObject>
#include <QStringList>

class DbGateway;
struct UserContext;

// Fetches the chosen uploads of the lab into the download folder and tells the lab what arrived:
// each fetched file at once, each upload when all its files arrived. A file that did not arrive is
// never told; the result names it. The transfers run on the download run's thread, the database
// calls here, on the thread of the gateway's connection.
class LabDownloadRun : public QObject
{
    Q_OBJECT
public:
    struct Params
    {
        FtpAccount account;
        QString downFolder;
        QList<LabDownloads::Selected> uploads;
        std::function<void(int job, qint64 bytes)> blockObserver;   // tests
    };

    struct Result
    {
        DownloadRun::End end = DownloadRun::End::Completed;
        int fetched = 0;
        QStringList notArrived;    // "local path - reason", one per file
        QString missingFolder;     // the remote folder that ended the run
        QString errorText;         // the FTP client's text when the connection failed
        bool databaseFailed = false;   // the lab could not be told; the run was stopped
    };

    LabDownloadRun(DbGateway &db, const UserContext &user, QObject *parent = nullptr);
    ~LabDownloadRun() override;

    // False (nothing done) while a run is going on.
    bool start(Params params);
    // Stops now; the file being fetched is dropped.
    void abort();
    bool isRunning() const { return m_run.isRunning(); }
    bool stopRequested() const { return m_run.stopRequested(); }
    // Tests: the block observer of later runs whose parameters bring none.
    void setBlockObserver(std::function<void(int job, qint64 bytes)> observer)
    {
        m_run.setBlockObserver(std::move(observer));
    }

    const QList<DownloadJob> &jobs() const { return m_run.jobs(); }
    int uploadOf(int job) const { return m_jobs.value(job).first; }
    int fileOf(int job) const { return m_jobs.value(job).second; }

signals:
    void uploadStarted(int upload);
    // `status` is the bottom bar's text: local path (n/N).
    void fileStarted(int upload, int file, const QString &status);
    void progress(const DownloadProgress &progress);
    void fileFetched(int upload, int file, const QString &localPath);
    void fileFailed(int upload, int file, const QString &reason);
    void uploadFinished(int upload, bool complete);
    void finished(const LabDownloadRun::Result &result);

private:
    void onFinished(const DownloadRun::Result &r);

    DbGateway &m_db;
    const UserContext &m_user;
    DownloadRun m_run;
    Params m_params;
    QList<QPair<int, int>> m_jobs;   // job -> (upload, file)
    bool m_databaseFailed = false;
};
