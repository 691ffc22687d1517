/*
 * Shows the wait cursor while the user-interface thread is busy with lab exchanges. run and
 * noteExchange record when the first exchange since the last event-loop pass began, and they
 * schedule a zero timer that clears that state and restores the cursor. While less than
 * WaitCursorAfterMs of that wait has passed, run hands the exchange to a single helper thread and
 * waits for it up to the remaining time. If the exchange is still running at the deadline, the
 * cursor is shown and run waits until it ends. An exception thrown on the helper is rethrown on
 * the calling thread.
 */
#include "ui/LabWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <chrono>

LabWaitCursor::LabWaitCursor(std::function<qint64()> now, QObject *parent)
    : QObject(parent), m_now(std::move(now))
{
    m_clock.start();
    // The default clock counts milliseconds since construction.
    if (!m_now)
        m_now = [this] { return m_clock.elapsed(); };
}

LabWaitCursor::~LabWaitCursor()
{
    // The helper is told to quit under the mutex and joined before members go away; a cursor this
    // object set is then restored.
    if (m_helper.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_helper.join();
    }
    if (m_showing)
        QGuiApplication::restoreOverrideCursor();
}

void LabWaitCursor::run(const std::function<void()> &exchange)
{
    // only the user-interface thread's waits are the user's
    if (QThread::currentThread() != thread()) {
        // Other threads run the exchange directly, with no cursor.
        exchange();
        return;
    }
    noteExchange();
    // Example: the first exchange at 40 ms sets m_since to 40, and a second one at 90 gives the
    // helper 50 ms. Another exchange at 170 with no event-loop pass gives -30, so the cursor shows
    // and the exchange runs directly here.
    const qint64 left = WaitCursorAfterMs - (m_now() - m_since);
    if (m_showing || left <= 0) {
        show();
        exchange();
        return;
    }
    if (!startOnHelper(exchange, left)) {
        // the window system is told at once (the cursor request is flushed), while this thread
        // still waits
        show();
        // This wait has no limit; it ends only when the helper finishes.
        waitForHelper();
    }
    // std::exchange clears the stored failure, so a later run does not rethrow it. In the direct
    // path above, an exception simply propagates.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void LabWaitCursor::noteExchange()
{
    if (QThread::currentThread() != thread())
        return;
    if (!m_waiting) {
        m_waiting = true;
        m_since = m_now();
        // runs as soon as the thread is back in an event loop: the wait is over
        QTimer::singleShot(0, this, [this] { backInEventLoop(); });
        return;
    }
    if (m_now() - m_since > WaitCursorAfterMs)
        show();
}

void LabWaitCursor::show()
{
    if (m_showing)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_showing = true;
}

void LabWaitCursor::backInEventLoop()
{
    m_waiting = false;
    if (!m_showing)
        return;
    m_showing = false;
    // an error box may have taken every override cursor away already
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool LabWaitCursor::startOnHelper(const std::function<void()> &exchange, qint64 waitMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_helper.joinable())
        m_helper = std::thread([this] { helperLoop(); });
    // m_job points at the caller's function object; it stays valid because the caller does not
    // return before m_jobDone is set.
    m_job = &exchange;
    m_jobDone = false;
    m_changed.notify_all();
    return m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_jobDone; });
}

void LabWaitCursor::waitForHelper()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobDone; });
}

void LabWaitCursor::helperLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // quit is checked first, so a destructor that runs while a job is queued ends the helper
        // without running that job.
        m_changed.wait(lock, [this] { return m_quit || m_job; });
        if (m_quit)
            return;
        const std::function<void()> *job = std::exchange(m_job, nullptr);
        // The lock is released while the job runs, so the waiting thread can take it back when its
        // deadline passes.
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        m_jobDone = true;
        m_changed.notify_all();
    }
}
