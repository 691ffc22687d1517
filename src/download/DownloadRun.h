#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class AppSettings;
class QThread;

// The lab's file server and the account the downloads log in with.
struct FtpAccount
{
    QString server;   // TMPIP
    QString port = QStringLiteral("9001");
    QString user = QStringLiteral("quillaro_client");
    QString password;   // installation value; a run is not started without it

    // TMPIP, port 9001, the account and its password from the installation values.
    static FtpAccount of(const AppSettings &settings);
    // The message shown instead of connecting when the installation lacks the password.
    static QString missingPasswordMessage();
};

// One file to fetch: from remoteFolder/remoteName on the server into localFolder/localName.
struct DownloadJob
{
    QString remoteFolder;   // absolute, "/" separated
    QString remoteName;
    QString localFolder;
    QString localName;
    qint64 bytes = 0;       // the size the lab lists, for the group's bar (0 when unknown)
    int group = 0;          // the jobs of one group (an upload, a publication) follow each other
    QString refused;        // why the job cannot run (a name that would leave its folder); empty = runs

    QString localPath() const;
};

// Where a run stands, once per block of the file being fetched.
struct DownloadProgress
{
    int job = -1;
    int filePercent = 0;    // of the current file
    int groupPercent = 0;   // of the current group: its fetched files and the current one
    int runPercent = 0;     // of the whole run
    qint64 kilobytesPerSecond = 0;   // since the run started
};

// Fetches a list of files from the lab's file server on a thread of its own, so the view keeps
// repainting and answers a cancel. A file counts as fetched only when its local copy has exactly
// the server's size: it is written under a temporary name ("<name>.part") and renamed when
// complete, so a broken or cancelled transfer never leaves a half file under the real name. A
// failed file is fetched again, at most FetchAttempts times, then reported; the run goes on with
// the next file unless the server cannot be reached any more.
class DownloadRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int FetchAttempts = 3;
    static constexpr auto PartSuffix = u".part";

    struct Params
    {
        FtpAccount account;
        QList<DownloadJob> jobs;
        // A remote folder that cannot be entered ends the run (lab data) instead of failing the file.
        bool missingFolderEndsRun = false;
        // The whole run's bytes for its bar; -1: the sum of the jobs' bytes.
        qint64 totalBytes = -1;
        // Tests: called on the run's thread after each block of a file, with the bytes so far.
        std::function<void(int job, qint64 bytes)> blockObserver;
    };

    enum class End {
        Completed,          // every job was tried (some may have failed)
        Cancelled,          // cancel() or abort()
        ConnectionFailed,   // the first connection was refused
        FolderMissing,      // a remote folder could not be entered (missingFolderEndsRun)
        ConnectionLost,     // the server could not be reached again after a failure
    };

    struct Failure
    {
        int job = -1;
        QString reason;
    };

    struct Result
    {
        End end = End::Completed;
        QList<int> fetched;        // jobs whose files arrived whole, in order
        QList<Failure> failures;   // jobs that were due and did not arrive (after a lost connection:
                                   // every job not tried), in order
        int stoppedAt = -1;        // the job whose folder was missing
        QString errorText;         // the FTP client's text of a failed connection
    };

    explicit DownloadRun(QObject *parent = nullptr);
    // Ends a running transfer at its next block and waits for the thread.
    ~DownloadRun() override;

    // Starts the run; false (nothing done) while one is going on.
    bool start(Params params);
    // Stops after the file being fetched.
    void cancel();
    // Stops now: the file being fetched is dropped at its next block.
    void abort();
    bool isRunning() const { return m_running; }
    const QList<DownloadJob> &jobs() const { return m_params.jobs; }
    bool cancelRequested() const { return m_cancel.load(); }
    bool stopRequested() const { return m_stop.load(); }
    // Tests: the block observer of later runs whose parameters bring none.
    void setBlockObserver(std::function<void(int job, qint64 bytes)> observer) { m_observer = std::move(observer); }

    // "받지 못한 파일" message: the lines (one per file), at most a screenful.
    static QString notArrivedMessage(const QStringList &lines);

signals:
    void jobStarted(int job);
    void progress(const DownloadProgress &progress);
    void jobFetched(int job, const QString &localPath);
    void jobFailed(int job, const QString &reason);
    // After the last job of a group: complete when every file of the group arrived.
    void groupFinished(int group, bool complete);
    void finished(const DownloadRun::Result &result);

private:
    void work();

    Params m_params;
    Result m_result;
    bool m_running = false;
    std::atomic<bool> m_stop{false};     // read by the FTP client between blocks
    std::atomic<bool> m_cancel{false};   // read between files
    std::unique_ptr<QThread> m_thread;
    std::function<void(int job, qint64 bytes)> m_observer;
};
