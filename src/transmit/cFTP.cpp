/*
 * An FTP client on libcurl that keeps one control connection alive between requests in a multi
 * handle of its own. It also tracks the working directory itself, because libcurl is told never to
 * change directory. Each operation resolves its path against that directory and encodes it in code
 * page 949. It then runs one request through begin() and perform(), while onReply collects the
 * server's replies for error texts and reply checks. Uploads and downloads move data in BlockSize
 * blocks through callbacks that emit progress and watch the shared stop flag. OpenConnection must
 * succeed before any other call works, and the mode and type setters take effect on the next
 * request.
 */
#include "transmit/cFTP.h"

#include "transmit/FtpListing.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kWireCodec = "windows-949";   // ICU's "CP949" is EUC-KR and loses syllables
constexpr const char *kAgent = "Quillaro_Client";
// Used by FTPUploadFile: a file is opened again at most this often, and only while no byte of it
// has been read.
constexpr int kRemoteOpenAttempts = 6;
// The lab's program set no time-outs; without them a dead network hangs a run for good.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kReplyTimeoutSeconds = 120;
constexpr long kStalledSeconds = 120;   // a transfer that moves nothing for this long has failed
constexpr qint64 kStalledCancelMs = 1000;   // a block this late ends at once on a cancel
// Caps libcurl's own error text; kReplyLimit caps a server reply quoted in an error.
constexpr qsizetype kMessageLimit = 256;
constexpr int kPollMs = 10;   // longest wait of the request loop without news from a socket
constexpr qsizetype kReplyLimit = 2048;

void initLibrary()
{
    // call_once makes the global libcurl set-up run a single time, however many objects or threads
    // open handles.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An absolute "/" path with "." and ".." resolved; ".." stops at the root.
QString normalizePath(const QString &path)
{
    // "/a/./b/../c" gives "/a/c", "/../x" gives "/x", and an empty path gives "/".
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"."_s)
            continue;
        if (part == u".."_s) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return u"/"_s + parts.join(u'/');
}

quint32 clamp32(qint64 size)
{
    // A missing file's -1 becomes 0, and sizes past 4294967295 are held at the quint32 maximum, as
    // cDirItem::FileSize describes.
    if (size <= 0)
        return 0;
    return size > qint64(std::numeric_limits<quint32>::max()) ? std::numeric_limits<quint32>::max() : quint32(size);
}

QStringList levels(const QString &path)
{
    // Backslashes count as separators and empty parts are dropped: "a\b//c" gives a, b, c.
    QString p = path;
    p.replace(u'\\', u'/');
    return p.split(u'/', Qt::SkipEmptyParts);
}

}  // namespace

// State shared by the public methods and the static libcurl callbacks, which reach it through
// their user pointers. stop refers to the caller's flag, so that flag must outlive the object.
struct cFTP::Private
{
    Private(cFTP *owner, std::atomic<bool> &flag)
        : q(owner)
        , stop(flag)
    {
    }

    cFTP *q;
    std::atomic<bool> &stop;
    CURL *curl = nullptr;
    CURLM *multi = nullptr;   // holds the connection between requests
    // Set only after OpenConnection's PWD succeeds and cleared by closeHandle; ready() checks it.
    bool connected = false;
    bool passive = false;   // active until set, as the lab's program started
    bool binary = false;    // ASCII until set
    QByteArray host;        // as it goes into the URL
    quint16 port = 0;
    QByteArray user;
    QByteArray password;
    // Absolute and normalized; every relative path is resolved against it, since the server's own
    // directory is never changed.
    QString cwd;
    QString lastError;
    cDirList directory;
    // Grows by one for each server greeting, so connectionsOpened shows how many control
    // connections libcurl opened.
    int connections = 0;

