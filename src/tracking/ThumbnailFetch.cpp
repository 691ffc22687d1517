/*
 * Downloads an order's thumbnails one at a time into a per-order cache folder and reports progress
 * and failures through signals. start() maps each server path to a cache path, queues only the
 * files not yet cached and posts next() to the event loop. next() opens a QSaveFile and issues a
 * GET whose reply slots stream data into it. replyFinished() commits or discards the file and
 * posts next() again; once the queue is empty, finished() carries the first mapped path. cancel()
 * drops the queue, the reply and the unwritten file, and start() calls it first, so one fetch runs
 * per object.
 */
#include "tracking/ThumbnailFetch.h"

#include "core/LongWaitCursor.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Qt aborts a request after 30 seconds with no data moving, which reaches replyFinished() as a
// network error.
constexpr int TransferTimeoutMs = 30000;

// Accepts one path component only: empty, ".", ".." and anything holding a slash or backslash are
// refused, so a joined cache path cannot climb out of or dig below its kind folder.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

} // namespace

ThumbnailFetch::ThumbnailFetch(QString webBase, QString cacheFolder, QObject *parent)
    : QObject(parent), m_webBase(std::move(webBase)), m_cacheFolder(std::move(cacheFolder)),
      m_manager(new QNetworkAccessManager(this))
{
}

ThumbnailFetch::~ThumbnailFetch()
{
    // Disconnects and aborts any reply and discards the partial file, so no reply slot runs after
    // destruction and no half-written thumbnail is committed.
    cancel();
}

QString ThumbnailFetch::cacheFolderFor(const QString &tempFolder)
{
    // Off Unix, and for a temporary folder others cannot write to, the temporary folder is used as
    // it is.
    QString base = tempFolder;
#ifdef Q_OS_UNIX
    // a folder every user writes to: keep this user's cache in a folder only this user reaches
    if (QFileInfo(tempFolder).permission(QFile::WriteOther)) {
        base = tempFolder + u"/quillaro-"_s + QString::number(::getuid());
        QDir().mkpath(base);
        const QFileInfo info(base);
        // A folder that is not a real directory, is a symlink or belongs to another uid is not
        // used; the platform cache location is used instead.
        if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid())
            base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        else
            QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
#endif
    return base + u"/tmp_thumb"_s;
}

void ThumbnailFetch::emptyCache(const QString &cacheFolder)
{
    QDir cache(cacheFolder);
    if (!cache.exists())
        QDir().mkpath(cacheFolder);
    // Only folders are listed, hidden ones included; a symlink is removed as a link rather than
    // followed, so removeRecursively never reaches outside the cache.
    const QFileInfoList entries = cache.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            QFile::remove(entry.filePath());
        else
            QDir(entry.filePath()).removeRecursively();
    }
}

QString ThumbnailFetch::localPathFor(const QString &cacheFolder, qint32 AUID, const QString &fullPath)
{
    // Example: "/0315/photo/a/b.jpg" splits into "", "0315", "photo", "a", "b.jpg" and gives
    // <cache>/photo/<AUID>/b.jpg; the day and any levels between kind and name do not appear.
    // "/0315/photo" has only three parts and gives empty.
    const QStringList levels = fullPath.split(u'/');
    // "", day, kind, …, name
    if (levels.size() < 4)
        return {};
    const QString kind = levels.at(2);
    const QString name = levels.last();
    if (!isPlainName(kind) || !isPlainName(name))
        return {};
    return cacheFolder + u'/' + kind + u'/' + QString::number(AUID) + u'/' + name;
}

QUrl ThumbnailFetch::sourceUrl(const QString &fullPath) const
{
    // Scheme, host and port come from the web base, and the path is replaced by /tmp_thumb plus
    // the tree path; DecodedMode has QUrl percent-encode characters such as spaces instead of
    // reading them as escapes.
    QUrl url(m_webBase);
    url.setPath(u"/tmp_thumb"_s + fullPath, QUrl::DecodedMode);
    return url;
}

QString ThumbnailFetch::failureText(int number, const QString &text)
{
    // Zero gives the generic message; otherwise the network error code or HTTP status is shown
    // with its text.
    if (number == 0)
        return u"파일을 다운로드 하는 중, 알 수 없는 오류가 발생하였습니다."_s;
    return u"파일을 다운로드 하는 중, 오류가 발생하였습니다. ("_s + QString::number(number) + u")\n"_s + text;
}

