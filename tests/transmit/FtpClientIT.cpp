// cFTP against the stand-in's file server (pyftpdlib, names in code page 949).
#include "FtpLabFixture.h"

#include <QDeadlineTimer>
#include <QStringEncoder>
#include <QThread>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using ftptest::FtpLabTest;

namespace {

struct Progress
{
    double current;
    double total;
    bool view;
    bool operator==(const Progress &o) const { return current == o.current && total == o.total && view == o.view; }
};

void PrintTo(const Progress &p, std::ostream *os)
{
    *os << "(" << p.current << ", " << p.total << ", " << p.view << ")";
}

// Every progress event of `ftp` from now on.
class ProgressLog
{
public:
    explicit ProgressLog(cFTP &ftp, std::function<void(const Progress &)> onEach = {})
    {
        m_connection = QObject::connect(&ftp, &cFTP::FileTransferProgress, &ftp, [this, onEach](double c, double t, bool v) {
            events.push_back({c, t, v});
            if (onEach)
                onEach(events.back());
        });
    }
    ~ProgressLog() { QObject::disconnect(m_connection); }
    std::vector<Progress> events;

private:
    QMetaObject::Connection m_connection;
};

constexpr qint64 B = cFTP::BlockSize;

}  // namespace

class FtpClient : public FtpLabTest
{
};

// Upload and download by blocks: a full block raises one event, the remainder none, and the end
// one more; what arrives is byte for byte what was sent.
TEST_F(FtpClient, FilesOfEverySizeGoUpAndComeBackInBlocks)
{
    const qint64 sizes[] = {0, 1, B - 1, B, B + 1, 3 * B};
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        const QString name = u"f%1.bin"_s.arg(size);
        const QByteArray data = makeLocal(name, size);

        std::vector<Progress> expected;
        for (qint64 k = 1; k <= size / B; ++k)
            expected.push_back({double(k * B), double(size), true});
        expected.push_back({double(size), double(size), true});

        ProgressLog up(*ftp);
        ASSERT_TRUE(ftp->FTPUploadFile(localPath(name), name, true, quint32(size))) << ftp->GetLastErrorMessage().toStdString();
        EXPECT_EQ(up.events, expected);
        EXPECT_EQ(ftp->GetFTPFileSize(name), quint32(size));
        EXPECT_EQ(onServer(folder + u'/' + name), data);

        const QString back = localPath(u"back-"_s + name);
        ProgressLog down(*ftp);
        if (size == 0) {
            // an empty remote file reads as missing: nothing is fetched
            EXPECT_FALSE(ftp->FTPDownloadFile(back, name, false));
            EXPECT_FALSE(QFile::exists(back));
            continue;
        }
        ASSERT_TRUE(ftp->FTPDownloadFile(back, name, false)) << ftp->GetLastErrorMessage().toStdString();
        for (Progress &p : expected)
            p.view = false;
        EXPECT_EQ(down.events, expected);
        QFile f(back);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), data);
    }
    // the whole table went over the one connection opened in SetUp
    EXPECT_EQ(ftp->connectionsOpened(), 1);
}

TEST_F(FtpClient, AnUploadCountsOnlyWhenTheExpectedByteCountArrived)
{
    const QByteArray data = makeLocal(u"a.jpg"_s, B + 10);
    // the expected size is wrong: the whole file is sent, then the count does not match
    EXPECT_FALSE(ftp->FTPUploadFile(localPath(u"a.jpg"_s), u"a.jpg"_s, true, quint32(B + 11)));
    EXPECT_EQ(ftp->GetLastErrorMessage(), u"InternetWriteFile3 error code: 0 Message: 32777 bytes sent, 32778 expected"_s);
    EXPECT_EQ(onServer(folder + u"/a.jpg"_s), data);
    // empty paths fail without a text
    EXPECT_FALSE(ftp->FTPUploadFile(u" "_s, u"a.jpg"_s, true, 0));
    EXPECT_FALSE(ftp->FTPUploadFile(localPath(u"a.jpg"_s), u""_s, true, 0));
    EXPECT_TRUE(ftp->GetLastErrorMessage().startsWith(u"InternetWriteFile3 "_s));
    EXPECT_FALSE(stop.load());
}

