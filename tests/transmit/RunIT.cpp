// Whole transmission runs against the stand-in: its database and a file server of the test's
// own (so that a test can kill it and start it again on the same port).
#include "../integration/LabGatewayFixture.h"
#include "../integration/LabUsers.h"
#include "TransmitFixtures.h"

#include "core/UserContext.h"
#include "ftp/FtpServer.h"
#include "order/OrderWaitList.h"
#include "transmit/TransmissionRun.h"
#include "transmit/cFTP.h"
#include "transmit/UploadNaming.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;
using namespace transmittest;

namespace {

// A password with a blank and Hangul, given both to the test's own server and to the run's
// connection.
const QString kFtpPassword = u"run-test 열쇠"_s;

class Run : public labtest::LabGatewaySuite<Run>
{
protected:
    void SetUp() override
    {
        LabGatewaySuite::SetUp();
        ASSERT_TRUE(m_local.isValid() && m_data.isValid());
        labtest::useStudio1(user);
        user.customerName = u"햇살사진관"_s;
        user.ftpUploadRoot = u"/"_s;
        user.companyTel = u"02-000-0000"_s;
        site.uploadBaseUrl = u"http://lab.test/tmp_client"_s;
        // Port 0 lets the server pick a free port, and the actual port is then read back into the
        // connection params.
        ASSERT_TRUE(startFtp(0));
        params.connection.server = s_lab->host;
        params.connection.port = QString::number(m_ftp->port());
        params.connection.password = kFtpPassword;
        // No pause between reconnect attempts, which keeps runs after a lost connection quick.
        params.connection.reconnectPauseMs = 0;
        // The journal lives in a temp folder; journalOf(m_data.path(), user) finds it again later.
        params.journalFolder = m_data.path();
        params.onlyPrint = {{u"출력"_s, 1}, {u"앨범"_s, 2}, {u"기타상품"_s, 0}};
        params.currentGroup = u"출력"_s;
        // The highest AUID before the test, or 0 for an empty table. ordersSentAt counts only
        // orders above it.
        m_ordersBefore = one(u"select isnull(max(AUID),0) from Acpt"_s);
    }
    void TearDown() override { m_ftp.reset(); }

