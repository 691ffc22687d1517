#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <thread>

// The wait cursor for waits on the lab: once the user-interface thread has been waiting on the
// lab for longer than WaitCursorAfterMs without getting back to its event loop, the wait cursor
// shows, until it gets back there (or into a modal window's loop). A single exchange that takes
// long shows it too: the user-interface thread's exchanges run on a helper thread while it waits
// for them with a deadline.
class LabWaitCursor : public QObject
{
public:
    static constexpr qint64 WaitCursorAfterMs = 100;

    // `now` gives milliseconds on a steady clock; tests pass their own.
    explicit LabWaitCursor(std::function<qint64()> now = {}, QObject *parent = nullptr);
    ~LabWaitCursor() override;

    // DbGateway's exchange runner: runs `exchange` once and returns when it has.
    void run(const std::function<void()> &exchange);
    // Told before an exchange that is run elsewhere.
    void noteExchange();
    bool showing() const { return m_showing; }

private:
    void show();
    void backInEventLoop();
    // Runs the exchange on the helper thread; false when it is still running after `waitMs`.
    bool startOnHelper(const std::function<void()> &exchange, qint64 waitMs);
    void waitForHelper();
    void helperLoop();

    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    bool m_waiting = false;   // exchanges since the thread last ran its event loop
    qint64 m_since = 0;
    bool m_showing = false;

    std::thread m_helper;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()> *m_job = nullptr;
    bool m_jobDone = false;
    bool m_quit = false;
    std::exception_ptr m_failure;
};
