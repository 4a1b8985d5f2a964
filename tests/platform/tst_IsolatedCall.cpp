#include "IsolatedCall.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <unistd.h>
#include <vector>

using IsolatedCall::Outcome;

namespace {

int touchedByChild = 0;

// Asks for a gigabyte: beyond the limits the tests give.
bool allocateTooMuch(QByteArray&)
{
    std::vector<char> big(std::size_t(1) << 30, 'x');
    return big.back() == 'x';
}

} // namespace

// Whatever the work does in the child, the parent gets a plain outcome and goes on; only the
// output of work that succeeded comes back, and nothing the child changes reaches the parent.
TEST(IsolatedCall, OutcomesOfTheWork)
{
    struct Case
    {
        const char* label;
        IsolatedCall::Work work;
        Outcome expected;
        QByteArray output;
    };
#ifdef NODI_SANITIZED
    // The sanitizer's allocator ends the process instead of throwing.
    const Outcome outOfMemory = Outcome::Crashed;
#else
    const Outcome outOfMemory = Outcome::OutOfMemory;
#endif
    const Case cases[] = {
        {"output",
         [](QByteArray& out) {
             touchedByChild = 1;
             out = QByteArray(300 * 1024, 'a') + "end";
             return true;
         },
         Outcome::Done, QByteArray(300 * 1024, 'a') + "end"},
        {"empty output", [](QByteArray&) { return true; }, Outcome::Done, QByteArray()},
        {"refused",
         [](QByteArray& out) {
             out = "partial";
             return false;
         },
         Outcome::Refused, QByteArray()},
        {"crash",
         [](QByteArray&) {
             std::raise(SIGSEGV);
             return true;
         },
         Outcome::Crashed, QByteArray()},
        {"abort", [](QByteArray&) -> bool { std::abort(); }, Outcome::Crashed, QByteArray()},
        {"too much memory", allocateTooMuch, outOfMemory, QByteArray()},
        {"too much output",
         [](QByteArray& out) {
             out = QByteArray(2 * 1024 * 1024, 'b');
             return true;
         },
         Outcome::OutputTooLarge, QByteArray()},
    };
    IsolatedCall::Limits limits;
    limits.memoryBytes = 128 * 1024 * 1024;
    limits.maxOutputBytes = 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const IsolatedCall::Result r = IsolatedCall::run(c.work, limits);
        EXPECT_EQ(int(r.outcome), int(c.expected));
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(IsolatedCall::describe(r, limits).isEmpty(), c.expected == Outcome::Done);
    }
    EXPECT_EQ(touchedByChild, 0);
}

// Work that never ends is stopped by the processor limit, and work that waits without using the
// processor by the waiting limit.
TEST(IsolatedCall, EndlessWorkIsStopped)
{
    IsolatedCall::Limits limits;
    limits.cpuSeconds = 1;
    limits.wallSeconds = 2;
    const IsolatedCall::Result spinning = IsolatedCall::run(
        [](QByteArray&) {
            for (;;)
                asm volatile(""); // not optimised away
            return true;
        },
        limits);
    EXPECT_EQ(int(spinning.outcome), int(Outcome::TimedOut));
    const IsolatedCall::Result sleeping = IsolatedCall::run(
        [](QByteArray&) {
            for (;;)
                ::pause();
            return true;
        },
        limits);
    EXPECT_EQ(int(sleeping.outcome), int(Outcome::TimedOut));
    EXPECT_TRUE(IsolatedCall::describe(sleeping, limits).contains(QStringLiteral("1 с")));
}