// The stop flag ends an upload between blocks and leaves a partial file; the next upload of
// the file continues from the server's size and ends with the whole, correct file.
TEST_F(FtpClient, ACancelledUploadIsResumedToTheFullFile)
{
    const qint64 size = 10 * B + 123;
    const QByteArray data = makeLocal(u"big.jpg"_s, size);
    {
        ProgressLog log(*ftp, [this](const Progress &p) {
            if (p.current >= 3 * B)
                stop = true;
        });
        EXPECT_FALSE(ftp->FTPUploadFile(localPath(u"big.jpg"_s), u"big.jpg"_s, true, quint32(size)));
        EXPECT_TRUE(ftp->GetLastErrorMessage().startsWith(u"User Cancel error code: "_s)) << ftp->GetLastErrorMessage().toStdString();
        EXPECT_EQ(log.events.size(), 3u);   // no block after the one the flag was set in
    }
    // the three blocks handed over before the flag reach the file; the server writes them on
    // its own time after the data connection closed
    const quint32 partial = 3 * B;
    const QDeadlineTimer deadline(10000);
    while (ftp->GetFTPFileSize(u"big.jpg"_s) != partial && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(ftp->GetFTPFileSize(u"big.jpg"_s), partial);
    EXPECT_EQ(onServer(folder + u"/big.jpg"_s), data.left(partial));

    stop = false;
    ProgressLog log(*ftp);
    ASSERT_TRUE(ftp->FTPUploadFile(localPath(u"big.jpg"_s), u"big.jpg"_s, true, quint32(size)))
        << ftp->GetLastErrorMessage().toStdString();
    ASSERT_FALSE(log.events.empty());
    // resumed: the first block ends one block after what the server held
    EXPECT_EQ(log.events.front().current, double(partial + B));
    EXPECT_EQ(log.events.back(), (Progress{double(size), double(size), true}));
    EXPECT_EQ(onServer(folder + u"/big.jpg"_s), data);
}

// Hangul names, 똠 among them (not in EUC-KR), reach the server in code page 949 and are
// published by the lab's web pages under the same names.
TEST_F(FtpClient, HangulNamesTravelInCodePage949AndShowOnTheWeb)
{
    const QString kind = u"출력"_s;
    const QString order = u"똠방각하(3010001_tmp1)"_s;
    const QString name = u"사진 똠 1.JPG"_s;
    const QByteArray data = makeLocal(u"photo.jpg"_s, 5000);

    ftp->CreateMultDirectory(kind + u'/' + order);
    EXPECT_EQ(ftp->GetFTPDirectory(), folder + u'/' + kind + u'/' + order);
    ASSERT_TRUE(ftp->FTPUploadFile(localPath(u"photo.jpg"_s), name, false, 5000)) << ftp->GetLastErrorMessage().toStdString();

    const QString serverPath = folder + u'/' + kind + u'/' + order + u'/' + name;
    int status = 0;
    EXPECT_EQ(overWeb(serverPath.toUtf8(), &status), data);
    EXPECT_EQ(status, 200);
    QStringEncoder cp949("windows-949");
    EXPECT_EQ(overWeb(cp949.encode(serverPath)), data);

    const auto listing = ftp->GetDirectoryListing(u"*.*"_s);
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->Item(1)->FileName, name);

    // a name code page 949 cannot write is refused, not sent mangled
    EXPECT_FALSE(ftp->CreateFTPDirectory(u"café"_s));
    EXPECT_TRUE(ftp->GetLastErrorMessage().startsWith(u"CreateFTPDirectory error code: 3 Message: the name cannot be written in code page 949"_s));
}

