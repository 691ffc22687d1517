/*
 * The guard starts a single-shot timer on construction. If it fires, the wait cursor is pushed;
 * the destructor pops it only in that case.
 */
#include "core/LongWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

LongWaitCursor::LongWaitCursor()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    m_timer.setSingleShot(true);
    // Because the timer is the connection's context, the slot cannot run after the guard is
    // destroyed.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_showing = true;
    });
    m_timer.start(ShowAfterMs);
}

LongWaitCursor::~LongWaitCursor()
{
    // a message box shown meanwhile may have taken the override cursors away already
    if (m_showing && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
