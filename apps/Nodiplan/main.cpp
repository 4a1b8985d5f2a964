// Nodiplan, the designer: keeps a project of an installation (device tree, floor plans, alarm
// messages) and starts its two companions for the work on single devices. It reads no command
// line; one designer runs per current folder and per program folder.

#include "DesignerEntry.h"
#include "QtPrompts.h"
#include "StartDisplay.h"

#include <QApplication>
#include <cstdio>

#ifdef NODI_TEST_HOOKS
#include "DesignerTestSteps.h"
#endif

using namespace nodiplan;

int main(int argc, char* argv[])
{
    // Where no platform Qt tries can be used the application object would abort the program with
    // lines of Qt's own; the designer has nothing to do without its windows.
    const StartDisplay::Finding display = StartDisplay::FromEnvironment();
    if (!StartDisplay::CanShowWindows(display)) {
        std::fputs(StartDisplay::RefusalLine("Nodiplan", display).constData(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Connected: the display probe's connection may go now.
    StartDisplay::ReleaseHeldConnection();
    QApplication::setApplicationVersion(QStringLiteral(NODI_VERSION));
    QtPrompts::InstallRussianTexts();
#ifdef NODI_TEST_HOOKS
    // A test build: a script in the environment answers the boxes and gives the commands.
    if (const auto script = TDesignerTestSteps::FromEnvironment())
        return DesignerEntry::Run(script->ScriptPrompts(),
                                  [&script](TfrmMain& main) { script->Start(&main); });
#endif
    return DesignerEntry::Run();
}