TEST_F(FtpClient, ListingsFillTheEntriesAndApplyTheFilter)
{
    makeLocal(u"x"_s, 3);
    ASSERT_TRUE(ftp->FTPUploadFile(localPath(u"x"_s), u"a.jpg"_s, false, 3));
    ASSERT_TRUE(ftp->FTPUploadFile(localPath(u"x"_s), u"B.JPG"_s, false, 3));
    ASSERT_TRUE(ftp->FTPUploadFile(localPath(u"x"_s), u"notes.txt"_s, false, 3));
    ASSERT_TRUE(ftp->CreateFTPDirectory(u"폴더"_s));

    const auto all = ftp->GetDirectoryListing(u"*.*"_s);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->Count(), 4);
    const cDirItem *dir = all->Item(u"폴더"_s);
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(dir->Directory);
    EXPECT_FALSE(dir->Normal);
    const cDirItem *file = all->Item(u"a.jpg"_s);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FileSize, 3u);
    EXPECT_FALSE(file->Directory);
    EXPECT_TRUE(file->Normal);
    EXPECT_TRUE(file->LastWriteTime.isValid());
    EXPECT_LE(qAbs(file->LastWriteTime.secsTo(QDateTime::currentDateTime())), 3600);
    EXPECT_EQ(all->Item(0), nullptr);
    EXPECT_EQ(all->Item(5), nullptr);

    const auto photos = ftp->GetDirectoryListing(u"*.jpg"_s);
    ASSERT_TRUE(photos.has_value());
    EXPECT_EQ(photos->Count(), 2);   // letter case does not count
    EXPECT_EQ(ftp->Directory().Count(), 2);

    // an empty directory: nothing, no error text, and the last listing is dropped
    ASSERT_TRUE(ftp->DeleteFTPFile(u"notes.txt"_s));
    EXPECT_FALSE(ftp->SetFTPDirectory(u"missing"_s));
    const QString before = ftp->GetLastErrorMessage();
    ASSERT_TRUE(ftp->SetFTPDirectory(u"폴더"_s));
    EXPECT_FALSE(ftp->GetDirectoryListing(u"*.*"_s).has_value());
    EXPECT_EQ(ftp->GetLastErrorMessage(), before);
    EXPECT_EQ(ftp->Directory().Count(), 0);
}

TEST_F(FtpClient, DirectoryWalksCreateEnterAndStopAtTheFirstMissingLevel)
{
    const QString base = folder.mid(1);
    ASSERT_TRUE(ftp->SetFTPDirectory(u"/"_s));
    ftp->CreateMultDirectory(u"/"_s + base + u"/2018-09-03\\출력//홍길동(3010001_tmp1)/"_s);
    const QString deep = folder + u"/2018-09-03/출력/홍길동(3010001_tmp1)"_s;
    EXPECT_EQ(ftp->GetFTPDirectory(), deep);
    ASSERT_TRUE(ftp->SetFTPDirectory(u"/"_s));
    ftp->CreateMultDirectory(base + u"/2018-09-03/출력/홍길동(3010001_tmp1)"_s);   // exists: only entered
    EXPECT_EQ(ftp->GetFTPDirectory(), deep);

    EXPECT_TRUE(ftp->setMultDirectory(base + u"/2018-09-03"_s));
    EXPECT_EQ(ftp->GetFTPDirectory(), folder + u"/2018-09-03"_s);
    EXPECT_FALSE(ftp->setMultDirectory(base + u"/2018-09-03/없음/더깊이"_s));
    EXPECT_EQ(ftp->GetFTPDirectory(), folder + u"/2018-09-03"_s);

    // relative changes, "..", and the folder renamed to the order number
    ASSERT_TRUE(ftp->SetFTPDirectory(u"출력"_s));
    ASSERT_TRUE(ftp->RenameFTPFile(u"홍길동(3010001_tmp1)"_s, u"12345"_s));
    EXPECT_TRUE(ftp->SetFTPDirectory(u"12345/.."_s));
    EXPECT_EQ(ftp->GetFTPDirectory(), folder + u"/2018-09-03/출력"_s);
    EXPECT_TRUE(ftp->RemoveFTPDirectory(u"12345"_s));
    EXPECT_FALSE(ftp->SetFTPDirectory(u"12345"_s));
    EXPECT_EQ(ftp->connectionsOpened(), 1);
}

