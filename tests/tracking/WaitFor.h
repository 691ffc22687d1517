#pragma once
// Runs events until a signal comes (or a generous limit passes, which fails the test).

#include <QEventLoop>
#include <QTimer>

template<typename Object, typename Signal>
bool waitForSignal(Object *object, Signal signal, int limitMs = 30000)
{
    QEventLoop loop;
    bool arrived = false;
    const auto connection = QObject::connect(object, signal, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return arrived;
}
