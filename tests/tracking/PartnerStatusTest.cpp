// The print partner's status requests of one search: all in flight at once, bounded in time, with
// the answers of asking one by one; and the replies of its cancel service the lab never gives.
#include "FakePartner.h"
#include "TrackingLab.h"
#include "WaitFor.h"

#include "tracking/BriscoService.h"
#include "tracking/OrderCancellation.h"
#include "tracking/StatusSearch.h"

using namespace Qt::StringLiterals;

namespace {

// Runs one status batch over the orders and blocks until it emits finished, returning the hash it
// reported. If the signal never comes, the expectation fails and an empty hash is returned.
QHash<qint32, QString> askAll(const BriscoService &service, const QList<qint32> &orders)
{
    BriscoStatusBatch batch(service);
    QHash<qint32, QString> answers;
    QObject::connect(&batch, &BriscoStatusBatch::finished, &batch,
                     [&](const QHash<qint32, QString> &statuses) { answers = statuses; });
    batch.start(orders);
    EXPECT_TRUE(waitForSignal(&batch, &BriscoStatusBatch::finished));
    return answers;
}

const QList<qint32> kTenOrders = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

void answerTenOrders(FakePartner &partner)
{
    // Order 13 gets A5, which the first test expects as 포장. Order 20 gets an empty code, so the
    // fake answers null and it reads as N/A.
    const char *codes[] = {"A0", "A7", "A5", "A2", "A9", "A6", "A1", "A3", "A4", ""};
    for (int i = 0; i < 10; ++i)
        partner.statuses.insert(QString::number(kTenOrders[i]), QString::fromLatin1(codes[i]));
}

} // namespace

TEST(PartnerStatus, TenOrdersAreAskedAtOnceWithTheAnswersOfOneByOne)
{
    labtest::ensureCoreApplication();
    // Reference run: synchronous status() calls one after another, so no more than one request
    // ever waits at this fake.
    FakePartner oneByOne;
    answerTenOrders(oneByOne);
    const BriscoService plain(oneByOne.host(), u"QLR01"_s);
    QHash<qint32, QString> sequential;
    for (qint32 auid : kTenOrders)
        sequential.insert(auid, plain.status(auid));
    EXPECT_EQ(oneByOne.mostWaiting, 1);
    EXPECT_EQ(sequential.value(13), u"포장"_s);
    EXPECT_EQ(sequential.value(20), u"N/A"_s);

    // the partner answers nobody before all ten requests have come: only requests that are all
    // in flight at once get their answers
    FakePartner slow;
    answerTenOrders(slow);
    slow.holdUntil = 10;
    // With holdUntil 10 no reply comes until ten requests are open. The batch can only collect
    // answers if it sends all ten without waiting for any reply.
    const QHash<qint32, QString> together = askAll(BriscoService(slow.host(), u"QLR01"_s), kTenOrders);
    EXPECT_EQ(slow.mostWaiting, 10);
    EXPECT_EQ(together, sequential);
}

TEST(PartnerStatus, APartnerThatNeverAnswersIsWaitedForABoundedTime)
{
    labtest::ensureCoreApplication();
    FakePartner silent;
    // With -1 the fake never replies, so only the 300 ms timeout set below can end each request.
    silent.holdUntil = -1;
    BriscoService service(silent.host(), u"QLR01"_s);
    service.setTimeout(300);
    const QHash<qint32, QString> answers = askAll(service, kTenOrders);
    // All ten requests were open at once before they timed out. Each order then maps to an empty
    // string, the value for no answer.
    EXPECT_EQ(silent.mostWaiting, 10);
    // not answered: every order follows its delivery
    for (qint32 auid : kTenOrders)
        EXPECT_EQ(answers.value(auid), QString());
}

// The lab is started once for the whole suite and stopped after it. Each test configures fresh
// settings from the lab and opens a main connection through a DbGateway that reports to a
// RecordingPrompter.
class PartnerSearch : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_lab.start(); }
    static void TearDownTestSuite() { s_lab.stop(); }
    void SetUp() override
    {
        // Stops the test early when the lab could not be started.
        ASSERT_NE(s_lab.lab, nullptr);
        s_lab.configure(settings);
        ASSERT_TRUE(db.openConnection(connection, settings.mainConnectionString));
    }

    static inline labtest::TrackingLab s_lab;
    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway db{settings, prompter};
    DbConnection connection;
};

