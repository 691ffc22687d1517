/*
 * Decides which database server a run uses and opens connections to it. A server typed in an
 * earlier run is kept in the user settings under SERVER/IP. When it is not blank, it is handed to
 * AppSettings before the main connection opens. The dialog path first writes and syncs the typed
 * text, then rebuilds the settings and tries the secondary connection.
 */
#include "app/Startup.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"

using namespace Qt::StringLiterals;

namespace Startup {

namespace {

QString typedServer(const UserSettings &userSettings)
{
    // The stored text is trimmed, so a value made only of spaces counts as nothing typed.
    return userSettings.value(QString::fromUtf16(UserSettingKey::Server), QString::fromUtf16(UserSettingKey::Ip))
        .trimmed();
}

} // namespace

bool useRememberedServer(AppSettings &settings, const UserSettings &userSettings)
{
    const QString typed = typedServer(userSettings);
    return !typed.isEmpty() && settings.useDatabaseServer(typed);
}

bool openConfiguredDatabase(AppSettings &settings, const UserSettings &userSettings, DbGateway &db)
{
    // The result is ignored: a missing or rejected remembered server leaves SMSIP as configured,
    // and only an empty SMSIP stops the open.
    useRememberedServer(settings, userSettings);
    if (settings.SMSIP.isEmpty())
        return false;
    return db.openMainConnection();
}

QString serverFieldText(const AppSettings &settings, const UserSettings &userSettings)
{
    const QString typed = typedServer(userSettings);
    return typed.isEmpty() ? settings.readIniValue(u"SERVER"_s, u"IP"_s) : typed;
}

bool useTypedDatabaseServer(const QString &typed, AppSettings &settings, UserSettings &userSettings, DbGateway &db,
                            Prompter &prompter)
{
    userSettings.setValue(QString::fromUtf16(UserSettingKey::Server), QString::fromUtf16(UserSettingKey::Ip), typed);
    userSettings.sync();
    // The main connection is closed before the server changes, and it is closed even when the
    // typed text is then rejected.
    db.closeConnection(db.mainConnection());
    if (!settings.useDatabaseServer(typed)) {
        prompter.information(QString(), QString::fromUtf16(ServerPrompt));
        return false;
    }
    // the secondary connection is opened with the rebuilt string, which it then keeps for reuse
    db.closeConnection(db.secondaryConnection());
    return db.openConnection(db.secondaryConnection(), settings.mainConnectionString);
}

QString mainCaption(const QString &customerName, const QString &labCompany, const QString &version)
{
    return customerName + u'(' + labCompany + u" 주문 프로그램 Ver "_s + version + u')';
}

} // namespace Startup
