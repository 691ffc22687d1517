// The login against the lab's seeded customers: refusals in their order, and the context it fills.
#include "../support/FakeSecretStore.h"
#include "LabGatewayFixture.h"

#include "account/LoginService.h"
#include "core/UserContext.h"
#include "app/Startup.h"
#include "core/UserSettings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture for the login tests, passing itself to the base so the suite lab runs at
// Login::labNow(), here the inherited default day. Every test shares one lab, so a test that
// changes its data must put it back; each test gets its own temporary folder, user settings file,
// fake secret store and a LoginService built on the suite's gateway and prompter.
class Login : public labtest::LabGatewaySuite<Login>
{
protected:
    // Both remember flags default to true, so a successful login here writes the id to the
    // settings and the password to the secret store unless a test clears them.
    LoginOutcome logIn(const QString &user, const QString &password, bool rememberId = true, bool rememberPassword = true)
    {
        return m_service.logIn({user, password, rememberId, rememberPassword, true}, m_user);
    }

    // Declared before m_userSettings on purpose: members are built in declaration order, so the
    // folder exists when the settings file path is taken from it.
    QTemporaryDir m_dir;
    UserSettings m_userSettings{m_dir.filePath(u"user.ini"_s)};
    FakeSecretStore m_secrets{true};
    // The service shares m_db and m_prompter with the fixture, so the tests can read the messages
    // it shows and the state of the gateway's connections.
    LoginService m_service{m_db, m_prompter, m_userSettings, &m_secrets};
    UserContext m_user;
};

// Expected text of the plain permission refusal, used for the closed account with the right
// password.
const QString kNoPermission = u"로그인 권한이 없습니다.\n\n관리자에게 문의 하세요."_s;

} // namespace

// Each case must fail with its own focus and at most one message; afterwards the context, the
// remembered id and both connections show that no refusal left anything behind.
TEST_F(Login, RefusalsComeInTheirOrder)
{
    struct Case {
        QString user, password;
        QString title, text;  // empty text: no message at all
        // Where the dialog should put the cursor; None for refusals that are about the account
        // rather than a field.
        LoginFocus focus;
    } cases[] = {
        {u""_s, u"x"_s, {}, {}, LoginFocus::User},
        {u"studio1"_s, u""_s, {}, {}, LoginFocus::Password},
        {u"nobody"_s, u"x"_s, {}, u"등록된 사용자가 없습니다(사용자ID오류)"_s, LoginFocus::User},
        {u"x' or '1'='1"_s, u"x"_s, {}, u"등록된 사용자가 없습니다(사용자ID오류)"_s, LoginFocus::User},
        // the area base customer is refused before its password is looked at
        {u"area301"_s, u"wrong"_s, {}, u"로그인 권한이 없습니다.(0000)\n\n관리자에게 문의 하세요."_s, LoginFocus::None},
        {u"studio1"_s, u"wrong"_s, u"비밀번호 오류"_s, u"비밀번호 오류 입니다."_s, LoginFocus::Password},
        // the password is checked before the account's state
        {u"closed1"_s, u"wrong"_s, u"비밀번호 오류"_s, u"비밀번호 오류 입니다."_s, LoginFocus::Password},
        {u"closed1"_s, u"CLOSED1"_s, {}, kNoPermission, LoginFocus::None},
    };
    // A marker value: if any refusal wrote into the context, the check after the loop sees it
    // changed.
    m_user.customerName = u"before"_s;
    for (const Case &c : cases) {
        // Cleared so each case sees only the messages of its own attempt.
        m_prompter.clear();
        const LoginOutcome outcome = logIn(c.user, c.password);
        const std::string what = (c.user + u'/' + c.password).toStdString();
        EXPECT_FALSE(outcome.loggedIn) << what;
        EXPECT_EQ(outcome.focus, c.focus) << what;
        // A blank user or password is refused silently, only moving the focus.
        if (c.text.isEmpty()) {
            EXPECT_TRUE(m_prompter.messages.isEmpty()) << what;
            continue;
        }
        // ASSERT rather than EXPECT, so messages[0] is never read from an empty list.
        ASSERT_EQ(m_prompter.messages.size(), 1) << what;
        EXPECT_EQ(m_prompter.messages[0].title, c.title) << what;
        EXPECT_EQ(m_prompter.messages[0].text, c.text) << what;
    }
    EXPECT_EQ(m_user.customerName, u"before"_s);  // refusals leave the context alone
    // Although logIn asks to remember the id, no refusal stored it.
    EXPECT_TRUE(m_userSettings.value(u"ID"_s, u"ID"_s).isEmpty());
    EXPECT_FALSE(m_db.mainConnection().isOpen());
    EXPECT_FALSE(m_db.secondaryConnection().isOpen());
}

