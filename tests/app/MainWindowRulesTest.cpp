// Rules behind the main window and the account dialogs that need no database.
#include "../support/RecordingPrompter.h"

#include "account/BankAccounts.h"
#include "core/AppSettings.h"
#include "account/CompanyInfo.h"
#include "core/LocalSettings.h"
#include "app/MainWindowSize.h"
#include "order/OrderGuard.h"
#include "account/PasswordChange.h"
#include "app/PopupNotices.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each stored dimension below the minimum of 13170 x 9460 is raised to it on its own. A width that
// is not a number also falls back to the minimum width.
TEST(MainWindowSize, StoredSizesGetTheMinimumAndMissingOnesAreStored)
{
    QTemporaryDir dir;
    UserSettings settings(dir.filePath(u"user.ini"_s));
    struct Case {
        QString width, height;
        QSize expected;
    } cases[] = {
        {u"12000"_s, u"9000"_s, {13170, 9460}},
        {u"20000"_s, u"9461"_s, {20000, 9461}},
        {u"wide"_s, u"13000"_s, {13170, 13000}},
    };
    for (const Case &c : cases) {
        settings.setValue(u"Display"_s, u"Width"_s, c.width);
        settings.setValue(u"Display"_s, u"Height"_s, c.height);
        EXPECT_EQ(MainWindowSize::restore(settings), c.expected) << c.width.toStdString();
    }

    // A file with no Display values yields the minimum and writes it back as text.
    UserSettings fresh(dir.filePath(u"fresh.ini"_s));
    EXPECT_EQ(MainWindowSize::restore(fresh), QSize(13170, 9460));
    EXPECT_EQ(fresh.value(u"Display"_s, u"Width"_s), u"13170"_s);
    EXPECT_EQ(fresh.value(u"Display"_s, u"Height"_s), u"9460"_s);

    // store overwrites both values with the size it is given.
    MainWindowSize::store(fresh, QSize(15000, 10000));
    EXPECT_EQ(fresh.value(u"Display"_s, u"Width"_s), u"15000"_s);
    EXPECT_EQ(fresh.value(u"Display"_s, u"Height"_s), u"10000"_s);
}

TEST(MainWindowSize, TwipsAndPixelsAtTheScreensResolution)
{
    // These figures match 1440 twips per inch: 13170 x 96 / 1440 = 878 exactly, and 1440 twips at
    // 144 dpi is one inch, 144 pixels.
    EXPECT_EQ(MainWindowSize::twipsToPixels(13170, 96), 878);
    EXPECT_EQ(MainWindowSize::twipsToPixels(9460, 96), 631);  // 630.67 rounds up: never below the minimum
    EXPECT_EQ(MainWindowSize::twipsToPixels(1440, 144), 144);
    // The inverse conversion: 878 x 1440 / 96 = 13170.
    EXPECT_EQ(MainWindowSize::pixelsToTwips(878, 96), 13170);
    // a window of the minimum size comes back at the same size after being stored
    for (double dpi : {72.0, 96.0, 120.0, 144.0, 192.0}) {
        // At each resolution the minimum height converted to pixels and back must give the same
        // pixel count, and must not drop below 9460 twips.
        const int pixels = MainWindowSize::twipsToPixels(9460, dpi);
        EXPECT_EQ(MainWindowSize::twipsToPixels(MainWindowSize::pixelsToTwips(pixels, dpi), dpi), pixels) << dpi;
        EXPECT_GE(MainWindowSize::pixelsToTwips(pixels, dpi), 9460) << dpi;
    }
}

