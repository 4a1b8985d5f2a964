#include "untLogExportCommand.h"

#include "Prompts.h"

#include <QDesktopServices>
#include <QUrl>

namespace nodilog {

bool ExportLogCommand(QWidget* parent, const TExportTo& exportTo, const TOpenFile& open)
{
    const QString fileName = Prompts::instance().saveFileWithExtension(
        parent, QStringLiteral("Экспорт журнала событий"), QString(),
        QStringLiteral("Веб-страница (*.html)"), QStringLiteral("html"));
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
    if (open)
        open(fileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    return true;
}

} // namespace nodilog
