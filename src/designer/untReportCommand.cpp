/*
 * Runs one report command. It first asks for a file name with a default html extension, then
 * checks for a controller, then hands the writing and opening to TStructureReport::WriteReport
 * with the given opener. A cancelled dialog returns false with no box at all.
 */
#include "untReportCommand.h"

#include "Prompts.h"

#include <QFileInfo>
#include <QWidget>

namespace nodiplan {

namespace ReportCommand {

QString DialogTitle()
{
    return QStringLiteral("Сохранить отчет как...");
}

QString Filter()
{
    return QStringLiteral("Веб-страница (*.html)");
}

bool Run(QWidget* window, const TAddrNode* controller, int kind,
         const TStructureReport::Opener& opener)
{
    // The dialog's default extension, added before it asks about replacing an existing file.
    const QString file = Prompts::instance().saveFileWithExtension(
        window, DialogTitle(), QString(), Filter(), QStringLiteral("html"));
    if (file.isEmpty())
        return false;
    // The controller is checked only after a name was chosen, so this box appears only once the
    // user has picked a file.
    if (!controller) {
        Prompts::instance().information(window, window ? window->windowTitle() : QString(),
                                        TStructureReport::NoControllerText());
        return false;
    }
    QString error;
    // On failure WriteReport fills `error`, and that text is shown as it is.
    if (TStructureReport::WriteReport(controller, file, kind, opener, &error))
        return true;
    Prompts::instance().error(window, error);
    return false;
}

} // namespace ReportCommand

} // namespace nodiplan
