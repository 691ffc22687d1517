#pragma once
// Seeded customers of the lab as a login leaves them in the user context.

#include "core/UserContext.h"

#include <QString>

namespace labtest {

// studio1 (UID 7, code 3010018) on the lab's default day, 2018-09-03.
inline void useStudio1(UserContext &user)
{
    user.UID = 7;
    user.adscode = QStringLiteral("3010018");
    user.userId = QStringLiteral("studio1");
    user.serverDate = QStringLiteral("2018-09-03");
    user.StartPage = QStringLiteral("<기본>");
    user.BasicTab = QStringLiteral("앨범");
}

} // namespace labtest
