/*
 * Builds the Russian message telling the user that a written page was saved but could not be
 * opened.
 */
#include "WrittenPage.h"

namespace WrittenPage {

QString CannotOpenText(const QString& what, const QString& path)
{
    return QStringLiteral("%1 записан в файл \"%2\", но открыть его не удается. Возможно, не "
                          "установлен веб-браузер")
        .arg(what, path);
}

} // namespace WrittenPage