    // replies of the request under way
    QByteArray replyLines;
    QByteArray lastReply;
    QList<QByteArray> replies;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Both handles are made or neither is. A failure leaves the "InternetOpen" text, which ready()
    // then leaves in place.
    bool openHandle()
    {
        initLibrary();
        curl = curl_easy_init();
        multi = curl ? curl_multi_init() : nullptr;
        if (curl && !multi) {
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
        if (!curl)
            setError(u"InternetOpen"_s, CURLE_FAILED_INIT, QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
        return curl != nullptr;
    }

    // Clearing connected and cwd makes ready() fail until the next OpenConnection.
    void closeHandle()
    {
        if (multi)
            curl_multi_cleanup(multi);   // says QUIT and closes the connection
        if (curl)
            curl_easy_cleanup(curl);
        multi = nullptr;
        curl = nullptr;
        connected = false;
        cwd.clear();
    }

    void setError(const QString &operation, long code, const QString &message)
    {
        // Each failure overwrites the text, so only the latest one is kept.
        lastError = operation + u" error code: "_s + QString::number(code) + u" Message: "_s + message;
    }

    // The failure of the last perform: the server's refusal when it refused, else libcurl's reason.
    void setCurlError(const QString &operation, CURLcode code)
    {
        long reply = 0;
        // The code of the last reply. A code of 400 or more means the server refused, and its own
        // words are then more useful than libcurl's.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
        QString message;
        if (reply >= 400 && !lastReply.isEmpty()) {
            message = decode(lastReply).left(kReplyLimit);
        } else {
            // perform() clears the buffer, so text left from an earlier request is never reported.
            message = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
            message = message.trimmed().left(kMessageLimit);
        }
        setError(operation, code, message);
    }

    std::optional<QByteArray> encode(const QString &text) const
    {
        QStringEncoder encoder(kWireCodec);
        QByteArray bytes = encoder.encode(text);
        // A character outside code page 949 yields nothing rather than a substituted byte, so a
        // wrong name is never sent.
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    }

    QString decode(const QByteArray &bytes) const
    {
        QStringDecoder decoder(kWireCodec);
        return decoder.decode(bytes);
    }

    QString resolve(const QString &path) const
    {
        // With cwd "/a", "b" gives "/a/b" and "/x/../y" gives "/y".
        return normalizePath(path.startsWith(u'/') ? path : cwd + u'/' + path);
    }

    // The path on the wire, or nothing (with the error text set) for a name that cannot travel:
    // one not in code page 949, or one carrying line breaks that would end the command.
    std::optional<QByteArray> wirePath(const QString &operation, const QString &absolute, bool quiet = false)
    {
        // A NUL is refused along with CR and LF.
        if (absolute.contains(u'\r') || absolute.contains(u'\n') || absolute.contains(QChar(0))) {
            if (!quiet)
                setError(operation, CURLE_URL_MALFORMAT, u"a name may not hold line breaks: "_s + absolute);
            return std::nullopt;
        }
        auto bytes = encode(absolute);
        if (!bytes && !quiet)
            setError(operation, CURLE_URL_MALFORMAT, u"the name cannot be written in code page 949: "_s + absolute);
        return bytes;
    }

    QByteArray baseUrl() const
    {
        // host already has brackets around an IPv6 literal.
        return "ftp://" + host + ':' + QByteArray::number(port) + '/';
    }

    // "%2F" makes the path absolute rather than relative to the login directory.
    QByteArray url(const QByteArray &absolute, bool asDirectory) const
    {
        QByteArray u = baseUrl() + "%2F" + absolute.mid(1).toPercentEncoding("/");
        if (asDirectory && !u.endsWith('/'))
            u += '/';
        return u;
    }

    bool ready(const QString &operation)
    {
        if (!curl)
            return false;   // the handle could not be made; the text says "InternetOpen"
        if (!connected) {
            setError(operation, CURLE_COULDNT_CONNECT, u"not connected"_s);
            return false;
        }
        return true;
    }

    // libcurl hands each reply line to this header callback. A line "NNN-" continues a reply, and
    // "NNN " ends it and files the whole reply in replies.
    static size_t onReply(char *data, size_t size, size_t count, void *user)
    {
        auto *d = static_cast<Private *>(user);
        const QByteArray line(data, qsizetype(size * count));
        d->replyLines += line;
        // a reply ends with its line "NNN " (the lines of a longer reply come before it)
        if (line.size() >= 4 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2])) && line[3] == ' ') {
            d->lastReply = d->replyLines.trimmed();
            d->replies.append(d->lastReply);
            d->replyLines.clear();
            if (line.startsWith("220"))
                ++d->connections;   // the server's greeting opens each control connection
        }
        return size * count;
    }

    // Resets the handle (its connection stays open) for one request on `address`.
    void begin(const QByteArray &address)
    {
        // The reset clears every option, so each request sets all of them again and nothing from
        // the last one carries over. NOBODY, UPLOAD, APPEND, QUOTE and custom verbs would
        // otherwise leak into it.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Private::onReply);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // every command names its full path: the server's own working directory never matters
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // "-" selects active mode on the default interface's address; a null value leaves libcurl
        // in passive mode.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, passive ? nullptr : "-");
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
        // Together with LOW_SPEED_TIME: under one byte a second for kStalledSeconds fails the
        // transfer.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        if (qEnvironmentVariableIsSet("QUILLARO_FTP_TRACE"))
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    }

    CURLcode perform()
    {
        // Reset so that replies and error text describe this request alone.
        errorBuffer[0] = 0;
        replyLines.clear();
        lastReply.clear();
        replies.clear();
        // The request runs on a multi handle of our own rather than curl_easy_perform: the easy
        // loop of libcurl 7.88 waits up to a second whenever a passive data connection is set
        // up before the server's reply has arrived; a short poll keeps that wait short.
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        int running = 1;
        CURLMcode mc = CURLM_OK;
        // Runs until the easy handle is finished or the multi handle itself fails.
        while (running && mc == CURLM_OK) {
            mc = curl_multi_perform(multi, &running);
            if (running && mc == CURLM_OK)
                mc = curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
        CURLcode rc = mc == CURLM_OK ? CURLE_OK : CURLE_FAILED_INIT;
        int left = 0;
        // curl_multi_perform reports only multi-level errors; the transfer's own result arrives in
        // the DONE message.
        while (CURLMsg *m = curl_multi_info_read(multi, &left)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == curl)
                rc = m->data.result;
        }
        // Removing the handle lets the next request add it again; the connection stays in the
        // multi handle's cache.
        curl_multi_remove_handle(multi, curl);
        return rc;
    }

    static size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

    // Commands without data, one after the other; false when the server refuses one (the text
    // then carries the first refusal).
    bool command(const QString &operation, const QList<QByteArray> &commands)
    {
        // The root URL with NOBODY makes libcurl log in if needed and run the quoted commands
        // without any transfer.
        begin(baseUrl());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::discard);
        // "*": libcurl goes on after a refusal instead of closing the connection (it would
        // reconnect for every folder that already exists); the replies are judged here.
        curl_slist *list = nullptr;
        for (const QByteArray &c : commands)
            list = curl_slist_append(list, ('*' + c).constData());
        curl_easy_setopt(curl, CURLOPT_QUOTE, list);
        const CURLcode rc = perform();
        curl_slist_free_all(list);
        if (rc != CURLE_OK) {
            setCurlError(operation, rc);
            return false;
        }
        // nothing follows the commands: their replies are the last ones
        if (replies.size() < commands.size()) {
            setError(operation, CURLE_QUOTE_ERROR, u"the server did not answer"_s);
            return false;
        }
        for (qsizetype i = replies.size() - commands.size(); i < replies.size(); ++i) {
            // The three-digit code decides: 4xx and 5xx are refusals.
            if (replies[i].left(3).toInt() >= 400) {
                setError(operation, CURLE_QUOTE_ERROR, decode(replies[i]).left(kReplyLimit));
                return false;
            }
        }
        return true;
    }

    // The size of a remote file in bytes; -1 when it is missing or not a file.
    qint64 remoteSize(const QByteArray &absolute)
    {
        // With NOBODY on a file URL libcurl asks for the size; the length stays -1 when the server
        // gives none.
        begin(url(absolute, false));
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::discard);   // libcurl's "Content-Length:" lines
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);   // a size counts bytes
        if (perform() != CURLE_OK)
            return -1;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return length;
    }

    // ---- uploads

    struct Upload
    {
        Private *d = nullptr;
        QIODevice *file = nullptr;
        qint64 length = 0;   // of the local file
        qint64 offset = 0;   // where this transfer starts (the server's size when resuming)
        qint64 done = 0;     // bytes handed over, from offset
        bool blocks = true;  // block-wise with progress and stop flag
        bool view = false;
        QByteArray block;
        // How much of block has already been copied to libcurl.
        qint64 blockPos = 0;
        bool started = false;
        bool cancelled = false;
        bool readFailed = false;
        // True while the block being sent is shorter than BlockSize, the last part of the file; a
        // failure then reports "InternetWriteFile2".
        bool inRemainder = false;
        // Restarted on each read callback and invalid before the first one.
        QElapsedTimer sinceRead;
    };

    // Serves libcurl slice by slice from the current block and reads the next block only when this
    // one is used up. For a file of two and a half blocks from offset 0, progress is emitted after
    // each full block. The half block is counted on the next call, which then finds nothing left
    // and returns 0, ending the file.
    static size_t onRead(char *buffer, size_t size, size_t count, void *user)
    {
        auto *u = static_cast<Upload *>(user);
        u->started = true;
        u->sinceRead.start();
        if (u->blockPos == u->block.size()) {
            // the previous block is with libcurl, which sends it before asking for more
            const bool wasFull = u->block.size() == BlockSize;
            u->done += u->block.size();
            u->block.clear();
            u->blockPos = 0;
            if (wasFull && u->blocks)
                emit u->d->q->FileTransferProgress(double(u->offset + u->done), double(u->length), u->view);
            // Bytes of the local file still unread after offset plus what was handed over.
            const qint64 left = u->length - u->offset - u->done;
            if (left <= 0)
                return 0;
            if (u->blocks && u->d->stop.load()) {
                // end the file here rather than abort: the server then keeps every byte sent
                // and the connection stays up
                u->cancelled = true;
                return 0;
            }
            u->block.resize(qsizetype(std::min(left, BlockSize)));
            const qint64 got = u->file->read(u->block.data(), u->block.size());
            // A short read aborts the transfer, and readFailed makes the caller report the local
            // file rather than the server.
            if (got != u->block.size()) {
                u->readFailed = true;
                return CURL_READFUNC_ABORT;
            }
            u->inRemainder = got < BlockSize;
        }
        // No more than libcurl asked for; the rest of the block waits for the next call.
        const size_t n = std::min(size * count, size_t(u->block.size() - u->blockPos));
        std::memcpy(buffer, u->block.constData() + u->blockPos, n);
        u->blockPos += qint64(n);
        return n;
    }

    // The stop flag also ends a transfer whose block has been stuck on a stalled connection.
    static int onUploadProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *u = static_cast<Upload *>(user);
        // Only a read silent for over kStalledCancelMs is cut off here. A moving transfer stops at
        // the next block boundary in onRead, which ends the file cleanly.
        if (u->blocks && !u->cancelled && u->d->stop.load() && u->sinceRead.isValid()
            && u->sinceRead.hasExpired(kStalledCancelMs)) {
            u->cancelled = true;
            return 1;
        }
        return 0;
    }

    CURLcode sendFile(const QByteArray &absolute, Upload &u)
    {
        begin(url(absolute, false));
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Private::onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &u);
        // With an offset the server appends to its shorter copy; without one the file is written
        // from the start.
        curl_easy_setopt(curl, CURLOPT_APPEND, u.offset > 0 ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Private::onUploadProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &u);
        return perform();
    }

    // ---- downloads

    struct Download
    {
        Private *d = nullptr;
        QIODevice *file = nullptr;
        qint64 size = 0;       // expected, from the server
        qint64 written = 0;
        bool blocks = true;
        bool view = false;
        QByteArray block;
        bool started = false;
        bool writeFailed = false;
        bool cancelled = false;
    };

    // Without blocks, data is written straight through. With blocks it is buffered, and each full
    // BlockSize is written with progress and a stop check after it. Less than a block stays in
    // block for the caller to write after its size check. Returning fewer bytes than n makes
    // libcurl fail the transfer.
    static size_t onData(char *data, size_t size, size_t count, void *user)
    {
        auto *w = static_cast<Download *>(user);
        w->started = true;
        const size_t n = size * count;
        if (!w->blocks) {
            if (w->file->write(data, qint64(n)) != qint64(n)) {
                w->writeFailed = true;
                return 0;
            }
            w->written += qint64(n);
            return n;
        }
        w->block.append(data, qsizetype(n));
        while (w->block.size() >= BlockSize) {
            if (w->file->write(w->block.constData(), BlockSize) != BlockSize) {
                w->writeFailed = true;
                return 0;
            }
            w->block.remove(0, BlockSize);
            w->written += BlockSize;
            emit w->d->q->FileTransferProgress(double(w->written), double(w->size), w->view);
            if (w->d->stop.load()) {
                w->cancelled = true;
                return 0;   // the caller drops what arrived
            }
        }
        return n;
    }

    // The stop flag also ends a download waiting for its next block on a stalled connection.
    static int onDownloadProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // Unlike uploads there is no stall timer: any progress call with the stop flag set
        // cancels.
        auto *w = static_cast<Download *>(user);
        if (w->blocks && w->d->stop.load()) {
            w->cancelled = true;
            return 1;
        }
        return 0;
    }

    CURLcode receiveFile(const QByteArray &absolute, Download &w)
    {
        begin(url(absolute, false));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &w);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Private::onDownloadProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &w);
        return perform();
    }

    // ---- listings

    static size_t onListing(char *data, size_t size, size_t count, void *user)
    {
        static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
        return size * count;
    }
};

