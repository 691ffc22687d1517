#include "ui/LabWaitCursor.h"

#include <QGuiApplication>
#include <QThread>
#include <QTimer>

LabWaitCursor::LabWaitCursor(std::function<qint64()> now, QObject *parent)
    : QObject(parent), m_now(std::move(now))
{
    m_clock.start();
    if (!m_now)
        m_now = [this] { return m_clock.elapsed(); };
}

LabWaitCursor::~LabWaitCursor()
{
    if (m_showing)
        QGuiApplication::restoreOverrideCursor();
}

void LabWaitCursor::noteExchange()
{
    // only the user-interface thread's waits are the user's
    if (QThread::currentThread() != thread())
        return;
    if (!m_waiting) {
        m_waiting = true;
        m_since = m_now();
        // runs as soon as the thread is back in an event loop: the wait is over
        QTimer::singleShot(0, this, [this] { backInEventLoop(); });
        return;
    }
    if (!m_showing && m_now() - m_since > WaitCursorAfterMs) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_showing = true;
    }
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
