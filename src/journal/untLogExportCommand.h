#pragma once

// The export command of the journal reader's main window: asks for the file through the save
// dialog, writes the page and opens it with the system's default program for it.

#include "untLogExport.h"

#include <functional>

class QWidget;

namespace nodilog {

class TfrmProgress;

// The journal reader's progress window showing an export: its operation "Экспорт журнала
// событий" (Cancel disabled), a bar of one step per record, the export's own cancel flag.
class TExportProgressWindow : public TExportProgress
{
public:
    explicit TExportProgressWindow(TfrmProgress* window) : m_window(window) {}
    void Begin(int maximum, bool* cancel) override;
    void Step() override;
    void End() override;

private:
    TfrmProgress* m_window;
};

// How the saved page is opened; the default asks the desktop to open it.
using TOpenFile = std::function<void(const QString& fileName)>;

// Asks for the file ("Экспорт журнала событий", web pages; a name typed without extension gets
// ".html"), exports the journal with the system colours of the program's palette, then opens
// the page. A failure shows "Не удается экспортировать журнал событий" with its reason. True
// when the page was written.
bool ExportLogCommand(QWidget* parent, const TLog& log, const TGridStyle& style,
                      const QString& deviceName, TExportProgress* progress = nullptr,
                      const TOpenFile& open = {});

} // namespace nodilog
