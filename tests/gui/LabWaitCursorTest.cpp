// The wait cursor for waits on the lab: on after 100 ms of exchanges without the event loop
// running, off as soon as it runs again.
#include "../integration/LabFixture.h"
#include "../support/RecordingPrompter.h"
#include "core/AppSettings.h"
#include "core/LongWaitCursor.h"
#include "db/DbGateway.h"
#include "ui/LabWaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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

TEST(LabWaitCursor, OneLongExchangeShowsItWhileItRuns)
{
    LabWaitCursor cursor([] { return qint64(0); });

    // a quick exchange: done, no cursor
    int answer = 0;
    cursor.run([&] { answer = 1; });
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(waitCursorShown());
    QCoreApplication::processEvents();

    // one exchange longer than the limit: the cursor is on by the time it returns, before the
    // event loop has run, and the exchange did not run on this thread
    std::thread::id ranOn;
    cursor.run([&] {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(LabWaitCursor::WaitCursorAfterMs + 150));
        answer = 2;
    });
    EXPECT_EQ(answer, 2);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(waitCursorShown());
    QCoreApplication::processEvents();
    EXPECT_FALSE(waitCursorShown());

    // a failure of the exchange reaches the caller; the helper goes on serving
    EXPECT_THROW(cursor.run([] { throw std::runtime_error("lab gone"); }), std::runtime_error);
    cursor.run([&] { answer = 3; });
    EXPECT_EQ(answer, 3);
    QCoreApplication::processEvents();
}

TEST(LabWaitCursor, AnotherThreadsExchangesRunThereWithoutTheCursor)
{
    LabWaitCursor cursor([] { return qint64(0); });
    std::thread::id caller;
    std::thread::id ranOn;
    std::thread worker([&] {
        caller = std::this_thread::get_id();
        cursor.run([&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(LabWaitCursor::WaitCursorAfterMs + 50));
        });
    });
    worker.join();
    EXPECT_EQ(ranOn, caller);
    EXPECT_FALSE(waitCursorShown());
}

TEST(LongWaitCursor, AWaitOnAPageShowsItOnceItLasts)
{
    // a wait that ends at once: no cursor
    {
        const LongWaitCursor guard;
        QCoreApplication::processEvents();
        EXPECT_FALSE(guard.showing());
    }
    EXPECT_FALSE(waitCursorShown());

    // a wait running the event loop past the limit: on while it lasts, gone with the guard
    {
        const LongWaitCursor guard;
        QEventLoop loop;
        QTimer::singleShot(LongWaitCursor::ShowAfterMs + 150, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        EXPECT_TRUE(guard.showing());
        EXPECT_TRUE(waitCursorShown());
    }
    EXPECT_FALSE(waitCursorShown());
}

TEST(LabWaitCursor, AQueryToALabFarAwayShowsItThroughTheRealDriver)
{
    // every reply of this lab leaves 150 ms late: one query is one wait past the limit
    labtest::LabProcess *lab = nullptr;
    labtest::startSuiteLab(lab, u"2018-09-03 10:00:00"_s, {"--latency-ms", "150"});
    ASSERT_NE(lab, nullptr);
    AppSettings settings;
    settings.mainConnectionString = lab->connectionString();
    RecordingPrompter prompter;
    DbGateway db(settings, prompter);
    LabWaitCursor cursor;
    db.setExchangeRunner([&cursor](const std::function<void()> &exchange) { cursor.run(exchange); });

    ASSERT_TRUE(db.openMainConnection());
    QCoreApplication::processEvents();
    EXPECT_FALSE(waitCursorShown());
    {
        DbRecordset rs = db.openQuery(u"select customername from customer where userid='studio1'"_s, db.mainConnection());
        EXPECT_EQ(rs.text(0), u"햇살사진관"_s);
    }
    EXPECT_TRUE(waitCursorShown());  // on while the user-interface thread waited, before its loop ran
    QCoreApplication::processEvents();
    EXPECT_FALSE(waitCursorShown());
    db.closeConnection();
    EXPECT_TRUE(prompter.messages.isEmpty());
    labtest::stopSuiteLab(lab);
}