// The seeded studio1 account fills every context field the login reads from the database.
TEST_F(Login, SuccessFillsTheWholeContext)
{
    // Set before the login to show that fields not read from the database keep their value.
    m_user.downFolder = u"/data/down"_s;  // local settings read at load stay
    // The other tests type "studio1" for the same account, so the password match ignores letter
    // case.
    const LoginOutcome outcome = logIn(u"studio1"_s, u"STUDIO1"_s);  // case is ignored
    // On failure the prompter's texts are printed to show why the login was refused.
    ASSERT_TRUE(outcome.loggedIn) << m_prompter.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    const UserContext &u = m_user;
    EXPECT_EQ(u.UID, 7);
    EXPECT_EQ(u.adscode, u"3010018"_s);
    EXPECT_EQ(u.userId, u"studio1"_s);
    EXPECT_EQ(u.customerName, u"햇살사진관"_s);
    EXPECT_EQ(u.selfCompanyCode, u"3010001"_s);
    EXPECT_EQ(u.selfCompanyName, u"퀼라로 현상소(직영)"_s);
    EXPECT_EQ(u.serverDate, u"2018-09-03"_s);
    EXPECT_EQ(u.ftpUploadRoot, u"/"_s);
    EXPECT_EQ(u.ftpDownloadRoot, u"/"_s);
    EXPECT_EQ(u.zip, u"06035"_s);
    EXPECT_EQ(u.Addr1, u"서울특별시 강남구 가로수길 45"_s);
    EXPECT_EQ(u.Addr2, u"2층 햇살사진관"_s);
    EXPECT_EQ(u.Tel, u"02-3445-1018"_s);
    EXPECT_EQ(u.Htel, u"010-2345-6789"_s);
    EXPECT_EQ(u.Email, u"sunshine@studio.kr"_s);
    EXPECT_EQ(u.AreaTypeCode, u"02"_s);
    EXPECT_EQ(u.PaymentCode, u"QLR301PAY"_s);
    EXPECT_EQ(u.UsedPoint, 1);
    EXPECT_EQ(u.PaymentAddPointPercent, 3);
    EXPECT_TRUE(u.EnableWorksheetPrint);
    EXPECT_DOUBLE_EQ(u.PrePaymentDCRate, 2.0);
    EXPECT_DOUBLE_EQ(u.PrePaymentAddPercent, 5.0);
    EXPECT_EQ(u.BasicTab, u"앨범"_s);
    EXPECT_EQ(u.StartPage, u"<기본>"_s);
    EXPECT_FALSE(u.OrderStop);
    EXPECT_EQ(u.LabCompany, u"퀼라로 현상소"_s);
    EXPECT_EQ(u.RegNO, u"214-86-12345"_s);
    EXPECT_EQ(u.companyTel, u"02-555-1234"_s);
    EXPECT_EQ(u.Owner, u"김현수"_s);
    EXPECT_EQ(u.companyAddress, u"서울특별시 강남구 테헤란로 123 퀼라로빌딩 3층"_s);
    EXPECT_EQ(u.DeliveryURL, u"https://trace.cjlogistics.com/next/tracking.html?wblNo="_s);
    EXPECT_EQ(u.FreeDeliveryAmount, 50000);
    EXPECT_EQ(u.DeliveryAmount, 4000);
    EXPECT_EQ(u.bankName, u"국민은행"_s);  // Bank 0: the first account
    EXPECT_EQ(u.bankAccount, u"123401-04-567890"_s);
    EXPECT_EQ(u.bankDepositor, u"(주)퀼라로"_s);
    EXPECT_TRUE(u.OutsourcingPrint);
    EXPECT_EQ(u.Ordercanceltime, 9);
    EXPECT_EQ(u.downFolder, u"/data/down"_s);

    // remembered: the id in the settings, the password only in the secret store
    EXPECT_EQ(m_userSettings.value(u"ID"_s, u"ID"_s), u"studio1"_s);
    // The settings hold an empty PW, while the secret store keeps the password exactly as typed,
    // in capitals.
    EXPECT_EQ(m_userSettings.value(u"PW"_s, u"PW"_s), u""_s);
    EXPECT_EQ(m_secrets.secrets.value(u"PW"_s), u"STUDIO1"_s);
    EXPECT_FALSE(m_db.mainConnection().isOpen());
}

