#include "TimeFormat.h"

namespace {
const QString startFormat = QStringLiteral("hh:mm:ss");
QString& current()
{
    static QString f = startFormat;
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
    current() = startFormat;
}

QString timeToStr(const QTime& time)
{
    return time.toString(current());
}

} // namespace TimeFormat
