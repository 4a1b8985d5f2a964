// Nodiplan, the designer: keeps a project of an installation (device tree, floor plans, alarm
// messages) and starts its two companions for the work on single devices. It reads no command
// line; one designer runs per current folder and per program folder.

#include "DesignerEntry.h"
#include "QtPrompts.h"

#include <QApplication>
#include <cstdio>

using namespace nodiplan;

int main(int argc, char* argv[])
{
    // On a platform that cannot open its display the application object would abort the
    // program with lines of Qt's own; the designer has nothing to do without its windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Nodiplan: нет дисплея (DISPLAY не задан), окно показать негде\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(NODI_VERSION));
    QtPrompts::InstallRussianTexts();
    return DesignerEntry::Run();
}
