#pragma once

// Runs a piece of work in a forked child process under limits of memory, processor time and
// output, and hands its output back. Used where outside data goes into C libraries that trust
// their input (the metafile players): whatever such a library does with a hostile file (reads
// past a buffer, asks for gigabytes, loops), it costs one refused file and never the program
// with its open project.
//
// The child is a copy of the calling process made by fork() without exec: nothing to install or
// find, and a few milliseconds to start. It runs only the work given (no event loop, no Qt
// objects of the parent are touched) and ends with _exit(), so nothing of the parent's state is
// flushed or destroyed twice. The work must use only what is safe after fork() in a process with
// other threads: memory allocation and the C library's streams are (glibc resets their locks),
// locks of the parent's other threads are not.

#include <QByteArray>
#include <QString>

#include <functional>

namespace IsolatedCall {

struct Limits
{
    // Address space the child may add to what it starts with (fork() copies the parent's).
    qint64 memoryBytes = qint64(512) * 1024 * 1024;
    // Processor time of the child, and the time the parent waits for it at most.
    int cpuSeconds = 5;
    int wallSeconds = 10;
    // Output larger than this is not taken.
    qint64 maxOutputBytes = qint64(64) * 1024 * 1024;
};

enum class Outcome
{
    Done,        // the work returned true; its output is given
    Refused,     // the work returned false
    OutOfMemory, // the work ran out of the memory it was given
    Crashed,     // the child died by a signal or ended with another exit code
    TimedOut,    // processor or waiting time exceeded
    OutputTooLarge,
    NotStarted // no pipe or no child process could be made
};

struct Result
{
    Outcome outcome = Outcome::NotStarted;
    QByteArray output;
    int signal = 0;    // the signal that ended a crashed child, 0 when none
    int exitCode = -1; // its exit code otherwise
};

// The work runs in the child; it fills `output` and returns whether it succeeded.
using Work = std::function<bool(QByteArray& output)>;

Result run(const Work& work, const Limits& limits = Limits());

// A short Russian text for a failed outcome ("сбой при разборе (сигнал 11)"); empty for Done.
QString describe(const Result& result, const Limits& limits = Limits());

} // namespace IsolatedCall
