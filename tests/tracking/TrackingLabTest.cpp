// The status list, an order's details and its cancellation against the stand-in lab: its
// database, the partner services' databases, Brisco's services and the thumbnail tree.
#include "TrackingLab.h"
#include "WaitFor.h"

#include "tracking/BriscoService.h"
#include "tracking/OrderCancellation.h"
#include "tracking/StatusQueries.h"
#include "tracking/StatusSearch.h"
#include "tracking/ThumbnailFetch.h"

#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Matches the default clock string passed to the lab in TrackingLab::start, so statuses judged
// against this time agree with the lab's own notion of now.
const QDateTime kLabNow(QDate(2018, 9, 3), QTime(10, 0));

// Covers studio1's seeded orders from June 1 up to the lab day; with cancelled set, the search
// switches to the cancelled view, and statuses() copies the same flag into the rule context.
StatusQueries::SearchParams studio1Period(bool cancelled = false)
{
    StatusQueries::SearchParams p;
    p.from = u"2018-06-01"_s;
    p.to = u"2018-09-03"_s;
    p.cancelled = cancelled;
    p.adscode = u"3010018"_s;
    p.orderType = u"<전체>"_s;
    return p;
}

// One lab per suite; each suite's tests touch orders of their own.
template<typename Suite>
class TrackingSuite : public ::testing::Test
{
protected:
    // s_lab is a static member of a template, so TrackingList and TrackingCancel each get their
    // own lab process, started once and shared by all tests of that suite.
    static void SetUpTestSuite() { s_lab.start(); }
    static void TearDownTestSuite() { s_lab.stop(); }
    void SetUp() override
    {
        // If startSuiteLab left lab null, every test of the suite stops here, before configure
        // reads lab->host.
        ASSERT_NE(s_lab.lab, nullptr);
        // Settings are refilled from the shared lab for each test, so a test's copy can be changed
        // without reaching the next one.
        s_lab.configure(settings);
        labtest::useStudio1(user);
        // The fixture's own connection, used by StatusQueries and OrderCancellation; the helpers
        // below open a separate connection per statement instead.
        ASSERT_TRUE(db.openConnection(connection, settings.mainConnectionString));
    }

    // Gives 0 when no studio1 order carries this client name; the expectation then fails with the
    // name printed, but the test goes on with AUID 0.
    qint32 order(const QString &userMemo)
    {
        const qint32 auid = labtest::orderNamed(db, settings.mainConnectionString, userMemo);
        EXPECT_GT(auid, 0) << userMemo.toStdString();
        return auid;
    }
    QList<DbRow> select(const QString &sql) { return labtest::selectRows(db, settings.mainConnectionString, sql); }
    // An empty result yields QList::value's default-constructed row, whose first column is read as
    // the status.
    int partnerOrderStatus(const QString &connectionString, int orderNo)
    {
        return labtest::selectRows(db, connectionString,
                                   u"select Status from PartnerOrder where OrderNo="_s + QString::number(orderNo))
            .value(0)
            .toInt(0);
    }
    // True only when acpt.CancelData of the order is exactly 1.
    bool cancelledInLab(qint32 auid)
    {
        return select(u"select CancelData from acpt where AUID="_s + QString::number(auid)).value(0).toInt(0) == 1;
    }

    // Statuses by client name after one search.
    QHash<QString, StatusRules::Status> statuses(const StatusQueries::SearchParams &params, const QDateTime &now,
                                                 const BriscoService &brisco)
    {
        // Each call builds its own queries and search, so the three searches of one test are
        // independent runs.
        StatusQueries queries(db, connection);
        StatusSearch search(queries, brisco);
        // The injected clock replaces the current time; the quick-cancel window is judged against
        // it, e.g. 09:13:59 versus 10:00.
        search.setClock([now] { return now; });
        StatusRules::Context context;
        context.cancelledView = params.cancelled;
        context.quickCancelKinds = queries.quickCancelKinds();
        QList<StatusSearch::Order> found;
        // waitForSignal connects only after run returns, so this relies on finished being emitted
        // later from the event loop and not inside run.
        QObject::connect(&search, &StatusSearch::finished, &search,
                         [&](const QList<StatusSearch::Order> &orders) { found = orders; });
        search.run(params, context);
        EXPECT_TRUE(waitForSignal(&search, &StatusSearch::finished));
        QHash<QString, StatusRules::Status> out;
        // Keyed by the decoded UserMemo of each order's first row; two orders with one client name
        // would leave only the later one, since insert replaces.
        for (const StatusSearch::Order &o : found)
            out.insert(DbGateway::decodeText(o.rows.first().userMemo), o.status);
        return out;
    }

