#pragma once

// The time of a paced exchange beyond its wire time, taken apart. Installed as the link's trace
// lines, it counts the bytes of the frames that cross the line (a sent frame is 0x01, the line
// with its checksum, 0x05; a received one 0x02, the answer text with its checksum, 0x05) and
// reads the port's times at each frame; the emulator's times come from DevSim. Both are on the
// monotonic clock of this one process. Per exchange:
//   program:  its turnaround: the last answer byte in, the first byte of the next request out;
//   emulator: its turnaround: the request's last byte in, the answer's first byte out, less the
//             wire time the pacing puts between them (the request's bytes, as a line would carry
//             them from when they came in, and the bytes of the answer's first burst);
//   pacing:   how much longer than the wire time of the bytes after the first burst the emulator
//             took from the answer's first write to its last;
//   pty:      the kernel's way through the pseudo-terminal, the request's to the emulator and
//             the answer's last bytes to the program.
// The four add up to the exchange's time beyond its wire time (the program's turnaround counted
// with the exchange it leads to).

#include "DevSim.h"
#include "SerialPort.h"
#include "untConnection.h"

#include <algorithm>
#include <cstdio>
#include <vector>

class LinkTimes : public TTraceLines
{
public:
    LinkTimes(const SerialPort* port, devsim::DevSim* sim, int baud)
        : m_port(port), m_sim(sim), m_baud(baud)
    {
        m_sim->recordAnswerTimes(true);
        m_sim->takeAnswerTimes();
    }
    ~LinkTimes() override { m_sim->recordAnswerTimes(false); }

    void Add(const QString& line) override
    {
        const qint64 frameBytes = line.size() - kPrefix + 2;
        bytes += frameBytes;
        if (line.startsWith(QLatin1String("<- TX"))) {
            if (!m_exchanges.empty() && m_exchanges.back().receivedAt == 0)
                m_retried = true; // a second attempt: the exchanges no longer pair up
            m_exchanges.push_back({m_port->sentAt(), frameBytes, 0, 0});
        } else if (!m_exchanges.empty()) {
            m_exchanges.back().receivedAt = m_port->receivedAt();
            m_exchanges.back().answerBytes = frameBytes;
        }
    }

    // The bytes of every frame so far.
    qint64 bytes = 0;

    // Prints "NAME-turnaround: ..." lines: the medians and 99th percentiles in milliseconds.
    void print(const char* name)
    {
        const std::vector<devsim::DevSim::AnswerTimes> answers = m_sim->takeAnswerTimes();
        if (m_retried || answers.size() != m_exchanges.size()) {
            std::printf("%s-turnaround: not measured (%zu requests, %zu answers)\n", name,
                        m_exchanges.size(), answers.size());
            return;
        }
        std::vector<double> program, emulator, pacing, pty;
        for (size_t i = 0; i < m_exchanges.size(); ++i) {
            const Exchange& e = m_exchanges[i];
            const devsim::DevSim::AnswerTimes& a = answers[i];
            if (i + 1 < m_exchanges.size())
                program.push_back(ms(m_exchanges[i + 1].sentAt - e.receivedAt));
            emulator.push_back(
                ms(a.firstOut - a.requestIn - wireNs(e.requestBytes) - wireNs(a.firstBytes)));
            pacing.push_back(
                ms(a.lastOut - a.firstOut - (wireNs(e.answerBytes) - wireNs(a.firstBytes))));
            pty.push_back(ms((a.requestIn - e.sentAt) + (e.receivedAt - a.lastOut)));
        }
        const auto line = [name](const char* what, const std::vector<double>& v) {
            std::printf("%s-turnaround: %-9s median %.3f ms, p99 %.3f ms, mean %.3f ms\n", name,
                        what, median(v), p99(v), mean(v));
        };
        line("program", program);
        line("emulator", emulator);
        line("pacing", pacing);
        line("pty", pty);
    }

private:
    struct Exchange
    {
        qint64 sentAt;
        qint64 requestBytes;
        qint64 receivedAt;
        qint64 answerBytes;
    };
    static constexpr int kPrefix = 7; // "<- TX\t " or "-> RX\t "

    qint64 wireNs(qint64 frameBytes) const { return frameBytes * 10 * 1000000000LL / m_baud; }
    static double ms(qint64 ns) { return double(ns) / 1e6; }
    static double percentile(std::vector<double> v, double p)
    {
        if (v.empty())
            return 0;
        const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
        std::nth_element(v.begin(), v.begin() + long(k), v.end());
        return v[k];
    }
    static double median(const std::vector<double>& v) { return percentile(v, 0.5); }
    static double mean(const std::vector<double>& v)
    {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    }
    static double p99(const std::vector<double>& v) { return percentile(v, 0.99); }

    const SerialPort* m_port;
    devsim::DevSim* m_sim;
    int m_baud;
    std::vector<Exchange> m_exchanges;
    bool m_retried = false;
};
