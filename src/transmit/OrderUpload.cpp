/*
 * Uploads one order's photos and their thumbnails over FTP into a temporary folder under the
 * upload root, day folder and kind folder, creating folders that are missing and reusing a resumed
 * order's temporary folder. Thumbnails are drawn ahead on threads of their own through std::async,
 * some possibly started by prefetchThumbnails before the upload; each future is taken in file
 * order and every leftover local JPEG is removed. Each photo is skipped when the server already
 * holds its full size, otherwise uploaded until the sizes match, with afterFailure reconnecting
 * between tries. Progress reaches the caller through signals, and the result carries every server
 * path and how the upload ended.
 */
#include "transmit/OrderUpload.h"

#include "transmit/ThumbnailMaker.h"
#include "transmit/UploadNaming.h"
#include "transmit/cFTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <deque>
#include <future>

using namespace Qt::StringLiterals;

namespace {

// Appended to the client's last error message to form result.fatalMessage whenever an upload ends
// Fatal.
const QString FatalSuffix = u"Unable To Complete Request.(Trans_img)"_s;

QString changeError(const QString &name)
{
    return u"폴더 [\\"_s + name + u"] 변경 에러"_s;
}

QString createError(const QString &name)
{
    return u"폴더 [\\"_s + name + u"] 생성 에러"_s;
}

// The part before the last slash: "/a/b.jpg" gives "/a"; "b.jpg" (cut -1) and "/b.jpg" (cut 0)
// both give "/".
QString folderOf(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut <= 0 ? u"/"_s : path.left(cut);
}

// A name for a thumbnail in the system's temporary folder: "kivo_….jpg".
QString thumbnailFileName()
{
    // The open temporary file only reserves a unique name and is removed when probe goes out of
    // scope; the returned ".jpg" name is not created here, and it is empty when the probe cannot
    // be opened.
    QTemporaryFile probe(QDir::tempPath() + u"/kivo_XXXXXX.tmp"_s);
    probe.setAutoRemove(true);
    if (!probe.open())
        return {};
    QString name = probe.fileName();
    name.replace(u".tmp"_s, u".jpg"_s);
    return name;
}

}  // namespace

// A thumbnail made ahead on a thread of its own: drawn and written to a local JPEG.
struct OrderUpload::Thumb
{
    bool drawn = false;
    QImage image;
    QString localPath;   // empty when nothing is to be sent
    // Bytes of the local JPEG; the upload loop compares it with the size the server reports.
    qint64 size = 0;

    // Runs on a worker thread; localPath stays empty when the photo was not drawn or the JPEG
    // could not be saved, and then nothing is uploaded for it.
    static Thumb make(const QString &photoPath, const QColor &background)
    {
        Thumb t;
        ThumbnailMaker::Thumbnail made = ThumbnailMaker::make(photoPath, background);
        t.drawn = made.drawn;
        t.image = made.image;
        // files that are not JPEG get no thumbnail: the canvas would show the previous photo
        if (!t.drawn)
            return t;
        const QString path = thumbnailFileName();
        if (!path.isEmpty() && ThumbnailMaker::save(made.image, path)) {
            t.localPath = path;
            t.size = QFileInfo(path).size();
        }
        return t;
    }
};

// Thumbnails under way, in file order, each with the photo it is made of.
struct OrderUpload::Prefetched
{
    std::deque<std::pair<QString, std::future<Thumb>>> items;

    // f.get() blocks until each thread has finished, so no JPEG is written after its file is
    // removed.
    void clear()
    {
        for (auto &[path, f] : items) {
            const Thumb t = f.get();
            if (!t.localPath.isEmpty())
                QFile::remove(t.localPath);
        }
        items.clear();
    }
    ~Prefetched() { clear(); }
};

OrderUpload::OrderUpload(cFTP &ftp, std::atomic<bool> &stop, const std::atomic<bool> &cancelRequested,
                         Connection connection, QObject *parent)
    : QObject(parent)
    , m_ftp(ftp)
    , m_stop(stop)
    , m_cancel(cancelRequested)
    , m_connection(std::move(connection))
    , m_prefetched(std::make_unique<Prefetched>())
{
    // DirectConnection runs the lambda in the thread that emits, during FTPUploadFile. Events
    // without view, or outside a photo's upload (m_currentFile -1), are dropped. blockObserver
    // sees every block, but fileProgress only fires when the whole percent changes: 512 of 2048
    // gives 25, and a total of 0 counts as 100.
    connect(&m_ftp, &cFTP::FileTransferProgress, this,
            [this](double current, double total, bool view) {
                if (!view || m_currentFile < 0)
                    return;
                if (blockObserver)
                    blockObserver(m_currentFile, qint64(current));
                const int percent = total > 0 ? int(current * 100.0 / total) : 100;
                if (percent == m_lastPercent)
                    return;
                m_lastPercent = percent;
                emit fileProgress(m_currentFile, qint64(current), qint64(total));
            },
            Qt::DirectConnection);
}

