#pragma once

#include <QString>

// A hint (a tool tip) that shows a text exactly as held. A window system's hint takes a text that
// looks like markup ("<b>" before its first line end) as markup and folds its tabs and runs of
// blanks; a text with a "<" therefore goes escaped into rich text that keeps its blanks, tabs and
// lines. Any other text is given as it is: plain, it is shown as held and keeps its lines
// unbroken.
QString PlainHint(const QString& text);
