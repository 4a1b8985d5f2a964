#include "untCompanionRun.h"

#include "Paths.h"

#include <QEventLoop>
#include <QProcess>

namespace nodiplan {

namespace Companions {

bool RunAndWait(const TCompanionCommand& command, quint32* exitCode,
                const std::function<void()>& started, QString* error)
{
    QProcess process;
    process.setProgram(command.Program);
    process.setArguments(command.Arguments);
    process.setWorkingDirectory(Paths::programFolder());
    // The companion has windows of its own; its output is not the designer's.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        if (error)
            *error = process.errorString();
        return false;
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (started)
        started();
    // The user's input is held by the caller; what is left to handle is painting and timers.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? quint32(process.exitCode())
                                                                 : quint32(-1);
    return true;
}

} // namespace Companions

} // namespace nodiplan
