// The main window's rules, without a window: which view a key opens and how, the point charge,
// the launcher's command line, the logout and exit questions, and the remembered database server.
#include "../support/RecordingPrompter.h"

#include "app/ShellRules.h"
#include "app/Startup.h"
#include "app/ViewTable.h"
#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The count check fails as soon as the table gains or loses an entry that is not listed here. The
// two report keys open the same view name, told apart by the report type taken from the key's last
// character.
TEST(ViewTableRules, EachKeyOpensItsViewAsChildOrModal)
{
    using K = ViewTable::Kind;
    struct Case {
        QString key, caption;
        int icon;
        K kind;
        QString meName;
        std::optional<int> rptType;
    } cases[] = {
        {u"frmAcceptNew_new"_s, u"주문접수"_s, 1, K::Child, u"frmAcceptNew_new"_s, {}},
        {u"frmStatusView"_s, u"주문진행상태"_s, 2, K::Child, u"frmStatusView"_s, {}},
        {u"frmTransactionView"_s, u"거래내역 조회"_s, 3, K::Child, u"frmTransactionView"_s, {}},
        {u"frmPointView"_s, u"포인트거래내역 조회"_s, 4, K::Child, u"frmPointView"_s, {}},
        {u"frmDown"_s, u"다운로드"_s, 6, K::Child, u"frmDown"_s, {}},
        {u"frmDownFile"_s, u"포맷 다운로드"_s, 6, K::Child, u"frmDownFile"_s, {}},
        {u"frmRptDayList0"_s, u"날짜별집계(명세서)"_s, 5, K::Modal, u"frmRptDayList"_s, 0},
        {u"frmRptDayList1"_s, u"규격별집계(업체합계)"_s, 5, K::Modal, u"frmRptDayList"_s, 1},
        {u"frmCompany"_s, u"업체정보"_s, 9, K::Modal, u"frmCompany"_s, {}},
        {u"frmWebNotice"_s, u"공지사항"_s, 8, K::Modal, u"frmWebNotice"_s, {}},
        {u"frmPasswdChange"_s, u"비밀번호 변경"_s, 10, K::Modal, u"frmPasswdChange"_s, {}},
        {u"frmConfig"_s, u"환경설정"_s, 12, K::Modal, u"frmConfig"_s, {}},
        {u"frmUserPayment"_s, u"사용자결제"_s, 7, K::Modal, u"frmUserPayment"_s, {}},
        {u"frmUserPrePayment"_s, u"포인트충전"_s, 7, K::Modal, u"frmUserPrePayment"_s, {}},
    };
    EXPECT_EQ(ViewTable::entries().size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // A guard that always allows, so every entry must open.
        const std::optional<ViewTable::Opening> opening = ViewTable::open(c.key, [] { return true; });
        ASSERT_TRUE(opening.has_value());
        EXPECT_EQ(opening->view.caption, c.caption);
        EXPECT_EQ(opening->view.icon, c.icon);
        EXPECT_EQ(opening->view.kind, c.kind);
        EXPECT_EQ(opening->meName, c.meName);
        EXPECT_EQ(opening->rptType, c.rptType);
    }
    // any other key opens nothing, letter case counts
    for (const QString &key : {u"frmNoSuchView"_s, u"frmstatusview"_s, QString(), u"frmRptDayList"_s})
        EXPECT_FALSE(ViewTable::open(key, [] { return true; }).has_value()) << key.toStdString();
}

// The guard is called only for the order entry view. The counter stays at 1 after every other
// entry opens, even though the guard would refuse.
TEST(ViewTableRules, OnlyTheOrderEntryViewAsksTheGuard)
{
    QStringList asked;
    const auto refuse = [&asked] {
        asked << u"guard"_s;
        return false;
    };
    EXPECT_FALSE(ViewTable::open(u"frmAcceptNew_new"_s, refuse).has_value());
    EXPECT_EQ(asked.size(), 1);
    for (const ViewTable::Entry &entry : ViewTable::entries()) {
        if (entry.key != u"frmAcceptNew_new") {
            EXPECT_TRUE(ViewTable::open(entry.key, refuse).has_value()) << entry.key.toStdString();
        }
    }
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(ViewTable::open(u"frmAcceptNew_new"_s, [] { return true; }).has_value());
}

TEST(ViewTableRules, PointChargeOnlyForCustomersWhoUsePoints)
{
    RecordingPrompter prompter;
    UserContext user;
    user.UsedPoint = 1;
    // With points in use the prepayment view's key is returned and no message is shown.
    EXPECT_EQ(ViewTable::chargePoints(user, prompter), u"frmUserPrePayment"_s);
    EXPECT_TRUE(prompter.messages.isEmpty());
    user.UsedPoint = 0;
    EXPECT_FALSE(ViewTable::chargePoints(user, prompter).has_value());
    EXPECT_EQ(prompter.texts(), QStringList{u"이 기능은 사용하실 수 없습니다."_s});
}