// Each failure names its operation, libcurl's code and the server's refusal.
TEST_F(FtpClient, FailuresSayTheOperationTheCodeAndTheServersReply)
{
    makeLocal(u"x"_s, 10);
    ASSERT_TRUE(ftp->FTPUploadFile(localPath(u"x"_s), u"there.jpg"_s, false, 10));
    ASSERT_TRUE(ftp->CreateFTPDirectory(u"sub"_s));
    struct Case
    {
        const char *what;
        std::function<bool()> run;
        QString text;
    };
    const std::vector<Case> cases = {
        {"cwd", [&] { return ftp->SetFTPDirectory(u"nope"_s); },
         u"FtpSetCurrentDirectory error code: 21 Message: 550 No such file or directory."_s},
        {"mkd", [&] { return ftp->CreateFTPDirectory(u"sub"_s); },
         u"CreateFTPDirectory error code: 21 Message: 550 File exists."_s},
        {"rmd", [&] { return ftp->RemoveFTPDirectory(u"nope"_s); },
         u"RemoveFTPDirectory error code: 21 Message: 550 No such file or directory."_s},
        {"dele", [&] { return ftp->DeleteFTPFile(u"nope.jpg"_s); },
         u"DeleteFTPFile error code: 21 Message: 550 No such file or directory."_s},
        {"rename", [&] { return ftp->RenameFTPFile(u"nope.jpg"_s, u"other.jpg"_s); },
         u"RenameFTPFile error code: 21 Message: 550 No such file or directory."_s},
        {"stor", [&] { return ftp->FTPUploadFile(localPath(u"x"_s), u"nope/x.jpg"_s, false, 10); },
         u"FtpOpenFile:PutFile error code: 25 Message: 550 No such file or directory."_s},
        {"line break", [&] { return ftp->DeleteFTPFile(u"there.jpg\r\nDELE x"_s); },
         u"DeleteFTPFile error code: 3 Message: a name may not hold line breaks: "_s + folder + u"/there.jpg\r\nDELE x"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(ftp->GetLastErrorMessage(), c.text);
    }
    // the failed remote open stops the run as a cancel would
    EXPECT_TRUE(stop.load());
    stop = false;

    // a missing file: size 0, download refused, the text left as it was
    const QString before = ftp->GetLastErrorMessage();
    EXPECT_EQ(ftp->GetFTPFileSize(u"nope.jpg"_s), 0u);
    EXPECT_EQ(ftp->GetFTPFileSize(u"sub"_s), 0u);
    EXPECT_FALSE(ftp->FTPDownloadFile(localPath(u"y"_s), u"nope.jpg"_s, true));
    EXPECT_EQ(ftp->GetLastErrorMessage(), before);
    EXPECT_TRUE(ftp->DeleteFTPFile(u"there.jpg"_s));
}

TEST_F(FtpClient, TheAccountPasswordAndAServerAddressAreChecked)
{
    cFTP other(stop);
    other.SetModePassive();
    EXPECT_FALSE(connect(other, u"tray-42?"_s));
    EXPECT_EQ(other.GetLastErrorMessage(), u"InternetConnect error code: 67 Message: 530 Authentication failed."_s);
    EXPECT_FALSE(other.SetFTPDirectory(u"/"_s));
    EXPECT_EQ(other.GetFTPDirectory(), QString());

    EXPECT_FALSE(other.OpenConnection(s_lab->host, u"90x1"_s, u"quillaro_client"_s, ftptest::kPassword));
    EXPECT_TRUE(other.GetLastErrorMessage().startsWith(u"InternetConnect error code: 3 Message: bad server address"_s));

    ASSERT_TRUE(connect(other));
    EXPECT_EQ(other.GetFTPDirectory(), u"/"_s);   // a new connection starts at the login directory
}

// Active mode (the server connects back) and whole-file transfers.
TEST_F(FtpClient, ActiveModeAndWholeFileTransfers)
{
    cFTP active(stop);
    active.SetModeActive();
    active.SetTransferBinary();
    ASSERT_TRUE(connect(active));
    ASSERT_TRUE(active.SetFTPDirectory(folder));
    const QByteArray data = makeLocal(u"s.bin"_s, 2 * B + 5);
    ASSERT_TRUE(active.SimpleFTPPutFile(localPath(u"s.bin"_s), u"s.bin"_s)) << active.GetLastErrorMessage().toStdString();
    EXPECT_EQ(onServer(folder + u"/s.bin"_s), data);
    ASSERT_TRUE(active.GetDirectoryListing(u"s.*"_s).has_value());

    // a failed download leaves the local file as it was
    QFile old(localPath(u"old"_s));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep");
    old.close();
    EXPECT_FALSE(active.SimpleFTPGetFile(localPath(u"old"_s), u"nope.bin"_s));
    EXPECT_TRUE(active.GetLastErrorMessage().startsWith(u"SimpleFtpGetFile error code: "_s));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "keep");
    old.close();
    ASSERT_TRUE(active.SimpleFTPGetFile(localPath(u"old"_s), u"s.bin"_s)) << active.GetLastErrorMessage().toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), data);
}
