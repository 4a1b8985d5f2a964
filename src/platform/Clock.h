#pragma once

#include <QDateTime>

#include <mutex>

// The clock of everything that stamps or dates. Programs use the system clock; tests install
// a fixed one that only moves when told to or when the program pauses.
class Clock
{
public:
    virtual ~Clock() = default;
    // Local date and time with milliseconds.
    virtual QDateTime now() const = 0;
    // Pauses the caller.
    virtual void sleep(int ms) = 0;

    // The time of a new stamp, later than every stamp time this clock gave before, so that no
    // two stamps of one run are equal even where the clock moves in coarse steps: the current
    // time when the clock has moved past the last stamp, else at once the last stamp's time plus
    // 1 ms. Nothing waits: stamps taken faster than the clock moves run ahead of it for a while.
    QDateTime nextStampTime();

    // The clock in use; the system clock unless a test installed another.
    static Clock& instance();
    // Installs a clock (not owned); nullptr goes back to the system clock.
    static void setInstance(Clock* clock);

private:
    std::mutex m_stampLock;
    QDateTime m_lastStamp;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    void sleep(int ms) override;
};

// A clock for tests: stands still, moves by sleep() and advance().
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime& start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void sleep(int ms) override { m_now = m_now.addMSecs(ms); }
    void set(const QDateTime& t) { m_now = t; }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock
{
public:
    explicit ScopedClock(Clock* clock) { Clock::setInstance(clock); }
    ~ScopedClock() { Clock::setInstance(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
