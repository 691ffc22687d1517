/*
 * Carries out the login. prepare() fills the form and the local settings before the dialog shows.
 * logIn() checks for empty fields, runs check() on a copy of the user context, and only on success
 * copies it back and stores the remembered id and password. check() works through its steps in
 * order: the user id must exist, the account code must not end in "0000", the password must match
 * ignoring case, Used must be 0, and the LoginCheck_1 procedure must not refuse. It then loads the
 * customer, own-company and lab data into the context. Database failures leave check() as DbError
 * for logIn() to report; every refusal shows its message and names the field to focus.
 */
#include "account/LoginService.h"

#include "core/Prompter.h"
#include "core/SecretStore.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

namespace {

// The key the password is kept under in the secret store.
const QString passwordKey()
{
    return QString::fromUtf16(LoginService::PasswordSecretKey);
}

} // namespace

LoginService::LoginService(DbGateway &db, Prompter &prompter, UserSettings &settings, SecretStore *secrets)
    : m_db(db), m_prompter(prompter), m_settings(settings), m_secrets(secrets)
{
}

LoginForm LoginService::prepare(const QString &uFromAdmin, const QString &pFromAdmin, UserContext &user)
{
    using namespace UserSettingKey;
    const auto s = [](auto text) { return QString::fromUtf16(text); };
    // The local settings are read into the context here, before login; logIn() keeps them because
    // it starts from a copy of this context.
    user.downFolder = m_settings.valueOrStoreDefault(s(Folder), s(DownFolder));
    user.rptPrinter = m_settings.valueOrStoreDefault(s(Printer), s(RptPrinter));
    user.ftpPassive = qint16(m_settings.valueOrStoreDefault(s(Ftp), s(Passive)).toShort());

    LoginForm form;
    // Password saving counts as available only when read() returns a value; with no store, or an
    // empty result, it stays off.
    const std::optional<QString> storedPassword = m_secrets ? m_secrets->read(passwordKey()) : std::nullopt;
    form.secretStoreAvailable = storedPassword.has_value();
    // Command-line credentials replace the saved id and the stored password, even when the given
    // password is empty.
    if (!uFromAdmin.isEmpty()) {
        form.user = uFromAdmin;
        form.password = pFromAdmin;
    } else {
        form.user = m_settings.value(s(Id), s(Id));
        form.password = storedPassword.value_or(QString());
    }
    // The boxes start ticked when there is something to remember, and the password box only when a
    // store is available.
    form.rememberId = !form.user.isEmpty();
    form.rememberPassword = form.secretStoreAvailable && !form.password.isEmpty();
    return form;
}

void LoginService::remember(const LoginForm &form)
{
    using namespace UserSettingKey;
    const auto s = [](auto text) { return QString::fromUtf16(text); };
    // An unticked id box saves an empty id, which clears any saved one.
    m_settings.setValue(s(Id), s(Id), form.rememberId ? form.user : QString());
    // Each call empties the Pw setting, so the password is written only to the secret store.
    m_settings.setValue(s(Pw), s(Pw), QString());
    if (m_secrets && form.secretStoreAvailable) {
        // An unticked box writes an empty password, clearing the stored one. The message appears
        // only when keeping the password was asked for and the write failed.
        const bool kept = m_secrets->write(passwordKey(), form.rememberPassword ? form.password : QString());
        if (!kept && form.rememberPassword)
            m_prompter.information(QString(), QString::fromUtf16(PasswordNotStoredMessage));
    }
    m_settings.sync();
}

LoginOutcome LoginService::logIn(const LoginForm &form, UserContext &user)
{
    // Checked before any database work; no message is shown, only the focus moves.
    if (form.user.isEmpty())
        return {false, LoginFocus::User};
    if (form.password.isEmpty())
        return {false, LoginFocus::Password};

    // Work happens on the copy so that a refused or failed login leaves the caller's user context
    // untouched.
    UserContext next = user;  // keeps the local settings read at load
    LoginOutcome outcome;
    try {
        outcome = check(form, next);
    } catch (const DbError &error) {
        m_db.reportError(error);
        // The main connection is closed after both an error and a normal return.
        m_db.closeConnection(m_db.mainConnection());
        return {false, LoginFocus::None};
    }
    m_db.closeConnection(m_db.mainConnection());
    if (!outcome.loggedIn)
        return outcome;
    user = next;
    remember(form);
    return outcome;
}

