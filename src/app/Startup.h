#pragma once

#include <QString>

class AppSettings;
class DbGateway;
class Prompter;
class UserSettings;

// The program's start: the database connection from the configuration, and the database
// server typed in the database-connection dialog.
namespace Startup {

inline constexpr auto StandaloneMessage = u"이 프로그램은 단독으로 실행할 수 없습니다. 관리자에게 문의하세요.";
inline constexpr auto ServerPrompt = u"데이터베이스 서버이름이나 IP를 입력 하세요.";

// Opens the main connection when a database server is configured; false when there is none or
// the connection failed (the gateway has shown why). The connection stays open on success.
bool openConfiguredDatabase(const AppSettings &settings, DbGateway &db);

// "확인" of the database-connection dialog: remembers the text under SERVER/IP, makes the typed
// server ("host" or "host,port") the database server of this run and tries it on the secondary
// connection. False when the text is no server name (the prompt is shown again) or the
// connection failed (the gateway has shown why).
bool useTypedDatabaseServer(const QString &typed, AppSettings &settings, UserSettings &userSettings, DbGateway &db,
                            Prompter &prompter);

// The main window's caption for the logged-in customer.
QString mainCaption(const QString &customerName, const QString &labCompany, const QString &version);

} // namespace Startup