    static inline labtest::TrackingLab s_lab;
    AppSettings settings;
    RecordingPrompter prompter;
    // Members are built in declaration order, so settings and prompter exist before db is
    // constructed with them.
    DbGateway db{settings, prompter};
    DbConnection connection;
    UserContext user;
};

// Two empty classes give two template instantiations and thus two labs; TrackingCancel's
// cancellations stay in its own lab and cannot change what TrackingList sees.
class TrackingList : public TrackingSuite<TrackingList>
{
};
class TrackingCancel : public TrackingSuite<TrackingCancel>
{
};

} // namespace

TEST_F(TrackingList, SeededOrdersShowTheirStatus)
{
    // Host:port and site code come from configure, so this service talks to Brisco's pages on the
    // lab's web server.
    const BriscoService brisco(settings.site.briscoHost, settings.site.briscoSiteCode);
    const auto shown = statuses(studio1Period(), kLabNow, brisco);
    // An empty delivery number means the order shows none.
    const struct
    {
        const char16_t *order;
        const char16_t *status;
        const char16_t *deliveryNo;
    } expected[] = {
        {u"김민지 돌잔치", u"출고완료", u""},         // shipped
        {u"최지우 졸업앨범", u"출고완료", u""},       // Brisco's, shipped
        {u"정우성 프로필", u"작업중", u""},           // service B has it
        {u"한가람 성장앨범", u"작업중", u""},         // service A has it
        {u"윤아름 만삭", u"취소가능", u""},           // lab-made, not started
        {u"오늘 접수 인화", u"작업중", u""},          // quick-cancel window closed at 09:13
        {u"강하늘 바디프로필", u"작업중", u""},       // printing
        {u"이서아 백일앨범", u"배송중", u"612345680011"},
        {u"지안 입학사진", u"취소가능", u""},         // not forwarded to service B yet
        {u"서윤 백일 인화", u"작업중", u""},
        {u"민호네 가족 인화", u"배송중", u"6891234580017"},
        {u"하린 돌앨범", u"작업중", u""},
        {u"도하 돌스냅", u"취소가능", u""},           // Brisco: order received
        {u"유나 프로필", u"취소가능", u""},           // Brisco: files received
        {u"시우 졸업사진", u"배송중", u"38012345699"}, // Brisco: packing, parcel on its way
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(QString::fromUtf16(e.order).toStdString());
        // ASSERT stops the test at the first order missing from the list, so the value checks
        // never read a default status.
        ASSERT_TRUE(shown.contains(QString::fromUtf16(e.order)));
        EXPECT_EQ(shown.value(QString::fromUtf16(e.order)).text, QString::fromUtf16(e.status));
        EXPECT_EQ(shown.value(QString::fromUtf16(e.order)).deliveryNo, QString::fromUtf16(e.deliveryNo));
    }
    // The already cancelled order must not appear in the regular view.
    EXPECT_FALSE(shown.contains(u"취소된 주문"_s));

    // inside the quick-cancel window the lab's print order may still be cancelled
    const auto early = statuses(studio1Period(), QDateTime(QDate(2018, 9, 3), QTime(9, 13, 59)), brisco);
    // The same order that shows as in work at 10:00 is still cancellable at 09:13:59, inside the
    // window.
    EXPECT_EQ(early.value(u"오늘 접수 인화"_s).text, u"취소가능"_s);

    // The cancelled view lists cancelled orders and leaves out live ones such as the not yet
    // started album.
    const auto cancelled = statuses(studio1Period(true), kLabNow, brisco);
    EXPECT_EQ(cancelled.value(u"취소된 주문"_s).text, u"사용자취소"_s);
    EXPECT_EQ(cancelled.value(u"IMG_2231"_s).text, u"사용자취소"_s);
    EXPECT_FALSE(cancelled.contains(u"윤아름 만삭"_s));

    // a partner that cannot be reached leaves its orders to the delivery rule
    const BriscoService away(u"127.0.0.1:1"_s, settings.site.briscoSiteCode);
    // With Brisco out of reach, its orders fall back: the one without a parcel shows as in work,
    // the one with a parcel still shows as on its way.
    const auto unreachable = statuses(studio1Period(), kLabNow, away);
    EXPECT_EQ(unreachable.value(u"도하 돌스냅"_s).text, u"작업중"_s);
    EXPECT_EQ(unreachable.value(u"시우 졸업사진"_s).text, u"배송중"_s);
}

