#pragma once

#include <QString>
#include <QStringList>

class UserSettings;
struct UserContext;

// The three local settings the settings dialog edits: report printer, download folder and the
// FTP passive-mode choice, kept in the user's settings and in UserContext.
namespace LocalSettings {

// The printer to select in the list: the first one when none is stored, else the stored one;
// -1 when the list is empty or the stored printer is not installed any more.
int printerIndex(const QStringList &printers, const QString &stored);

// Stores the three values and copies them into the context. An empty printer name means none.
void store(UserSettings &settings, UserContext &user, const QString &printer, const QString &downFolder,
           bool passive);

} // namespace LocalSettings
