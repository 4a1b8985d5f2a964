/*
 * Runs one export from the user's side. A save dialog picks the file, the given exporter writes
 * it, and the page is opened by the given callback or by the desktop. Only a written page counts
 * as success, so a failure to open it still returns true.
 */
#include "untLogExportCommand.h"

#include "DesktopOpen.h"
#include "Prompts.h"
#include "WrittenPage.h"

#include <QFileInfo>

namespace nodilog {

bool ExportLogCommand(QWidget* parent, const TExportTo& exportTo, const TOpenFile& open)
{
    const QString fileName = Prompts::instance().saveFileWithExtension(
        parent, QStringLiteral("Экспорт журнала событий"), QString(),
        QStringLiteral("Веб-страница (*.html)"), QStringLiteral("html"));
    // An empty name means the dialog was dismissed, and nothing is written.
    if (fileName.isEmpty())
        return false;

    QString why;
    switch (exportTo(fileName, &why)) {
    case TExportResult::Done:
        break;
    case TExportResult::Cancelled:
        return false;
    case TExportResult::Failed:
        Prompts::instance().error(parent, QStringLiteral("Не удается экспортировать журнал "
                                                         "событий\n") +
                                              why);
        return false;
    }
    if (!(open ? open(fileName) : OpenWithDesktop(fileName)))
        Prompts::instance().error(
            parent, WrittenPage::CannotOpenText(QStringLiteral("Журнал событий"),
                                                QFileInfo(fileName).absoluteFilePath()));
    return true;
}

} // namespace nodilog