TEST_F(TrackingList, OrderDetails)
{
    StatusQueries queries(db, connection);
    EXPECT_EQ(queries.processCount(), 7);
    EXPECT_EQ(queries.processNames().value(0), u"주문접수"_s);
    EXPECT_TRUE(queries.orderKinds(user).contains(u"세트앨범"_s));
    EXPECT_EQ(queries.quickCancelKinds(), (QSet<QString>{u"출력"_s, u"E-출력"_s, u"기타상품"_s}));

    const qint32 prints = order(u"김민지 돌잔치"_s);
    const StatusQueries::Payment paid = queries.payment(prints);
    // Two lines, 20 at 255 and 4 at 510: 5100 + 2040 = 7140.
    EXPECT_EQ(paid.amount, 20 * 255 + 4 * 510);
    EXPECT_FALSE(paid.settleMethod.isEmpty());
    const QList<DbRow> lines = queries.details(prints, StatusQueries::DetailKind::Lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toInt(u"Qty"_s), 20);
    EXPECT_EQ(lines[0].toInt(u"Unitpr"_s), 255);
    const QList<DbRow> files = queries.details(prints, StatusQueries::DetailKind::Files);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].text(u"Orgfilename"_s).trimmed(), u"IMG_0001.JPG"_s);

    EXPECT_TRUE(queries.isFavorite(order(u"박서준_이하나 웨딩"_s)));
    EXPECT_FALSE(queries.isFavorite(prints));
    // The favourite flag is set and then cleared again, so the order ends as seeded.
    queries.setFavorite(prints, true);
    EXPECT_TRUE(queries.isFavorite(prints));
    queries.setFavorite(prints, false);
    EXPECT_FALSE(queries.isFavorite(prints));

    // the texts are stored encoded and cut to 4000 characters
    const qint32 profile = order(u"정우성 프로필"_s);
    // The memo is 5 + 4995 = 5000 characters; the stored text is cut to 4000, with the apostrophe
    // held in its encoded form.
    queries.saveTexts(profile, u"it's "_s + QString(4995, u'x'), u"정우성 \"프로필\""_s);
    const DbRow saved = select(u"select doc,usermemo from acpt where AUID="_s + QString::number(profile)).value(0);
    EXPECT_EQ(saved.text(0).size(), 4000);
    EXPECT_TRUE(saved.text(0).startsWith(u"it_~_s x"_s));
    EXPECT_EQ(DbGateway::decodeText(saved.value(1)), u"정우성 \"프로필\""_s);
    // Puts the seeded texts back; order() finds this order by its UserMemo, so later lookups
    // depend on it.
    queries.saveTexts(profile, u"무광으로 부탁드려요"_s, u"정우성 프로필"_s);

    // the carrier's page of a parcel on its way
    const QString page = queries.trackingAddress(order(u"이서아 백일앨범"_s));
    // The address is the carrier template on the lab's web server with the parcel number filled
    // in.
    EXPECT_EQ(page, s_lab.webBase() + u"/carrier/cj/tracking.html?wblNo=612345680011"_s);
    // An order with no parcel yields an empty address.
    EXPECT_EQ(queries.trackingAddress(order(u"윤아름 만삭"_s)), QString());
    QNetworkAccessManager web;
    // Fetching the page checks that the lab really serves the carrier page for that parcel number.
    QNetworkReply *reply = web.get(QNetworkRequest(QUrl(page)));
    ASSERT_TRUE(waitForSignal(reply, &QNetworkReply::finished));
    const QString html = QString::fromUtf8(reply->readAll());
    EXPECT_TRUE(html.contains(u"612345680011"_s));
    EXPECT_TRUE(html.contains(u"배송중"_s));
    reply->deleteLater();

    // A template that is not an http address gives an empty result; otherwise the placeholder word
    // is replaced by the percent-encoded number, so "12&x=1" becomes "12%26x%3D1".
    EXPECT_EQ(StatusQueries::trackingAddressFor(u"javascript:alert(송장번호)"_s, u"1"_s), QString());
    EXPECT_EQ(StatusQueries::trackingAddressFor(u"http://t.example/?n=송장번호"_s, u"12&x=1"_s),
              u"http://t.example/?n=12%26x%3D1"_s);
    // deliveryPageFor appends the number to the base address as it stands.
    EXPECT_EQ(StatusQueries::deliveryPageFor(u"http://t.example/track?no="_s, u"612"_s),
              u"http://t.example/track?no=612"_s);
}

