#pragma once

#include "order/WaitingOrder.h"
#include "transmit/TransmissionList.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class cFTP;

// Puts the photo files of one waiting order on the lab's file server, each with its 198 x 198
// JPEG thumbnail under "/tmp_thumb": day / order kind / temporary order folder / sub-folder /
// file. Blocking: it runs on the run's upload thread and reports through queued signals; the
// thumbnails of the next files are made on threads of their own while the current file goes.
//
// A file counts as sent only when the server holds exactly the local file's size; a shorter
// file left by an interrupted transfer is continued from the server's size.
class OrderUpload : public QObject
{
    Q_OBJECT
public:
    static constexpr int TempFolderNumbers = 100;   // customer(code_tmp1) … (code_tmp100)
    static constexpr int ThumbnailAttempts = 5;
    static constexpr int FileAttempts = 15;
    static constexpr int ReconnectTries = 10;
    static constexpr int ThumbnailsAhead = 2;       // thumbnails made ahead of the file being sent

    // The run's connection, for reconnecting after a failed transfer.
    struct Connection
    {
        QString server;      // TMPIP
        QString port = QStringLiteral("9001");
        QString user = QStringLiteral("quillaro_client");
        QString password;
        int reconnectPauseMs = 1000;   // before each new connection; a stop ends the wait
    };

    struct Order
    {
        int orderInRun = 1;          // the order index: 1 for the run's first order
        QString orderKind;           // "주문종류"
        QString customerName;        // the customer's own name (UserContext), not the order's client
        QString adscode;
        QString orderSerial;
        QString ftpUploadRoot = QStringLiteral("/");
        QString serverDate;          // the day folder
        QList<FileEntry> files;      // the order's files in stored order
        QString tempFolderName;      // a resumed order's folder: used again when it is still there
        QColor thumbnailBackground = Qt::white;
    };

    enum class End { Done, Cancelled, FolderError, Fatal, ConnectionLost };

    struct Result
    {
        End end = End::Done;
        // what the run shows and reports: empty when done or cancelled, a folder error, or "error"
        QString error;
        // the fatal failure's message: the client's last error + "Unable To Complete Request.(Trans_img)"
        QString fatalMessage;
        QString tempFolderName;
        QStringList serverPaths;     // per file; empty for files not reached
    };

    // `stop` is the flag the FTP client reads between blocks; `cancelRequested` tells a user's
    // cancel from the client's own stop (a remote file it could not open), which is retried.
    OrderUpload(cFTP &ftp, std::atomic<bool> &stop, const std::atomic<bool> &cancelRequested, Connection connection,
                QObject *parent = nullptr);
    ~OrderUpload() override;

    Result uploadOrderFiles(const Order &order);
    // Starts the first thumbnails of the order to be sent next, so that they are made while the
    // run does other work (connecting, registering); the next upload takes them when its files match.
    void prefetchThumbnails(const QList<FileEntry> &files, const QColor &background);

    enum class Reconnect { Ok, NoConnection, NoFolder };
    // A new connection, then each folder of serverPath's folder entered from the root.
    Reconnect reconnectTo(const QString &serverPath);

    // Tests: called on the upload thread after each block with the file and the bytes so far.
    std::function<void(int file, qint64 bytes)> blockObserver;

signals:
    void tempFolderChosen(const QString &name);
    void fileState(int file, int state, const QString &reason);   // state: TransmissionRow::State
    // At most once per whole percent of the file.
    void fileProgress(int file, qint64 bytesDone, qint64 bytesTotal);
    // A transfer starts at `offset` (the server's size of an interrupted file, else 0).
    void fileSending(int file, const QString &serverPath, qint64 offset);
    void fileVerified(int file, const QString &serverPath);
    // The photo as the thumbnail shows it (not drawn for files that are not JPEG).
    void preview(int file, const QImage &thumbnail, bool drawn);

private:
    struct Thumb;
    struct Prefetched;
    enum class Retry { Again, Cancelled, ConnectionLost, Fatal };
    Retry afterFailure(const QString &serverPath);
    bool enterOrderFolder(const Order &order, QString *error);
    QString uniqueServerPath(const QString &path, QSet<QString> &used) const;

    cFTP &m_ftp;
    std::atomic<bool> &m_stop;
    const std::atomic<bool> &m_cancel;
    Connection m_connection;
    QSet<QString> m_thumbFolders;   // made on the server during this upload
    std::unique_ptr<Prefetched> m_prefetched;
    int m_currentFile = -1;
    int m_lastPercent = -1;
};
