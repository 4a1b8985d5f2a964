#pragma once

#include <QString>
#include <optional>

// Integer texts as the system's files and answers hold them: optional leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "0x" or "0X"; the 32-bit
// conversions take "x" or "X" alone as a hexadecimal prefix too, the 64-bit ones do not.
// Hexadecimal digits wrap as two's complement ("$FFFFFFFF" is -1 as a 32-bit number).
namespace NumberText {

// 64-bit conversion that never fails: gives the default for anything that is not a number.
qint64 toInt64Def(const QString& text, qint64 def);

// 64-bit conversion that reports failure.
std::optional<qint64> toInt64(const QString& text);

// 32-bit conversion that reports failure (overflow, empty, trailing characters).
std::optional<qint32> toInt32(const QString& text);

// 32-bit conversion with a default.
qint32 toInt32Def(const QString& text, qint32 def);

// The conversions with a default on a view of a text (no copy of the text).
qint64 toInt64Def(QStringView text, qint64 def);
qint32 toInt32Def(QStringView text, qint32 def);

// 64-bit conversion with a default that takes the 32-bit conversions' prefixes ("x" and "X"
// alone too): the INI object's integer reads and the catalogue's integer fields.
qint64 toInt64DefAnyHex(QStringView text, qint64 def);

// True when every character is a hexadecimal digit of either case (true for "").
bool isHexDigits(QStringView text);

// Decimal text of a number.
QString fromInt(qint64 value);

// Upper-case hexadecimal text of a number with at least `digits` digits (two's complement for
// negative numbers, as wide as `digits` asks or 16 digits).
QString toHex(quint64 value, int digits);

} // namespace NumberText
