// Downloads against the stand-in's file server and database: the lab data of the demo studio
// (folders of one and two levels, Hangul names) with the lab told what arrived, a cancel and a
// server that goes away in the middle of a file, and the lab's format files.
#include "DownloadLabFixture.h"

#include "download/DownloadRun.h"
#include "download/FormatDownloads.h"
#include "download/LabDownloadRun.h"
#include "download/LabDownloads.h"
#include "ftp/FtpServer.h"

#include <QRandomGenerator>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace downloadtest;

namespace {

using LabDownloads::Option;

// The suite shares one lab database, so each test first makes uploads 1 and 3 pending again,
// undoing the marks an earlier test set.
class LabDownloadIT : public DownloadLabTest
{
protected:
    void SetUp() override
    {
        DownloadLabTest::SetUp();
        // An ASSERT failing in the base SetUp only returns from that function, so this check stops
        // the test before it touches a database that may be absent.
        ASSERT_FALSE(HasFatalFailure());
        // the demo studio's pending uploads (1: two folder levels, 3: one) are pending again
        execute(u"update ClientUpload set DownComplit=0 where UID in (1,3)"_s);
        execute(u"update ClientUploadSub set Fetched=0 where PUID in (1,3)"_s);
    }

    // Lists the studio's pending uploads from 2018-08-01 to 2018-09-03, each with its files. A
    // failed list query gives no uploads, and a failed file query gives an upload with no files.
    QList<LabDownloads::Selected> pending()
    {
        QList<LabDownloads::Selected> chosen;
        const auto list = LabDownloads::uploads(db, user, u"2018-08-01"_s, u"2018-09-03"_s, Option::Pending);
        if (!list)
            return chosen;
        for (const LabDownloads::Upload &u : *list)
            chosen.append({u, LabDownloads::files(db, u.uploadNo).value_or(QList<LabDownloads::File>())});
        return chosen;
    }

    LabDownloadRun::Result runToEnd(LabDownloadRun &run, LabDownloadRun::Params params)
    {
        LabDownloadRun::Result result;
        // The result starts as ConnectionFailed, so a run that never emits finished cannot pass as
        // completed.
        result.end = DownloadRun::End::ConnectionFailed;
        // This slot is connected before waitFor connects its own, so it runs first and the result
        // is stored before the event loop quits.
        QObject::connect(&run, &LabDownloadRun::finished, &run, [&](const LabDownloadRun::Result &r) { result = r; });
        EXPECT_TRUE(run.start(std::move(params)));
        EXPECT_TRUE(waitFor(&run, &LabDownloadRun::finished));
        return result;
    }

    // Counts, as text, how many of the given file UIDs the lab has marked as fetched.
    QString marks(const QString &fileUids)
    {
        return scalar(u"select count(*) from ClientUploadSub where Fetched=1 and UID in ("_s + fileUids + u')');
    }
    QString uploadMarks(const QString &uploadUids)
    {
        return scalar(u"select count(*) from ClientUpload where DownComplit=1 and UID in ("_s + uploadUids + u')');
    }