cFTP::cFTP(std::atomic<bool> &stopFlag, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this, stopFlag))
{
    // When this fails, every operation returns false and the text says "InternetOpen".
    d->openHandle();
}

cFTP::~cFTP()
{
    d->closeHandle();
}

// The four setters only store a choice, which begin() applies to each later request.
void cFTP::SetModePassive()
{
    d->passive = true;
}

void cFTP::SetModeActive()
{
    d->passive = false;
}

void cFTP::SetTransferBinary()
{
    d->binary = true;
}

void cFTP::SetTransferASCII()
{
    d->binary = false;
}

bool cFTP::OpenConnection(const QString &sServer, const QString &sPort, const QString &sUser, const QString &sPassword)
{
    const QString operation = u"InternetConnect"_s;
    // Any earlier connection is closed first, so a failed open leaves the object unconnected.
    CloseConnection();
    if (!d->curl)
        return false;
    bool portOk = false;
    const quint16 port = sPort.trimmed().toUShort(&portOk);
    const QString server = sServer.trimmed();
    // Characters that would change what the URL means.
    static const QString forbidden = u" \t\r\n/@?#%\\"_s;
    const bool hostOk = !server.isEmpty()
        && std::none_of(server.cbegin(), server.cend(), [](QChar c) { return forbidden.contains(c); });
    const auto user = d->encode(sUser);
    const auto password = d->encode(sPassword);
    if (!portOk || port == 0 || !hostOk) {
        d->setError(operation, CURLE_URL_MALFORMAT, u"bad server address: "_s + server + u':' + sPort.trimmed());
        return false;
    }
    if (!user || !password || user->contains('\0') || password->contains('\0')) {
        d->setError(operation, CURLE_LOGIN_DENIED, u"the account cannot be written in code page 949"_s);
        return false;
    }
    // A ':' marks an IPv6 literal, which must be bracketed in a URL.
    d->host = server.contains(u':') ? '[' + server.toLatin1() + ']' : server.toUtf8();
    d->port = port;
    d->user = *user;
    d->password = *password;

    // PWD is the first request, so libcurl connects and logs in here; a refusal leaves connected
    // false.
    if (!d->command(operation, {QByteArrayLiteral("PWD")}))
        return false;
    d->connected = true;
    // "/" stays the directory unless a 257 reply names an absolute path.
    d->cwd = u"/"_s;
    // 257 "/home/dir" is the current directory.  ("" stands for " inside the name)
    for (const QByteArray &reply : std::as_const(d->replies)) {
        if (!reply.startsWith("257"))
            continue;
        // The name runs from the first quote to the next single quote, with doubled quotes folded:
        // 257 "/a""b" gives /a"b.
        const qsizetype open = reply.indexOf('"');
        if (open < 0)
            continue;
        QByteArray name;
        for (qsizetype i = open + 1; i < reply.size(); ++i) {
            if (reply[i] == '"') {
                if (i + 1 < reply.size() && reply[i + 1] == '"') {
                    name += '"';
                    ++i;
                    continue;
                }
                break;
            }
            name += reply[i];
        }
        if (name.startsWith('/'))
            d->cwd = normalizePath(d->decode(name));
    }
    return true;
}

