/*
 * Holds off system sleep by asking logind over the system bus for an inhibit lock, falling back to
 * the session's ScreenSaver Inhibit for a cookie. The buses are looked up once, on the first
 * acquire, unless the constructor was given them. The lock and the cookie are the two forms of the
 * hold: isHeld tests either, and release drops both, so acquire and release can follow each other
 * any number of times.
 */
#include "transmit/SleepInhibitor.h"

#include <QDBusMessage>
#include <QFile>
#include <QDBusReply>

using namespace Qt::StringLiterals;

namespace {

const QString kApplication = u"Quillaro_Client"_s;

QDBusMessage screenSaver(const QString &method)
{
    return QDBusMessage::createMethodCall(u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s,
                                          u"org.freedesktop.ScreenSaver"_s, method);
}

}  // namespace

// The connections named "none" are not opened here; acquire uses a bus only when isConnected says
// so, so neither is asked until findBuses replaces them.
SleepInhibitor::SleepInhibitor()
    : m_system(u"none"_s)
    , m_session(u"none"_s)
{
}

SleepInhibitor::SleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus)
    : m_busesKnown(true)
    , m_system(std::move(systemBus))
    , m_session(std::move(sessionBus))
{
}

void SleepInhibitor::findBuses()
{
    if (m_busesKnown)
        return;
    // Set first so the lookup runs once, even when no bus is found.
    m_busesKnown = true;
    // without a bus to ask there is nothing to do (and nothing is started to find one)
    if (qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS") || QFile::exists(u"/run/dbus/system_bus_socket"_s))
        m_system = QDBusConnection::systemBus();
    // The session bus is taken only when its address is in the environment.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_session = QDBusConnection::sessionBus();
}

SleepInhibitor::~SleepInhibitor()
{
    release();
}

bool SleepInhibitor::acquire(const QString &why)
{
    if (isHeld())
        return true;
    findBuses();
    if (m_system.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                                           u"org.freedesktop.login1.Manager"_s, u"Inhibit"_s);
        // Asks to block both sleep and idle in "block" mode, giving the application name and the
        // caller's reason.
        call << u"sleep:idle"_s << kApplication << why << u"block"_s;
        // Waits up to ReplyTimeoutMs; a failed call or an invalid descriptor falls through to the
        // ScreenSaver.
        const QDBusReply<QDBusUnixFileDescriptor> lock = m_system.call(call, QDBus::Block, ReplyTimeoutMs);
        if (lock.isValid() && lock.value().isValid()) {
            m_lock = lock.value();
            return true;
        }
    }
    if (m_session.isConnected()) {
        QDBusMessage call = screenSaver(u"Inhibit"_s);
        call << kApplication << why;
        const QDBusReply<uint> cookie = m_session.call(call, QDBus::Block, ReplyTimeoutMs);
        // A zero cookie is taken as no hold, which matches isHeld's test.
        if (cookie.isValid() && cookie.value() != 0) {
            m_cookie = cookie.value();
            return true;
        }
    }
    return false;
}

void SleepInhibitor::release()
{
    // logind lifts the lock when its descriptor closes
    m_lock = QDBusUnixFileDescriptor();
    // With no cookie only the reset and the zeroing happen, so a second release, or one with
    // nothing held, asks no bus.
    if (m_cookie != 0 && m_session.isConnected()) {
        QDBusMessage call = screenSaver(u"UnInhibit"_s);
        call << m_cookie;
        m_session.call(call, QDBus::Block, ReplyTimeoutMs);
    }
    m_cookie = 0;
}
