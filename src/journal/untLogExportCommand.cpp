#include "untLogExportCommand.h"

#include "Prompts.h"
#include "untJournalGrid.h"
#include "untProgress.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPalette>
#include <QUrl>

namespace nodilog {

void TExportProgressWindow::Begin(int maximum, bool* cancel)
{
    m_window->State().Begin(TJournalProgressState::opExport, maximum, cancel);
    m_window->show();
}

void TExportProgressWindow::Step()
{
    m_window->StepIt();
}

void TExportProgressWindow::End()
{
    m_window->close();
}

bool ExportLogCommand(QWidget* parent, const TLog& log, const TGridStyle& style,
                      const QString& deviceName, TExportProgress* progress, const TOpenFile& open)
{
    const QString fileName = Prompts::instance().saveFileWithExtension(
        parent, QStringLiteral("Экспорт журнала событий"), QString(),
        QStringLiteral("Веб-страница (*.html)"), QStringLiteral("html"));
    if (fileName.isEmpty())
        return false;

    TLogPageInfo info;
    info.DeviceName = deviceName;
    info.SystemColors = SystemColorsOf(QApplication::palette());
    QString why;
    switch (ExportLog(fileName, log, style, info, progress, &why)) {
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
