// The order guard against the lab's seeded customers, on the days around a credit period's end.
#include "../support/RecordingPrompter.h"
#include "LabFixture.h"

#include "core/AppSettings.h"
#include "account/LoginService.h"
#include "order/OrderGuard.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Ends the expected text of each case where the guard refuses the order; kAlertTail below ends the
// cases where it lets the order through with a warning, so each expectation compares the whole
// message.
const QString kPayFirst = u"\n\n미결제 잔액을 먼저 결제하신 후 주문 하실 수 있습니다."_s;
const QString kAlertTail = u"\n\n미결제금액을 결제하지 않으실 경우 앨범제작이 제한 됩니다.\n\n담당사원에게 문의 바랍니다."_s;

// One lab per server date; the customers log in through the real login first.
class OrderGuardRoad
{
public:
    // Starts the lab with its server clock at `now`. A failed start is only an expectation here
    // and is kept in `started`, which the test asserts before it uses this road.
    explicit OrderGuardRoad(const QString &now)
    {
        labtest::useTestOdbcDriverConfig();
        std::string error;
        started = lab.start(now, &error);
        EXPECT_TRUE(started) << error;
        settings.mainConnectionString = lab.connectionString();
    }

    // Logs in through the real LoginService, so the context carries the rules seeded for that
    // customer rather than values set by hand.
    UserContext logIn(const QString &user, const QString &password)
    {
        LoginService service(db, prompter, userSettings, nullptr);
        UserContext context;
        EXPECT_TRUE(service.logIn({user, password, false, false, false}, context).loggedIn) << user.toStdString();
        // Drops whatever the login itself showed, so a case's message list holds only what the
        // guard showed.
        prompter.clear();
        return context;
    }

    labtest::LabProcess lab;
    bool started = false;
    // Holds user.ini for this road's UserSettings; QTemporaryDir removes the folder when the road
    // is destroyed.
    QTemporaryDir dir;
    AppSettings settings;
    RecordingPrompter prompter;
    // Members are built in declaration order, so settings, prompter and dir must stay declared
    // above db and userSettings, which are built from them.
    DbGateway db{settings, prompter};
    UserSettings userSettings{dir.filePath(u"user.ini"_s)};
};

// One row of the table: the server date picks the lab, the customer logs in, `adjust` edits the
// rules, then the guard's answer and its messages are compared.
struct GuardCase
{
    const char *name;
    QString now;
    QString user;
    std::function<void(UserContext &)> adjust;  // changes to the seeded rules, if any
    // What orderGuard is expected to return: true lets the order through.
    bool opens;
    QList<std::pair<QString, QString>> messages;  // kind and text, in order
};

// Compared with RecordingPrompter::Message::kind.
const QString kInfo = u"information"_s;
const QString kWarning = u"warning"_s;

} // namespace

