// Literals and names that go into SQL texts, and the gateway's text rules.
#include "../support/RecordingPrompter.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The value is wrapped in apostrophes with each inner apostrophe doubled, so a quote in the input
// stays inside the literal. A null string gives ''.
TEST(SqlText, QuoteDoublesApostrophes)
{
    EXPECT_EQ(sqlQuote(u"studio1"_s), u"'studio1'"_s);
    EXPECT_EQ(sqlQuote(u"it's"_s), u"'it''s'"_s);
    EXPECT_EQ(sqlQuote(u"' or 1=1 --"_s), u"''' or 1=1 --'"_s);
    EXPECT_EQ(sqlQuote(u"똠'"_s), u"'똠'''"_s);
    EXPECT_EQ(sqlQuote(QString()), u"''"_s);
}

// Integers keep all 64 bits. Doubles take their shortest form without an exponent or trailing
// zeros, so 1500000.0 gives "1500000".
TEST(SqlText, NumbersInInvariantForm)
{
    EXPECT_EQ(sqlNumber(123), u"123"_s);
    EXPECT_EQ(sqlNumber(qint64(-9000000000)), u"-9000000000"_s);
    EXPECT_EQ(sqlNumber(0.25), u"0.25"_s);
    EXPECT_EQ(sqlNumber(1500000.0), u"1500000"_s);
    QLocale::setDefault(QLocale(QLocale::German));  // a comma locale must not leak into SQL
    EXPECT_EQ(sqlNumber(2.5), u"2.5"_s);
    // The default locale is process-wide, so it is reset here to keep later tests unaffected.
    QLocale::setDefault(QLocale::c());
}

// Accepted are names of letters, digits and underscores, dotted qualified names, and a bracketed
// name. Rejected are empty text, blanks, semicolons, apostrophes, a leading digit and an empty
// part between dots.
TEST(SqlText, Identifiers)
{
    for (const QString &ok : {u"Customer"_s, u"dbo.FNPreAmount"_s, u"[GetRealOrderSize]"_s, u"CategoryUnitprice_12"_s})
        EXPECT_TRUE(isSqlIdentifier(ok)) << ok.toStdString();
    for (const QString &bad : {u""_s, u"Customer;drop"_s, u"a b"_s, u"1abc"_s, u"x'"_s, u"a..b"_s})
        EXPECT_FALSE(isSqlIdentifier(bad)) << bad.toStdString();
}

// A quoted value goes through sqlQuote, so an injected condition stays a literal. The extra
// condition is appended right after the value with no blank added, which is why it starts with
// one.
TEST(RecordExistsSql, ValuesBecomeLiterals)
{
    EXPECT_EQ(DbGateway::recordExistsSql(u"Customer"_s, u"userid"_s, u"studio1"_s, true),
              u"Select * From Customer Where userid = 'studio1'"_s);
    EXPECT_EQ(DbGateway::recordExistsSql(u"Customer"_s, u"userid"_s, u"x' or '1'='1"_s, true),
              u"Select * From Customer Where userid = 'x'' or ''1''=''1'"_s);
    EXPECT_EQ(DbGateway::recordExistsSql(u"acpt"_s, u"auid"_s, 123, false, u" and (canceldata+manualcancel<>0) "_s),
              u"Select * From acpt Where auid = 123 and (canceldata+manualcancel<>0) "_s);
    // an unquoted value must be a number; names must be names
    EXPECT_THROW(DbGateway::recordExistsSql(u"acpt"_s, u"auid"_s, u"1 or 1=1"_s, false), DbError);
    // An unquoted value must be numeric, and the table must pass the identifier check; otherwise
    // DbError is thrown.
    EXPECT_THROW(DbGateway::recordExistsSql(u"acpt;delete"_s, u"auid"_s, 1, false), DbError);
}

