#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

// The wait cursor for waits on the lab: once the user-interface thread has been exchanging
// with the lab for longer than WaitCursorAfterMs without getting back to its event loop, the
// wait cursor shows, until it gets back there (or into a modal window's loop).
// noteExchange() is told before each exchange (DbGateway's wait observer).
class LabWaitCursor : public QObject
{
public:
    static constexpr qint64 WaitCursorAfterMs = 100;

    // `now` gives milliseconds on a steady clock; tests pass their own.
    explicit LabWaitCursor(std::function<qint64()> now = {}, QObject *parent = nullptr);
    ~LabWaitCursor() override;

    void noteExchange();
    bool showing() const { return m_showing; }

private:
    void backInEventLoop();

    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    bool m_waiting = false;   // exchanges since the thread last ran its event loop
    qint64 m_since = 0;
    bool m_showing = false;
};
