#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Prompter;
struct UserContext;

// The views LoadForm_Select opens by key: caption, icon, and whether a view lives inside the main
// window (one window per key) or is a modal dialog; and the rules that decide, before any window
// exists, what a key opens.
namespace ViewTable {

enum class Kind { Child, Modal };

struct Entry
{
    QString key;
    QString caption;  // meCaption: the window's title
    int icon = 0;     // meIcon: index in the main window's image list
    Kind kind = Kind::Child;
};

// What LoadForm_Select is to open for a key.
struct Opening
{
    Entry view;
    QString meName;              // the key, except for the two report keys, which share one name
    std::optional<int> rptType;  // the report's kind for the two report keys
};

// Every view, in the order of the table.
const QList<Entry> &entries();
std::optional<Entry> find(const QString &key);

// The view of `key`, or nothing: an unknown key opens nothing, and the order entry view opens
// only when `orderGuard` passes (the guard is asked for that key alone, and has shown its own
// messages when it refuses).
std::optional<Opening> open(const QString &key, const std::function<bool()> &orderGuard);

// "포인트충전": the key of the point charge for a customer who may use points; otherwise the
// refusal is shown and nothing opens.
std::optional<QString> chargePoints(const UserContext &user, Prompter &prompter);

} // namespace ViewTable
