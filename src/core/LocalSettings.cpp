/*
 * Maps a stored printer name to a list position, and writes the settings dialog's three values to
 * the settings file and to the logged-in context.
 */
#include "core/LocalSettings.h"

#include "core/UserContext.h"
#include "core/UserSettings.h"

namespace LocalSettings {

int printerIndex(const QStringList &printers, const QString &stored)
{
    if (stored.isEmpty())
        return printers.isEmpty() ? -1 : 0;
    // A stored printer that is not in the list gives the -1 from indexOf().
    return int(printers.indexOf(stored));
}

void store(UserSettings &settings, UserContext &user, const QString &printer, const QString &downFolder,
           bool passive)
{
    using namespace UserSettingKey;
    const auto s = [](auto text) { return QString::fromUtf16(text); };
    // The choice is stored as the text "1" or "0", the same form as the key's default "1".
    const QString passiveText = passive ? QStringLiteral("1") : QStringLiteral("0");
    settings.setValue(s(Printer), s(RptPrinter), printer);
    settings.setValue(s(Folder), s(DownFolder), downFolder);
    settings.setValue(s(Ftp), s(Passive), passiveText);
    // The values are synced to disk before the context is updated.
    settings.sync();
    user.rptPrinter = printer;
    user.downFolder = downFolder;
    user.ftpPassive = passive ? 1 : 0;
}

} // namespace LocalSettings
