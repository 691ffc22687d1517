/*
 * Reads and marks the lab's uploads and their files through the database gateway, and turns each
 * file into a download job with its server and local folders. Every database function goes through
 * onMainConnection, so each call opens the main connection and closes it again, even when a query
 * throws. jobsFor is the bridge to the run: it splits each file's lab folder into F1 and F0,
 * builds both paths from them, and refuses any job whose name parts could leave their folder.
 */
#include "download/LabDownloads.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace LabDownloads {

namespace {

bool isDrive(const QString &component)
{
    // Any component that ends in a colon counts as a drive, so "D:" is dropped by splitLabFolder.
    return component.endsWith(u':');
}

// Runs `work` on the main connection, opened for it and closed afterwards.
template<typename F>
auto onMainConnection(DbGateway &db, F &&work) -> std::optional<decltype(work())>
{
    // A failed open gives an empty optional and runs nothing; the gateway has already reported
    // why.
    if (!db.openMainConnection())
        return std::nullopt;
    try {
        auto value = work();
        db.closeConnection();
        return value;
    } catch (...) {
        db.closeConnection();
        throw;
    }
}

}  // namespace

std::optional<QList<Upload>> uploads(DbGateway &db, const UserContext &user, const QString &from, const QString &to,
                                     Option option)
{
    return onMainConnection(db, [&] {
        DbCommand command(u"uClientDownloadData"_s);
        command.addInput(u"sDate"_s, DbType::VarChar, 10, from)
            .addInput(u"eDate"_s, DbType::VarChar, 10, to)
            .addInput(u"UserID"_s, DbType::VarChar, 20, user.adscode)
            .addInput(u"Option"_s, DbType::Int, 0, int(option));
        QList<Upload> list;
        DbRecordset rs = db.callProcedure(command, db.mainConnection());
        for (; !rs.eof(); rs.moveNext()) {
            Upload u;
            // A null DownComplit reads as not done. Null counts and sizes read as 0, and the memo
            // is kept untrimmed, as stored.
            u.done = !rs.isNull(u"DownComplit"_s) && rs.toInt(u"DownComplit"_s) != 0;
            u.orderNumber = rs.text(u"ASerial"_s).trimmed();
            u.fileCount = rs.isNull(u"tcnt"_s) ? 0 : rs.toInt(u"tcnt"_s);
            u.bytes = rs.isNull(u"Byte"_s) ? 0 : rs.toInt64(u"Byte"_s);
            u.uploadNo = rs.text(u"UploadNO"_s).trimmed();
            u.sequence = rs.text(u"Sequenceno"_s).trimmed();
            u.memo = rs.text(u"Sendmemo"_s);
            u.uploadDate = rs.text(u"Uploaddate"_s).left(10);
            list.append(u);
        }
        rs.close();
        return list;
    });
}

QString filesSql(const QString &uploadNo)
{
    return u"uClientDownloadSub "_s + sqlQuote(uploadNo);
}

QString markFileSql(qint32 fileUid)
{
    return u"updateClientDownTransferSub "_s + sqlNumber(fileUid);
}

QString markUploadSql(const QString &uploadNo)
{
    return u"updateClientTransferMain "_s + sqlQuote(uploadNo);
}

std::optional<QList<File>> files(DbGateway &db, const QString &uploadNo)
{
    return onMainConnection(db, [&] {
        QList<File> list;
        DbRecordset rs = db.openQuery(filesSql(uploadNo), db.mainConnection());
        for (; !rs.eof(); rs.moveNext()) {
            File f;
            f.name = rs.text(u"Upfilename"_s).trimmed();
            f.bytes = rs.isNull(u"Upfilesize"_s) ? 0 : rs.toInt64(u"Upfilesize"_s);
            f.folder = rs.text(u"UpFolder"_s).trimmed();
            f.uid = rs.toInt(u"UID"_s);
            list.append(f);
        }
        rs.close();
        return list;
    });
}

bool markFileFetched(DbGateway &db, qint32 fileUid)
{
    // The result only says whether the main connection opened. A DbError from execute passes to
    // the caller after the connection is closed.
    return onMainConnection(db, [&] { return db.execute(db.mainConnection(), markFileSql(fileUid)); }).has_value();
}