TEST_F(Login, CustomerRulesAndTheSecondBankAccount)
{
    // Both remember flags off, so nothing may be stored after this login.
    ASSERT_TRUE(logIn(u"studio2"_s, u"studio2"_s, false, false).loggedIn) << m_prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(m_user.customerName, u"꽃담스튜디오"_s);
    EXPECT_EQ(m_user.bankName, u"신한은행"_s);  // Bank 1: the second account
    EXPECT_EQ(m_user.bankDepositor, u"(주)퀼라로 현상소"_s);
    EXPECT_EQ(m_user.MustPayment, 1);
    EXPECT_EQ(m_user.noviewUnitprice, 1);
    EXPECT_EQ(m_user.disableOrderAlert, 1);
    EXPECT_TRUE(m_user.noprintview);
    EXPECT_EQ(m_user.StartPage, u"우시작"_s);
    EXPECT_TRUE(m_userSettings.value(u"ID"_s, u"ID"_s).isEmpty());  // boxes cleared: nothing remembered
    EXPECT_TRUE(m_secrets.secrets.isEmpty());

    // the next login replaces the context
    ASSERT_TRUE(logIn(u"album1"_s, u"album1"_s).loggedIn);
    EXPECT_EQ(m_user.UID, 18);
    EXPECT_EQ(m_user.Deliverycourse, u"강북A코스"_s);
    EXPECT_TRUE(m_user.OnlyNoCutSize);
    EXPECT_TRUE(m_user.noPrintProduct);
    // studio2 had noprintview set; album1 clears it, so the login resets fields rather than only
    // setting them.
    EXPECT_FALSE(m_user.noprintview);
    EXPECT_EQ(m_user.bankName, u"국민은행"_s);

    // an area of type "01" has no payment code, whatever its row holds
    QString user, password;
    {
        // The customer is looked up in the lab's own data rather than named here: any active
        // customer with a password in an area of type "01".
        ASSERT_TRUE(m_db.openMainConnection());
        DbRecordset rs = m_db.openQuery(
            u"select a.userid, a.passwd, b.paymentcode from customer a inner join area b on a.areacode=b.areacode "
            "where b.areatypecode='01' and a.Used=0 and a.customercode<>'0000' and a.passwd<>''"_s,
            m_db.mainConnection());
        ASSERT_FALSE(rs.eof()) << "the lab has a customer in an area of type 01";
        user = rs.text(0);
        password = rs.text(1);
        // The area row does hold a payment code, so the empty PaymentCode after login comes from
        // the rule, not from the data.
        EXPECT_FALSE(rs.text(2).isEmpty());
    }
    // Closed so the login opens its own connection, as it does in the other tests.
    m_db.closeConnection();
    ASSERT_TRUE(logIn(user, password).loggedIn);
    EXPECT_EQ(m_user.AreaTypeCode, u"01"_s);
    EXPECT_EQ(m_user.PaymentCode, u""_s);

    // A stopped account still logs in; the stop only shows up in OrderStop and its message.
    ASSERT_TRUE(logIn(u"stop1"_s, u"stop1"_s).loggedIn);
    EXPECT_TRUE(m_user.OrderStop);
    EXPECT_EQ(m_user.OrderStopMsg, u"거래가 일시 중지되었습니다. 담당자(02-555-1234)에게 문의 바랍니다."_s);
    EXPECT_EQ(m_user.Addr2, u""_s);  // null: empty
}