// Defined here, where Prefetched is complete, as the unique_ptr member requires; destroying it
// waits for and removes prefetched thumbnails.
OrderUpload::~OrderUpload() = default;

// Starts ThumbnailsAhead + 1 thumbnails at most (k runs to ThumbnailsAhead inclusive), the same
// window fillAhead keeps for the first file.
void OrderUpload::prefetchThumbnails(const QList<FileEntry> &files, const QColor &background)
{
    m_prefetched->clear();
    for (int k = 0; k < files.size() && k <= ThumbnailsAhead; ++k)
        m_prefetched->items.emplace_back(files[k].localPath,
                                         std::async(std::launch::async, &Thumb::make, files[k].localPath, background));
}

// Waits reconnectPauseMs in 20 ms steps, checking for a cancel each step, then reopens the
// connection and enters the folder holding serverPath; NoFolder means the connection opened but
// the folder could not be entered.
OrderUpload::Reconnect OrderUpload::reconnectTo(const QString &serverPath)
{
    // a short pause lets a dropped network come back; a cancel ends it at once
    for (int waited = 0; waited < m_connection.reconnectPauseMs && !m_cancel.load(); waited += 20)
        QThread::msleep(20);
    m_ftp.SetModePassive();
    m_ftp.SetTransferBinary();
    if (!m_ftp.OpenConnection(m_connection.server, m_connection.port, m_connection.user, m_connection.password))
        return Reconnect::NoConnection;
    return m_ftp.setMultDirectory(folderOf(serverPath)) ? Reconnect::Ok : Reconnect::NoFolder;
}

OrderUpload::Retry OrderUpload::afterFailure(const QString &serverPath)
{
    if (m_cancel.load())
        return Retry::Cancelled;
    // the client stops by itself when it cannot open a remote file; that is retried like any
    // failed transfer (a user's cancel sets both flags)
    m_stop.store(false);
    // Checked again because a cancel set after the first check would otherwise be lost when stop
    // was cleared.
    if (m_cancel.load()) {
        m_stop.store(true);
        return Retry::Cancelled;
    }
    Reconnect last = Reconnect::NoConnection;
    // Only the last try decides: a failed open gives ConnectionLost, a missing folder gives Fatal;
    // with no tries at all the result is ConnectionLost.
    for (int t = 0; t < ReconnectTries; ++t) {
        if (m_cancel.load())
            return Retry::Cancelled;
        last = reconnectTo(serverPath);
        if (last == Reconnect::Ok)
            return Retry::Again;
    }
    return last == Reconnect::NoConnection ? Retry::ConnectionLost : Retry::Fatal;
}

// Walks root, day, kind and temporary folder one level at a time; the first level that cannot be
// entered is named in *error.
bool OrderUpload::enterOrderFolder(const Order &order, QString *error)
{
    const QStringList levels = {order.ftpUploadRoot, order.serverDate, UploadNaming::kindFolderName(order.orderKind),
                                order.tempFolderName};
    for (const QString &level : levels) {
        if (!m_ftp.SetFTPDirectory(level)) {
            *error = changeError(level);
            return false;
        }
    }
    return true;
}

// Compared in lower case; a number is inserted before the extension: with "/a/IMG.jpg" taken,
// "/a/img.JPG" becomes "/a/img_2.JPG", then "_3". A dot before the last slash is no extension:
// "/v1.2/file" becomes "/v1.2/file_2".
QString OrderUpload::uniqueServerPath(const QString &path, QSet<QString> &used) const
{
    // two files of one order with the same cleaned name: the second is numbered rather than
    // taken for the first one already on the server
    QString candidate = path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype cut = dot > slash ? dot : path.size();
    for (int n = 2; used.contains(candidate.toLower()); ++n)
        candidate = path.left(cut) + u'_' + QString::number(n) + path.mid(cut);
    used.insert(candidate.toLower());
    return candidate;
}

