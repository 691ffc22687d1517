// The account dialogs' data against the lab's seeded customers: password change, company data,
// bank accounts and the pop-up notices.
#include "LabGatewayFixture.h"

#include "account/BankAccounts.h"
#include "account/CompanyInfo.h"
#include "account/LoginService.h"
#include "account/PasswordChange.h"
#include "app/PopupNotices.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// labNow is the clock the lab runs on for this suite, which gives the server date the notice test
// checks.
class AccountData : public labtest::LabGatewaySuite<AccountData>
{
public:
    static QString labNow() { return u"2018-09-15 10:00:00"_s; }

protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LabGatewaySuite::SetUp());
        // Notice links are built from SMSIP and the web port, so both point at the lab.
        m_settings.SMSIP = s_lab->host;
        m_settings.site.webPort = 8080;
    }

    // Logs in through the real LoginService; context receives the logged-in user when given,
    // otherwise a throwaway local does. The login's prompts are cleared, so each test sees only
    // its own messages.
    bool logIn(const QString &user, const QString &password, UserContext *context = nullptr)
    {
        LoginService service(m_db, m_prompter, m_userSettings, nullptr);
        UserContext local;
        const bool ok = service.logIn({user, password, false, false, false}, context ? *context : local).loggedIn;
        m_prompter.clear();
        return ok;
    }

    QTemporaryDir m_dir;
    // m_dir is declared first and so built first, which makes the folder exist before the settings
    // file path is used.
    UserSettings m_userSettings{m_dir.filePath(u"user.ini"_s)};
};

} // namespace

TEST_F(AccountData, PasswordChangeRefusalsThenTheNewPasswordLogsIn)
{
    UserContext user;
    ASSERT_TRUE(logIn(u"test"_s, u"test"_s, &user));
    PasswordChange change(m_db, m_prompter);
    using F = PasswordChange::Field;
    // One refusal: the three inputs, the single message expected, and the field that should get
    // focus.
    struct Case {
        QString current, next, confirmation;
        QString message;
        F focus;
    } refusals[] = {
        {u""_s, u"a"_s, u"a"_s, u"현재 비밀번호를 입력 하세요."_s, F::Current},
        {u"test"_s, u""_s, u"a"_s, u"새 비밀번호를 입력 하세요."_s, F::New},
        {u"test"_s, u"a"_s, u""_s, u"비밀번호확인을 입력 하세요."_s, F::Confirmation},
        // the login accepts any letter case; the change does not
        {u"TEST"_s, u"a"_s, u"a"_s, u"비밀번호가 틀립니다."_s, F::Current},
        {u"test"_s, u"a"_s, u"b"_s, u"새 비밀번호가 틀립니다."_s, F::New},
        // longer than the lab's column: refused before anything is read or written
        {u"test"_s, QString(51, u'a'), QString(51, u'a'), u"새 비밀번호는 영문, 숫자 50자(한글 25자)까지 입력할 수 있습니다."_s,
         F::New},
        {u"test"_s, QString(26, u'가'), QString(26, u'가'), u"새 비밀번호는 영문, 숫자 50자(한글 25자)까지 입력할 수 있습니다."_s,
         F::New},
    };
    // Each case must fail, focus its field and prompt exactly its one message; clearing the
    // prompter keeps the cases apart.
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.message.toStdString());
        const PasswordChange::Outcome outcome = change.change(user, c.current, c.next, c.confirmation);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(outcome.focus, c.focus);
        EXPECT_EQ(m_prompter.texts(), QStringList{c.message});
        m_prompter.clear();
    }
    // The old password still logs in, so none of the refusals wrote anything.
    EXPECT_TRUE(logIn(u"test"_s, u"test"_s));

    // an apostrophe is part of the password, not of the statement
    const QString next = u"새'비번 1"_s;
    const PasswordChange::Outcome done = change.change(user, u"test"_s, next, next);
    EXPECT_TRUE(done.changed);
    EXPECT_EQ(m_prompter.texts(), QStringList{u"비밀번호 변경이 완료 되었습니다."_s});
    m_prompter.clear();
    EXPECT_TRUE(logIn(u"test"_s, next));
    // The old password no longer works once the change is done.
    EXPECT_FALSE(logIn(u"test"_s, u"test"_s));
    EXPECT_TRUE(logIn(u"studio1"_s, u"studio1"_s)) << "only the customer's own row changes";
    // The change and the logins all leave the main connection closed.
    EXPECT_FALSE(m_db.mainConnection().isOpen());

    // the longest password the column keeps still logs in
    const QString longest = QString(25, u'가');
    EXPECT_TRUE(change.change(user, next, longest, longest).changed);
    m_prompter.clear();
    EXPECT_TRUE(logIn(u"test"_s, longest));

    // A copy with an unknown UID passes every input check and fails only on the lookup.
    UserContext nobody = user;
    nobody.UID = 999999;
    EXPECT_FALSE(change.change(nobody, longest, u"x"_s, u"x"_s).changed);
    EXPECT_EQ(m_prompter.texts(), QStringList{u"해당 사용자가 없습니다."_s});
}

