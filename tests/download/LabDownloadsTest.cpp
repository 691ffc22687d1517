// Where the lab's files go on the disk and come from on the server, and which names are refused.
#include "core/UserContext.h"
#include "download/FormatDownloads.h"
#include "download/LabDownloads.h"
#include "seed/DemoFiles.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each case pairs a lab folder with its expected last two components: f1 is the parent and f0 the
// last one. Backslash and slash both separate components, a trailing separator leaves f0 empty
// ("A\\B\\" gives f1 "B"), and a drive such as "D:" counts as no component.
TEST(LabDownloads, TheLabsFolderGivesTheLastTwoComponents)
{
    struct Case {
        QString folder, f1, f0;
    };
    const Case cases[] = {
        {u"D:\\보정작업\\웨딩\\보정본"_s, u"웨딩"_s, u"보정본"_s},
        {u"보정"_s, {}, u"보정"_s},
        {u"D:\\보정"_s, {}, u"보정"_s},     // a drive is no folder
        {u"D:"_s, {}, {}},
        {u"D:\\"_s, {}, {}},
        {{}, {}, {}},
        {u"A\\B\\"_s, u"B"_s, {}},
        {u"A/B"_s, u"A"_s, u"B"_s},
    };
    for (const Case &c : cases) {
        const LabDownloads::LabFolder f = LabDownloads::splitLabFolder(c.folder);
        // The folder is streamed after a failed expectation so the failing case can be told apart
        // from the others.
        EXPECT_EQ(f.f1, c.f1) << c.folder.toStdString();
        EXPECT_EQ(f.f0, c.f0) << c.folder.toStdString();
    }
}

// Remote folders are dated by the upload date and local ones by the server date. With two
// components, the customer part holds the adscode split 3-4 plus the order number (3010018 and
// 0003 give "301-0018-0003") and ends in f1/f0. With one component it holds the bare adscode, and
// the sequence "2" sits between it and f0.
TEST(LabDownloads, TwoLevelsComeFromTheOrdersFolderOneLevelFromTheSequence)
{
    UserContext user;
    user.adscode = u"3010018"_s;
    user.customerName = u"햇살사진관"_s;
    user.serverDate = u"2018-09-03"_s;
    user.ftpDownloadRoot = u"/"_s;
    LabDownloads::Upload upload;
    upload.orderNumber = u"0003"_s;
    upload.sequence = u"2"_s;
    upload.uploadDate = u"2018-08-09"_s;

    const auto two = LabDownloads::splitLabFolder(u"D:\\작업\\웨딩\\보정본"_s);
    EXPECT_EQ(LabDownloads::remoteFolder(user.ftpDownloadRoot, upload, user, two),
              u"/2018-08-09/햇살사진관(301-0018-0003)/웨딩/보정본"_s);
    EXPECT_EQ(LabDownloads::localFolder(u"/home/s/받기"_s, user.serverDate, two), u"/home/s/받기/2018-09-03/웨딩/보정본"_s);
    const auto one = LabDownloads::splitLabFolder(u"보정본"_s);
    EXPECT_EQ(LabDownloads::remoteFolder(user.ftpDownloadRoot, upload, user, one),
              u"/2018-08-09/햇살사진관(3010018)/2/보정본"_s);
    // The trailing slash on the download folder is not doubled in the result.
    EXPECT_EQ(LabDownloads::localFolder(u"/home/s/받기/"_s, user.serverDate, one), u"/home/s/받기/2018-09-03/보정본"_s);

    // names that would leave the download folder are refused, the rest of the run goes on
    LabDownloads::Selected s{upload, {{u"a.jpg"_s, 1, u"보정본"_s, 1}, {u".."_s, 1, u"보정본"_s, 2},
                                      {u"b.jpg"_s, 1, u"D:\\..\\.."_s, 3}, {u"c/d.jpg"_s, 1, u"x"_s, 4}}};
    // One job comes back per listed file, refused ones included, so the indices below follow the
    // list order. A ".." name, a lab folder that climbs with "..", and a name holding a slash are
    // each refused, while "a.jpg" still gets its path.
    const QList<DownloadJob> jobs = LabDownloads::jobsFor({s}, user, u"/down"_s);
    ASSERT_EQ(jobs.size(), 4);
    EXPECT_TRUE(jobs[0].refused.isEmpty());
    EXPECT_EQ(jobs[0].localPath(), u"/down/2018-09-03/보정본/a.jpg"_s);
    EXPECT_FALSE(jobs[1].refused.isEmpty());
    EXPECT_FALSE(jobs[2].refused.isEmpty());
    EXPECT_FALSE(jobs[3].refused.isEmpty());
}

