#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

// Keeps the computer from going to sleep while orders are sent, through the desktop's inhibit
// service: logind's Inhibit on the system bus (a lock held as a file descriptor), else the
// session's ScreenSaver Inhibit (a cookie). Where neither answers nothing happens.
class SleepInhibitor
{
public:
    // The desktop's buses, looked up when first asked (and only where the session has them).
    SleepInhibitor();
    // The buses to ask (tests give private ones).
    SleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus);
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor &) = delete;
    SleepInhibitor &operator=(const SleepInhibitor &) = delete;

    // True when a service holds the lock afterwards. Asking again while held changes nothing.
    bool acquire(const QString &why);
    void release();
    bool isHeld() const { return m_lock.isValid() || m_cookie != 0; }

    static constexpr int ReplyTimeoutMs = 2000;   // a service that does not answer is none

private:
    void findBuses();

    bool m_busesKnown = false;
    QDBusConnection m_system;
    QDBusConnection m_session;
    QDBusUnixFileDescriptor m_lock;   // logind: sleep is blocked while this stays open
    uint m_cookie = 0;                // ScreenSaver
};