TEST_F(PartnerSearch, TenPrintPartnerOrdersOfASearchAreAskedAtOnce)
{
    // ten unshipped orders of studio1 made by the print partner
    const QList<DbRow> open = labtest::selectRows(
        db, settings.mainConnectionString,
        u"select AUID from acpt where CustomerUID=7 and OutDate is null and CancelData=0 and ManualCancel=0 "
        u"and AcptDate between '2018-06-01' and '2018-09-03' order by AUID"_s);
    ASSERT_GE(open.size(), 10);
    FakePartner oneByOne, slow;
    QHash<qint32, QString> codes;
    for (int i = 0; i < 10; ++i) {
        const qint32 auid = open[i].toInt(0);
        // Adds one WebPostData row per order for company 132 before either search runs, so both
        // searches read the same rows.
        labtest::executeOn(db, settings.mainConnectionString,
                           u"insert into WebPostData (AUID,URL,Postdata,ProductCompanyUID,InputDate) values ("_s
                               + QString::number(auid) + u",'http://partner/','',132,'2018-09-03 09:00:00')"_s);
        // Odd indexes get A0 and even ones A3. Five orders should therefore show as cancellable
        // and five should not, as the last loop checks.
        const QString code = i % 2 ? u"A0"_s : u"A3"_s;
        oneByOne.statuses.insert(QString::number(auid), code);
        slow.statuses.insert(QString::number(auid), code);
        codes.insert(auid, code);
    }
    slow.holdUntil = 10;

    const auto search = [&](FakePartner &partner) {
        const BriscoService brisco(partner.host(), u"QLR01"_s);
        StatusQueries queries(db, connection);
        StatusSearch search(queries, brisco);
        // A fixed clock at 10:00 on the last day of the range keeps the time-based rules identical
        // for both runs.
        search.setClock([] { return QDateTime(QDate(2018, 9, 3), QTime(10, 0)); });
        StatusRules::Context context;
        // The quick-cancel kinds are read from the database, as the real search context does.
        context.quickCancelKinds = queries.quickCancelKinds();
        QHash<qint32, QString> shown;
        QObject::connect(&search, &StatusSearch::finished, &search, [&](const QList<StatusSearch::Order> &orders) {
            for (const StatusSearch::Order &o : orders)
                shown.insert(o.rows.first().AUID, o.status.text);
        });
        StatusQueries::SearchParams params;
        params.from = u"2018-06-01"_s;
        params.to = u"2018-09-03"_s;
        params.adscode = u"3010018"_s;
        params.orderType = u"<전체>"_s;
        search.run(params, context);
        EXPECT_TRUE(waitForSignal(&search, &StatusSearch::finished));
        return shown;
    };
    const QHash<qint32, QString> sequential = search(oneByOne);
    // The slow fake holds every reply until ten requests wait. This search only gets partner
    // answers if it sends all ten at once.
    const QHash<qint32, QString> together = search(slow);
    EXPECT_EQ(slow.mostWaiting, 10);
    EXPECT_EQ(together, sequential);
    // For each order the shown text is 취소가능 exactly when its partner code was A0.
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        EXPECT_EQ(together.value(it.key()) == u"취소가능", it.value() == u"A0") << it.key();
}

TEST_F(PartnerSearch, CancelRepliesOfThePrintPartner)
{
    // The fake answers this order's status as A0. The cancel service answers from cancelReply, or
    // from cancelError while cancelReply is empty.
    const qint32 auid = labtest::orderNamed(db, settings.mainConnectionString, u"도하 돌스냅"_s);
    FakePartner partner;
    partner.statuses.insert(QString::number(auid), u"A0"_s);
    const BriscoService brisco(partner.host(), u"QLR01"_s);
    OrderCancellation cancellation(db, connection, settings, brisco, prompter);

    // an error reply: its text (EUC-KR) is shown and the order stays
    EXPECT_EQ(cancellation.run(auid, u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    // The fake sends cancelError encoded as windows-949 with status 500. The prompter must show
    // the decoded text unchanged.
    EXPECT_EQ(prompter.texts().last(), u"시스템 점검중입니다."_s);

    // "0013": its text; the order stays
    partner.cancelReply = "<HTML><BODY>{\"process\":\"0013\"}</BODY></HTML>";
    // A refused cancel leaves the order in place, so the next step can try the same order again.
    EXPECT_EQ(cancellation.run(auid, u"미출고"_s).outcome, OrderCancellation::Outcome::Refused);
    EXPECT_EQ(prompter.texts().last(), u"(Brisco)주문 취소 처리 중 오류가 발생하였습니다."_s);

    // "0011": Brisco does not know the order; the lab cancels it
    partner.cancelReply = "<HTML>\r\n<BODY>\r\n{\"process\":\"0011\"}\r\n</BODY>\r\n</HTML>";
    EXPECT_EQ(cancellation.run(auid, u"미출고"_s).outcome, OrderCancellation::Outcome::Cancelled);
    // A successful cancellation sets CancelData to 1 on the order's acpt row.
    EXPECT_EQ(labtest::selectRows(db, settings.mainConnectionString,
                                  u"select CancelData from acpt where AUID="_s + QString::number(auid))
                  .value(0)
                  .toInt(0),
              1);
}