// The stand-in puts its uploads where the client looks for them.
TEST(LabDownloads, TheLabsFilesLieWhereTheClientLooks)
{
    UserContext user;
    user.adscode = u"3020018"_s;
    user.customerName = u"온새미로앨범"_s;
    user.ftpDownloadRoot = u"/"_s;
    LabDownloads::Upload upload;
    upload.orderNumber = u"0007"_s;
    upload.sequence = u"3"_s;
    upload.uploadDate = u"2018-08-29"_s;
    // The folders repeat the shapes of the split cases above: two components, one, a drive plus
    // one, a bare drive and a trailing separator.
    for (const QString &folder : {u"D:\\작업\\시안\\표지"_s, u"시안"_s, u"D:\\시안"_s, u"D:"_s, u"A\\B\\"_s}) {
        const std::string lab = lab::clientDownloadFolder(upload.uploadDate.toStdString(), user.customerName.toStdString(),
                                                          user.adscode.toStdString(), upload.orderNumber.toStdString(),
                                                          upload.sequence.toStdString(), folder.toStdString());
        const QString client =
            LabDownloads::remoteFolder(user.ftpDownloadRoot, upload, user, LabDownloads::splitLabFolder(folder));
        // lab::clientDownloadFolder builds the path with std::string on the lab side, and the
        // client's remoteFolder must produce the same text for every shape.
        EXPECT_EQ(QString::fromStdString(lab), client) << folder.toStdString();
    }
}

// The lab's made-up pictures have exactly the listed size and still decode.
TEST(LabDownloads, TheLabsDemoPicturesHaveTheirSizeAndDecode)
{
    for (const size_t size : {size_t(96000), size_t(65539 * 3 + 2), size_t(1258291)}) {
        const std::string jpeg = lab::demoJpeg(size, size);
        // The generated JPEG must be exactly the requested length in bytes.
        ASSERT_EQ(jpeg.size(), size);
        const QImage image = QImage::fromData(QByteArray::fromStdString(jpeg), "JPEG");
        // Whatever its length, the data must still decode as a 640x480 picture.
        EXPECT_EQ(image.size(), QSize(640, 480)) << size;
    }
}

TEST(LabDownloads, TextsOfTheGrids)
{
    EXPECT_EQ(LabDownloads::stateText(false), u"대기중"_s);
    EXPECT_EQ(LabDownloads::stateText(true), u"완료"_s);
    // The expected texts equal bytes divided by 1048576 and rounded to the given decimals: 1992294
    // gives 1.90, shown as "1.9", and 734003 gives 0.70.
    EXPECT_EQ(LabDownloads::megabytesText(1992294, 1), u"1.9 MB"_s);
    EXPECT_EQ(LabDownloads::megabytesText(734003, 2), u"0.70 MB"_s);
    EXPECT_EQ(LabDownloads::megabytesText(0, 1), u"0.0 MB"_s);
    // A comma-separated list splits into its names, and a single name gives a one-element list.
    EXPECT_EQ(FormatDownloads::fileNamesOf(u"a.psd,b.psd"_s), (QStringList{u"a.psd"_s, u"b.psd"_s}));
    EXPECT_EQ(FormatDownloads::fileNamesOf(u"one.pdf"_s), QStringList{u"one.pdf"_s});
    // A single quote inside the quoted argument is doubled, so 4'5 becomes '4''5'. markFileSql
    // passes its number unquoted, while markUploadSql quotes its text.
    EXPECT_EQ(LabDownloads::filesSql(u"4'5"_s), u"uClientDownloadSub '4''5'"_s);
    EXPECT_EQ(LabDownloads::markFileSql(678), u"updateClientDownTransferSub 678"_s);
    EXPECT_EQ(LabDownloads::markUploadSql(u"45"_s), u"updateClientTransferMain '45'"_s);
}

}  // namespace
