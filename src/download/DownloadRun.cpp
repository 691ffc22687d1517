/*
 * Runs a list of FTP downloads on a worker thread that DownloadRun owns, and reports through
 * signals emitted from that thread. start() stores the parameters and launches work(), which
 * connects once and walks the jobs in order. For each job it enters the remote folder and fetches
 * the file through a ".part" file with retries, collecting fetched jobs and failures in m_result.
 * Two atomic flags steer it: cancel stops before the next job, and abort also makes the FTP client
 * and fetch drop the current file. When the thread ends, finished() carries the result.
 */
#include "download/DownloadRun.h"

#include "core/AppSettings.h"
#include "core/Utilities.h"
#include "transmit/cFTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMessageLines = 15;

int percent(double part, double whole)
{
    if (whole <= 0)
        return 0;
    // Rounds to the nearest whole percent and clamps to 0..100, so bytes beyond the whole still
    // show 100; for example 1 of 3 bytes gives 33.
    return std::clamp(int(std::lround(100.0 * part / whole)), 0, 100);
}

// Puts the complete file in place of any older one with the same name.
bool replaceFile(const QString &from, const QString &to)
{
    // Uses the error-code overload, so a failed rename returns false instead of throwing.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    return !ec;
}

enum class Fetch { Fetched, Failed, Lost, Aborted };

}  // namespace

FtpAccount FtpAccount::of(const AppSettings &settings)
{
    FtpAccount account;
    // Port and user keep their defaults; only the server and the password come from the settings.
    account.server = settings.TMPIP;
    account.password = settings.site.ftpPassword;
    return account;
}

QString FtpAccount::missingPasswordMessage()
{
    return u"설치 정보 파일 %1에 [FTP] 항목의 Password 값이 없습니다.\n\n관리자에게 문의 하세요."_s.arg(
        QString::fromUtf16(AppSettings::SiteFileName));
}

QString DownloadJob::localPath() const
{
    return QDir::cleanPath(localFolder + u'/' + localName);
}

DownloadRun::DownloadRun(QObject *parent)
    : QObject(parent)
{
}

DownloadRun::~DownloadRun()
{
    // Sets both flags so that a transfer stops at its next block and the loop stops before the
    // next job, then waits so that work() no longer touches members once the object is destroyed.
    abort();
    if (m_thread)
        m_thread->wait();
}

bool DownloadRun::start(Params params)
{
    if (m_running)
        return false;
    if (m_thread)
        m_thread->wait();   // the last run's thread has ended; its finished() is out
    m_params = std::move(params);
    if (!m_params.blockObserver)
        m_params.blockObserver = m_observer;
    // The result is reset before the thread starts, because work() only appends to it and sets its
    // end.
    m_result = {};
    m_stop.store(false);
    m_cancel.store(false);
    m_running = true;
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->setObjectName(u"download"_s);
    // The slot runs on this object's thread after work() has returned, and only then is m_running
    // cleared, so start() refuses a new run until the result has been delivered.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_running = false;
        emit finished(m_result);
    });
    m_thread->start();
    return true;
}

void DownloadRun::cancel()
{
    m_cancel.store(true);
}

void DownloadRun::abort()
{
    m_cancel.store(true);
    m_stop.store(true);
}

QString DownloadRun::notArrivedMessage(const QStringList &lines)
{
    QString text = u"다음 파일은 다운로드하지 못했습니다. (%1개)"_s.arg(lines.size()) + u"\n\n"_s;
    text += lines.mid(0, kMessageLines).join(u'\n');
    // With 20 lines, 15 are shown and a last line counts the other 5.
    if (lines.size() > kMessageLines)
        text += u"\n… 외 %1개"_s.arg(lines.size() - kMessageLines);
    return text;
}