bool cFTP::CloseConnection()
{
    // The handle is made anew, so the object can connect again; the result is always true.
    if (d->curl) {
        d->closeHandle();
        d->openHandle();
    }
    return true;
}

bool cFTP::SetFTPDirectory(const QString &sDir)
{
    const QString operation = u"FtpSetCurrentDirectory"_s;
    if (!d->ready(operation))
        return false;
    // CWD checks that the folder exists on the server; cwd changes only when it does.
    const QString target = d->resolve(sDir);
    const auto wire = d->wirePath(operation, target);
    if (!wire || !d->command(operation, {"CWD " + *wire}))
        return false;
    d->cwd = target;
    return true;
}

QString cFTP::GetFTPDirectory()
{
    if (!d->ready(u"FtpGetCurrentDirectory"_s))
        return {};
    // Never more than 1024 characters.
    return d->cwd.left(1024);
}

bool cFTP::CreateFTPDirectory(const QString &sDirectory)
{
    const QString operation = u"CreateFTPDirectory"_s;
    if (!d->ready(operation))
        return false;
    const auto wire = d->wirePath(operation, d->resolve(sDirectory));
    return wire && d->command(operation, {"MKD " + *wire});
}

bool cFTP::RemoveFTPDirectory(const QString &sDirectory)
{
    const QString operation = u"RemoveFTPDirectory"_s;
    if (!d->ready(operation))
        return false;
    const auto wire = d->wirePath(operation, d->resolve(sDirectory));
    return wire && d->command(operation, {"RMD " + *wire});
}

