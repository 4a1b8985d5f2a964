/*
 * Builds request lines by joining fixed-width hexadecimal fields and splits answers by reading
 * fields at fixed offsets. Line is Prefix, the two-digit sub-index and LengthAndData joined in
 * that order. Split reads each field through the local field helper, which turns a slice that is
 * short or not hexadecimal into no value. It takes the data only once the announced length fits.
 */
#include "RequestCodec.h"

#include "NumberText.h"

#include <optional>

namespace RequestCodec {

namespace {

// 0-based offsets of the answer's fields; the 8 characters before kIndexAt echo the command and
// address and are skipped.
constexpr int kIndexAt = 8;
constexpr int kSubAt = 12;
constexpr int kLengthAt = 14;
constexpr int kDataAt = 16;

QString hex(quint64 value, int digits)
{
    return NumberText::toHex(value, digits);
}

// A field of exactly `width` hexadecimal digits at the 0-based position.
std::optional<uint> field(const QString& answer, int at, int width)
{
    const QStringView digits = QStringView(answer).mid(at, width);
    // mid stops at the answer's end, so a field cut short comes back with fewer than width
    // characters and is refused here.
    if (digits.size() != width || !NumberText::isHexDigits(digits))
        return std::nullopt;
    return digits.toUInt(nullptr, 16);
}

} // namespace

QString Prefix(quint8 command, const Address& address, quint16 index)
{
    return hex(command, 2) + hex(address.Controller, 2) + hex(address.Bus, 2) +
           hex(address.Node, 2) + hex(index, 4);
}

QString LengthAndData(qint64 length, const QString& data)
{
    return hex(quint64(length), 2) + data;
}

QString Line(quint8 command, const Address& address, quint16 index, quint8 sub, qint64 length,
             const QString& data)
{
    return Prefix(command, address, index) + hex(sub, 2) + LengthAndData(length, data);
}

QString IndexField(const QString& lineOrAnswer)
{
    return lineOrAnswer.mid(kIndexAt, 4);
}

AnswerFault Split(const QString& answer, Answer& fields)
{
    const auto index = field(answer, kIndexAt, 4);
    if (!index)
        return AnswerFault::Unreadable;
    fields.Index = quint16(*index);
    const auto sub = field(answer, kSubAt, 2);
    if (!sub)
        return AnswerFault::Unreadable;
    fields.Sub = quint8(*sub);
    const auto length = field(answer, kLengthAt, 2);
    if (!length)
        return AnswerFault::Unreadable;
    fields.Length = quint8(*length);
    // Example: a length field "03" needs 6 data characters, so the answer must be at least 16 + 6
    // = 22 characters long.
    const int digits = 2 * int(fields.Length);
    if (answer.size() < kDataAt + digits)
        return AnswerFault::CutShort;
    fields.Data = answer.mid(kDataAt, digits);
    return AnswerFault::None;
}

} // namespace RequestCodec
