/*
 * Text for the transmission list: the state names, and the speed and time-left figures of
 * TransmissionProgress.
 */
#include "transmit/TransmissionList.h"

using namespace Qt::StringLiterals;

QString TransmissionRow::stateText(State state)
{
    switch (state) {
    case State::Waiting: return u"전송대기"_s;
    case State::Making: return u"생성중"_s;
    case State::Sending: return u"전송중"_s;
    case State::Sent: return u"전송완료"_s;
    case State::Failed: return u"전송실패"_s;
    }
    // Reached only for a value outside the enum, which then shows as empty text.
    return {};
}

QString TransmissionProgress::speedText(double bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        return u"--"_s;
    if (bytesPerSecond >= 1024.0 * 1024.0)
        return QString::number(bytesPerSecond / (1024.0 * 1024.0), 'f', 1) + u"MB/s"_s;
    return QString::number(qint64(bytesPerSecond / 1024.0)) + u"KB/s"_s;
}

QString TransmissionProgress::timeText(qint64 seconds)
{
    if (seconds < 0)
        return u"--:--"_s;
    // 3909 seconds is 1 h, 5 min and 9 s, so "1:05:09". Under an hour the hours are dropped: 192
    // gives "03:12".
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    const QString ms = u"%1:%2"_s.arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + u':' + ms : ms;
}
