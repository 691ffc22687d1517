// The sleep lock of a run through a desktop's ScreenSaver service on a bus of the test's own, and
// nothing at all where no bus answers.
#include "transmit/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// org.freedesktop.ScreenSaver as a desktop offers it; it answers on a thread of its own.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Guarded by `guard` because the slots append from the service thread while the test reads the
    // list from its own thread.
    std::mutex guard;
    QStringList calls;

public slots:
    // Returns the fixed cookie 7, so the expected call list can check that release hands the same
    // value back to UnInhibit.
    uint Inhibit(const QString &application, const QString &reason)
    {
        std::lock_guard lock(guard);
        calls << u"Inhibit "_s + application + u' ' + reason;
        return 7;
    }
    void UnInhibit(uint cookie)
    {
        std::lock_guard lock(guard);
        calls << u"UnInhibit "_s + QString::number(cookie);
    }
};

}  // namespace

TEST(SleepInhibitor, HoldsTheScreenSaverLockUntilReleased)
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QProcess bus;
    // --nofork keeps the daemon a child of this process, so the kill at the end stops it;
    // --print-address=1 writes the bus address to stdout, and it is read below as the first line.
    bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QThread serviceThread;
    serviceThread.start();
    // The service runs on its own thread so that its slots can answer while the test thread waits
    // inside the client's calls.
    auto *service = new FakeScreenSaver;
    service->moveToThread(&serviceThread);
    {
        // The service and the client use separate named connections to the same private bus, as
        // two processes on a desktop would.
        QDBusConnection serviceBus = QDBusConnection::connectToBus(address, u"screensaver"_s);
        ASSERT_TRUE(serviceBus.isConnected());
        ASSERT_TRUE(serviceBus.registerObject(u"/org/freedesktop/ScreenSaver"_s, service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus.registerService(u"org.freedesktop.ScreenSaver"_s));

        QDBusConnection client = QDBusConnection::connectToBus(address, u"client"_s);
        // The first connection is named but never connected, so only the second one, on the
        // private bus, can answer.
        SleepInhibitor inhibitor(QDBusConnection(u"none"_s), client);
        EXPECT_TRUE(inhibitor.acquire(u"주문 전송 중"_s));
        EXPECT_TRUE(inhibitor.isHeld());
        // A second acquire while the lock is held returns true without asking again, so the call
        // list below holds a single Inhibit.
        EXPECT_TRUE(inhibitor.acquire(u"again"_s));   // held already: asked once
        inhibitor.release();
        EXPECT_FALSE(inhibitor.isHeld());
        {
            std::lock_guard lock(service->guard);
            EXPECT_EQ(service->calls, (QStringList{u"Inhibit Quillaro_Client 주문 전송 중"_s, u"UnInhibit 7"_s}));
        }
        serviceBus.unregisterObject(u"/org/freedesktop/ScreenSaver"_s);
    }
    // Disconnected by name only after the block closes, once the QDBusConnection handles made
    // inside it are gone.
    QDBusConnection::disconnectFromBus(u"screensaver"_s);
    QDBusConnection::disconnectFromBus(u"client"_s);
    // The service is deleted on the thread it lives on, which must still be running its loop, so
    // this comes before quit.
    QMetaObject::invokeMethod(service, [service] { delete service; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    bus.kill();
    bus.waitForFinished();
}

TEST(SleepInhibitor, WithoutAServiceNothingHappens)
{
    // Neither connection reaches a bus, so acquire gives false, nothing is held, and release on an
    // unheld lock must simply return.
    SleepInhibitor inhibitor(QDBusConnection(u"none"_s), QDBusConnection(u"none"_s));
    EXPECT_FALSE(inhibitor.acquire(u"주문 전송 중"_s));
    EXPECT_FALSE(inhibitor.isHeld());
    inhibitor.release();
}

#include "SleepInhibitorTest.moc"