TEST(LocalSettings, PrinterSelectionAndStoring)
{
    const QStringList printers = {u"PDF"_s, u"레이저 A4"_s, u"Label"_s};
    // An empty name picks the first printer. A name must match exactly, letter case included, and
    // an empty list gives -1 even for an empty name.
    EXPECT_EQ(LocalSettings::printerIndex(printers, QString()), 0);
    EXPECT_EQ(LocalSettings::printerIndex(printers, u"레이저 A4"_s), 1);
    EXPECT_EQ(LocalSettings::printerIndex(printers, u"removed printer"_s), -1);
    EXPECT_EQ(LocalSettings::printerIndex(printers, u"label"_s), -1);
    EXPECT_EQ(LocalSettings::printerIndex({}, QString()), -1);

    QTemporaryDir dir;
    UserSettings settings(dir.filePath(u"user.ini"_s));
    UserContext user;
    // The passive flag is stored as the text 0 or 1, and the same values are copied into the user
    // context.
    LocalSettings::store(settings, user, QString(), u"/home/k/다운로드"_s, false);
    EXPECT_EQ(settings.value(u"Printer"_s, u"RptPrinter"_s), QString());
    EXPECT_EQ(settings.value(u"Folder"_s, u"DownFolder"_s), u"/home/k/다운로드"_s);
    EXPECT_EQ(settings.value(u"FTP"_s, u"Passive"_s), u"0"_s);
    EXPECT_EQ(user.ftpPassive, 0);
    EXPECT_EQ(user.downFolder, u"/home/k/다운로드"_s);
    LocalSettings::store(settings, user, u"PDF"_s, u"/tmp"_s, true);
    EXPECT_EQ(settings.value(u"FTP"_s, u"Passive"_s), u"1"_s);
    EXPECT_EQ(user.ftpPassive, 1);
    EXPECT_EQ(user.rptPrinter, u"PDF"_s);
}

TEST(OrderGuardRules, LastDayOfThePreviousMonthAndAmounts)
{
    // Covers the year boundary and the leap-year February. An impossible month gives an empty
    // string.
    EXPECT_EQ(OrderGuard::lastDayOfPreviousMonth(u"2018-09-15"_s), u"2018-08-31"_s);
    EXPECT_EQ(OrderGuard::lastDayOfPreviousMonth(u"2018-01-01"_s), u"2017-12-31"_s);
    EXPECT_EQ(OrderGuard::lastDayOfPreviousMonth(u"2020-03-31"_s), u"2020-02-29"_s);
    EXPECT_EQ(OrderGuard::lastDayOfPreviousMonth(u"2018-13-01"_s), QString());
    // Amounts are grouped by thousands with commas; numbers under 1000 have no separator.
    EXPECT_EQ(OrderGuard::amountText(56230), u"56,230"_s);
    EXPECT_EQ(OrderGuard::amountText(1234567), u"1,234,567"_s);
    EXPECT_EQ(OrderGuard::amountText(999), u"999"_s);
    EXPECT_EQ(OrderGuard::overdueAmountSql(u"3020016"_s, u"2018-08-31"_s, u"2018-09-16"_s),
              u"select dbo.FNRamountChk('3020016','2018-08-31','2018-09-16')"_s);
    // The single quote in the client code is doubled, so the value stays inside its SQL literal.
    EXPECT_EQ(OrderGuard::unpaidAmountSql(u"30'2"_s, u"2018-09-16"_s),
              u"select dbo.FNcurAmountForClient('30''2','2018-09-16')"_s);
}

TEST(AccountRules, UserIdFieldByAreaCodeComparedAsText)
{
    struct Case {
        QString area;
        bool enabled;
    } cases[] = {{u"899"_s, false}, {u"900"_s, true}, {u"901"_s, true}, {u"301"_s, false},
                 {u"1000"_s, false}, {u"90"_s, false}, {u"9000"_s, true}, {u""_s, false}};
    // Area codes are compared as text, not as numbers. 9000 and 901 sort at or after 900 and are
    // enabled. 1000 sorts before 900 because 1 comes before 9, and 90 is a shorter prefix, so both
    // are disabled.
    for (const Case &c : cases)
        EXPECT_EQ(CompanyInfo::userIdFieldEnabled(c.area), c.enabled) << c.area.toStdString();
}