// The points query passes UID as the quoted text '7'; the amount query passes adscode and
// serverDate as two literals.
TEST(ClientBalanceSql, PointsAndAmount)
{
    UserContext user;
    user.UID = 7;
    user.adscode = u"3010018"_s;
    user.serverDate = u"2018-09-03"_s;
    EXPECT_EQ(DbGateway::clientBalanceSql(DbGateway::BalanceKind::Points, user),
              u"select dbo.fncurPointForClient('7')"_s);
    EXPECT_EQ(DbGateway::clientBalanceSql(DbGateway::BalanceKind::Amount, user),
              u"select dbo.fncurAmountForClient('3010018','2018-09-03')"_s);
}

// The encoding maps " to _|_, ' to _~_ and a CR LF pair to _$_, so the stored text holds no
// quotes. Decoding maps them back and turns every _$_ into CR LF.
TEST(TextRules, EncodeDecodeRoundTrip)
{
    const QString original = u"그는 \"좋아\"라고 했다.\r\n집's 똠"_s;
    const QString encoded = DbGateway::encodeText(original);
    EXPECT_EQ(encoded, u"그는 _|_좋아_|_라고 했다._$_집_~_s 똠"_s);
    EXPECT_FALSE(encoded.contains(u'"'));
    EXPECT_FALSE(encoded.contains(u'\''));
    EXPECT_EQ(DbGateway::decodeText(encoded), original);
    // A null variant and a null string both give empty text.
    EXPECT_EQ(DbGateway::decodeText(QVariant()), u""_s);
    EXPECT_EQ(DbGateway::encodeText(QString()), u""_s);
    // a memo box's bare line feed is a line break as CR LF is; both read back as CR LF
    EXPECT_EQ(DbGateway::encodeText(u"첫줄\n둘째\r\n셋째"_s), u"첫줄_$_둘째_$_셋째"_s);
}

// . % + ' and & each become an underscore; passing true keeps the dots.
TEST(TextRules, SanitizeTransferName)
{
    EXPECT_EQ(DbGateway::sanitizeTransferName(u"a.b%c"_s, false), u"a_b_c"_s);
    EXPECT_EQ(DbGateway::sanitizeTransferName(u"a.b%c"_s, true), u"a.b_c"_s);
    EXPECT_EQ(DbGateway::sanitizeTransferName(u"홍+길'동&"_s, true), u"홍_길_동_"_s);
}

// One error box is shown, titled "Error 확인", with the number, description and source on three
// lines. An error built with true as its last argument shows nothing more.
TEST(ReportError, StandardBoxAndShownErrorsStaySilent)
{
    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway db(settings, prompter);
    db.reportError(DbError(208, u"[42S02] [FreeTDS][SQL Server]Invalid object name 'x'."_s, u"SQLExecDirectW"_s));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, u"error"_s);
    EXPECT_EQ(prompter.messages[0].title, u"Error 확인"_s);
    EXPECT_EQ(prompter.messages[0].text, u"Error Number : 208\n Description : [42S02] [FreeTDS][SQL Server]Invalid "
                                         "object name 'x'.\n Source : SQLExecDirectW"_s);
    db.reportError(DbError(1, u"shown"_s, u"x"_s, true));
    EXPECT_EQ(prompter.messages.size(), 1);
}

TEST(Gateway, OperationsNeedAnOpenConnection)
{
    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway db(settings, prompter);
    // Without an open connection, both queries and statements throw DbError instead of failing
    // quietly.
    EXPECT_THROW(db.openQuery(u"select 1"_s, db.mainConnection()), DbError);
    EXPECT_THROW(db.execute(db.mainConnection(), u"select 1"_s), DbError);
    db.closeConnection();  // closing a closed connection does nothing
    EXPECT_FALSE(db.mainConnection().isOpen());

    // a failure that is not the driver's generic one still ends with the fixed message
    EXPECT_FALSE(db.openConnection(db.secondaryConnection(), QString()));  // no string was ever given
    // Two messages appear in order: the specific reason first, then the fixed failure text.
    ASSERT_EQ(prompter.messages.size(), 2) << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(prompter.messages[0].text, u"No connection string was given for this connection."_s);
    EXPECT_EQ(prompter.messages[1].text, u"데이터베이스 연결 실패!!!"_s);
}
