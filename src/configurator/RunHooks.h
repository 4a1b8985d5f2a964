#pragma once

#include <QString>
#include <functional>

// How the configurator's windowless code reaches the run of the program: the run mode that
// decides whether error boxes are shown, the exit code it reports, the message journal and its
// panel. The program entry connects them to its run-mode object, journal and main window; tests
// connect their own. Unset hooks mean an interactive run that keeps no exit code or journal.
struct RunHooks
{
    // Run modes.
    static constexpr quint8 Interactive = 0;
    static constexpr quint8 BatchRead = 1;
    static constexpr quint8 BatchWrite = 2;

    std::function<quint8()> runMode;
    std::function<void(int code)> setExitCode;
    // One journal message: kind (0 information, 1 warning, 2 error, 4 confirmation), text, and
    // the text of the object it is about.
    std::function<void(quint8 kind, const QString& text, const QString& object)> message;
    std::function<void()> showMessagesPanel;

    quint8 mode() const { return runMode ? runMode() : Interactive; }
    bool interactive() const { return mode() == Interactive; }
    bool batch() const { return mode() == BatchRead || mode() == BatchWrite; }
    void exitCode(int code) const
    {
        if (setExitCode)
            setExitCode(code);
    }
    void addMessage(quint8 kind, const QString& text, const QString& object) const
    {
        if (message)
            message(kind, text, object);
    }
};
