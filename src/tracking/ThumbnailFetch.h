#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// Fetches the thumbnails of one order from the file server's thumbnail tree over HTTP into the
// local cache (<cache>/<order kind>/<order>/<file name>). A file already in the cache is not
// fetched again. Downloads run one after the other while events run; a download that fails is
// reported and skipped, and leaves nothing in the cache.
class ThumbnailFetch : public QObject
{
    Q_OBJECT
public:
    // `webBase`: "http://" + the file server host (and ":port"); `cacheFolder`: the local cache.
    ThumbnailFetch(QString webBase, QString cacheFolder, QObject *parent = nullptr);
    ~ThumbnailFetch() override;

    // The cache folder below the temporary folder ("<temp>/tmp_thumb"). A temporary folder
    // other users may write to (/tmp) gets a private folder of this user in between.
    static QString cacheFolderFor(const QString &tempFolder);
    // Deletes every folder in the cache (files directly in it stay), creating the cache when
    // missing.
    static void emptyCache(const QString &cacheFolder);

    // The local file of a thumbnail tree path (/day/kind/order/sub/name); empty when the path
    // has no kind or name, or one that would leave the cache.
    static QString localPathFor(const QString &cacheFolder, qint32 AUID, const QString &fullPath);
    QUrl sourceUrl(const QString &fullPath) const;
    const QString &cacheFolder() const { return m_cacheFolder; }

    // Starts on the files of one order; a fetch still running is dropped. finished() follows
    // with the local path of the order's first file (empty for an order without files).
    void start(qint32 AUID, const QStringList &fullPaths);
    // The same, waiting (events run) until it is done; returns what finished() gives.
    QString fetch(qint32 AUID, const QStringList &fullPaths);
    void cancel();
    bool isRunning() const { return m_running; }
    // HTTP requests made so far.
    int requestCount() const { return m_requests; }

    static QString failureText(int number, const QString &text);

signals:
    // A download began: total bytes from the reply's Content-Length (0 when unknown).
    void downloadStarted(qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    void downloadEnded();
    // A download failed; the text is the message for the user.
    void downloadFailed(const QString &message);
    void finished(const QString &firstLocalPath);

private:
    void next();
    void replyMetaData();
    void replyData();
    void replyFinished();

    QString m_webBase;
    QString m_cacheFolder;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QSaveFile *m_file = nullptr;
    QList<QPair<QUrl, QString>> m_queue;  // source and local file still to fetch
    QString m_first;
    bool m_running = false;
    bool m_failedThis = false;
    int m_requests = 0;
};