TEST_F(TrackingList, ThumbnailsComeOnceThenFromTheCache)
{
    // The cache lives under a temporary directory removed when the test ends.
    QTemporaryDir temp;
    const QString cache = temp.path() + u"/tmp_thumb"_s;
    ThumbnailFetch fetch(s_lab.webBase(), cache);
    QStringList messages;
    QObject::connect(&fetch, &ThumbnailFetch::downloadFailed, &fetch,
                     [&](const QString &message) { messages << message; });
    qint64 announced = 0;
    QObject::connect(&fetch, &ThumbnailFetch::downloadStarted, &fetch, [&](qint64 total) { announced += total; });

    StatusQueries queries(db, connection);
    const qint32 prints = order(u"김민지 돌잔치"_s);
    const QStringList paths = queries.filePaths(prints);
    ASSERT_EQ(paths.size(), 3);
    const QString first = fetch.fetch(prints, paths);
    EXPECT_EQ(first, ThumbnailFetch::localPathFor(cache, prints, paths.first()));
    // Cached thumbnails are laid out as cache, then the kind folder, then the order number.
    EXPECT_TRUE(first.startsWith(cache + u"/출력/"_s + QString::number(prints) + u'/'));
    // One request per file: three paths, three requests.
    EXPECT_EQ(fetch.requestCount(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_GT(announced, 0);  // the progress bar's maximum comes from Content-Length
    for (const QString &path : paths) {
        QImage picture(ThumbnailFetch::localPathFor(cache, prints, path));
        EXPECT_FALSE(picture.isNull()) << path.toStdString();
    }

    // the second look at the order reads the cache only
    EXPECT_EQ(fetch.fetch(prints, paths), first);
    // The count staying at 3 shows the second fetch read only the cache.
    EXPECT_EQ(fetch.requestCount(), 3);

    // a thumbnail missing on the server is reported, skipped, and leaves nothing in the cache
    const QString missing = u"/2018-09-03/출력/"_s + QString::number(prints) + u"/4x6/없는파일.JPG"_s;
    // The result is the local path of the first path given, even though that download failed and
    // nothing was written there.
    EXPECT_EQ(fetch.fetch(prints, {missing, paths.first()}),
              ThumbnailFetch::localPathFor(cache, prints, missing));
    ASSERT_EQ(messages.size(), 1);
    // Exactly one message, starting with the error text and the HTTP code 404 followed by a line
    // break.
    EXPECT_TRUE(messages.first().startsWith(u"파일을 다운로드 하는 중, 오류가 발생하였습니다. (404)\n"_s));
    EXPECT_FALSE(QFileInfo::exists(ThumbnailFetch::localPathFor(cache, prints, missing)));

    // paths that would leave the cache are not followed
    EXPECT_EQ(ThumbnailFetch::localPathFor(cache, 1, u"/2018-09-03/../1/x.jpg"_s), QString());
    EXPECT_EQ(ThumbnailFetch::localPathFor(cache, 1, u"/2018-09-03/출력/1/.."_s), QString());

    // emptyCache removes the cached files but keeps the cache directory itself.
    ThumbnailFetch::emptyCache(cache);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

// ---- cancellation ------------------------------------------------------------------------------

TEST_F(TrackingCancel, LabOrder)
{
    const BriscoService brisco(settings.site.briscoHost, settings.site.briscoSiteCode);
    StatusQueries queries(db, connection);
    OrderCancellation cancellation(db, connection, settings, brisco, prompter);
    // The cancellation gets the quick-cancel kinds directly; the status search receives them
    // through its context instead.
    cancellation.setQuickCancelKinds(queries.quickCancelKinds());
    // Each at() call resets the cancellation's clock to the given time on the lab day.
    const auto at = [&](const QTime &time) {
        cancellation.setClock([time] { return QDateTime(QDate(2018, 9, 3), time); });
    };
    at(QTime(10, 0));

    // shipped: refused before anything is asked
    EXPECT_EQ(cancellation.run(order(u"김민지 돌잔치"_s), u"2018-09-05"_s).outcome,
              OrderCancellation::Outcome::Refused);
    // A shipped order is refused with a single warning; no confirmation question is asked.
    EXPECT_EQ(prompter.texts(), QStringList{u"출고된 데이터 입니다.\n\n주문을 취소할 수 없습니다."_s});
    EXPECT_EQ(prompter.messages.first().kind, u"warning"_s);

    // the user says No
    prompter.clear();
    const qint32 album = order(u"윤아름 만삭"_s);
    // The queued false answers the confirmation question as No, so nothing changes in the lab.
    prompter.answers.enqueue(false);
    EXPECT_EQ(cancellation.run(album, u"미출고"_s).outcome, OrderCancellation::Outcome::Declined);
    EXPECT_EQ(prompter.texts(), QStringList{u"주문번호-"_s + QString::number(album) + u" 을 취소하시겠습니까?"_s});
    EXPECT_FALSE(cancelledInLab(album));

    // quick-cancel group, 12 minutes after its registration at 09:04
    prompter.clear();
    const qint32 today = order(u"오늘 접수 인화"_s);
    // At 09:16 the window has closed, so the refusal leaves the order live for the later try at
    // 09:13.
    at(QTime(9, 16));
    EXPECT_EQ(cancellation.run(today, u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), u"생산작업 중 입니다.\n\n주문 취소할 수 없습니다."_s);
    EXPECT_FALSE(cancelledInLab(today));

    // in production at the lab
    prompter.clear();
    at(QTime(10, 0));
    EXPECT_EQ(cancellation.run(order(u"강하늘 바디프로필"_s), u"미출고"_s).outcome,
              OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), OrderCancellation::InProductionText);

    // inside the window; paid by card, so nothing comes back as points
    prompter.clear();
    // The same order, now inside the window, goes through.
    at(QTime(9, 13));
    const OrderCancellation::Result quick = cancellation.run(today, u"미출고"_s);
    EXPECT_EQ(quick.outcome, OrderCancellation::Outcome::Cancelled);
    EXPECT_EQ(quick.retPoint, 0);
    EXPECT_EQ(prompter.texts().last(), u"주문이 취소 되었습니다.\n\n이 주문건의 결제금액은 [선입금]으로 전환 되었습니다."_s);
    EXPECT_TRUE(cancelledInLab(today));

    // paid with points: they come back
    prompter.clear();
    at(QTime(10, 0));
    // Reads client 7's point balance, the customer orderNamed selects by.
    const auto points = [&] { return select(u"select dbo.fncurPointForClient('7')"_s).value(0).toInt(0); };
    const qint32 before = points();
    // The album was declined earlier and stayed live, so it can be cancelled now.
    const OrderCancellation::Result done = cancellation.run(album, u"미출고"_s);
    EXPECT_EQ(done.outcome, OrderCancellation::Outcome::Cancelled);
    EXPECT_GT(done.retPoint, 0);
    // The balance rises by exactly the points the cancellation reports returning.
    EXPECT_EQ(points(), before + done.retPoint);
    EXPECT_EQ(prompter.messages.last().kind, u"information"_s);
    EXPECT_EQ(prompter.texts().last(), u"주문이 취소 되었습니다.\n\n["_s + QString::number(done.retPoint)
                                           + u"]포인트가 복원 되었습니다. "_s);
    EXPECT_TRUE(cancelledInLab(album));
}

TEST_F(TrackingCancel, PartnerServiceB)
{
    const BriscoService brisco(settings.site.briscoHost, settings.site.briscoSiteCode);
    OrderCancellation cancellation(db, connection, settings, brisco, prompter);
    const QString zentra = settings.partnerBConnectionString;
    // Service B is reached through the named instance, so the connection string carries no comma
    // and port.
    ASSERT_FALSE(zentra.contains(u',')) << "service B's connection string names no port";

    // the lab's queue says the partner is producing it
    const qint32 producing = order(u"정우성 프로필"_s);
    EXPECT_EQ(cancellation.run(producing, u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), OrderCancellation::InProductionText);
    // A refused cancel leaves the partner's order in production.
    EXPECT_EQ(partnerOrderStatus(zentra, 88123), lab::seed::InProduction);

    // forwarded, still waiting at the partner: cancelled there first, then at the lab
    prompter.clear();
    const qint32 waiting = order(u"서윤 백일 인화"_s);
    EXPECT_EQ(cancellation.run(waiting, u"미출고"_s).outcome, OrderCancellation::Outcome::Cancelled);
    EXPECT_EQ(partnerOrderStatus(zentra, 88150), lab::seed::Cancelled);
    EXPECT_TRUE(cancelledInLab(waiting));
    // After the cancel, the lab's queue row for the order holds status 9.
    EXPECT_EQ(select(u"select Status from webpostdata where AUID="_s + QString::number(waiting)).value(0).toInt(0), 9);

    // the partner itself refuses (it shipped; the lab's queue had not heard yet): the lab keeps the order
    prompter.clear();
    const qint32 shipped = order(u"민호네 가족 인화"_s);
    // Status 0 in the lab's queue makes the lab go ahead and ask the partner, which then refuses
    // because it already shipped.
    labtest::executeOn(db, settings.mainConnectionString,
                       u"update webpostdata set Status=0 where AUID="_s + QString::number(shipped));
    EXPECT_EQ(cancellation.run(shipped, u"미출고"_s).outcome, OrderCancellation::Outcome::Failed);
    ASSERT_EQ(prompter.messages.last().kind, u"error"_s);
    EXPECT_TRUE(prompter.texts().last().contains(u"출고된 주문은 취소할 수 없습니다."_s));
    EXPECT_FALSE(cancelledInLab(shipped));

    // the partner's database refuses the login: the gateway's messages, nothing cancelled
    prompter.clear();
    // A copy with a wrong password; the fixture's settings stay as configured.
    AppSettings wrong = settings;
    wrong.partnerBConnectionString =
        AppSettings::buildPartnerBConnectionString(s_lab.lab->host + u"\\ZENTRA"_s, u"wrong-pass"_s);
    OrderCancellation locked(db, connection, wrong, brisco, prompter);
    EXPECT_EQ(locked.run(shipped, u"미출고"_s).outcome, OrderCancellation::Outcome::Failed);
    // The gateway's connection failure text is the last message, and the order stays live.
    EXPECT_EQ(prompter.texts().last(), u"데이터베이스 연결 실패!!!"_s);
    EXPECT_FALSE(cancelledInLab(shipped));

    // not forwarded yet: nothing to cancel at the partner, the lab cancels
    prompter.clear();
    const qint32 fresh = order(u"지안 입학사진"_s);
    EXPECT_EQ(cancellation.run(fresh, u"미출고"_s).outcome, OrderCancellation::Outcome::Cancelled);
    EXPECT_TRUE(cancelledInLab(fresh));
}

TEST_F(TrackingCancel, PartnerServiceA)
{
    const BriscoService brisco(settings.site.briscoHost, settings.site.briscoSiteCode);
    OrderCancellation cancellation(db, connection, settings, brisco, prompter);
    const QString corvel = settings.partnerAConnectionString;
    // Service A's connection string names port 10433 after a comma, the port the lab's database
    // listens on.
    ASSERT_TRUE(corvel.contains(u",10433;"_s));

    const qint32 producing = order(u"한가람 성장앨범"_s);
    EXPECT_EQ(cancellation.run(producing, u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), OrderCancellation::InProductionText);
    EXPECT_EQ(partnerOrderStatus(corvel, 7001234), lab::seed::InProduction);

    const qint32 waiting = order(u"하린 돌앨범"_s);
    EXPECT_EQ(cancellation.run(waiting, u"미출고"_s).outcome, OrderCancellation::Outcome::Cancelled);
    EXPECT_EQ(partnerOrderStatus(corvel, 7001260), lab::seed::Cancelled);
    EXPECT_TRUE(cancelledInLab(waiting));
}

TEST_F(TrackingCancel, PrintPartnerBrisco)
{
    const BriscoService brisco(settings.site.briscoHost, settings.site.briscoSiteCode);
    OrderCancellation cancellation(db, connection, settings, brisco, prompter);

    // files received: Brisco takes no cancel back, the order stays
    const qint32 received = order(u"유나 프로필"_s);
    EXPECT_EQ(cancellation.run(received, u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), u"(Brisco)주문을 취소할 수 없는 상태입니다."_s);
    EXPECT_FALSE(cancelledInLab(received));
    // A refused cancel leaves the order's status at Brisco as it was.
    EXPECT_EQ(brisco.status(received), u"파일접수"_s);

    // packing: refused without asking Brisco to cancel
    prompter.clear();
    EXPECT_EQ(cancellation.run(order(u"시우 졸업사진"_s), u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), OrderCancellation::InProductionText);

    // order received: cancelled at Brisco, then at the lab
    prompter.clear();
    const qint32 ordered = order(u"도하 돌스냅"_s);
    EXPECT_EQ(cancellation.run(ordered, u"미출고"_s).outcome, OrderCancellation::Outcome::Cancelled);
    EXPECT_TRUE(cancelledInLab(ordered));
    EXPECT_EQ(brisco.status(ordered), u"N/A"_s);  // Brisco's cancelled order has no status of the list
}
