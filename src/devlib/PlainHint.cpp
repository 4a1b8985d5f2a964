/*
 * Any text holding a "<" is escaped and wrapped in a paragraph that keeps blanks, with each line
 * end turned into a break. Any other text comes back unchanged.
 */
#include "PlainHint.h"

QString PlainHint(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") +
           text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}