void ThumbnailFetch::start(qint32 AUID, const QStringList &fullPaths)
{
    cancel();
    m_running = true;
    m_first.clear();
    for (const QString &path : fullPaths) {
        const QString local = localPathFor(m_cacheFolder, AUID, path);
        if (local.isEmpty())
            continue;
        // The first path that maps is kept whether or not it is cached, so finished() names it
        // even when nothing had to be downloaded.
        if (m_first.isEmpty())
            m_first = local;
        if (!QFileInfo::exists(local))
            m_queue.append({sourceUrl(path), local});
    }
    // Queued so that finished() is never emitted inside start(); fetch() is already inside its
    // loop when it arrives, and a quit before exec() would be lost.
    QMetaObject::invokeMethod(this, &ThumbnailFetch::next, Qt::QueuedConnection);
}

QString ThumbnailFetch::fetch(qint32 AUID, const QStringList &fullPaths)
{
    QString result;
    const LongWaitCursor waitCursor;
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &ThumbnailFetch::finished, &loop, [&](const QString &path) {
        result = path;
        loop.quit();
    });
    start(AUID, fullPaths);
    // User input is held back while waiting, but network replies, timers and queued calls still
    // run, and these drive next() and the reply slots.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Disconnected so a later start() on this object does not write into this call's finished
    // local variables.
    disconnect(done);
    return result;
}

void ThumbnailFetch::cancel()
{
    m_queue.clear();
    if (m_reply) {
        // Disconnecting before abort() keeps replyFinished() from running for the aborted reply
        // and queueing another download.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_file) {
        m_file->cancelWriting();
        delete m_file;
        m_file = nullptr;
    }
    m_running = false;
}

void ThumbnailFetch::next()
{
    // A next() that was queued before cancel() finds the flag cleared and returns.
    if (!m_running)
        return;
    if (m_queue.isEmpty()) {
        m_running = false;
        emit finished(m_first);
        return;
    }
    const auto [source, local] = m_queue.takeFirst();
    QDir().mkpath(QFileInfo(local).path());
    m_file = new QSaveFile(local);
    // A file that cannot be opened is reported with the generic text and skipped. next() is posted
    // rather than called, so a long queue does not recurse.
    if (!m_file->open(QIODevice::WriteOnly)) {
        delete m_file;
        m_file = nullptr;
        emit downloadFailed(failureText(0, {}));
        QMetaObject::invokeMethod(this, &ThumbnailFetch::next, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(source);
    request.setTransferTimeout(TransferTimeoutMs);
    ++m_requests;
    m_failedThis = false;
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ThumbnailFetch::replyMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &ThumbnailFetch::replyData);
    // An unknown total (negative) is passed on as 0.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        emit downloadProgress(received, qMax<qint64>(total, 0));
    });
    connect(m_reply, &QNetworkReply::finished, this, &ThumbnailFetch::replyFinished);
}

void ThumbnailFetch::replyMetaData()
{
    // A reply without Content-Length converts to 0.
    const qint64 total = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    emit downloadStarted(qMax<qint64>(total, 0));
}

void ThumbnailFetch::replyData()
{
    // The reply is drained on every status, so a non-200 body is read but never written; a short
    // write marks this download failed.
    const QByteArray data = m_reply->readAll();
    // only a thumbnail goes into the cache, never an error page
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && m_file->write(data) != data.size())
        m_failedThis = true;
}

void ThumbnailFetch::replyFinished()
{
    QNetworkReply *reply = m_reply;
    if (reply->bytesAvailable() > 0)
        replyData();
    m_reply = nullptr;
    // Checked in order. A transport error with no HTTP status reports the network error. Any
    // status other than 200 reports the status and its reason phrase. A 200 whose write fell short
    // or whose commit() fails gives the generic text. commit() runs only on the last branch.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString message;
    if (reply->error() != QNetworkReply::NoError && status == 0)
        message = failureText(int(reply->error()), reply->errorString());
    else if (status != 200)
        message = failureText(status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (m_failedThis || !m_file->commit())
        message = failureText(0, {});
    if (!message.isEmpty() && m_file)
        m_file->cancelWriting();
    delete m_file;
    m_file = nullptr;
    reply->deleteLater();
    emit downloadEnded();
    if (!message.isEmpty())
        emit downloadFailed(message);
    // the message may have waited for the user; the next file follows
    QMetaObject::invokeMethod(this, &ThumbnailFetch::next, Qt::QueuedConnection);
}