TEST(ShellQuestions, CommandLineLogoutAndExit)
{
    RecordingPrompter prompter;
    // A command line carrying only the user switch is enough. An empty one is refused with a
    // single message.
    EXPECT_TRUE(ShellRules::mayStart(u"/ustudio1 /pstudio1"_s, prompter));
    EXPECT_TRUE(ShellRules::mayStart(u"/ustudio1"_s, prompter));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(ShellRules::mayStart(QString(), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{u"이 프로그램은 단독으로 실행할 수 없습니다. 관리자에게 문의하세요."_s});

    // a user who gave up the login is not asked
    prompter.clear();
    EXPECT_TRUE(ShellRules::mayClose(true, prompter));
    EXPECT_TRUE(prompter.messages.isEmpty());
    // Answers are used in order: the first close question is refused and the second is accepted.
    prompter.answers << false << true;
    EXPECT_FALSE(ShellRules::mayClose(false, prompter));
    EXPECT_TRUE(ShellRules::mayClose(false, prompter));
    ASSERT_EQ(prompter.messages.size(), 2);
    // The close question uses the warning-style yes/no; the logout question uses the plain one.
    EXPECT_EQ(prompter.messages[0].kind, u"warningYesNo"_s);  // the warning icon
    EXPECT_EQ(prompter.messages[0].text, u"프로그램을 종료 하시겠습니까?"_s);

    prompter.clear();
    prompter.answers << false;
    EXPECT_FALSE(ShellRules::mayLogOut(prompter));
    // The answer queue is empty by now, so this call gets the recording prompter's default answer,
    // which the test expects to allow the logout.
    EXPECT_TRUE(ShellRules::mayLogOut(prompter));
    EXPECT_EQ(prompter.messages.value(0).kind, u"yesNo"_s);
    EXPECT_EQ(prompter.messages.value(0).text, u"로그아웃 하시겠습니까?"_s);
}

TEST(RememberedServer, TheServerTypedBeforeIsUsedAndShown)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(u"quillarocfg.ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // A configuration file with CRLF line ends, written as raw bytes.
    ini.write("[SERVER]\r\nSMSIP=old.lab\r\nSMSPORT=1433\r\nIP=configured.lab\r\n");
    ini.close();
    UserSettings userSettings(dir.filePath(u"user.ini"_s));

    // nothing typed yet: the configuration file's server, and its IP in the dialog
    AppSettings settings = AppSettings::load(dir.path());
    // Nothing is remembered yet, so the loaded settings stay as in the file, and the dialog shows
    // the file's IP value rather than the server in use.
    EXPECT_FALSE(Startup::useRememberedServer(settings, userSettings));
    EXPECT_EQ(settings.SMSIP, u"old.lab"_s);
    EXPECT_EQ(Startup::serverFieldText(settings, userSettings), u"configured.lab"_s);

    // the dialog saved what was typed: the next start uses it and the dialog shows it
    userSettings.setValue(u"SERVER"_s, u"IP"_s, u"127.0.0.7,10433"_s);
    settings = AppSettings::load(dir.path());
    // Typed text of the form host,port is split into the server and port settings, which the
    // connection string then uses.
    EXPECT_TRUE(Startup::useRememberedServer(settings, userSettings));
    EXPECT_EQ(settings.SMSIP, u"127.0.0.7"_s);
    EXPECT_EQ(settings.SMSPORT, u"10433"_s);
    EXPECT_TRUE(settings.mainConnectionString.startsWith(u"Driver={SQL Server};Server=127.0.0.7,10433;"_s));
    EXPECT_EQ(Startup::serverFieldText(settings, userSettings), u"127.0.0.7,10433"_s);

    // a host alone keeps the configured port; text that is no server name changes nothing
    userSettings.setValue(u"SERVER"_s, u"IP"_s, u"new.lab"_s);
    settings = AppSettings::load(dir.path());
    EXPECT_TRUE(Startup::useRememberedServer(settings, userSettings));
    // With a host alone, the port comes from the configuration file, 1433.
    EXPECT_TRUE(settings.mainConnectionString.startsWith(u"Driver={SQL Server};Server=new.lab,1433;"_s));
    userSettings.setValue(u"SERVER"_s, u"IP"_s, u"x;PWD=stolen"_s);
    settings = AppSettings::load(dir.path());
    // Text containing connection-string separators is not taken as a server, and the file's server
    // stays in use.
    EXPECT_FALSE(Startup::useRememberedServer(settings, userSettings));
    EXPECT_EQ(settings.SMSIP, u"old.lab"_s);

    // a server typed on a machine without a configuration file is used as well
    QTemporaryDir bare;
    UserSettings typedOnly(bare.filePath(u"user.ini"_s));
    typedOnly.setValue(u"SERVER"_s, u"IP"_s, u"127.0.0.8"_s);
    AppSettings unconfigured = AppSettings::load(bare.path());
    EXPECT_TRUE(Startup::useRememberedServer(unconfigured, typedOnly));
    EXPECT_EQ(unconfigured.SMSIP, u"127.0.0.8"_s);
    // With no configuration file at all, a typed host gets port 10433.
    EXPECT_TRUE(unconfigured.mainConnectionString.startsWith(u"Driver={SQL Server};Server=127.0.0.8,10433;"_s));
}
