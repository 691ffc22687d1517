#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class AppSettings;
class DbGateway;
struct UserContext;

// The lab's pop-up notices that have not expired: one page address per notice for the
// main window's pop-up browsers. The page itself opens the notice window.
namespace PopupNotices {

// Each browser's page sits 60 pixels further down and right than the one before.
inline constexpr int Offset = 60;

QString currentNoticesSql(const QString &serverDate);

// The pop-up page for notice row `index` (0, 1, ...). `source` is the notice's own address as
// the lab stored it; it is the last query item and travels as it is, because the lab's page
// reads it to the end of the query.
QUrl pageUrl(const QString &webBaseUrl, int index, int width, int height, const QString &source);

// The pages of the current notices in uid order, read on a connection of its own. Nothing when
// the query failed (the standard error box has been shown).
std::optional<QList<QUrl>> load(DbGateway &db, const AppSettings &settings, const UserContext &user);

} // namespace PopupNotices
