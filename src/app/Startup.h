#pragma once

#include <QString>

class AppSettings;
class DbGateway;
class Prompter;
class UserSettings;

// The program's start: the database connection from the configuration, and the database
// server typed in the database-connection dialog, which is remembered for the next start.
namespace Startup {

inline constexpr auto ServerPrompt = u"데이터베이스 서버이름이나 IP를 입력 하세요.";

// The server the user typed in the database-connection dialog at an earlier start replaces the
// configuration file's; text that is no server name is ignored. True when one was applied.
bool useRememberedServer(AppSettings &settings, const UserSettings &userSettings);

// Opens the main connection when a database server is configured or remembered; false when there
// is none or the connection failed (the gateway has shown why). The connection stays open on
// success.
bool openConfiguredDatabase(AppSettings &settings, const UserSettings &userSettings, DbGateway &db);

// The database-connection dialog's first text: the server typed there before, else the
// configuration file's [SERVER] IP.
QString serverFieldText(const AppSettings &settings, const UserSettings &userSettings);

// "확인" of the database-connection dialog: remembers the text under SERVER/IP, makes the typed
// server ("host" or "host,port") the database server of this run and tries it on the secondary
// connection. False when the text is no server name (the prompt is shown again) or the
// connection failed (the gateway has shown why).
bool useTypedDatabaseServer(const QString &typed, AppSettings &settings, UserSettings &userSettings, DbGateway &db,
                            Prompter &prompter);

// The main window's caption for the logged-in customer.
QString mainCaption(const QString &customerName, const QString &labCompany, const QString &version);

} // namespace Startup
