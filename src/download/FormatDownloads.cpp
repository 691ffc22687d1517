/*
 * Lists the published format files from the database and turns chosen publications into download
 * jobs. list reads each uploadTBL row on the secondary connection into a Publication. jobsFor
 * splits each publication's comma-joined file names into one job per file, with the job's group
 * set to the publication's position in the selection.
 */
#include "download/FormatDownloads.h"

#include "db/DbGateway.h"
#include "download/LabDownloads.h"

using namespace Qt::StringLiterals;

namespace FormatDownloads {

QString listSql()
{
    return u"select a.UID,A.UDate,dbo.ConcatenateColsUpfile(a.UID) Filename,a.Doc,(select sum(fsize) from "
           "uploadTBLSub where PUID=a.UID) FileSize from uploadTBL a order by UID"_s;
}

std::optional<QList<Publication>> list(DbGateway &db)
{
    // The connection is opened before the try block, so a failed open returns nothing and needs no
    // close. Once it is open, both the normal path and the rethrowing catch close it.
    DbConnection &connection = db.secondaryConnection();
    if (!db.openConnection(connection, db.mainConnectionString()))
        return std::nullopt;
    QList<Publication> publications;
    try {
        DbRecordset rs = db.openQuery(listSql(), connection);
        for (; !rs.eof(); rs.moveNext()) {
            Publication p;
            p.uid = rs.text(u"UID"_s).trimmed();
            p.date = rs.text(u"UDate"_s).trimmed();
            p.fileNames = rs.text(u"Filename"_s);
            QString doc = DbGateway::decodeText(rs.value(u"Doc"_s));
            // "\r\n" is replaced first so a Windows line break becomes one "/" rather than two;
            // lone "\n" and "\r" follow. For example, "a\r\nb\nc" becomes "a/b/c".
            doc.replace(u"\r\n"_s, u"/"_s).replace(u'\n', u'/').replace(u'\r', u'/');
            p.description = doc;
            // A publication with no uploadTBLSub rows gives a null sum, which is read as 0 bytes.
            p.bytes = rs.isNull(u"FileSize"_s) ? 0 : rs.toInt64(u"FileSize"_s);
            publications.append(p);
        }
        rs.close();
    } catch (...) {
        db.closeConnection(connection);
        throw;
    }
    db.closeConnection(connection);
    return publications;
}

QStringList fileNamesOf(const QString &column)
{
    return column.split(u',', Qt::SkipEmptyParts);
}

QString sizeText(qint64 bytes)
{
    return LabDownloads::megabytesText(bytes, 1);
}

QList<DownloadJob> jobsFor(const QList<Publication> &selected, const QString &folder)
{
    QList<DownloadJob> jobs;
    // g is the position in `selected`, so every file of the third chosen publication gets group 2.
    for (int g = 0; g < selected.size(); ++g) {
        const QStringList names = fileNamesOf(selected[g].fileNames);
        for (const QString &name : names) {
            DownloadJob job;
            job.group = g;
            job.remoteFolder = QString::fromUtf16(RemoteFolder);
            job.remoteName = name;
            job.localFolder = folder;
            job.localName = name;
            // A name that fails isPlainName still yields a job, with `refused` set, so it keeps
            // its place in the job list instead of being dropped.
            if (!LabDownloads::isPlainName(name))
                job.refused = u"파일 이름이 올바르지 않습니다."_s;
            jobs.append(job);
        }
    }
    return jobs;
}

} // namespace FormatDownloads