TEST(OrderGuard, SeededCustomersAroundTheCreditPeriod)
{
    const auto none = [](UserContext &) {};
    // The August balance works out as 46,530 + 29,700 + 12,000 - 1,500 - 20,000 = 66,730, the
    // figure each credit1 message expects. Only the date moves credit1 from allowed (the 15th) to
    // refused (the 16th).
    const GuardCase cases[] = {
        // credit period 10 days + 5 days of grace: the 15th is the last day an old balance is allowed.
        // August's balance: 46,530 + 29,700 + a manual sale of 12,000 less 1,500, less 20,000 paid
        {"credit period, last day of grace", u"2018-09-15 10:00:00"_s, u"credit1"_s, none, true, {}},
        {"credit period, day after grace", u"2018-09-16 10:00:00"_s, u"credit1"_s, none, false,
         {{kInfo, u"여신기간(10일)이후  2018-08월 미결제잔액(66,730원)이 있습니다."_s + kPayFirst}}},
        // with both flags the refusal ends the check: no warning after it
        {"both flags, refused", u"2018-09-16 10:00:00"_s, u"credit1"_s,
         [](UserContext &u) { u.disableOrderAlert = 1; }, false,
         {{kInfo, u"여신기간(10일)이후  2018-08월 미결제잔액(66,730원)이 있습니다."_s + kPayFirst}}},
        {"warning only, inside the credit period", u"2018-09-15 10:00:00"_s, u"credit1"_s,
         [](UserContext &u) {
             // Turns the refusal off and the warning on, so on the 15th the order opens without a
             // message.
             u.disableOrder = 0;
             u.disableOrderAlert = 1;
         },
         true, {}},
        {"warning only, after the credit period", u"2018-09-16 10:00:00"_s, u"credit1"_s,
         [](UserContext &u) {
             u.disableOrder = 0;
             u.disableOrderAlert = 1;
         },
         true, {{kInfo, u"여신기간(10일)이후  2018-08월 미결제잔액(66,730원)이 있습니다."_s + kAlertTail}}},
        {"no credit period, balance due", u"2018-09-15 10:00:00"_s, u"nocredit"_s, none, false,
         {{kInfo, u"미결제잔액(9,900원)이 있습니다."_s + kPayFirst}}},
        {"warning flag, balance due", u"2018-09-15 10:00:00"_s, u"studio2"_s, none, true,
         {{kInfo, u"미결제잔액(11,400원)이 있습니다."_s + kAlertTail}}},
        // a prepaid credit is no balance due
        {"refusal flag, prepaid", u"2018-09-15 10:00:00"_s, u"studio1"_s, [](UserContext &u) { u.disableOrder = 1; },
         true, {}},
        {"order stop", u"2018-09-15 10:00:00"_s, u"stop1"_s, none, false,
         {{kWarning, u"거래가 일시 중지되었습니다. 담당자(02-555-1234)에게 문의 바랍니다."_s}}},
        {"order stop after a warning", u"2018-09-15 10:00:00"_s, u"studio2"_s,
         [](UserContext &u) {
             // studio2 already draws the balance warning; with a stop added, the warning still
             // shows first and the stop's own text follows, and the guard refuses.
             u.OrderStop = true;
             u.OrderStopMsg = u"중지"_s;
         },
         false,
         {{kInfo, u"미결제잔액(11,400원)이 있습니다."_s + kAlertTail}, {kWarning, u"중지"_s}}},
        {"ordinary customer", u"2018-09-16 10:00:00"_s, u"studio1"_s, none, true, {}},
    };

    // Labs are keyed by server date, so the cases share two labs, each started when its date first
    // comes up.
    std::map<QString, std::unique_ptr<OrderGuardRoad>> labs;
    for (const GuardCase &c : cases) {
        SCOPED_TRACE(c.name);
        // operator[] inserts a null pointer for a new date, which the next line fills.
        auto &road = labs[c.now];
        if (!road)
            road = std::make_unique<OrderGuardRoad>(c.now);
        // A fatal assert: later cases may reuse this lab, and none can run without it.
        ASSERT_TRUE(road->started);
        // Each seeded password equals the user name, except studio2's, which differs in case.
        UserContext user = road->logIn(c.user, c.user == u"studio2" ? u"Studio2"_s : c.user);
        // Runs after the login, so it overrides what the login loaded.
        c.adjust(user);
        EXPECT_EQ(orderGuard(road->db, user, road->prompter), c.opens);
        QList<std::pair<QString, QString>> shown;
        for (const RecordingPrompter::Message &m : road->prompter.messages)
            shown.append({m.kind, m.text});
        EXPECT_EQ(shown, c.messages);
        // The guard must leave the main connection closed whatever it answered.
        EXPECT_FALSE(road->db.mainConnection().isOpen());
        // Roads are shared between cases, so the next case must start with no recorded messages.
        road->prompter.clear();
    }
}

// Points the gateway at a random loopback host and an unused port, so any attempt to reach the
// database fails.
TEST(OrderGuard, UnreachableDatabaseRefusesWithTheGatewaysMessages)
{
    labtest::useTestOdbcDriverConfig();
    const QString host = labtest::randomLoopbackHost();
    AppSettings settings;
    settings.mainConnectionString = labtest::connectionString(host, labtest::unusedPort(host));
    RecordingPrompter prompter;
    DbGateway db(settings, prompter);
    UserContext user;
    user.adscode = u"3020017"_s;
    user.serverDate = u"2018-09-15"_s;
    // A balance rule makes the guard query the database, which cannot be reached.
    user.disableOrder = 1;
    EXPECT_FALSE(orderGuard(db, user, prompter));
    // The join lists every recorded text if the gateway's message is not among them.
    EXPECT_TRUE(prompter.texts().contains(u"데이터베이스 연결 실패!!!"_s)) << prompter.texts().join(u" | "_s).toStdString();

    // without a balance rule the database is not asked at all
    prompter.clear();
    user.disableOrder = 0;
    // The same unreachable settings are still in place, yet the guard lets the order through.
    EXPECT_TRUE(orderGuard(db, user, prompter));
    EXPECT_TRUE(prompter.messages.isEmpty());
}
