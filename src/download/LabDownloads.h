#pragma once

#include "download/DownloadRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DbGateway;
struct UserContext;

// The files the lab uploaded for the customer (corrected or scanned pictures), per upload: the
// lists, the marks of what was fetched, and where each file lies on the server and on the disk.
// The database functions use the main connection, opened and closed around each call; they
// throw DbError (the caller reports it) and return nothing when the connection could not be
// opened (the gateway has shown why).
namespace LabDownloads {

// "접수구분": what the list shows.
enum class Option { Pending = 0, Received = 1, All = 2 };

struct Upload
{
    bool done = false;       // DownComplit
    QString orderNumber;     // ASerial
    int fileCount = 0;       // tcnt
    qint64 bytes = 0;        // Byte
    QString uploadNo;        // UploadNO
    QString sequence;        // Sequenceno
    QString memo;            // Sendmemo as stored (encoded)
    QString uploadDate;      // first ten characters of Uploaddate
};

struct File
{
    QString name;            // Upfilename
    qint64 bytes = 0;        // Upfilesize
    QString folder;          // UpFolder: the lab's own folder, "\" separated
    qint32 uid = 0;
};

std::optional<QList<Upload>> uploads(DbGateway &db, const UserContext &user, const QString &from, const QString &to,
                                     Option option);
std::optional<QList<File>> files(DbGateway &db, const QString &uploadNo);
// The lab is told each fetched file, and each upload whose files all arrived.
bool markFileFetched(DbGateway &db, qint32 fileUid);
bool markUploadFetched(DbGateway &db, const QString &uploadNo);

QString filesSql(const QString &uploadNo);
QString markFileSql(qint32 fileUid);
QString markUploadSql(const QString &uploadNo);

// "대기중" or "완료".
QString stateText(bool done);
// bytes / 1024 / 1024 with `decimals` decimals and " MB".
QString megabytesText(qint64 bytes, int decimals);

// The last component F0 of the lab's folder and the one before it, F1; either may be empty. A
// drive ("D:") counts as no component.
struct LabFolder
{
    QString f1;
    QString f0;
};
LabFolder splitLabFolder(const QString &folder);

// Local: download folder / server date / [F1 /] F0.
QString localFolder(const QString &downFolder, const QString &serverDate, const LabFolder &folder);
// Remote, below the download root: with F1 "/" + day + "/" + name + "(aaa-cccc-order)/F1/F0",
// else "/" + day + "/" + name + "(adscode)/SEQ/F0".
QString remoteFolder(const QString &downloadRoot, const Upload &upload, const UserContext &user,
                     const LabFolder &folder);

// A file or folder name that stays where it is put: not empty, ".", ".." and without separators.
bool isPlainName(const QString &name);

// The run's jobs, one group per upload, in the order given.
struct Selected
{
    Upload upload;
    QList<File> files;
};
QList<DownloadJob> jobsFor(const QList<Selected> &selected, const UserContext &user, const QString &downFolder);

} // namespace LabDownloads
