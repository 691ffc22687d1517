#pragma once

#include "download/DownloadRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DbGateway;

// The format files the lab publishes for every customer (templates and forms) in the file
// server's "productFormat" folder, and the jobs that fetch chosen publications into a folder.
namespace FormatDownloads {

inline constexpr auto RemoteFolder = u"/productFormat";

struct Publication
{
    QString uid;
    QString date;            // UDate
    QString fileNames;       // Filename: the names joined with ","
    QString description;     // Doc decoded, line breaks as "/"
    qint64 bytes = 0;        // FileSize
};

QString listSql();
// The publications, on a connection of their own (the secondary one, opened with the main
// connection string and closed again); nothing when it cannot be opened. Throws DbError.
std::optional<QList<Publication>> list(DbGateway &db);

// The names of the file column: split at ","; empty pieces dropped.
QStringList fileNamesOf(const QString &column);
// bytes / 1024 / 1024 with one decimal and " MB".
QString sizeText(qint64 bytes);

// One group per publication, in the order given; every file into `folder`.
QList<DownloadJob> jobsFor(const QList<Publication> &selected, const QString &folder);

} // namespace FormatDownloads
