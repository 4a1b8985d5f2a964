#include "Clock.h"

#include <QThread>

namespace {
Clock* installed = nullptr;
}

Clock& Clock::instance()
{
    static SystemClock system;
    return installed ? *installed : system;
}

void Clock::setInstance(Clock* clock)
{
    installed = clock;
}

QDateTime Clock::nextStampTime()
{
    const std::lock_guard<std::mutex> lock(m_stampLock);
    QDateTime t = now();
    // A stamp is a name, not a record of the time: the next free millisecond serves as well as
    // waiting for the clock to reach it, and a burst of new files does not wait a millisecond
    // each.
    if (m_lastStamp.isValid() && t <= m_lastStamp)
        t = m_lastStamp.addMSecs(1);
    m_lastStamp = t;
    return t;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(int ms)
{
    QThread::msleep(ulong(ms));
}
