#include "untCompanionRun.h"

#include <QEventLoop>
#include <QProcess>

namespace nodiplan {

namespace Companions {

bool RunAndWait(const TCompanionCommand& command, quint32* exitCode,
                const std::function<void()>& started, QString* error, QByteArray* errorOutput)
{
    QProcess process;
    if (!Start(command, process, error, errorOutput))
        return false;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (started)
        started();
    // The user's input is held by the caller; what is left to handle is painting and timers.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    TakeErrorOutput(process, errorOutput);
    if (exitCode)
        *exitCode = ExitCode(process);
    return true;
}

} // namespace Companions

} // namespace nodiplan