TEST_F(AccountData, CompanyInfoOfTheCustomerAndTheLabsTelephone)
{
    UserContext user;
    ASSERT_TRUE(logIn(u"studio1"_s, u"studio1"_s, &user));
    const std::optional<CompanyInfo> info = CompanyInfo::load(m_db, user.UID);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->found);
    EXPECT_EQ(info->userId, u"studio1"_s);
    EXPECT_EQ(info->password, u"studio1"_s);
    EXPECT_EQ(info->customerName, u"햇살사진관"_s);
    EXPECT_EQ(info->vatCustomerName, u"햇살사진관"_s);
    EXPECT_EQ(info->regId, u"2110512345"_s);
    EXPECT_EQ(info->fax, u"02-3445-1019"_s);
    EXPECT_EQ(info->email, u"sunshine@studio.kr"_s);
    EXPECT_EQ(info->addr2, u"2층 햇살사진관"_s);
    EXPECT_EQ(info->owner, u"이햇살"_s);
    EXPECT_EQ(info->areaCode, u"301"_s);
    EXPECT_EQ(info->labTel, u"02-555-1234"_s);
    // For this customer's area code the user-id field stays disabled.
    EXPECT_FALSE(CompanyInfo::userIdFieldEnabled(info->areaCode));

    // An unknown UID still yields a value: found is false and the customer fields are empty, but
    // the lab's telephone is filled and no message is shown.
    const std::optional<CompanyInfo> missing = CompanyInfo::load(m_db, 999999);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->found);
    EXPECT_TRUE(missing->customerName.isEmpty());
    EXPECT_EQ(missing->labTel, u"02-555-1234"_s);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    EXPECT_FALSE(m_db.mainConnection().isOpen());
}

// Both deposit accounts are read without any login.
TEST_F(AccountData, BankAccountsOfTheLab)
{
    const std::optional<BankAccounts> accounts = BankAccounts::load(m_db);
    ASSERT_TRUE(accounts.has_value());
    EXPECT_TRUE(accounts->found);
    EXPECT_EQ(accounts->first.bankName, u"국민은행"_s);
    EXPECT_EQ(accounts->first.account, u"123401-04-567890"_s);
    EXPECT_EQ(accounts->first.depositor, u"(주)퀼라로"_s);
    EXPECT_EQ(accounts->second.bankName, u"신한은행"_s);
    EXPECT_EQ(accounts->second.account, u"110-234-567890"_s);
    EXPECT_EQ(accounts->second.depositor, u"(주)퀼라로 현상소"_s);
}

TEST_F(AccountData, PopupNoticesThatHaveNotExpiredInUidOrder)
{
    UserContext user;
    ASSERT_TRUE(logIn(u"studio1"_s, u"studio1"_s, &user));
    // The expiry filter compares against the server date taken at login.
    ASSERT_EQ(user.serverDate, u"2018-09-15"_s);
    const std::optional<QList<QUrl>> pages = PopupNotices::load(m_db, m_settings, user);
    ASSERT_TRUE(pages.has_value());
    // Each link joins the lab host, the port 8080 set in SetUp, and the notice's index, position,
    // size and page.
    const QString base = u"http://"_s + s_lab->host + u":8080/popup/popupsrc.asp?id="_s;
    // the notice that expired yesterday is left out; the one expiring today stays
    const QStringList expected = {
        base + u"0&top=0&left=0&width=400&height=500&src=/popup/notice_2019_yearend.html"_s,
        base + u"1&top=60&left=60&width=420&height=560&src=/popup/notice_holiday_delivery.html"_s,
        base + u"2&top=120&left=120&width=500&height=360&src=/popup/notice_server_check.html"_s,
    };
    QStringList got;
    for (const QUrl &url : *pages)
        got << url.toString();
    EXPECT_EQ(got, expected);

    // A server date past every expiry leaves no page; the empty list is still a value, not a
    // failure.
    user.serverDate = u"2030-01-01"_s;
    const std::optional<QList<QUrl>> none = PopupNotices::load(m_db, m_settings, user);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}