void cFTP::CreateMultDirectory(const QString &sDir)
{
    // Levels are taken from the current directory and each is created, then entered; failures are
    // ignored. When a level exists, lastError may still hold the MKD refusal after everything
    // worked.
    for (const QString &level : levels(sDir)) {
        CreateFTPDirectory(level);   // fails when the level exists
        SetFTPDirectory(level);
    }
}

bool cFTP::setMultDirectory(const QString &sDir)
{
    // It starts from the root and stops at the first level that cannot be entered, leaving cwd at
    // the last one entered.
    if (!SetFTPDirectory(u"/"_s))
        return false;
    for (const QString &level : levels(sDir)) {
        if (!SetFTPDirectory(level))
            return false;
    }
    return true;
}

bool cFTP::DeleteFTPFile(const QString &sRemote)
{
    const QString operation = u"DeleteFTPFile"_s;
    if (!d->ready(operation))
        return false;
    const auto wire = d->wirePath(operation, d->resolve(sRemote));
    return wire && d->command(operation, {"DELE " + *wire});
}

bool cFTP::RenameFTPFile(const QString &sExisting, const QString &sNewName)
{
    const QString operation = u"RenameFTPFile"_s;
    if (!d->ready(operation))
        return false;
    const auto from = d->wirePath(operation, d->resolve(sExisting));
    const auto to = from ? d->wirePath(operation, d->resolve(sNewName)) : std::nullopt;
    // Both commands run in one request on one connection, in order. The second name is only
    // encoded when the first one could be.
    return from && to && d->command(operation, {"RNFR " + *from, "RNTO " + *to});
}

