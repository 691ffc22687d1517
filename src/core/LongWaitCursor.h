#pragma once

#include <QTimer>

// For a wait that runs the event loop without the user's input (a page of the lab, a partner's
// answer): the wait cursor shows once it has lasted longer than ShowAfterMs, and goes with the
// guard. Does nothing off the user-interface thread or without a graphical application.
class LongWaitCursor
{
public:
    static constexpr int ShowAfterMs = 100;

    LongWaitCursor();
    ~LongWaitCursor();
    LongWaitCursor(const LongWaitCursor &) = delete;
    LongWaitCursor &operator=(const LongWaitCursor &) = delete;

    bool showing() const { return m_showing; }

private:
    QTimer m_timer;
    bool m_showing = false;
};