TEST(AccountRules, PasswordUpdateKeepsTheValueInsideItsLiteral)
{
    // The quote inside the new password is doubled, so the whole value stays inside one literal
    // and the where clause is kept.
    EXPECT_EQ(PasswordChange::updateSql(7, u"a'; drop table customer--"_s),
              u"update customer set passwd='a''; drop table customer--' where uid='7'"_s);
    EXPECT_EQ(PasswordChange::customerSql(7), u"select * from customer where UID='7'"_s);
}

TEST(PopupNoticeRules, PageAddressWithAndWithoutTheWebPort)
{
    AppSettings settings;
    settings.SMSIP = u"lab.example"_s;
    // Notice 0 is placed at top 0, left 0 and notice 3 at 180, which suggests an offset of 60 per
    // notice. With no web port set, the address has no port.
    EXPECT_EQ(PopupNotices::pageUrl(settings.webBaseUrl(), 0, 400, 500, u"/popup/a.html"_s).toString(),
              u"http://lab.example/popup/popupsrc.asp?id=0&top=0&left=0&width=400&height=500&src=/popup/a.html"_s);
    settings.site.webPort = 8080;
    // the notice's own query stays the tail of the address
    EXPECT_EQ(PopupNotices::pageUrl(settings.webBaseUrl(), 3, 1, 2, u"http://x/n.asp?a=1&b=2"_s).toString(),
              u"http://lab.example:8080/popup/popupsrc.asp?id=3&top=180&left=180&width=1&height=2"
              u"&src=http://x/n.asp?a=1&b=2"_s);
    EXPECT_EQ(PopupNotices::currentNoticesSql(u"2018-09-03"_s),
              u"select * from popuptbl where expiredate>='2018-09-03' order by uid"_s);
}

TEST(AccountRules, BankAccountLinesWithAndWithoutTheLabsRow)
{
    BankAccounts accounts;
    accounts.found = true;
    accounts.first = {u"국민은행"_s, u"123401-04-567890"_s, u"(주)퀼라로"_s};
    accounts.second = {u"신한은행"_s, u"110-234-567890"_s, u"(주)퀼라로 현상소"_s};
    // shownLines gives a grid of lines by field: bank, account number, holder.
    const BankAccounts::Lines both = BankAccounts::shownLines(accounts);
    EXPECT_EQ(both[0][0], u"국민은행"_s);
    EXPECT_EQ(both[0][2], u"(주)퀼라로"_s);
    EXPECT_EQ(both[1][1], u"110-234-567890"_s);

    // no company row: the first line says so, the rest stays empty
    BankAccounts::Lines none;
    none[0][0] = u"계좌 정보가 없습니다."_s;
    // A default value has found left unset, so only the first cell carries the no-account message.
    EXPECT_TRUE(BankAccounts::shownLines(BankAccounts{}) == none);

    // the query failed (its error box was shown): nothing
    EXPECT_TRUE(BankAccounts::shownLines(std::nullopt) == BankAccounts::Lines{});
}

TEST(AccountRules, PasswordLongerThanTheLabsColumnIsRefusedBeforeTheDatabase)
{
    // With no server configured, any query would add the gateway's own messages. A single recorded
    // text therefore shows the refusal came before the database.
    AppSettings settings;  // no server: a query would fail with the gateway's messages
    RecordingPrompter prompter;
    DbGateway db(settings, prompter);
    PasswordChange change(db, prompter);
    UserContext user;
    user.UID = 7;
    // Each case exceeds 50 if a Hangul syllable counts as two, as the message's 50 and 25 limits
    // imply. For example, 24 syllables plus three letters come to 51.
    for (const QString &tooLong : {QString(51, u'a'), QString(26, u'가'), QString(24, u'가') + u"abc"_s}) {
        prompter.clear();
        // Both new-password fields get the same text, so only the length rule can refuse the
        // change.
        const PasswordChange::Outcome outcome = change.change(user, u"studio1"_s, tooLong, tooLong);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(outcome.focus, PasswordChange::Field::New);
        EXPECT_EQ(prompter.texts(),
                  QStringList{u"새 비밀번호는 영문, 숫자 50자(한글 25자)까지 입력할 수 있습니다."_s})
            << tooLong.toStdString();
    }
}