quint32 cFTP::GetFTPFileSize(const QString &sFile)
{
    // Not connected, an unencodable name, or a missing file all give 0, just like an empty file,
    // and set no error text.
    if (!d->curl || !d->connected)
        return 0;
    const auto wire = d->wirePath(QString(), d->resolve(sFile.trimmed()), true);
    return wire ? clamp32(d->remoteSize(*wire)) : 0;
}

// FileByte is the byte count the caller expects; the transfer fails unless the bytes sent match
// it.
bool cFTP::FTPUploadFile(const QString &sLocal, const QString &sRemote, bool bProgressbarView, quint32 FileByte)
{
    const QString local = sLocal.trimmed();
    const QString remote = sRemote.trimmed();
    if (local.isEmpty() || remote.isEmpty())
        return false;
    const QString openOperation = u"FtpOpenFile:PutFile"_s;
    if (!d->curl)
        return false;

    // The local file first: opening the remote one for writing would empty it.
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        d->setError(u"ReadLocalFile"_s, 0, file.errorString() + u": "_s + local);
        return false;
    }
    const auto wire = d->wirePath(openOperation, d->resolve(remote));
    if (!wire || !d->ready(openOperation)) {
        d->stop.store(true);
        return false;
    }

    Private::Upload u;
    u.d = d.get();
    u.file = &file;
    u.length = file.size();
    u.view = bProgressbarView;
    // An interrupted upload left a shorter file: continue it from the server's size. Sizes
    // only compare in binary mode (ASCII transfers change line ends).
    if (d->binary) {
        const qint64 there = d->remoteSize(*wire);
        // A remote copy of 300 bytes of a 1000-byte file gives offset 300, so 700 bytes are
        // appended. A copy as large as the file or larger leaves offset 0 and the file is sent
        // whole.
        if (there > 0 && there < u.length)
            u.offset = there;
    }

    if (d->stop.load()) {
        d->setError(u"User Cancel"_s, 0, u"the transfer was stopped"_s);
        return false;
    }
    CURLcode rc = CURLE_OK;
    // Each attempt restarts from offset with fresh state. Retrying stops once a byte was read,
    // once cancelled, or on success.
    for (int attempt = 1; attempt <= kRemoteOpenAttempts; ++attempt) {
        u.done = 0;
        u.block.clear();
        u.blockPos = 0;
        u.started = u.cancelled = u.readFailed = u.inRemainder = false;
        u.sinceRead.invalidate();
        if (!file.seek(u.offset)) {
            d->setError(u"ReadLocalFile"_s, 0, file.errorString() + u": "_s + local);
            return false;
        }
        rc = d->sendFile(*wire, u);
        if (rc == CURLE_OK || u.started || u.cancelled)
            break;
        // the server did not take the file (no connection, refused STOR): open it again
        d->setCurlError(openOperation, rc);
    }
    if (u.cancelled) {
        d->setError(u"User Cancel"_s, 0, u"the transfer was stopped"_s);
        return false;
    }
    if (rc != CURLE_OK) {
        if (u.readFailed) {
            d->setError(u"ReadLocalFile"_s, 0, file.errorString() + u": "_s + local);
        } else if (!u.started) {
            d->stop.store(true);   // the run stops as if the user had cancelled
        } else {
            d->setCurlError(u.inRemainder ? u"InternetWriteFile2"_s : u"InternetWriteFile"_s, rc);
        }
        return false;
    }
    // libcurl stops asking once it has the file's length: the last full block is reported here
    u.done += u.block.size();
    // With a resume, offset plus done gives the whole file: 300 + 700 = 1000.
    const qint64 total = u.offset + u.done;
    if (u.block.size() == BlockSize)
        emit FileTransferProgress(double(total), double(u.length), bProgressbarView);
    if (total != qint64(FileByte)) {
        d->setError(u"InternetWriteFile3"_s, 0,
                    u"%1 bytes sent, %2 expected"_s.arg(total).arg(FileByte));
        return false;
    }
    if (d->binary) {
        // A second SIZE confirms that the server now holds the full local length.
        const qint64 there = d->remoteSize(*wire);
        if (there != u.length) {
            d->setError(u"InternetWriteFile3"_s, 0,
                        u"the server holds %1 bytes of %2"_s.arg(there).arg(u.length));
            return false;
        }
    }
    // A last progress of total out of total brings the bar to its end.
    emit FileTransferProgress(double(total), double(total), bProgressbarView);
    return true;
}