    // Serves the lab's "/ftp" folder, the same folder onDisk reads. A later call with the old port
    // restarts the server where the journal expects it.
    bool startFtp(int port)
    {
        m_ftp = std::make_unique<lab::FtpServer>();
        std::string error;
        const bool ok = m_ftp->start(s_lab->host.toStdString(), port, (s_lab->rootPath() + u"/ftp"_s).toStdString(),
                                     kFtpPassword.toStdString(), &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    QString photo(const QString &name, bool large = false)
    {
        // The static seed grows with every call, so each photo gets different content. Large
        // photos are 1600x1200, small ones 320x240.
        static int seed = 0;
        return large ? writeJpeg(m_local.filePath(name), {1600, 1200}, ++seed, true)
                     : writeJpeg(m_local.filePath(name), {320, 240}, ++seed);
    }

    // Queues an order of `kind` with its files; amount 10,000 on one option line.
    void queue(const QString &kind, const QString &client, const QList<FileEntry> &files, const QString &set = {})
    {
        WaitingOrder w;
        w.customerName = client;
        w.orderKind = kind;
        w.productText = kind + u"/기본/1"_s;
        w.amount = u"10,000"_s;
        w.fileCount = int(files.size());
        for (const FileEntry &f : files)
            w.bytes += f.sizeBytes;
        w.memo = u"밝게 & 크게"_s;
        w.dueDate = u"2018-09-05"_s;
        w.setNumber = set;
        // Print orders get a 4x6 line, and every other kind gets a product line; each is worth
        // 10,000.
        w.optionLines[0] = kind == u"출력"_s ? optionLine(u"출력"_s, u"4x6"_s, u"은염 유광"_s, 10000, u"0406"_s)
                                             : optionLine(kind, u"상품"_s, u"앨범 케이스"_s, 10000, u"G000"_s);
        waitList.append(w, files);
    }

    TransmissionRun::Result runToEnd(TransmissionRun &run, const TransmissionRun::Params &p)
    {
        std::optional<TransmissionRun::Result> got;
        QEventLoop loop;
        // Connected before start so that a finished signal emitted during start itself is caught.
        const auto c = QObject::connect(&run, &TransmissionRun::finished, &loop, [&](const TransmissionRun::Result &r) {
            got = r;
            loop.quit();
        });
        EXPECT_TRUE(run.start(p));
        // The loop runs only if the run has not already ended, and a 120-second timer keeps a hung
        // run from blocking the test.
        if (!got) {
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Disconnected so the lambda, which holds references to these locals, cannot fire after
        // they are gone.
        QObject::disconnect(c);
        EXPECT_TRUE(got.has_value()) << "the run did not end";
        // On timeout, a default Result is returned, which makes the caller's checks fail.
        return got.value_or(TransmissionRun::Result{});
    }

    QString one(const QString &sql)
    {
        m_db.openMainConnection();
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        const QString v = rs.eof() ? QString() : rs.text(0);
        rs.close();
        m_db.closeConnection();
        return v;
    }
    QStringList column(const QString &sql)
    {
        m_db.openMainConnection();
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.text(0);
        rs.close();
        m_db.closeConnection();
        return out;
    }
    void exec(const QString &sql)
    {
        m_db.openMainConnection();
        m_db.execute(m_db.mainConnection(), sql);
        m_db.closeConnection();
    }
    // Maps a server path to the file on disk in the lab's FTP folder.
    static QString onDisk(const QString &serverPath) { return s_lab->rootPath() + u"/ftp"_s + serverPath; }
    static QByteArray content(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

    // The orders this test registered for studio1 at `sendDate`.
    QStringList ordersSentAt(const QString &sendDate)
    {
        // Filters by studio, send date and AUIDs above the count captured in SetUp.
        return column(u"select AUID from Acpt where AcptID='3010018' and SendDate='"_s + sendDate + u"' and AUID>"_s
                      + m_ordersBefore + u" order by AUID"_s);
    }

    UserContext user;
    SiteValues site;
    OrderWaitList waitList;
    TransmissionRun::Params params;
    std::unique_ptr<lab::FtpServer> m_ftp;
    QTemporaryDir m_local;
    QTemporaryDir m_data;
    QString m_ordersBefore;
};

}  // namespace

TEST_F(Run, ThreeOrdersAreUploadedAndRegisteredUnderTheirNumbers)
{
    const QString a1 = photo(u"a/a1.jpg"_s), a2 = photo(u"a/a2.jpg"_s);
    const QString b1 = photo(u"wedding/day1/b1.jpg"_s), b2 = photo(u"wedding/b2.jpg"_s);
    queue(u"출력"_s, u"김 신부"_s, {printFile(a1), printFile(a2)});
    // The folder part "wedding\\day1" ends up as "day1" below the album's order folder, while
    // plain "wedding" files sit directly in it.
    queue(u"앨범"_s, u"이 신랑"_s, {albumFile(b1, u"wedding\\day1"_s), albumFile(b2, u"wedding"_s)}, u"1"_s);
    // An order with no files, which gives no list row and no AcptFile row.
    queue(u"기타상품"_s, u"박 고객"_s, {});

    TransmissionRun run(m_db, user, site, m_prompter, waitList);
    QList<TransmissionRow::State> seen;
    // Records the row's state on every change, so that passing states such as Making and Sending
    // can be checked afterwards.
    QObject::connect(&run, &TransmissionRun::rowChanged, &run, [&](int row) { seen << run.list().rows[row].state; });
    const TransmissionRun::Result r = runToEnd(run, params);

    EXPECT_EQ(r.end, TransmissionRun::End::Completed);
    EXPECT_EQ(r.registered, 3);
    EXPECT_EQ(r.unfinished, 0);
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(waitList.isEmpty());
    // A completed run removes its journal.
    EXPECT_FALSE(TransmissionRun::journalOf(m_data.path(), user).exists());
    EXPECT_TRUE(seen.contains(TransmissionRow::State::Making));
    EXPECT_TRUE(seen.contains(TransmissionRow::State::Sending));

    const QStringList orders = ordersSentAt(u"2018-09-03 10:00:00"_s);
    ASSERT_EQ(orders.size(), 3);
    // the list carries the order numbers and every file sent
    ASSERT_EQ(run.list().rows.size(), 4);
    EXPECT_EQ(run.list().rows[0].orderLabel, orders[0]);
    EXPECT_EQ(run.list().rows[3].orderLabel, orders[1]);
    for (const TransmissionRow &row : run.list().rows)
        EXPECT_EQ(row.state, TransmissionRow::State::Sent) << row.fileName.toStdString();

    // files and thumbnails under day / kind / order number
    const QString print = u"/2018-09-03/출력/"_s + orders[0];
    const QString album = u"/2018-09-03/앨범/"_s + orders[1];
    // The print file is renamed and placed in a "4x6" folder; its new name is read from AcptFile.
    const QStringList paths = {print + u"/4x6/"_s + column(u"select FileName from AcptFile where AUID="_s + orders[0]
                                                            + u" order by UID"_s).value(0),
                               album + u"/day1/b1.jpg"_s, album + u"/b2.jpg"_s};
    EXPECT_TRUE(paths[0].endsWith(u"_4x6_PNX_2_없음-0001.JPG"_s)) << paths[0].toStdString();
    EXPECT_EQ(content(onDisk(paths[0])), content(a1));
    EXPECT_EQ(content(onDisk(paths[1])), content(b1));
    EXPECT_EQ(content(onDisk(paths[2])), content(b2));
    for (const QString &p : paths)
        EXPECT_EQ(QImage(onDisk(UploadNaming::thumbnailPath(p)), "jpeg").size(), QSize(198, 198)) << p.toStdString();

    // the orders in the lab: files with their final paths, option lines, production steps
    EXPECT_EQ(column(u"select FullPath from AcptFile where AUID="_s + orders[1] + u" order by UID"_s),
              (QStringList{paths[1], paths[2]}));
    EXPECT_EQ(one(u"select count(*) from AcptFile where AUID="_s + orders[2]), u"0"_s);
    for (const QString &auid : orders) {
        EXPECT_EQ(one(u"select count(*) from AcptDetail where AUID="_s + auid), u"1"_s) << auid.toStdString();
        EXPECT_NE(one(u"select count(*) from AcptProcess where AUID="_s + auid), u"0"_s) << auid.toStdString();
    }
    EXPECT_EQ(one(u"select OrderType from Acpt where AUID="_s + orders[1]), u"앨범"_s);
    // the album order has its set album
    const QString set = one(u"select SetAlbumUID from Acpt where AUID="_s + orders[1]);
    EXPECT_GT(set.toInt(), 0);
    // SetAlbum.AUID holds a comma-terminated list of order numbers.
    EXPECT_EQ(one(u"select AUID from SetAlbum where UID="_s + set), orders[1] + u","_s);
}

TEST_F(Run, EqualSetNumbersInARowShareOneSetAlbum)
{
    queue(u"앨범"_s, u"하나"_s, {}, u"2"_s);
    queue(u"앨범"_s, u"둘"_s, {}, u"2"_s);
    queue(u"앨범"_s, u"셋"_s, {}, u"3"_s);
    queue(u"기타상품"_s, u"넷"_s, {}, u"3"_s);   // not a set group: no set album
    TransmissionRun run(m_db, user, site, m_prompter, waitList);
    const TransmissionRun::Result r = runToEnd(run, params);
    ASSERT_EQ(r.registered, 4);
    const QStringList orders = ordersSentAt(u"2018-09-03 10:00:00"_s);
    ASSERT_EQ(orders.size(), 4);
    QStringList sets;
    for (const QString &auid : orders)
        sets << one(u"select SetAlbumUID from Acpt where AUID="_s + auid);
    // The first two orders share set "2". Set "3" starts a new set album.
    EXPECT_EQ(sets[0], sets[1]);
    EXPECT_NE(sets[1], sets[2]);
    EXPECT_GT(sets[2].toInt(), 0);
    EXPECT_EQ(sets[3], u"-1"_s);
    // The shared set album lists both orders, each followed by a comma.
    EXPECT_EQ(one(u"select AUID from SetAlbum where UID="_s + sets[0]), orders[0] + u',' + orders[1] + u',');
    EXPECT_EQ(one(u"select AUID from SetAlbum where UID="_s + sets[2]), orders[2] + u',');
}

TEST_F(Run, ACancelDuringTheSecondOfFourOrders)
{
    // Gives the customer a balance first. Then four CustomerPointInsert calls each remove 10, and
    // their UIDs are collected.
    exec(u"insert into CustomerPointTBL (CustomerUID, cDate, cTime, AddPoint, RemovePoint, Doc) "
         u"values (7, '2018-09-03', '09:00:00', 1000, 0, 'test')"_s);
    QStringList points;
    for (int i = 0; i < 4; ++i) {
        DbCommand command(u"CustomerPointInsert"_s);
        command.addInput(u"adscode"_s, DbType::VarChar, 20, user.adscode)
            .addInput(u"RemovePoint"_s, DbType::Int, 0, 10)
            .addOutput(u"ReturnUID"_s, DbType::Int);
        m_db.openMainConnection();
        m_db.callProcedure(command, m_db.mainConnection()).close();
        m_db.closeConnection();
        points << command.output(u"ReturnUID"_s).toString();
    }
    // One point record per order, handed over as a comma list.
    params.handOver.PointUID = points.join(u',');

    queue(u"출력"_s, u"첫째"_s, {printFile(photo(u"1.jpg"_s))});
    queue(u"출력"_s, u"둘째"_s, {printFile(photo(u"2a.jpg"_s)), printFile(photo(u"2b.jpg"_s, true))});
    queue(u"출력"_s, u"셋째"_s, {printFile(photo(u"3.jpg"_s))});
    queue(u"기타상품"_s, u"넷째"_s, {});
    const QList<WaitingOrder> before = waitList.orders();
    const QList<FileEntry> filesBefore = waitList.fileEntries();

    TransmissionRun run(m_db, user, site, m_prompter, waitList);
    // Cancels at the first block reported for order 2, so only order 1 is registered.
    params.blockObserver = [&run](int order, int, qint64) {
        if (order == 2)
            run.cancel();
    };
    const TransmissionRun::Result r = runToEnd(run, params);

    EXPECT_EQ(r.end, TransmissionRun::End::Cancelled);
    EXPECT_EQ(r.registered, 1);
    EXPECT_EQ(m_prompter.texts(), QStringList{u"주문접수(전송)이 취소 되었습니다."_s});
    const QStringList orders = ordersSentAt(u"2018-09-03 10:00:00"_s);
    ASSERT_EQ(orders.size(), 1);
    const QString first = orders[0];
    EXPECT_EQ(one(u"select UserMemo from Acpt where AUID="_s + first), u"첫째"_s);
    // the first order took the first point record; the lab undid the three no order took
    EXPECT_EQ(one(u"select AUID from CustomerPointTBL where uid="_s + points[0]), first);
    // The three point records no order took are gone.
    EXPECT_EQ(one(u"select count(*) from CustomerPointTBL where uid in ("_s + points.mid(1).join(u',') + u')'), u"0"_s);
    // the orders not sent stay, with their files, ready to be sent again
    ASSERT_EQ(waitList.count(), 3);
    // The wait list keeps orders 2 to 4 in their order. Only the first order's single file is
    // removed.
    EXPECT_EQ(waitList.orders(), before.mid(1));
    EXPECT_EQ(waitList.fileEntries().size(), filesBefore.size() - 1);
    // filesOf is counted from 1, so this gives the former second order's two files.
    EXPECT_EQ(waitList.filesOf(1).size(), 2);
    EXPECT_FALSE(TransmissionRun::journalOf(m_data.path(), user).exists());
}

TEST_F(Run, AServerKilledMidFileIsResumedWithoutSendingOrRegisteringTwice)
{
    const QString a = photo(u"a.jpg"_s);
    const QString b1 = photo(u"b1.jpg"_s), b2 = photo(u"b2.jpg"_s, true);
    queue(u"출력"_s, u"에이"_s, {printFile(a)});
    queue(u"출력"_s, u"비"_s, {printFile(b1), printFile(b2)});
    const WaitingOrder orderA = waitList.at(0);
    const QList<FileEntry> filesA = waitList.filesOf(1);
    // The pid is taken before the run, because the server is killed as a process mid-upload.
    const pid_t server = m_ftp->pid();

    {
        TransmissionRun run(m_db, user, site, m_prompter, waitList);
        std::once_flag killed;
        // Order 2's file 1 is the large b2 (b.files[1] below). The kill fires once, after at least
        // two blocks of it have been sent.
        params.blockObserver = [&](int order, int file, qint64 bytes) {
            if (order == 2 && file == 1 && bytes >= 2 * cFTP::BlockSize)
                std::call_once(killed, [&] { ::kill(server, SIGKILL); });
        };
        const TransmissionRun::Result r = runToEnd(run, params);
        EXPECT_EQ(r.end, TransmissionRun::End::ConnectionLost);
        EXPECT_EQ(r.registered, 1);
        EXPECT_EQ(r.unfinished, 1);
        // A lost connection gives a single "Connection Error!!!" prompt.
        EXPECT_EQ(m_prompter.texts(), QStringList{u"Connection Error!!!"_s});
    }
    // Drops the killed server's object before a new one is started.
    m_ftp.reset();
    ASSERT_EQ(waitList.count(), 1);   // the order not sent stays
    const QStringList sent = ordersSentAt(u"2018-09-03 10:00:00"_s);
    ASSERT_EQ(sent.size(), 1);

    // where the interrupted order stands on the server
    const TransferJournal journal = TransmissionRun::journalOf(m_data.path(), user);
    TransferJournal::Run saved;
    ASSERT_TRUE(journal.load(saved));
    ASSERT_EQ(saved.orders.size(), 2);
    const TransferJournal::Order &b = saved.orders[1];
    // The journal keeps order B as uploading, with b1 verified and b2 cut short on the server.
    EXPECT_EQ(b.state, TransferJournal::OrderState::Uploading);
    EXPECT_EQ(b.files[0].state, TransferJournal::FileState::Verified);
    const QFileInfo b1There(onDisk(b.files[0].serverPath));
    // b1's write time is kept, to prove later that the resumed run does not send it again.
    const QDateTime b1Written = b1There.lastModified();
    const qint64 b2There = QFileInfo(onDisk(b.files[1].serverPath)).size();
    EXPECT_LT(b2There, QFileInfo(b2).size());

    // the program ended between the first order's commit and its record: the journal says
    // "registering" and the order is back in the wait list
    {
        // The journal is rewritten as if the program had stopped after order A's commit but before
        // its record. Order A goes back to "registering" with no AUID and is put back in the wait
        // list, so the resumed run must find it in the lab instead of registering it twice.
        QFile f(journal.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonArray orders = root[u"orders"_s].toArray();
        QJsonObject first = orders[0].toObject();
        first[u"state"_s] = int(TransferJournal::OrderState::Registering);
        first[u"auid"_s] = 0;
        orders[0] = first;
        root[u"orders"_s] = orders;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(root).toJson());
    }
    waitList.append(orderA, filesA);

    // the next start
    ASSERT_TRUE(startFtp(params.connection.port.toInt()));
    m_prompter.clear();
    TransmissionRun again(m_db, user, site, m_prompter, waitList);
    // Both orders in the journal count as interrupted.
    EXPECT_EQ(again.interruptedOrders(m_data.path()), 2);
    QList<std::tuple<int, int, qint64>> blocks;
    // Appends from the observer are serialised by this mutex.
    std::mutex guard;
    params.resume = true;
    params.blockObserver = [&](int order, int file, qint64 bytes) {
        std::lock_guard lock(guard);
        blocks.append({order, file, bytes});
    };
    const TransmissionRun::Result r = runToEnd(again, params);
    EXPECT_EQ(r.end, TransmissionRun::End::Completed) << m_prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(r.unfinished, 0);
    EXPECT_TRUE(waitList.isEmpty());
    EXPECT_FALSE(journal.exists());

    // each order once in the lab
    const QStringList orders = ordersSentAt(u"2018-09-03 10:00:00"_s);
    ASSERT_EQ(orders.size(), 2);
    // Order A keeps the AUID it was first given.
    EXPECT_EQ(orders[0], sent[0]);
    // only the cut file moved, from where the server had it
    ASSERT_FALSE(blocks.isEmpty());
    for (const auto &[order, file, bytes] : blocks)
        EXPECT_TRUE(order == 2 && file == 1) << order << "/" << file;
    // Resumes from the server's size, and the reported bytes are the total after the block. If the
    // server held 3 blocks, the first report is 4 blocks.
    EXPECT_EQ(std::get<2>(blocks.first()), b2There + cFTP::BlockSize);
    // the order's files in its numbered folder: the complete one untouched, the cut one whole
    const QStringList paths = column(u"select FullPath from AcptFile where AUID="_s + orders[1] + u" order by UID"_s);
    ASSERT_EQ(paths.size(), 2);
    // An unchanged write time shows that b1 was not uploaded again.
    EXPECT_EQ(QFileInfo(onDisk(paths[0])).lastModified(), b1Written);
    EXPECT_EQ(content(onDisk(paths[0])), content(b1));
    EXPECT_EQ(content(onDisk(paths[1])), content(b2));
}
