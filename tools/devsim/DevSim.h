#pragma once

// The device emulator on a line: a Simulator behind a pseudo-terminal (or a serial device), run
// by a thread of its own, so that a program or a test talks to it through a real serial port.

#include "Simulator.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devsim {

class DevSim
{
public:
    DevSim();
    ~DevSim();
    DevSim(const DevSim&) = delete;
    DevSim& operator=(const DevSim&) = delete;

    // Opens a new pseudo-terminal; its slave side's path is path().
    bool openPty(QString* error = nullptr);
    // Opens a serial device (raw, 8N1, no flow control) at the given rate instead.
    bool openDevice(const QString& device, int baud, QString* error = nullptr);
    // The path a program opens to reach the emulator.
    QString path() const { return m_path; }

    // Paces the answers as a line of this rate would carry them, and takes each request only
    // once its bytes would have arrived (10 bits a byte); 0 (the default) sends at once.
    void setBaud(int baud) { m_baud = baud; }

    // Starts and stops the thread that serves the line. stop() waits for it.
    bool start(QString* error = nullptr);
    void stop();
    // Stops and closes the line, as a device that is unplugged: the program's port then fails.
    void hangUp();

    // Runs f with the simulator, safe while the thread runs (faults, contents, statistics).
    template <typename F> auto with(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_sim);
    }
    // What arrived and the answers it gave (none: empty), for a log; called on the
    // emulator's thread.
    void setLog(std::function<void(const QByteArray& in, const QByteArray& out)> log)
    {
        m_log = std::move(log);
    }

    // When each answer's request came in and its first and last bytes went out, in nanoseconds
    // of the monotonic clock: how long the emulator takes beyond the wire is measured from them.
    struct AnswerTimes
    {
        qint64 requestIn = 0;  // the read that completed the request
        qint64 wireStart = 0;  // when the answer's first bit is on the line, by the pacing
        qint64 firstOut = 0;   // the write of its first bytes
        qint64 firstBytes = 0; // how many bytes that write carried
        qint64 lastOut = 0;    // the write of its last bytes
    };
    // Kept from now on (false: no more, and those kept are dropped).
    void recordAnswerTimes(bool on);
    // The times kept since the last call, in the order of the answers.
    std::vector<AnswerTimes> takeAnswerTimes();

private:
    void run();

    Simulator m_sim;
    std::mutex m_mutex;
    std::function<void(const QByteArray&, const QByteArray&)> m_log;
    int m_fd = -1;      // master side, or the device
    int m_slaveFd = -1; // held open so the line stays up between a program's sessions
    int m_wake[2] = {-1, -1};
    int m_timer = -1; // the pacing's deadline
    QString m_path;
    std::atomic<int> m_baud{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_recordTimes{false};
    std::vector<AnswerTimes> m_times; // under m_mutex
    std::thread m_thread;
};

} // namespace devsim