LoginOutcome LoginService::check(const LoginForm &form, UserContext &next)
{
    const auto connectionFailed = [] {
        return DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"login"_s, true);
    };
    next.userId = form.user;

    // Existence is checked first, with its own connection string, so an unknown id gets a message
    // naming the user id.
    if (!m_db.recordExists(u"Customer"_s, u"userid"_s, form.user, true, m_db.mainConnectionString())) {
        m_prompter.information(QString(), u"등록된 사용자가 없습니다(사용자ID오류)"_s);
        return {false, LoginFocus::User};
    }

    DbConnection &main = m_db.mainConnection();
    // A connection that cannot be opened is thrown as DbError for logIn() to report.
    if (!m_db.openMainConnection())
        throw connectionFailed();
    QString storedPassword;
    qint32 used = 0;
    {
        // The user id goes into the SQL through sqlQuote; adscode is the area code joined to the
        // customer code.
        DbRecordset rs = m_db.openQuery(
            u"select areacode+customercode adscode,customername,passwd,Used from customer where userid="_s
                + sqlQuote(form.user),
            main);
        next.adscode = rs.requiredText(u"adscode"_s);
        // Any code whose last four characters are "0000" is refused before the password is even
        // compared.
        if (next.adscode.right(4) == u"0000") {
            m_prompter.information(QString(), u"로그인 권한이 없습니다.(0000)\n\n관리자에게 문의 하세요."_s);
            return {false, LoginFocus::None};
        }
        next.customerName = rs.requiredText(u"customername"_s);
        storedPassword = rs.text(u"passwd"_s);
        used = rs.toInt(u"Used"_s);
    }
    // The scope above has already ended the recordset, so closing the connection here is safe
    // before the comparisons.
    m_db.closeConnection(main);

    // Compared ignoring case, so "Abc1" matches a stored "ABC1".
    if (form.password.toUpper() != storedPassword.toUpper()) {
        m_prompter.information(u"비밀번호 오류"_s, u"비밀번호 오류 입니다."_s);
        return {false, LoginFocus::Password};
    }
    // Any non-zero Used refuses the login, even with a correct password.
    if (used != 0) {
        m_prompter.information(QString(), u"로그인 권한이 없습니다.\n\n관리자에게 문의 하세요."_s);
        return {false, LoginFocus::None};
    }

    // Reopened because it was closed after the customer query.
    if (!m_db.openMainConnection())
        throw connectionFailed();
    DbCommand login(u"LoginCheck_1"_s);
    login.addInput(u"UserID"_s, DbType::VarChar, 50, form.user)
        .addInput(u"Pass"_s, DbType::VarChar, 50, form.password)
        .addOutput(u"ReturnUserType"_s, DbType::Int)
        .addOutput(u"ReturnLoginOK"_s, DbType::Int)
        .addOutput(u"ReturnUserName"_s, DbType::VarChar, 50)
        .addOutput(u"ReturnAdsCode"_s, DbType::VarChar, 20)
        .addOutput(u"ReturnUserID"_s, DbType::VarChar, 50)
        .addOutput(u"ReturnDate"_s, DbType::VarChar, 10);
    // Only the output parameters are read, so the result set is closed at once.
    m_db.callProcedure(login, main).close();
    const QVariant verdict = login.output(u"ReturnLoginOK"_s);
    if (!verdict.isValid())  // no verdict is no permission
        throw DbError(DbErrorNumber::InvalidUseOfNull, u"LoginCheck_1 gave no verdict."_s, u"LoginCheck_1"_s);
    // Verdicts 1, 2 and 3 refuse the login; any other value counts as success.
    switch (verdict.toInt()) {
    case 1:
        m_prompter.information(u"ID 오류"_s, u"등록되지않은 ID 입니다."_s);
        return {false, LoginFocus::User};
    case 2:
        m_prompter.information(u"비밀번호 오류"_s, u"비밀번호 오류 입니다."_s);
        return {false, LoginFocus::Password};
    case 3:
        m_prompter.information(u"거래중지"_s, u"거래중지된 ID 입니다."_s);
        return {false, LoginFocus::None};
    default:
        break;
    }
    // The rest of the data is loaded for the user id the procedure returns, not the one typed in.
    const QString accountUserId = login.output(u"ReturnUserID"_s).toString();
    next.serverDate = login.output(u"ReturnDate"_s).toString();
    next.ftpUploadRoot = u"/"_s;
    next.ftpDownloadRoot = u"/"_s;
    next.customerName = login.output(u"ReturnUserName"_s).toString();

    {
        DbRecordset rs = m_db.openQuery(
            u"select areacode+Customercode,Customername from customer where selfCompany=1"_s, main);
        // Both stay empty when no customer is marked selfCompany.
        next.selfCompanyCode = rs.eof() ? QString() : rs.text(0);
        next.selfCompanyName = rs.eof() ? QString() : rs.text(1);
    }

    qint32 bank = 0;
    {
        DbRecordset rs = m_db.openQuery(
            u"select a.*,b.areatypecode,b.paymentcode from customer a inner join area b on a.areacode=b.areacode "
            "where a.userid="_s + sqlQuote(accountUserId),
            main);
        next.UID = rs.toInt(u"UID"_s);
        next.zip = rs.text(u"zip"_s);
        next.Addr1 = rs.text(u"Addr1"_s);
        next.Addr2 = rs.text(u"Addr2"_s);
        next.Tel = rs.text(u"Tel"_s);
        next.Htel = rs.text(u"Htel"_s);
        next.Email = rs.text(u"Email"_s);
        next.noviewUnitprice = qint16(rs.toInt(u"noviewUnitprice"_s));
        next.AreaTypeCode = rs.requiredText(u"AreaTypeCode"_s);
        // Area type "01" has no payment code; every other area type must have one.
        next.PaymentCode = next.AreaTypeCode == u"01" ? QString() : rs.requiredText(u"PaymentCode"_s);
        next.MustPayment = qint16(rs.toInt(u"MustPayment"_s));
        next.PrePaymentDCRate = rs.toDouble(u"PrePaymentDCRate"_s);
        next.UsedPoint = qint16(rs.toInt(u"UsedPoint"_s));
        next.PrePaymentAddPercent = rs.toDouble(u"PrePaymentAddPercent"_s);
        next.RestraintOrder = qint16(rs.toInt(u"RestraintOrder"_s));
        next.RestraintAdd = qint16(rs.toInt(u"RestraintAdd"_s));
        next.disableOrder = qint16(rs.toInt(u"disableOrder"_s));
        next.disableOrderAlert = qint16(rs.toInt(u"disableOrderAlert"_s));
        next.noprintview = rs.isOne(u"noprintview"_s);
        next.PaymentAddPointPercent = qint16(rs.toInt(u"PaymentAddPointPercent"_s));
        next.EnableWorksheetPrint = rs.isOne(u"EnableWorksheetPrint"_s);
        next.OnlyNoCutSize = rs.isOne(u"OnlyNoCutSize"_s);
        next.noPrintProduct = rs.isOne(u"noPrintProduct"_s);
        next.Deliverycourse = rs.requiredText(u"Deliverycourse"_s);
        next.BasicTab = rs.requiredText(u"BasicTab"_s);
        next.OrderStop = rs.isOne(u"OrderStop"_s);
        next.OrderStopMsg = rs.requiredText(u"OrderStopMsg"_s);
        next.StartPage = rs.requiredText(u"StartPage"_s);
        bank = rs.toInt(u"Bank"_s);
    }

    {
        // The lab's company data is picked by the first three characters of adscode.
        DbRecordset rs = m_db.openQuery(u"selectCompanyInfo_new "_s + sqlQuote(next.adscode.left(3)), main);
        next.LabCompany = rs.text(u"LabCompany"_s);
        next.RegNO = rs.text(u"RegNO"_s);
        next.companyTel = rs.text(u"Tel"_s);
        next.Owner = rs.text(u"Owner"_s);
        next.companyAddress = rs.text(u"Addr1"_s) + u' ' + rs.text(u"Addr2"_s);
        next.DeliveryURL = rs.requiredText(u"DeliveryURL"_s);
        next.FreeDeliveryAmount = rs.toInt(u"FreeDeliveryAmount"_s);
        next.DeliveryAmount = rs.toInt(u"DeliveryAmount"_s);
        // Bank 0 reads the set 1 columns and any other value the set 2 columns; Bank 1, for
        // example, reads BankName2.
        const QString set = bank == 0 ? u"1"_s : u"2"_s;
        next.bankName = rs.requiredText(u"BankName"_s + set);
        next.bankDepositor = rs.requiredText(u"BankDepositor"_s + set);
        next.bankAccount = rs.requiredText(u"BankAccount"_s + set);
        // A null OutsourcingPrint counts as false, and so does 0.
        next.OutsourcingPrint = !rs.isNull(u"OutsourcingPrint"_s) && rs.toDouble(u"OutsourcingPrint"_s) != 0;
        next.Ordercanceltime = qint16(rs.toInt(u"Ordercanceltime"_s));
    }
    return {true, LoginFocus::None};
}
