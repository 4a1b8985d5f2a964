// Nodiplan, the designer: keeps a project of an installation (device tree, floor plans, alarm
// messages) and starts its two companions for the work on single devices. It reads no command
// line; one designer runs per current folder and per program folder.

#include "DesignerEntry.h"
#include "QtPrompts.h"

#include <QApplication>

using namespace nodiplan;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(NODI_VERSION));
    QtPrompts::InstallRussianTexts();
    return DesignerEntry::Run();
}
