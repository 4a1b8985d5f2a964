#pragma once

#include <QString>

// A page written for the user to read and then opened with the desktop's program for web pages
// (the designer's report, the journal reader's export). Where the desktop has none, the page stays
// where it was written and the user is told so, with the file to open by hand.
namespace WrittenPage {

// "<what> записан в файл "<path>", но открыть его не удается. Возможно, не установлен
// веб-браузер"; `what` names the page ("Отчет", "Журнал событий").
QString CannotOpenText(const QString& what, const QString& path);

} // namespace WrittenPage
