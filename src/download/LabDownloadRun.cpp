/*
 * Wraps a DownloadRun for lab uploads. start flattens the chosen uploads into jobs and records,
 * for each job index, its (upload, file) pair in m_jobs. The handlers connected in the constructor
 * translate the run's job-index signals back into upload and file indices. As files and whole
 * uploads arrive, they are recorded in the database; the first database failure sets
 * m_databaseFailed, aborts the run and stops further database calls. onFinished then turns the
 * run's result into a Result.
 */
#include "download/LabDownloadRun.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"

using namespace Qt::StringLiterals;

LabDownloadRun::LabDownloadRun(DbGateway &db, const UserContext &user, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_user(user)
{
    // The lookup relies on jobsFor producing one job per file in the same upload-then-file order
    // that start uses to fill m_jobs.
    connect(&m_run, &DownloadRun::jobStarted, this, [this](int job) {
        const auto [upload, file] = m_jobs.value(job);
        // File index 0 marks the first job of an upload, so uploadStarted is emitted once per
        // upload, before that upload's first fileStarted.
        if (file == 0)
            emit uploadStarted(upload);
        // With 12 jobs in all, the fifth job shows "<local path>(5/12)".
        const QString status = jobs()[job].localPath() + u'(' + QString::number(job + 1) + u'/'
            + QString::number(jobs().size()) + u')';
        emit fileStarted(upload, file, status);
    });
    connect(&m_run, &DownloadRun::progress, this, &LabDownloadRun::progress);
    connect(&m_run, &DownloadRun::jobFetched, this, [this](int job, const QString &localPath) {
        const auto [upload, file] = m_jobs.value(job);
        // Once a database call has failed, later fetched files are no longer recorded, but
        // fileFetched is still emitted for them.
        if (!m_databaseFailed) {
            try {
                m_databaseFailed = !LabDownloads::markFileFetched(m_db, m_params.uploads[upload].files[file].uid);
            } catch (const DbError &error) {
                m_databaseFailed = true;
                m_db.reportError(error);
            }
            if (m_databaseFailed)
                m_run.abort();   // what arrives from here on could not be told to the lab
        }
        emit fileFetched(upload, file, localPath);
    });
    connect(&m_run, &DownloadRun::jobFailed, this, [this](int job, const QString &reason) {
        const auto [upload, file] = m_jobs.value(job);
        emit fileFailed(upload, file, reason);
    });
    connect(&m_run, &DownloadRun::groupFinished, this, [this](int upload, bool complete) {
        // An upload is recorded only when its group completed and no database call has failed. In
        // every other case the emitted flag is false.
        if (complete && !m_databaseFailed) {
            try {
                m_databaseFailed = !LabDownloads::markUploadFetched(m_db, m_params.uploads[upload].upload.uploadNo);
            } catch (const DbError &error) {
                m_databaseFailed = true;
                m_db.reportError(error);
            }
            if (m_databaseFailed)
                m_run.abort();
        }
        emit uploadFinished(upload, complete && !m_databaseFailed);
    });
    connect(&m_run, &DownloadRun::finished, this, &LabDownloadRun::onFinished);
}

LabDownloadRun::~LabDownloadRun() = default;

bool LabDownloadRun::start(Params params)
{
    if (m_run.isRunning())
        return false;
    // Resetting m_databaseFailed and rebuilding m_jobs gives each run a fresh state. The isRunning
    // check above keeps these members from being replaced while a run is going on.
    m_params = std::move(params);
    m_databaseFailed = false;
    m_jobs.clear();
    for (int u = 0; u < m_params.uploads.size(); ++u)
        for (int f = 0; f < m_params.uploads[u].files.size(); ++f)
            m_jobs.append({u, f});
    DownloadRun::Params run;
    run.account = m_params.account;
    run.jobs = LabDownloads::jobsFor(m_params.uploads, m_user, m_params.downFolder);
    run.missingFolderEndsRun = true;
    run.blockObserver = m_params.blockObserver;
    return m_run.start(std::move(run));
}

void LabDownloadRun::abort()
{
    m_run.abort();
}

void LabDownloadRun::onFinished(const DownloadRun::Result &r)
{
    Result result;
    result.end = r.end;
    // Only the number of fetched files is kept, not their paths.
    result.fetched = int(r.fetched.size());
    result.errorText = r.errorText;
    result.databaseFailed = m_databaseFailed;
    // Each failure's job index is looked up in jobs() to give "local path - reason".
    for (const DownloadRun::Failure &f : r.failures)
        result.notArrived.append(jobs()[f.job].localPath() + u" - "_s + f.reason);
    // A non-negative stoppedAt names the job at which the run stopped; that job's remote folder
    // becomes missingFolder.
    if (r.stoppedAt >= 0)
        result.missingFolder = jobs()[r.stoppedAt].remoteFolder;
    emit finished(result);
}
