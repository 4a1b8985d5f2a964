#pragma once

// The structure window's two report commands ("Создание отчета АСПС...", "Создание отчета
// формул..."): the save dialog, the report of the window's current controller and the boxes that
// tell what went wrong. The report opens with the desktop's default program for HTML pages.

#include "DesktopOpen.h"
#include "untStructureReport.h"

class QWidget;

namespace nodiplan {

namespace ReportCommand {

QString DialogTitle();
QString Filter();

// Asks for the report file and writes the report of that kind. Boxes are captioned with the
// window's caption: none without a controller ("Устройство не выбрано"), the error display when
// the report could not be made or opened. True when a report was written and opened.
bool Run(QWidget* window, const TAddrNode* controller, int kind,
         const TStructureReport::Opener& opener = ::OpenWithDesktop);

} // namespace ReportCommand

} // namespace nodiplan
