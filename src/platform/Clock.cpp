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

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(int ms)
{
    QThread::msleep(ulong(ms));
}