bool cFTP::FTPDownloadFile(const QString &sLocal, const QString &sRemote, bool bProgressbarView)
{
    const QString local = sLocal.trimmed();
    const QString remote = sRemote.trimmed();
    if (local.isEmpty() || remote.isEmpty() || !d->curl || !d->connected)
        return false;
    const auto wire = d->wirePath(QString(), d->resolve(remote), true);
    const qint64 size = wire ? d->remoteSize(*wire) : -1;
    // A missing or empty remote file gives false with no error text; nothing is downloaded.
    if (size <= 0)
        return false;

    // written beside and put in place only when complete: a failed download leaves the old file
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly)) {
        d->setError(u"WriteLocalFile"_s, 0, file.errorString() + u": "_s + local);
        return false;
    }
    Private::Download w;
    w.d = d.get();
    w.file = &file;
    w.size = size;
    w.view = bProgressbarView;
    if (d->stop.load()) {
        d->setError(u"User Cancel"_s, 0, u"the transfer was stopped"_s);
        return false;
    }
    const CURLcode rc = d->receiveFile(*wire, w);
    if (rc != CURLE_OK || w.writeFailed) {
        if (w.cancelled)
            d->setError(u"User Cancel"_s, 0, u"the transfer was stopped"_s);
        else if (w.writeFailed)
            d->setError(u"WriteLocalFile"_s, 0, file.errorString() + u": "_s + local);
        else if (!w.started)
            d->setCurlError(u"FtpOpenFile:GetFile"_s, rc);
        else
            d->setCurlError(w.written < (size / BlockSize) * BlockSize ? u"InternetReadFile"_s : u"InternetReadFile2"_s, rc);
        file.cancelWriting();
        return false;
    }
    // The buffered part below one block has not been written yet but counts toward the size.
    const qint64 total = w.written + w.block.size();
    // a data connection closed early can still end with the server's "226": sizes only
    // compare in binary mode (ASCII transfers change line ends)
    if (d->binary && total != size) {
        d->setError(u"InternetReadFile2"_s, 0, u"%1 bytes received of %2"_s.arg(total).arg(size));
        file.cancelWriting();
        return false;
    }
    // The buffered part is written only after the checks pass, and commit puts the file in place.
    if (file.write(w.block) != w.block.size() || !file.commit()) {
        d->setError(u"WriteLocalFile"_s, 0, file.errorString() + u": "_s + local);
        return false;
    }
    emit FileTransferProgress(double(total), double(total), bProgressbarView);
    return true;
}

