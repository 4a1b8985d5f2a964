#pragma once

// The request line that every program sends to a device and the answer the device gives back:
// every program builds its lines and splits its answers here.
//
// A request line is upper-case ASCII hex without separators: the command ("01" read, "02"
// write), the device's controller, bus and node (2 digits each), the object index (4 digits),
// the sub-index (2), the length in bytes (2: in a read the bytes asked for, in a write the bytes
// that follow) and, in a write, the data.
//
// An answer, as the link keeps it, repeats the request's first 14 characters and then carries
// the length n (2 digits) and 2n characters of data. By 1-based positions: 1-8 the echo of the
// command and address (not read), 9-12 the index, 13-14 the sub-index, 15-16 the length, from
// 17 the data.

#include <QString>

namespace RequestCodec {

inline constexpr quint8 CommandRead = 0x01;
inline constexpr quint8 CommandWrite = 0x02;

// The device a line is for: a controller is (its own address, 0, 0), a bus unit (its controller,
// its own address, 128), a detector or an input/output unit (its controller, its bus unit, its
// own address).
struct Address
{
    quint8 Controller = 0;
    quint8 Bus = 0;
    quint8 Node = 0;
};

// The start every line of one object shares: the command, the address and the index.
QString Prefix(quint8 command, const Address& address, quint16 index);
// The length field and the data, the part of a line after its sub-index. The length is the
// caller's, written with at least two digits; the data is taken unchanged.
QString LengthAndData(qint64 length, const QString& data = QString());
// A whole line.
QString Line(quint8 command, const Address& address, quint16 index, quint8 sub, qint64 length,
             const QString& data = QString());
// The index field (4 characters) of a request line or an answer; shorter when the text ends
// sooner.
QString IndexField(const QString& lineOrAnswer);

// The fields of an answer.
struct Answer
{
    quint16 Index = 0;
    quint8 Sub = 0;
    quint8 Length = 0; // in bytes
    QString Data;      // 2 x Length hex characters, as the device sent them
};

enum class AnswerFault
{
    None,
    // The index, the sub-index or the length is cut short by the end of the answer or is no
    // hexadecimal number (digits of either case, nothing else).
    Unreadable,
    // The answer ends before the data that its length announces: what came is no value, since a
    // shorter value would be taken for the device's.
    CutShort,
};

// Splits an answer. The index, the sub-index and the length are read in this order, and each
// one read keeps its value in `fields` when a later one fails; the data is set only when the
// answer is whole. Characters after the announced data are not read; what the data's characters
// mean is the caller's to judge (the link takes only upper-case hexadecimal answers).
AnswerFault Split(const QString& answer, Answer& fields);

} // namespace RequestCodec
