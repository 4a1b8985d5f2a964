#include "untReportCommand.h"

#include "Prompts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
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

bool OpenWithDesktop(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Run(QWidget* window, const TAddrNode* controller, int kind,
         const TStructureReport::Opener& opener)
{
    QString file = Prompts::instance().saveFile(window, DialogTitle(), QString(), Filter());
    if (file.isEmpty())
        return false;
    // The dialog's default extension.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".html");
    if (!controller) {
        Prompts::instance().information(window, window ? window->windowTitle() : QString(),
                                        TStructureReport::NoControllerText());
        return false;
    }
    QString error;
    if (TStructureReport::WriteReport(controller, file, kind, opener, &error))
        return true;
    Prompts::instance().error(window, error);
    return false;
}

} // namespace ReportCommand

} // namespace nodiplan