OrderUpload::Result OrderUpload::uploadOrderFiles(const Order &order)
{
    Result result;
    // Entries of files not reached stay empty when the upload ends early.
    result.serverPaths.resize(order.files.size());
    m_thumbFolders.clear();
    const QString kind = UploadNaming::kindFolderName(order.orderKind);

    // Returns result by value, so an early end still carries the paths set so far and the chosen
    // temporary folder.
    const auto fail = [&](End end, const QString &error) {
        result.end = end;
        result.error = error;
        return result;
    };

    // the day and the kind folder, made when missing
    if (!m_ftp.SetFTPDirectory(order.ftpUploadRoot))
        return fail(End::FolderError, changeError(order.ftpUploadRoot));
    for (const QString &level : {order.serverDate, kind}) {
        if (m_ftp.SetFTPDirectory(level))
            continue;
        if (!m_ftp.CreateFTPDirectory(level))
            return fail(End::FolderError, createError(level));
        if (!m_ftp.SetFTPDirectory(level))
            return fail(End::FolderError, changeError(level));
    }

    // the order's temporary folder: a resumed order goes on in its own
    const QString kindFolder = m_ftp.GetFTPDirectory();
    QString temp;
    if (!order.tempFolderName.isEmpty() && m_ftp.SetFTPDirectory(order.tempFolderName)) {
        temp = order.tempFolderName;
    } else {
        m_ftp.SetFTPDirectory(kindFolder);
        // The first numbered name whose folder can be created is used; none of
        // 1..TempFolderNumbers gives a FolderError.
        for (int n = 1; n <= TempFolderNumbers && temp.isEmpty(); ++n) {
            const QString name = UploadNaming::tempFolderName(order.customerName, order.adscode, n);
            if (m_ftp.CreateFTPDirectory(name))
                temp = name;
        }
        if (temp.isEmpty())
            return fail(End::FolderError, u"임시폴더 생성 에러"_s);
        if (!m_ftp.SetFTPDirectory(temp))
            return fail(End::FolderError, u"임시폴더 변경 에러"_s);
    }
    result.tempFolderName = temp;
    emit tempFolderChosen(temp);
    // A copy with the chosen temporary folder, so enterOrderFolder finds it for every file.
    Order here = order;
    here.tempFolderName = temp;

    if (m_stop.load() && m_cancel.load())
        return fail(End::Cancelled, {});

    // thumbnails are made ahead on threads of their own; the local ones not sent are removed
    std::deque<std::future<Thumb>> ahead;
    int nextThumb = 0;
    // thumbnails started before the upload are taken when they are this order's first ones
    if (!m_prefetched->items.empty()
        && (order.files.isEmpty() || m_prefetched->items.front().first != order.files.first().localPath))
        m_prefetched->clear();
    // Keeps thumbnails started for files up to current + ThumbnailsAhead, taking matching
    // prefetched futures first. With ThumbnailsAhead 2, k 0 queues files 0 to 2 and each later k
    // adds one; ahead.front() is therefore always file k's thumbnail.
    const auto fillAhead = [&](int current) {
        while (nextThumb < order.files.size() && nextThumb <= current + ThumbnailsAhead) {
            auto &early = m_prefetched->items;
            if (!early.empty() && early.front().first == order.files[nextThumb].localPath) {
                ahead.push_back(std::move(early.front().second));
                early.pop_front();
            } else {
                ahead.push_back(std::async(std::launch::async, &Thumb::make, order.files[nextThumb].localPath,
                                           order.thumbnailBackground));
            }
            ++nextThumb;
        }
    };
    // Its destructor runs on every return, waiting for the thumbnails not used and deleting their
    // local JPEGs.
    struct Leftovers
    {
        std::deque<std::future<Thumb>> &ahead;
        ~Leftovers()
        {
            for (auto &f : ahead) {
                const Thumb t = f.get();
                if (!t.localPath.isEmpty())
                    QFile::remove(t.localPath);
            }
        }
    } leftovers{ahead};

    QSet<QString> usedPaths;
    for (int k = 0; k < order.files.size(); ++k) {
        const FileEntry &entry = order.files[k];
        if (m_cancel.load())
            return fail(End::Cancelled, {});
        fillAhead(k);

        QString error;
        // Each file starts again from the root, since the previous file may have left the client
        // in a subfolder, the thumbnail tree or a reconnected session.
        if (!enterOrderFolder(here, &error))
            return fail(End::FolderError, error);
        const QString sizeFolder = UploadNaming::sizeFolderName(entry.sizeName, entry.nonStandardWidth,
                                                                entry.nonStandardHeight, entry.nonStandardUnit);
        const QString sub = UploadNaming::subFolderName(order.orderKind, entry.localPath, entry.folderPart, sizeFolder);
        if (!sub.isEmpty() && !m_ftp.SetFTPDirectory(sub)) {
            if (!m_ftp.CreateFTPDirectory(sub))
                return fail(End::FolderError, createError(sub));
            if (!m_ftp.SetFTPDirectory(sub))
                return fail(End::FolderError, changeError(sub));
        }
        const QString fileName =
            UploadNaming::serverFileName(order.orderKind, entry.localPath, order.orderSerial, entry.sizeName,
                                         entry.optionCode, entry.quantity, entry.coating, k + 1);
        const QString serverPath = uniqueServerPath(m_ftp.GetFTPDirectory() + u'/' + fileName, usedPaths);
        result.serverPaths[k] = serverPath;

        // the thumbnail
        emit fileState(k, int(TransmissionRow::State::Making), {});
        // Blocks until this file's thumbnail has been drawn and saved.
        Thumb thumb = ahead.front().get();
        ahead.pop_front();
        emit preview(k, thumb.image, thumb.drawn);
        if (!thumb.localPath.isEmpty()) {
            const QString thumbPath = UploadNaming::thumbnailPath(serverPath);
            const QString thumbFolder = folderOf(thumbPath);
            // Each thumbnail folder is created once per order from the upload root; a failed
            // creation surfaces through the upload loop below.
            if (!m_thumbFolders.contains(thumbFolder)) {
                m_ftp.SetFTPDirectory(order.ftpUploadRoot);
                m_ftp.CreateMultDirectory(thumbFolder);
                m_thumbFolders.insert(thumbFolder);
            }
            // Uploads until the server holds the JPEG's exact size, or ThumbnailAttempts uploads;
            // a successful upload is checked again by the loop condition.
            for (int attempt = 0; attempt < ThumbnailAttempts && qint64(m_ftp.GetFTPFileSize(thumbPath)) != thumb.size;
                 ++attempt) {
                if (m_ftp.FTPUploadFile(thumb.localPath, thumbPath, false, quint32(thumb.size)))
                    continue;
                const Retry next = afterFailure(thumbPath);
                if (next == Retry::Again)
                    continue;
                QFile::remove(thumb.localPath);
                if (next == Retry::Cancelled)
                    return fail(End::Cancelled, {});
                if (next == Retry::ConnectionLost)
                    return fail(End::ConnectionLost, {});
                result.fatalMessage = m_ftp.GetLastErrorMessage() + FatalSuffix;
                emit fileState(k, int(TransmissionRow::State::Failed), m_ftp.GetLastErrorMessage());
                return fail(End::Fatal, u"error"_s);
            }
            // a thumbnail that would not go is given up: the photo matters, not its picture
            QFile::remove(thumb.localPath);
        }

        // the file
        emit fileState(k, int(TransmissionRow::State::Sending), {});
        const QFileInfo local(entry.localPath);
        // A photo missing or resized since it was queued ends the order as Fatal before anything
        // is sent.
        if (!local.exists() || local.size() != qint64(entry.sizeBytes)) {
            const QString why = u"ReadLocalFile error code: 0 Message: the photo is gone or changed since it was queued: "_s
                + entry.localPath;
            result.fatalMessage = why + FatalSuffix;
            emit fileState(k, int(TransmissionRow::State::Failed), why);
            return fail(End::Fatal, u"error"_s);
        }
        const qint64 size = local.size();
        bool sent = false;
        // The server size is read before each upload, so a photo already complete there is not
        // sent again. attempts reaching FileAttempts stops before another upload: with 3, checks 0
        // to 2 may upload and check 3 only verifies.
        for (int attempts = 0;; ++attempts) {
            const qint64 there = m_ftp.GetFTPFileSize(serverPath);
            // an empty photo is sent once: a missing file also reads as 0
            if (there == size && (size > 0 || attempts > 0)) {
                sent = true;
                break;
            }
            if (attempts == FileAttempts || m_cancel.load())
                break;
            // The server's size is reported as the starting point while it is below the local
            // size, otherwise 0.
            emit fileSending(k, serverPath, there < size ? there : 0);
            // Set only around the transfer, with the percent reset so the first progress of this
            // file is always emitted.
            m_currentFile = k;
            m_lastPercent = -1;
            const bool ok = m_ftp.FTPUploadFile(entry.localPath, serverPath, true, quint32(entry.sizeBytes));
            m_currentFile = -1;
            if (ok)
                continue;
            const Retry next = afterFailure(serverPath);
            if (next == Retry::Again)
                continue;
            if (next == Retry::Cancelled)
                return fail(End::Cancelled, {});
            emit fileState(k, int(TransmissionRow::State::Failed), m_ftp.GetLastErrorMessage());
            if (next == Retry::ConnectionLost)
                return fail(End::ConnectionLost, {});
            result.fatalMessage = m_ftp.GetLastErrorMessage() + FatalSuffix;
            return fail(End::Fatal, u"error"_s);
        }
        // The loop ran out of attempts or saw a cancel; a cancel wins, anything else is Fatal with
        // the client's last message.
        if (!sent) {
            if (m_cancel.load())
                return fail(End::Cancelled, {});
            emit fileState(k, int(TransmissionRow::State::Failed), m_ftp.GetLastErrorMessage());
            result.fatalMessage = m_ftp.GetLastErrorMessage() + FatalSuffix;
            return fail(End::Fatal, u"error"_s);
        }
        // Emitted only after the server size matched the local size.
        emit fileVerified(k, serverPath);
        emit fileState(k, int(TransmissionRow::State::Sent), {});
    }
    return result;
}