TEST_F(Login, UnreachableDatabaseIsReportedAndTheDialogStaysUsable)
{
    // The lab's own host, but a port from unusedPort where nothing listens, so the connection is
    // refused.
    m_settings.mainConnectionString = labtest::connectionString(s_lab->host, labtest::unusedPort(s_lab->host));
    m_user.customerName = u"before"_s;
    const LoginOutcome outcome = logIn(u"studio1"_s, u"studio1"_s);
    EXPECT_FALSE(outcome.loggedIn);
    ASSERT_EQ(m_prompter.messages.size(), 3);  // the gateway's messages, and no error box on top
    // The third gateway message is the connection failure itself.
    EXPECT_EQ(m_prompter.messages[2].text, u"데이터베이스 연결 실패!!!"_s);
    EXPECT_EQ(m_user.customerName, u"before"_s);

    m_prompter.clear();
    // Same service, prompter and context: a second try after the failure logs in normally.
    m_settings.mainConnectionString = s_lab->connectionString();  // the server is back
    EXPECT_TRUE(logIn(u"studio1"_s, u"studio1"_s).loggedIn);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(Login, TheServerTypedAtAnEarlierStartIsUsedWithoutErrorBoxes)
{
    // the configuration file names a server where nothing answers
    AppSettings settings;
    // The password is set on the site settings, since useDatabaseServer is given only "host,port".
    settings.site.databasePassword = u"quillaro-db"_s;
    // The configured server points at a port where nothing listens.
    ASSERT_TRUE(settings.useDatabaseServer(s_lab->host + u',' + QString::number(labtest::unusedPort(s_lab->host))));
    DbGateway db(settings, m_prompter);
    UserSettings userSettings(m_dir.filePath(u"typed.ini"_s));
    // The address typed at an earlier start, kept under SERVER/IP, is the lab's real one.
    userSettings.setValue(u"SERVER"_s, u"IP"_s, s_lab->host + u',' + QString::number(s_lab->port));

    // Startup is expected to fall back to the typed server and open it without showing any
    // message.
    EXPECT_TRUE(Startup::openConfiguredDatabase(settings, userSettings, db));
    EXPECT_TRUE(db.mainConnection().isOpen());
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u" | "_s).toStdString();
    db.closeConnection();
}

TEST_F(Login, WithoutTheLabsOwnAccountTheSelfCompanyFieldsStayEmpty)
{
    ASSERT_TRUE(m_db.openMainConnection());
    // ASSERT_GT proves the lab had its own account (selfCompany=1) before this hides it.
    ASSERT_GT(m_db.execute(m_db.mainConnection(), u"update customer set selfCompany=2 where selfCompany=1"_s), 0);
    m_db.closeConnection();
    m_user.selfCompanyCode = u"before"_s;
    m_user.selfCompanyName = u"before"_s;

    // The result is kept and asserted only after the data is restored, so a failed assertion
    // cannot leave the shared lab changed for later tests.
    const bool loggedIn = logIn(u"studio1"_s, u"studio1"_s).loggedIn;

    ASSERT_TRUE(m_db.openMainConnection());
    m_db.execute(m_db.mainConnection(), u"update customer set selfCompany=1 where selfCompany=2"_s);
    m_db.closeConnection();
    ASSERT_TRUE(loggedIn) << m_prompter.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    // Cleared to empty rather than left at "before" when no account has selfCompany=1.
    EXPECT_EQ(m_user.selfCompanyCode, u""_s);
    EXPECT_EQ(m_user.selfCompanyName, u""_s);
    EXPECT_EQ(m_user.adscode, u"3010018"_s);
}
