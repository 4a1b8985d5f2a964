#pragma once

// The export command of the journal reader's main window: asks for the file through the save
// dialog, has the page written and opens it with the system's default program for it.

#include "untLogExport.h"

#include <functional>

class QWidget;

namespace nodilog {

// How the saved page is opened; the default asks the desktop to open it. False when it could not
// be opened.
using TOpenFile = std::function<bool(const QString& fileName)>;
// Writes the page into the file (the document's export of the journal shown); Failed comes
// with the error text.
using TExportTo = std::function<TExportResult(const QString& fileName, QString* error)>;

// Asks for the file ("Экспорт журнала событий", web pages; a name typed without extension gets
// ".html"), has the page written, then opens it. A failure shows "Не удается экспортировать
// журнал событий" with its reason; a page written that cannot be opened is kept, and the error
// display says where it is. True when the page was written.
bool ExportLogCommand(QWidget* parent, const TExportTo& exportTo, const TOpenFile& open = {});

} // namespace nodilog
