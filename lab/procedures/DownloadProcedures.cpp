// Files the lab uploads for a customer, and the marks of what the customer fetched.
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

namespace lab::procs {

namespace {

// Values of @Option. 0 lists uploads not yet marked fetched (DownComplit = 0), 1 lists fetched
// ones, 2 lists all. Any other value matches no row.
enum DownloadOption { Pending = 0, Done = 1, Everything = 2 };

void clientDownloadData(ProcedureContext &ctx)
{
    // An unknown customer code binds UID -1 below.
    const auto customer = customerByCode(Db(ctx.db()), ctx.arg(2).toText());
    const int64_t option = ctx.arg(3).toInt();
    ResultBuilder rb;
    rb.column("DownComplit", intType())
        .column("ASerial", varcharType(20))
        .column("tcnt", intType())
        .column("Byte", bigintType())
        .column("UploadNO", varcharType(20))
        .column("Sequenceno", varcharType(10))
        .column("Sendmemo", varcharType(4000))
        .column("Uploaddate", varcharType(19));
    // The date filter compares the first 10 characters of Uploaddate, the yyyy-mm-dd part, as text
    // against both bounds inclusively. Each upload row carries its file count, its total byte size
    // (0 with no files), and its UID as text, which is the UploadNO used by the other download
    // procedures.
    const ResultSet rs = ctx.query(
        "SELECT u.DownComplit, u.ASerial,"
        " (SELECT count(*) FROM ClientUploadSub s WHERE s.PUID = u.UID),"
        " (SELECT coalesce(sum(s.Upfilesize), 0) FROM ClientUploadSub s WHERE s.PUID = u.UID),"
        " CAST(u.UID AS TEXT), u.Sequenceno, u.Sendmemo, u.Uploaddate"
        " FROM ClientUpload u"
        " WHERE u.CustomerUID = ? AND substr(u.Uploaddate, 1, 10) >= ? AND substr(u.Uploaddate, 1, 10) <= ?"
        " AND (? = 2 OR (? = 0 AND u.DownComplit = 0) OR (? = 1 AND u.DownComplit <> 0))"
        " ORDER BY u.Uploaddate, u.UID",
        {integer(customer ? customer->uid : -1), text(ctx.arg(0).toText()), text(ctx.arg(1).toText()),
         integer(option), integer(option), integer(option)});
    for (const auto &row : rs.rows)
        rb.row(row);
    ctx.addResultSet(rb.take());
}

void clientDownloadSub(ProcedureContext &ctx)
{
    const std::string upload = ctx.arg(0).toText();
    ResultBuilder rb;
    rb.column("Upfilename", varcharType(255))
        .column("Upfilesize", bigintType())
        .column("UpFolder", varcharType(500))
        .column("UID", intType());
    const ResultSet rs = ctx.query(
        "SELECT Upfilename, Upfilesize, UpFolder, UID FROM ClientUploadSub WHERE PUID = ? ORDER BY UID",
        {integer(isInteger(upload) ? ctx.arg(0).toInt() : -1)});
    for (const auto &row : rs.rows)
        rb.row(row);
    ctx.addResultSet(rb.take());
}

void markFileFetched(ProcedureContext &ctx)
{
    // Marks a single file, by its UID, as fetched at the current time; the upload's DownComplit is
    // left as it is.
    ctx.exec("UPDATE ClientUploadSub SET Fetched = 1, FetchDate = ? WHERE UID = ?",
             {text(ctx.now()), integer(ctx.arg(0).toInt())});
}

void markUploadFetched(ProcedureContext &ctx)
{
    const std::string upload = ctx.arg(0).toText();
    // Setting DownComplit to 1 moves the upload from the option 0 list to the option 1 list of
    // uClientDownloadData.
    ctx.exec("UPDATE ClientUpload SET DownComplit = 1, DownDate = ? WHERE UID = ?",
             {text(ctx.now()), integer(isInteger(upload) ? ctx.arg(0).toInt() : -1)});
}

}  // namespace

void addDownloadProcedures(std::vector<ProcedureDef> &defs)
{
    defs.push_back({"uClientDownloadData",
                    {inParam("@sDate", varcharType(10)), inParam("@eDate", varcharType(10)),
                     inParam("@UserID", varcharType(20)), inParam("@Option", intType())},
                    clientDownloadData});
    defs.push_back({"uClientDownloadSub", {inParam("@UploadNO", varcharType(20))}, clientDownloadSub});
    defs.push_back({"updateClientDownTransferSub", {inParam("@UID", intType())}, markFileFetched});
    defs.push_back({"updateClientTransferMain", {inParam("@UploadNO", varcharType(20))}, markUploadFetched});
}

}  // namespace lab::procs
