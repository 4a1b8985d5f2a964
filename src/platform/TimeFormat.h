#pragma once

#include <QString>
#include <QTime>

// The program-wide "long time format" of the class library: hours, minutes and seconds at start
// ("14:05:09"); whatever the system sets it to, every later use follows. Qt's own long format
// adds a time zone, so it is never used.
namespace TimeFormat {

// The format as a Qt time format string ("hh:mm:ss" at start).
QString longTimeFormat();
void setLongTimeFormat(const QString& qtFormat);
// Back to the start value (for tests).
void resetLongTimeFormat();

// A time of day in the long time format.
QString timeToStr(const QTime& time);

} // namespace TimeFormat