bool cFTP::SimpleFTPPutFile(const QString &sLocal, const QString &sRemote)
{
    const QString operation = u"SimpleFtpPutFile"_s;
    if (!d->ready(operation))
        return false;
    QFile file(sLocal);
    if (!file.open(QIODevice::ReadOnly)) {
        d->setError(operation, 0, file.errorString() + u": "_s + sLocal);
        return false;
    }
    const auto wire = d->wirePath(operation, d->resolve(sRemote));
    if (!wire)
        return false;
    Private::Upload u;
    u.d = d.get();
    u.file = &file;
    u.length = file.size();
    // No blocks: no progress, no stop flag and no resume.
    u.blocks = false;
    const CURLcode rc = d->sendFile(*wire, u);
    if (rc != CURLE_OK) {
        if (u.readFailed)
            d->setError(operation, 0, file.errorString() + u": "_s + sLocal);
        else
            d->setCurlError(operation, rc);
        return false;
    }
    if (d->binary) {
        const qint64 there = d->remoteSize(*wire);
        if (there != u.length) {
            d->setError(operation, 0, u"the server holds %1 bytes of %2"_s.arg(there).arg(u.length));
            return false;
        }
    }
    return true;
}

bool cFTP::SimpleFTPGetFile(const QString &sLocal, const QString &sRemote)
{
    const QString operation = u"SimpleFtpGetFile"_s;
    if (!d->ready(operation))
        return false;
    const auto wire = d->wirePath(operation, d->resolve(sRemote));
    if (!wire)
        return false;
    QSaveFile file(sLocal);
    if (!file.open(QIODevice::WriteOnly)) {
        d->setError(operation, 0, file.errorString() + u": "_s + sLocal);
        return false;
    }
    Private::Download w;
    w.d = d.get();
    w.file = &file;
    w.blocks = false;
    // No size check follows: whatever the server sent is committed.
    const CURLcode rc = d->receiveFile(*wire, w);
    if (rc != CURLE_OK || w.writeFailed) {
        if (w.writeFailed)
            d->setError(operation, 0, file.errorString() + u": "_s + sLocal);
        else
            d->setCurlError(operation, rc);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        d->setError(operation, 0, file.errorString() + u": "_s + sLocal);
        return false;
    }
    return true;
}

std::optional<cDirList> cFTP::GetDirectoryListing(const QString &sFilter)
{
    const QString operation = u"FtpFindFirstFile"_s;
    // Cleared first, so any failure leaves Directory() empty.
    d->directory = cDirList();
    if (!d->ready(operation))
        return std::nullopt;
    // The listing is always of cwd.
    const auto wire = d->wirePath(operation, d->cwd);
    if (!wire)
        return std::nullopt;

    const auto list = [&](const char *verb, QByteArray *data) {
        // A URL ending in "/" makes libcurl list rather than fetch. A custom verb replaces
        // libcurl's default, and nullptr keeps that default.
        d->begin(d->url(*wire, true));
        if (verb)
            curl_easy_setopt(d->curl, CURLOPT_CUSTOMREQUEST, verb);
        curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &Private::onListing);
        curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, data);
        return d->perform();
    };
    const auto decode = [this](const QByteArray &name) { return d->decode(name); };

    QByteArray data;
    QList<cDirItem> items;
    CURLcode rc = list("MLSD", &data);
    long reply = 0;
    curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &reply);
    // A 500 or 502 reply with no data means MLSD is not understood, so a second request is made
    // with the default verb.
    if (rc != CURLE_OK && data.isEmpty() && (reply == 500 || reply == 502)) {
        // a server without machine listings
        rc = list(nullptr, &data);
        if (rc == CURLE_OK)
            items = FtpListing::parseList(data, decode, QDate::currentDate());
    } else if (rc == CURLE_OK) {
        items = FtpListing::parseMlsd(data, decode);
    }
    if (rc != CURLE_OK) {
        // No data means the failure came before any listing arrived.
        d->setCurlError(data.isEmpty() ? operation : u"InternetFindNextFile"_s, rc);
        return std::nullopt;
    }

    cDirList found;
    for (const cDirItem &item : std::as_const(items)) {
        if (FtpListing::matchesFilter(item.FileName, sFilter))
            found.add(item);
    }
    // No match returns nothing, as an error does, but sets no error text.
    if (found.Count() == 0)
        return std::nullopt;
    d->directory = found;
    return found;
}

const cDirList &cFTP::Directory() const
{
    // The last successful listing; empty after a failed or empty one.
    return d->directory;
}

QString cFTP::GetLastErrorMessage() const
{
    return d->lastError;
}

int cFTP::connectionsOpened() const
{
    return d->connections;
}