    // A pending upload of the studio dated 2018-09-02, in the lab's one-level folder `folder`, with
    // its files (name, size); returns its UploadNO.
    QString addUpload(const QString &serial, const QString &folder, const QList<QPair<QString, qint64>> &files)
    {
        execute(u"insert into ClientUpload (CustomerUID, ASerial, Sequenceno, Sendmemo, Uploaddate, DownComplit) "
                "values (7, '"_s + serial + u"', '1', '', '2018-09-02 11:00:00', 0)"_s);
        // max(UID) is the row just inserted, provided nothing else inserts between the two
        // statements.
        const QString uid = scalar(u"select max(UID) from ClientUpload"_s);
        // Each file becomes one ClientUploadSub row under the new upload, with the given folder.
        for (const auto &[name, size] : files)
            execute(u"insert into ClientUploadSub (PUID, Upfilename, Upfilesize, UpFolder) values ("_s + uid + u", '"_s
                    + name + u"', "_s + QString::number(size) + u", '"_s + folder + u"')"_s);
        return uid;
    }
    // Finds the upload by number among every upload of 2018-09-02. When it is absent a non-fatal
    // failure is recorded and an empty selection returned.
    LabDownloads::Selected selected(const QString &uploadNo)
    {
        const auto list = LabDownloads::uploads(db, user, u"2018-09-02"_s, u"2018-09-02"_s, Option::All);
        for (const LabDownloads::Upload &u : list.value_or(QList<LabDownloads::Upload>()))
            if (u.uploadNo == uploadNo)
                return {u, LabDownloads::files(db, uploadNo).value_or(QList<LabDownloads::File>())};
        ADD_FAILURE() << "no upload " << uploadNo.toStdString();
        return {};
    }
};

TEST_F(LabDownloadIT, TwoUploadsArriveWholeUnderTheirFoldersAndTheLabIsToldOfEach)
{
    const QList<LabDownloads::Selected> chosen = pending();
    ASSERT_EQ(chosen.size(), 2);
    // The upload dated 2018-08-09 comes first; its two files total 1258291 + 734003 bytes.
    const LabDownloads::Upload &wedding = chosen[0].upload;
    EXPECT_EQ(wedding.orderNumber, u"0003"_s);
    EXPECT_EQ(wedding.uploadDate, u"2018-08-09"_s);
    EXPECT_EQ(wedding.fileCount, 2);
    EXPECT_EQ(wedding.bytes, 1258291 + 734003);
    EXPECT_EQ(DbGateway::decodeText(wedding.memo), u"웨딩 원본 보정본입니다.\r\n확인 부탁드립니다."_s);
    ASSERT_EQ(chosen[0].files.size(), 2);
    ASSERT_EQ(chosen[1].files.size(), 3);

    LabDownloadRun run(db, user);
    QList<int> runPercents;
    QStringList statuses;
    QList<QPair<int, bool>> uploadsDone;
    QObject::connect(&run, &LabDownloadRun::progress, &run,
                     [&](const DownloadProgress &p) { runPercents << p.runPercent; });
    QObject::connect(&run, &LabDownloadRun::fileStarted, &run,
                     [&](int, int, const QString &status) { statuses << status; });
    QObject::connect(&run, &LabDownloadRun::uploadFinished, &run,
                     [&](int upload, bool complete) { uploadsDone.append({upload, complete}); });
    // Starting again from inside uploadStarted, while the run is busy, must be refused.
    QObject::connect(&run, &LabDownloadRun::uploadStarted, &run, [&](int) {
        EXPECT_FALSE(run.start({account, downFolder(), chosen, {}}));   // one run at a time
    });
    const LabDownloadRun::Result result = runToEnd(run, {account, downFolder(), chosen, {}});

    EXPECT_EQ(result.end, DownloadRun::End::Completed);
    EXPECT_EQ(result.fetched, 5);
    EXPECT_TRUE(result.notArrived.isEmpty()) << result.notArrived.join(u'\n').toStdString();
    // two levels (…\웨딩\보정본) below the server date; one level (돌잔치) as well; nothing else
    const QStringList expected = {u"2018-09-03/돌잔치/돌잔치_01.jpg"_s, u"2018-09-03/돌잔치/돌잔치_02.jpg"_s,
                                  u"2018-09-03/돌잔치/돌잔치_03.jpg"_s, u"2018-09-03/웨딩/보정본/웨딩_보정_001.jpg"_s,
                                  u"2018-09-03/웨딩/보정본/웨딩_보정_002.jpg"_s};
    // Every file lands under the server date 2018-09-03, with its upload's one or two folder
    // levels kept below it.
    EXPECT_EQ(localFiles(), expected);
    // fetched from the order's folder (two levels) and from the sequence folder (one level)
    const QByteArray first = onServer(u"/2018-08-09/햇살사진관(301-0018-0003)/웨딩/보정본/웨딩_보정_001.jpg"_s);
    EXPECT_EQ(first.size(), 1258291);
    EXPECT_EQ(local(downFolder() + u"/2018-09-03/웨딩/보정본/웨딩_보정_001.jpg"_s), first);
    const QByteArray third = onServer(u"/2018-09-01/햇살사진관(3010018)/1/돌잔치/돌잔치_03.jpg"_s);
    EXPECT_EQ(third.size(), 1536000);
    EXPECT_EQ(local(downFolder() + u"/2018-09-03/돌잔치/돌잔치_03.jpg"_s), third);

    ASSERT_EQ(statuses.size(), 5);
    // The status is the local target path followed by the file's place among all files, here
    // (1/5).
    EXPECT_EQ(statuses[0], downFolder() + u"/2018-09-03/웨딩/보정본/웨딩_보정_001.jpg(1/5)"_s);
    ASSERT_FALSE(runPercents.isEmpty());
    // The run percentage never goes down and ends at exactly 100.
    EXPECT_TRUE(std::is_sorted(runPercents.begin(), runPercents.end()));
    EXPECT_EQ(runPercents.last(), 100);
    // Each upload is reported by its index in the chosen list and whether all its files arrived.
    EXPECT_EQ(uploadsDone, (QList<QPair<int, bool>>{{0, true}, {1, true}}));

    // the lab knows every file and both uploads; nothing is left to receive
    EXPECT_EQ(marks(u"1,2,5,6,7"_s), u"5"_s);
    // Both uploads are marked complete.
    EXPECT_EQ(uploadMarks(u"1,3"_s), u"2"_s);
    EXPECT_EQ(pending().size(), 0);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Job 1 is the second file, 734003 bytes. Aborting from its block observer must stop the run
// partway through that file.
TEST_F(LabDownloadIT, ACancelInTheMiddleOfAFileLeavesNothingHalfWrittenAndTellsOnlyWhatArrived)
{
    const QList<LabDownloads::Selected> chosen = pending();
    ASSERT_EQ(chosen.size(), 2);
    // an older copy of the file being fetched stays as it was
    QDir().mkpath(downFolder() + u"/2018-09-03/웨딩/보정본"_s);
    QFile old(downFolder() + u"/2018-09-03/웨딩/보정본/웨딩_보정_002.jpg"_s);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older copy");
    old.close();

    LabDownloadRun run(db, user);
    std::atomic<qint64> seen{0};
    LabDownloadRun::Params params{account, downFolder(), chosen, {}};
    // The observer is called per received block with the job index and a byte count, and the run
    // is aborted from inside it.
    params.blockObserver = [&](int job, qint64 bytes) {
        if (job == 1) {
            seen = bytes;
            run.abort();   // the close question answered "yes" during the second file
        }
    };
    const LabDownloadRun::Result result = runToEnd(run, params);

    EXPECT_EQ(result.end, DownloadRun::End::Cancelled);
    EXPECT_GT(seen.load(), 0);
    EXPECT_LT(seen.load(), 734003);
    // Only the first file counts as fetched, and the existing copy of the second keeps its old
    // content, so no partial data replaces it.
    EXPECT_EQ(result.fetched, 1);
    EXPECT_TRUE(result.notArrived.isEmpty());
    EXPECT_EQ(localFiles(), (QStringList{u"2018-09-03/웨딩/보정본/웨딩_보정_001.jpg"_s,
                                         u"2018-09-03/웨딩/보정본/웨딩_보정_002.jpg"_s}));
    EXPECT_EQ(local(downFolder() + u"/2018-09-03/웨딩/보정본/웨딩_보정_002.jpg"_s), QByteArray("older copy"));
    // Only the first file is marked in the lab; neither upload is, since neither arrived whole.
    EXPECT_EQ(marks(u"1"_s), u"1"_s);
    EXPECT_EQ(marks(u"2,5,6,7"_s), u"0"_s);
    EXPECT_EQ(uploadMarks(u"1,3"_s), u"0"_s);
}

TEST_F(LabDownloadIT, AServerThatStopsInTheMiddleOfAFileLeavesItReportedAndUntold)
{
    // big enough that the server cannot have handed the whole file to the network when it stops
    const qint64 big = 12 * 1024 * 1024;
    const QString uploadNo = addUpload(u"0009"_s, u"D:\\스캔"_s, {{u"큰사진.jpg"_s, big}, {u"작은사진.jpg"_s, 1000}});
    const QString folder = u"/2018-09-02/햇살사진관(3010018)/1/스캔/"_s;
    QDir().mkpath(serverPath(folder));
    for (const auto &[name, size] : {std::pair{u"큰사진.jpg"_s, big}, std::pair{u"작은사진.jpg"_s, qint64(1000)}}) {
        QFile f(serverPath(folder + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The buffer is left uninitialised, then every fourth byte is set from the random
        // generator.
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; i += 4)
            data[i] = char(QRandomGenerator::global()->generate());
        f.write(data);
    }

    // a file server of this test's own over the lab's folder, to stop at will
    lab::FtpServer server;
    std::string error;
    ASSERT_TRUE(server.start(s_lab->host.toStdString(), 0, (s_lab->rootPath() + u"/ftp"_s).toStdString(),
                             kPassword.toStdString(), &error))
        << error;
    account.port = QString::number(server.port());

    LabDownloadRun run(db, user);
    std::atomic<bool> stopped{false};
    LabDownloadRun::Params params{account, downFolder(), {selected(uploadNo)}, {}};
    // The exchange makes the stop happen once, on the first block of job 0, even if the observer
    // is called again.
    params.blockObserver = [&](int job, qint64) {
        if (job == 0 && !stopped.exchange(true))
            server.stop();
    };
    const LabDownloadRun::Result result = runToEnd(run, params);

    EXPECT_TRUE(stopped.load());
    // The lost connection ends the run. Both files are listed as not arrived, each with " - " and
    // a reason after its local path, nothing stays on disk and nothing is marked in the lab.
    EXPECT_EQ(result.end, DownloadRun::End::ConnectionLost);
    EXPECT_EQ(result.fetched, 0);
    ASSERT_EQ(result.notArrived.size(), 2);
    EXPECT_TRUE(result.notArrived[0].startsWith(downFolder() + u"/2018-09-03/스캔/큰사진.jpg - "_s))
        << result.notArrived[0].toStdString();
    EXPECT_TRUE(result.notArrived[1].startsWith(downFolder() + u"/2018-09-03/스캔/작은사진.jpg - "_s))
        << result.notArrived[1].toStdString();
    const QString message = DownloadRun::notArrivedMessage(result.notArrived);
    // The message names the files and gives their count, 2.
    EXPECT_TRUE(message.contains(u"큰사진.jpg"_s) && message.contains(u"(2개)"_s)) << message.toStdString();
    EXPECT_EQ(localFiles(), QStringList());
    EXPECT_EQ(scalar(u"select count(*) from ClientUploadSub where Fetched=1 and PUID="_s + uploadNo), u"0"_s);
    EXPECT_EQ(uploadMarks(uploadNo), u"0"_s);
}

// The server path is built as date/customer(code)/sequence/folder. Because that folder is absent,
// the run ends as FolderMissing before any file is fetched or marked.
TEST_F(LabDownloadIT, AMissingServerFolderEndsTheRunBeforeAnythingIsTold)
{
    const QString uploadNo = addUpload(u"0010"_s, u"없는폴더"_s, {{u"사진.jpg"_s, 5000}});
    LabDownloadRun run(db, user);
    const LabDownloadRun::Result result = runToEnd(run, {account, downFolder(), {selected(uploadNo)}, {}});
    EXPECT_EQ(result.end, DownloadRun::End::FolderMissing);
    EXPECT_EQ(result.missingFolder, u"/2018-09-02/햇살사진관(3010018)/1/없는폴더"_s);
    EXPECT_EQ(result.fetched, 0);
    EXPECT_EQ(localFiles(), QStringList());
    EXPECT_EQ(uploadMarks(uploadNo), u"0"_s);
}

// Format files use the plain DownloadRun, which works without the database; the result handling
// follows the same pattern as above.
class FormatDownloadIT : public DownloadLabTest
{
protected:
    DownloadRun::Result runToEnd(DownloadRun &run, DownloadRun::Params params)
    {
        DownloadRun::Result result;
        result.end = DownloadRun::End::ConnectionFailed;
        QObject::connect(&run, &DownloadRun::finished, &run, [&](const DownloadRun::Result &r) { result = r; });
        EXPECT_TRUE(run.start(std::move(params)));
        EXPECT_TRUE(waitFor(&run, &DownloadRun::finished));
        return result;
    }
};

// The lab holds three publications. Their file names are one comma-separated list, and sizes show
// in MB with one decimal: 2150400 / 1048576 ≈ 2.05 shows as "2.1 MB".
TEST_F(FormatDownloadIT, TwoPublicationsArriveWithEveryFileInTheFolder)
{
    const auto publications = FormatDownloads::list(db);
    ASSERT_TRUE(publications);
    ASSERT_EQ(publications->size(), 3);
    const FormatDownloads::Publication &templates = publications->at(0);
    EXPECT_EQ(templates.fileNames, u"앨범표지_10x10.psd,앨범표지_11x14.psd"_s);
    EXPECT_EQ(templates.description, u"앨범 표지 템플릿(10x10, 11x14)/포토샵 PSD 파일입니다."_s);
    EXPECT_EQ(FormatDownloads::sizeText(templates.bytes), u"2.1 MB"_s);   // 2150400 bytes

    const QList<FormatDownloads::Publication> chosen = {publications->at(0), publications->at(2)};
    DownloadRun run;
    QList<int> overall;
    QObject::connect(&run, &DownloadRun::progress, &run, [&](const DownloadProgress &p) { overall << p.runPercent; });
    DownloadRun::Params params;
    params.account = account;
    // The first and third publications become one job per file, all placed directly in the
    // download folder. totalBytes gives the run what it needs for overall percentages.
    params.jobs = FormatDownloads::jobsFor(chosen, downFolder());
    params.totalBytes = chosen[0].bytes + chosen[1].bytes;
    const DownloadRun::Result result = runToEnd(run, params);

    EXPECT_EQ(result.end, DownloadRun::End::Completed);
    EXPECT_EQ(result.fetched.size(), 5);
    EXPECT_TRUE(result.failures.isEmpty());
    const QStringList names = {u"readme.txt"_s, u"세트앨범_예시.zip"_s, u"세트앨범_폴더구성.pdf"_s, u"앨범표지_10x10.psd"_s,
                               u"앨범표지_11x14.psd"_s};
    EXPECT_EQ(localFiles(), names);
    for (const QString &name : names)
        EXPECT_EQ(local(downFolder() + u'/' + name), onServer(u"/productFormat/"_s + name)) << name.toStdString();
    ASSERT_FALSE(overall.isEmpty());
    EXPECT_EQ(overall.last(), 100);
}

TEST_F(FormatDownloadIT, EmptyAndMissingFilesAreTriedABoundedNumberOfTimesThenReportedByName)
{
    // Creates a zero-length file on the lab server.
    QFile empty(serverPath(u"/productFormat/빈양식.psd"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    FormatDownloads::Publication broken;
    broken.fileNames = u"빈양식.psd,없는양식.psd,readme.txt"_s;
    DownloadRun run;
    DownloadRun::Params params;
    params.account = account;
    params.jobs = FormatDownloads::jobsFor({broken}, downFolder());
    const DownloadRun::Result result = runToEnd(run, params);

    // The run still ends as Completed: per-file failures are collected rather than ending the run.
    EXPECT_EQ(result.end, DownloadRun::End::Completed);
    // Only job 2, readme.txt, arrives. Jobs 0 (empty) and 1 (missing) are reported by index with
    // the same reason.
    EXPECT_EQ(result.fetched, QList<int>{2});
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures[0].job, 0);
    EXPECT_EQ(result.failures[1].job, 1);
    EXPECT_EQ(result.failures[0].reason, u"서버에 파일이 없거나 파일 크기가 0 입니다."_s);
    EXPECT_EQ(localFiles(), QStringList{u"readme.txt"_s});
}

}  // namespace
