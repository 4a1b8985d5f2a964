#include "untCompanionRun.h"

#include "Paths.h"

#include <QEventLoop>
#include <QProcess>

#include <cstdio>

namespace nodiplan {

namespace Companions {

bool RunAndWait(const TCompanionCommand& command, quint32* exitCode,
                const std::function<void()>& started, QString* error, QByteArray* errorOutput)
{
    QProcess process;
    process.setProgram(command.Program);
    process.setArguments(command.Arguments);
    process.setWorkingDirectory(Paths::programFolder());
    // The companion has windows of its own; its output is not the designer's, but for the
    // message a batch run leaves on its standard error, which is kept and passed on.
    process.setProcessChannelMode(errorOutput ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);
    const auto takeErrorOutput = [&process, errorOutput] {
        const QByteArray bytes = process.readAllStandardError();
        if (bytes.isEmpty())
            return;
        errorOutput->append(bytes);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    };
    if (errorOutput)
        QObject::connect(&process, &QProcess::readyReadStandardError, takeErrorOutput);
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
    if (errorOutput)
        takeErrorOutput();
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? quint32(process.exitCode())
                                                                 : quint32(-1);
    return true;
}

} // namespace Companions

} // namespace nodiplan
