/*
 * Keeps one process-wide format string that timeToStr applies; it starts as "hh:mm:ss" until
 * setLongTimeFormat replaces it.
 */
#include "TimeFormat.h"

namespace {
const QString kStartFormat = QStringLiteral("hh:mm:ss");
QString& current()
{
    static QString f = kStartFormat;
    return f;
}
} // namespace

namespace TimeFormat {

QString longTimeFormat()
{
    return current();
}

void setLongTimeFormat(const QString& qtFormat)
{
    current() = qtFormat;
}

void resetLongTimeFormat()
{
    current() = kStartFormat;
}

QString timeToStr(const QTime& time)
{
    return time.toString(current());
}

} // namespace TimeFormat
