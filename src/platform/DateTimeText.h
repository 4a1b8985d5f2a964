#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// Date and time texts as the class library writes and reads them.
//
// Formats use the class library's letters: d, dd, ddd, dddd (day, names), m, mm, mmm, mmmm
// (month, or minutes right after an hour or right before seconds), yy, yyyy, h, hh, n, nn
// (minutes), s, ss, z, zzz, am/pm and ampm; text in single or double quotes is copied as it stands,
// and every other character too. "/" and ":" are written as they are.
namespace DateTimeText {

QString formatDateTime(const QString& format, const QDateTime& value);
QString formatDate(const QString& format, const QDate& date);
QString formatTime(const QString& format, const QTime& time);

// Reads a date written day, month, year (separated by ".", "/" or "-"; a two-digit year is
// 2000 + yy below 50, else 1900 + yy), or in the given format. Nothing for any other text.
std::optional<QDate> strToDate(const QString& text, const QString& format = QString());
// Reads a time "h:n" or "h:n:s" (optionally with ".zzz" and "am"/"pm"), or in the given format.
std::optional<QTime> strToTime(const QString& text, const QString& format = QString());

} // namespace DateTimeText
