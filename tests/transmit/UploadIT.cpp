// The upload of an order's files and thumbnails against the stand-in's FTP server: the layout
// and names, the temporary folder, the verified sizes, resuming, retries and the fatal failure.
#include "FtpLabFixture.h"
#include "TransmitFixtures.h"

#include "transmit/OrderUpload.h"
#include "transmit/UploadNaming.h"

#include <QFileInfo>
#include <QImage>

using namespace Qt::StringLiterals;
using namespace transmittest;

namespace {

// Each test uploads one order through the lab's FTP client; `stop` and `cancel` are the two flags
// a run watches, and `connection` points at the lab's server.
class Upload : public ftptest::FtpLabTest
{
protected:
    void SetUp() override
    {
        FtpLabTest::SetUp();
        connection.server = s_lab->host;
        connection.port = QString::number(s_ftpPort);
        connection.password = ftptest::kPassword;
        // With no reconnect pause, the retries in the failure test reconnect at once instead of
        // waiting between attempts.
        connection.reconnectPauseMs = 0;
        // each test its own day, so that the trees do not meet
        static int day = 0;
        // Zero-padded to two digits: the third test to run gets 2019-01-03, so each test builds
        // its own tree on the server.
        order.serverDate = u"2019-01-%1"_s.arg(++day, 2, 10, QLatin1Char('0'));
        order.customerName = u"햇살사진관"_s;
        order.adscode = u"3010018"_s;
        order.orderSerial = u"0012"_s;
    }

    // The FTP server's files live under the lab root's ftp folder, so a server path maps to a
    // local file that can be resized or timestamped directly.
    static QString onDisk(const QString &serverPath) { return s_lab->rootPath() + u"/ftp"_s + serverPath; }
    static bool isThumbnail(const QString &serverPath)
    {
        // A thumbnail counts only if the file at the thumbnail path decodes as JPEG to exactly 198
        // x 198.
        const QImage t(onDisk(UploadNaming::thumbnailPath(serverPath)), "jpeg");
        return t.size() == QSize(198, 198);
    }
    QString photo(const QString &name, int seed = 1) { return writeJpeg(localPath(name), {320, 240}, seed); }

    std::atomic<bool> cancel{false};
    OrderUpload::Connection connection;
    OrderUpload::Order order;
};

}  // namespace

