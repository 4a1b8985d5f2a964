#pragma once

// What the companions that a test starts through the designer's launcher print, and a bound on
// the time they run.

#include "TestSupport.h"
#include <QByteArray>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace companiontest {

// The launcher waits for ever, as the designer does; a companion still alive after the bound is
// ended by its id, so that it fails the test instead of hanging it.
class Watchdog
{
public:
    Watchdog(int ms, qint64 spare)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, spare] {
            m_fired = true;
            for (const QString& task :
                 QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile children("/proc/self/task/" + task + "/children");
                if (!children.open(QIODevice::ReadOnly))
                    continue;
                for (const QByteArray& word : children.readAll().simplified().split(' ')) {
                    const qint64 pid = word.toLongLong();
                    if (pid > 0 && pid != spare)
                        ::kill(pid_t(pid), SIGKILL);
                }
            }
        });
        m_timer.start(ms);
    }
    bool Fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// What a companion printed on standard output (the launcher forwards its channels), by the first
// field of each line (fields are separated by tabs).
struct CompanionOutput
{
    bool timedOut = false;
    QString output;
    QMap<QString, QStringList> fields;

    QString value(const QString& key) const { return fields.value(key).value(0); }
    QStringList values(const QString& key) const { return fields.value(key); }
};

// Runs what starts a companion with this process's standard output caught in the file; a
// companion still running after a minute is ended (every child but `spare`, the emulator).
inline CompanionOutput runCaught(const QString& file, qint64 spare,
                                 const std::function<void()>& run)
{
    CompanionOutput r;
    QFile::remove(file);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int out = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::close(out);
    {
        Watchdog watchdog(60000, spare);
        run();
        r.timedOut = watchdog.Fired();
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    r.output = QString::fromUtf8(testsupport::readFile(file));
    for (const QString& l : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = l.split(QLatin1Char('\t'));
        r.fields[f.value(0)] << f.mid(1).join(QLatin1Char('\t'));
    }
    return r;
}

} // namespace companiontest
