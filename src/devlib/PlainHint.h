#pragma once

#include <QString>

// A hint (a tool tip) that shows a text exactly as held: a window system's hint takes a text
// that looks like markup ("<b>") as markup and folds tabs and runs of blanks, so the text goes
// escaped into rich text that keeps its blanks, tabs and line ends and still wraps.
QString PlainHint(const QString& text);