TEST_F(Upload, PrintOrderLayoutNamesTempFolderAndThumbnails)
{
    const QString kindDir = u"/"_s + order.serverDate + u"/출력/"_s;
    // folders of two failed runs are in the way: the order takes the third
    ftp->SetFTPDirectory(u"/"_s);
    ftp->CreateMultDirectory(kindDir + u"햇살사진관(3010018_tmp1)"_s);
    ftp->SetFTPDirectory(u"/"_s);
    ftp->CreateMultDirectory(kindDir + u"햇살사진관(3010018_tmp2)"_s);

    order.orderKind = u"출력"_s;
    order.files = {printFile(photo(u"a.jpg"_s, 1)), printFile(photo(u"b.jpg"_s, 2)), printFile(photo(u"c.jpg"_s, 3)),
                   printFile(photo(u"d.jpg"_s, 4)), printFile(writeBytes(localPath(u"notes.txt"_s), "read me"))};
    order.files[3].nonStandardWidth = 10;
    order.files[3].nonStandardHeight = 15;
    order.files[3].nonStandardUnit = 1;

    OrderUpload upload(*ftp, stop, cancel, connection);
    QStringList chosen;
    QObject::connect(&upload, &OrderUpload::tempFolderChosen, &upload, [&](const QString &name) { chosen << name; });
    int verified = 0;
    QObject::connect(&upload, &OrderUpload::fileVerified, &upload, [&] { ++verified; });
    const OrderUpload::Result r = upload.uploadOrderFiles(order);
    ASSERT_EQ(r.end, OrderUpload::End::Done) << r.error.toStdString() << ftp->GetLastErrorMessage().toStdString();
    EXPECT_EQ(r.error, QString());

    const QString temp = u"햇살사진관(3010018_tmp3)"_s;
    EXPECT_EQ(r.tempFolderName, temp);
    EXPECT_EQ(chosen, QStringList{temp});
    const QString folder = kindDir + temp;
    // A print name is serial_size_option_quantity_coating-index: "4*6" becomes "4x6", "<없음>"
    // becomes "없음", the index counts up over the files, and the extension is written as .JPG.
    const QStringList expected = {folder + u"/4x6/0012_4x6_PNX_2_없음-0001.JPG"_s,
                                  folder + u"/4x6/0012_4x6_PNX_2_없음-0002.JPG"_s,
                                  folder + u"/4x6/0012_4x6_PNX_2_없음-0003.JPG"_s,
                                  folder + u"/3.94x5.91(10x15)/0012_4x6_PNX_2_없음-0004.JPG"_s,
                                  folder + u"/notes.txt"_s};
    EXPECT_EQ(r.serverPaths, expected);
    // fileVerified fires for every file, the text file included.
    EXPECT_EQ(verified, 5);
    for (int k = 0; k < expected.size(); ++k) {
        QFile local(order.files[k].localPath);
        ASSERT_TRUE(local.open(QIODevice::ReadOnly));
        EXPECT_EQ(onServer(expected[k]), local.readAll()) << expected[k].toStdString();
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(isThumbnail(expected[k])) << expected[k].toStdString();
    // a text file has no picture: no thumbnail is sent for it
    EXPECT_FALSE(QFileInfo::exists(onDisk(UploadNaming::thumbnailPath(expected[4]))));
}

TEST_F(Upload, OtherKindsUseTheLastFolderLevelAndCleanedNames)
{
    order.orderKind = u"앨범"_s;
    order.files = {albumFile(photo(u"day1/IMG 1.jpg"_s), u"wedding\\day1"_s),
                   albumFile(photo(u"50%+'&.JPG"_s), u"wedding"_s),
                   albumFile(photo(u"same.jpg"_s), u"wedding"_s), albumFile(photo(u"x/same.jpg"_s), u"wedding"_s),
                   albumFile(photo(u"d:.jpg"_s), u"wedding\\e:"_s)};

    OrderUpload upload(*ftp, stop, cancel, connection);
    const OrderUpload::Result r = upload.uploadOrderFiles(order);
    ASSERT_EQ(r.end, OrderUpload::End::Done) << r.error.toStdString();
    const QString folder = u"/"_s + order.serverDate + u"/앨범/햇살사진관(3010018_tmp1)"_s;
    // Only the last level of the folder part is kept ("wedding\\day1" gives day1, "wedding" gives
    // the root); %, +, ' and & each become _, and a second same.jpg becomes same_2.jpg.
    EXPECT_EQ(r.serverPaths, (QStringList{folder + u"/day1/IMG 1.jpg"_s, folder + u"/50____.JPG"_s,
                                          folder + u"/same.jpg"_s, folder + u"/same_2.jpg"_s, folder + u"/d_.jpg"_s}));
    for (const QString &path : r.serverPaths) {
        EXPECT_FALSE(onServer(path).isEmpty()) << path.toStdString();
        EXPECT_TRUE(isThumbnail(path)) << path.toStdString();
    }
}

TEST_F(Upload, AnInterruptedOrderGoesOnInItsFolderFromTheServersSize)
{
    order.orderKind = u"출력"_s;
    order.files = {printFile(writeJpeg(localPath(u"big.jpg"_s), {1600, 1200}, 5, true)), printFile(photo(u"b.jpg"_s))};
    // The file must span more than three blocks, so that cutting it to two blocks and five bytes
    // leaves part of it still to send.
    ASSERT_GT(order.files[0].sizeBytes, 3 * cFTP::BlockSize);

    OrderUpload upload(*ftp, stop, cancel, connection);
    const OrderUpload::Result first = upload.uploadOrderFiles(order);
    ASSERT_EQ(first.end, OrderUpload::End::Done);
    // the first file as an interrupted transfer leaves it; the second stays complete
    const QString cut = onDisk(first.serverPaths[0]);
    // Truncated to 2 * BlockSize + 5 bytes, as an interrupted transfer would leave it.
    ASSERT_TRUE(QFile::resize(cut, 2 * cFTP::BlockSize + 5));
    // The timestamp shows below that the complete second file is not written again.
    const QDateTime secondWritten = QFileInfo(onDisk(first.serverPaths[1])).lastModified();

    order.tempFolderName = first.tempFolderName;
    QList<std::pair<int, qint64>> sending;   // file, offset
    QObject::connect(&upload, &OrderUpload::fileSending, &upload,
                     [&](int file, const QString &, qint64 offset) { sending.append({file, offset}); });
    const OrderUpload::Result again = upload.uploadOrderFiles(order);
    ASSERT_EQ(again.end, OrderUpload::End::Done) << again.error.toStdString();
    EXPECT_EQ(again.tempFolderName, first.tempFolderName);
    EXPECT_EQ(again.serverPaths, first.serverPaths);
    // only the short file, and from where it stopped
    EXPECT_EQ(sending, (QList<std::pair<int, qint64>>{{0, 2 * cFTP::BlockSize + 5}}));
    QFile local(order.files[0].localPath);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(onServer(first.serverPaths[0]), local.readAll());
    EXPECT_EQ(QFileInfo(onDisk(first.serverPaths[1])).lastModified(), secondWritten);
}

TEST_F(Upload, AFileThatWillNotGoIsRetriedThenEndsTheUpload)
{
    // a name the server's code page cannot hold never reaches the server
    order.orderKind = u"앨범"_s;
    // The emoji cannot be held in the server's code page, so file 1 fails on every attempt and
    // file 2 is never reached.
    order.files = {albumFile(photo(u"ok.jpg"_s), u"wedding"_s), albumFile(photo(u"smile😀.jpg"_s), u"wedding"_s),
                   albumFile(photo(u"never.jpg"_s), u"wedding"_s)};
    OrderUpload upload(*ftp, stop, cancel, connection);
    QList<std::tuple<int, int, QString>> states;
    QObject::connect(&upload, &OrderUpload::fileState, &upload,
                     [&](int file, int state, const QString &reason) { states.append({file, state, reason}); });
    const int connectionsBefore = ftp->connectionsOpened();
    const OrderUpload::Result r = upload.uploadOrderFiles(order);

    EXPECT_EQ(r.end, OrderUpload::End::Fatal);
    EXPECT_EQ(r.error, u"error"_s);
    EXPECT_TRUE(r.fatalMessage.startsWith(u"FtpOpenFile:PutFile error code: "_s)) << r.fatalMessage.toStdString();
    EXPECT_TRUE(r.fatalMessage.endsWith(u"Unable To Complete Request.(Trans_img)"_s));
    // a new connection after each failed attempt: 5 for the thumbnail, 15 for the file
    EXPECT_EQ(ftp->connectionsOpened() - connectionsBefore, OrderUpload::ThumbnailAttempts + OrderUpload::FileAttempts);
    EXPECT_FALSE(stop.load());   // the client's own stop was a failure to retry, not a cancel
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(std::get<0>(states.last()), 1);
    EXPECT_EQ(std::get<1>(states.last()), int(TransmissionRow::State::Failed));
    EXPECT_FALSE(std::get<2>(states.last()).isEmpty());
    EXPECT_FALSE(onServer(r.serverPaths[0]).isEmpty());
    // After the fatal end, the path of a file that was never reached is left empty.
    EXPECT_TRUE(r.serverPaths[2].isEmpty());   // never reached
}

TEST_F(Upload, ACancelEndsBetweenBlocksAndAFolderErrorEndsAtOnce)
{
    order.orderKind = u"출력"_s;
    order.files = {printFile(writeJpeg(localPath(u"big.jpg"_s), {1600, 1200}, 7, true)), printFile(photo(u"b.jpg"_s))};
    OrderUpload upload(*ftp, stop, cancel, connection);
    int blocks = 0;
    // Both flags are set after the first block, so the run stops between blocks, with file 0
    // partly written.
    upload.blockObserver = [&](int, qint64) {
        if (++blocks == 1) {
            cancel.store(true);
            stop.store(true);
        }
    };
    const OrderUpload::Result r = upload.uploadOrderFiles(order);
    EXPECT_EQ(r.end, OrderUpload::End::Cancelled);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(blocks, 1);
    // The server copy is shorter than the local file, and file 1 never started.
    EXPECT_LT(QFileInfo(onDisk(r.serverPaths[0])).size(), order.files[0].sizeBytes);
    EXPECT_TRUE(r.serverPaths[1].isEmpty());

    // the kind folder cannot be made where a file of that name is
    cancel.store(false);
    stop.store(false);
    upload.blockObserver = {};
    // A plain file named 포토북 in the date folder stops the kind folder from being made, so the run
    // ends at once with FolderError and the message below.
    writeBytes(onDisk(u"/"_s + order.serverDate + u"/포토북"_s), "a file");
    order.orderKind = u"포토북"_s;
    const OrderUpload::Result folder = upload.uploadOrderFiles(order);
    EXPECT_EQ(folder.end, OrderUpload::End::FolderError);
    EXPECT_EQ(folder.error, u"폴더 [\\포토북] 생성 에러"_s);
}