bool markUploadFetched(DbGateway &db, const QString &uploadNo)
{
    return onMainConnection(db, [&] { return db.execute(db.mainConnection(), markUploadSql(uploadNo)); }).has_value();
}

QString stateText(bool done)
{
    return done ? u"완료"_s : u"대기중"_s;
}

QString megabytesText(qint64 bytes, int decimals)
{
    // For example, 1572864 bytes with one decimal gives "1.5 MB".
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', decimals) + u" MB"_s;
}

LabFolder splitLabFolder(const QString &folder)
{
    QString path = folder;
    // Both separators are accepted. "D:\Lab\A\B" splits into D:, Lab, A and B, so F0 is "B" and F1
    // is "A". "D:\X" gives F0 "X", and the F1 of "D:" is cleared. A trailing backslash leaves F0
    // empty.
    path.replace(u'/', u'\\');
    const QStringList parts = path.split(u'\\');
    LabFolder f;
    f.f0 = parts.last();
    if (parts.size() > 1)
        f.f1 = parts[parts.size() - 2];
    if (isDrive(f.f0))
        f.f0.clear();
    if (isDrive(f.f1))
        f.f1.clear();
    return f;
}

QString localFolder(const QString &downFolder, const QString &serverDate, const LabFolder &folder)
{
    QString path = downFolder + u'/' + serverDate;
    if (!folder.f1.isEmpty())
        path += u'/' + folder.f1;
    if (!folder.f0.isEmpty())
        path += u'/' + folder.f0;
    // cleanPath removes the doubled slash that appears when the download folder already ends in
    // one.
    return QDir::cleanPath(path);
}

QString remoteFolder(const QString &downloadRoot, const Upload &upload, const UserContext &user,
                     const LabFolder &folder)
{
    QString path = downloadRoot + u'/' + upload.uploadDate + u'/' + user.customerName;
    if (!folder.f1.isEmpty()) {
        // With F1, the code is cut to its first three and last four characters: an adscode of
        // "1234567" gives "(123-4567-order)/F1". Without F1, the full adscode and the sequence
        // number name the folder.
        path += u'(' + user.adscode.left(3) + u'-' + user.adscode.right(4) + u'-' + upload.orderNumber + u")/"_s
            + folder.f1;
    } else {
        path += u'(' + user.adscode + u")/"_s + upload.sequence;
    }
    if (!folder.f0.isEmpty())
        path += u'/' + folder.f0;
    // This collapses any doubled slashes left by an empty or slash-ended part. The loop repeats
    // because a single pass leaves "//" from "///".
    while (path.contains(u"//"_s))
        path.replace(u"//"_s, u"/"_s);
    return path;
}

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return false;
    for (const QChar c : name) {
        // Characters below 0x20 are refused along with both separators.
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QList<DownloadJob> jobsFor(const QList<Selected> &selected, const UserContext &user, const QString &downFolder)
{
    QList<DownloadJob> jobs;
    for (int g = 0; g < selected.size(); ++g) {
        const Selected &s = selected[g];
        for (const File &f : s.files) {
            const LabFolder folder = splitLabFolder(f.folder);
            DownloadJob job;
            // A job's group is the upload's position in `selected`, so groups follow the order
            // given. Its local name is always the remote name.
            job.group = g;
            job.bytes = f.bytes;
            job.remoteName = f.name;
            job.localName = f.name;
            job.localFolder = localFolder(downFolder, user.serverDate, folder);
            job.remoteFolder = remoteFolder(user.ftpDownloadRoot, s.upload, user, folder);
            // The server date and the upload date are checked too, because both become folder
            // names.
            const bool plain = isPlainName(f.name) && (folder.f1.isEmpty() || isPlainName(folder.f1))
                && (folder.f0.isEmpty() || isPlainName(folder.f0)) && isPlainName(user.serverDate)
                && isPlainName(s.upload.uploadDate);
            if (!plain)
                job.refused = u"파일이나 폴더의 이름이 올바르지 않습니다."_s;
            jobs.append(job);
        }
    }
    return jobs;
}

} // namespace LabDownloads