// On the run's thread: everything here talks to the server or the disk, nothing to widgets.
void DownloadRun::work()
{
    const QList<DownloadJob> &jobs = m_params.jobs;
    const FtpAccount &account = m_params.account;
    // The client gets m_stop and reads it between blocks.
    cFTP ftp(m_stop);
    const auto connectToServer = [&] {
        ftp.SetModePassive();
        ftp.SetTransferBinary();
        return ftp.OpenConnection(account.server, account.port, account.user, account.password);
    };
    if (!connectToServer()) {
        m_result.end = End::ConnectionFailed;
        m_result.errorText = ftp.GetLastErrorMessage();
        return;
    }

    qint64 runTotal = 0;
    QHash<int, qint64> groupTotal;
    for (const DownloadJob &j : jobs) {
        runTotal += j.bytes;
        groupTotal[j.group] += j.bytes;
    }
    // A caller's totalBytes replaces the sum only for the run bar; group bars always use the jobs'
    // own bytes.
    if (m_params.totalBytes >= 0)
        runTotal = m_params.totalBytes;
    qint64 runDone = 0;
    qint64 groupDone = 0;
    int current = -1;
    QElapsedTimer clock;
    clock.start();
    // The context object lives on this thread, so the lambda runs directly inside the transfer and
    // reads current and the done counters by reference. Those counters hold the bytes of files
    // fetched before the current one. Speed example: 2,048,000 bytes after 1000 ms gives 2000
    // KB/s.
    connect(&ftp, &cFTP::FileTransferProgress, &ftp, [&](double bytes, double total, bool) {
        if (m_params.blockObserver)
            m_params.blockObserver(current, qint64(bytes));
        DownloadProgress p;
        p.job = current;
        p.filePercent = percent(bytes, total);
        p.groupPercent = percent(double(groupDone) + bytes, double(groupTotal.value(jobs[current].group)));
        p.runPercent = percent(double(runDone) + bytes, double(runTotal));
        const qint64 ms = std::max<qint64>(1, clock.elapsed());
        p.kilobytesPerSecond = qint64((double(runDone) + bytes) * 1000.0 / double(ms)) / 1024;
        emit progress(p);
    });

    // The folder of a job: entered, missing, or the server gone (one new connection is tried).
    enum class Folder { Entered, Missing, Lost };
    // Tries the folder; on failure it reconnects once and tries again. A failed reconnect gives
    // Lost, and a second failed change gives Missing.
    const auto enter = [&](const QString &folder) {
        if (ftp.SetFTPDirectory(folder))
            return Folder::Entered;
        if (!connectToServer())
            return Folder::Lost;
        return ftp.SetFTPDirectory(folder) ? Folder::Entered : Folder::Missing;
    };

    // Done bytes count what arrived, the server's size of each fetched file.
    const auto fetch = [&](const DownloadJob &j, QString *reason, qint64 *arrived) {
        const QString local = j.localPath();
        const QString part = local + QString::fromUtf16(PartSuffix);
        // Each attempt reads the server's size, downloads into the part file and accepts it only
        // at exactly that size. Otherwise the part file is removed, the folder is entered again
        // (reconnecting if needed) and the next try begins. After FetchAttempts failures, reason
        // holds the last try's text.
        for (int attempt = 1; attempt <= FetchAttempts; ++attempt) {
            if (m_stop.load())
                return Fetch::Aborted;
            const quint32 size = ftp.GetFTPFileSize(j.remoteName);
            if (size == 0) {
                *reason = u"서버에 파일이 없거나 파일 크기가 0 입니다."_s;
            } else {
                const bool ok = ftp.FTPDownloadFile(part, j.remoteName, true);
                // An abort during the transfer discards the partial file and skips the size check.
                if (m_stop.load()) {
                    QFile::remove(part);
                    return Fetch::Aborted;
                }
                const qint64 got = QFileInfo(part).size();
                if (ok && got == qint64(size)) {
                    *arrived = got;
                    if (replaceFile(part, local))
                        return Fetch::Fetched;
                    QFile::remove(part);
                    *reason = u"받은 파일을 저장할 수 없습니다."_s;
                    return Fetch::Failed;
                }
                *reason = ok ? u"받은 크기(%1 바이트)가 서버의 크기(%2 바이트)와 다릅니다."_s.arg(got).arg(size)
                             : u"전송 오류: "_s + ftp.GetLastErrorMessage();
                QFile::remove(part);
            }
            // Re-entering also runs after the last attempt, so a lost connection there yields Lost
            // rather than Failed.
            if (enter(j.remoteFolder) == Folder::Lost)
                return Fetch::Lost;
        }
        return Fetch::Failed;
    };

    const auto fail = [&](int job, const QString &reason) {
        m_result.failures.append({job, reason});
        emit jobFailed(job, reason);
    };
    // After a lost connection, every job from first to the end is reported failed with the same
    // reason.
    const auto failFrom = [&](int first) {
        for (int k = first; k < jobs.size(); ++k)
            fail(k, u"서버에 연결할 수 없어 받지 못했습니다."_s);
    };

    bool groupComplete = true;
    for (int i = 0; i < jobs.size(); ++i) {
        if (m_cancel.load()) {
            m_result.end = End::Cancelled;
            break;
        }
        const DownloadJob &j = jobs[i];
        // Group counters reset at the first job and whenever the group changes, so the jobs of one
        // group must be adjacent.
        if (i == 0 || j.group != jobs[i - 1].group) {
            groupDone = 0;
            groupComplete = true;
        }
        current = i;
        emit jobStarted(i);
        bool fetched = false;
        // A refused job fails without touching the server.
        if (!j.refused.isEmpty()) {
            fail(i, j.refused);
        } else {
            Utilities::makeFolderPath(j.localFolder);
            const Folder folder = enter(j.remoteFolder);
            if (folder == Folder::Lost) {
                m_result.end = End::ConnectionLost;
                failFrom(i);
                break;
            }
            if (folder == Folder::Missing) {
                // Without missingFolderEndsRun, the job fails and the run goes on. With it, the
                // run ends, stoppedAt records the job, and no failure is added for it or for any
                // later job.
                if (m_params.missingFolderEndsRun) {
                    m_result.end = End::FolderMissing;
                    m_result.stoppedAt = i;
                    break;
                }
                fail(i, u"서버에 폴더가 없습니다: "_s + j.remoteFolder);
            } else {
                QString reason;
                qint64 arrived = 0;
                const Fetch outcome = fetch(j, &reason, &arrived);
                if (outcome == Fetch::Aborted) {
                    m_result.end = End::Cancelled;
                    break;
                }
                if (outcome == Fetch::Fetched) {
                    fetched = true;
                    runDone += arrived;
                    groupDone += arrived;
                    m_result.fetched.append(i);
                    emit jobFetched(i, j.localPath());
                } else {
                    fail(i, reason);
                    if (outcome == Fetch::Lost) {
                        m_result.end = End::ConnectionLost;
                        failFrom(i + 1);
                        break;
                    }
                }
            }
        }
        // A group is complete only when every one of its jobs was fetched; breaking out of the
        // loop skips groupFinished for the group in progress.
        groupComplete = groupComplete && fetched;
        if (i + 1 == jobs.size() || jobs[i + 1].group != j.group)
            emit groupFinished(j.group, groupComplete);
    }
    // Reached on every path once the first connection succeeded, breaks included; end stays
    // Completed unless it was set above.
    ftp.CloseConnection();
}
