// The wait cursor for waits on the lab: on after 100 ms of exchanges without the event loop
// running, off as soon as it runs again.
#include "ui/LabWaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

bool waitCursorShown()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

TEST(LabWaitCursor, ShowsAfterALongWaitUntilTheEventLoopRunsAgain)
{
    qint64 now = 1000;
    LabWaitCursor cursor([&] { return now; });

    // a quick click: several exchanges within 100 ms, no cursor
    cursor.noteExchange();
    now += 60;
    cursor.noteExchange();
    now += 40;
    cursor.noteExchange();
    EXPECT_FALSE(waitCursorShown());
    QCoreApplication::processEvents();

    // a slow one: the exchange after 100 ms of waiting shows it
    cursor.noteExchange();
    now += 70;
    cursor.noteExchange();
    EXPECT_FALSE(waitCursorShown());
    now += 40;
    cursor.noteExchange();
    EXPECT_TRUE(waitCursorShown());
    EXPECT_TRUE(cursor.showing());
    now += 500;
    cursor.noteExchange();
    EXPECT_TRUE(waitCursorShown());

    // back in the event loop (the operation ended, or a message box opened)
    QCoreApplication::processEvents();
    EXPECT_FALSE(waitCursorShown());
    EXPECT_FALSE(cursor.showing());

    // the next operation measures from its own first exchange
    cursor.noteExchange();
    now += 90;
    cursor.noteExchange();
    EXPECT_FALSE(waitCursorShown());
    QCoreApplication::processEvents();
}
