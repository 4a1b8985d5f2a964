/*
 * Reads a bus unit's two ring journals through the document's request runner. A header read asks
 * for one ring's header words in a single exchange and checks their low-byte sum. For a non-empty
 * journal it then reads the newest record's date-time half in a second exchange. A journal read
 * queues every half it needs, from the newest record downwards and round the ring, sends them in
 * one exchange and decodes the answers in order. Each read that sends anything closes the port
 * before it returns.
 */
#include "untLogReaderType1.h"

#include "untDataTransfer.h"
#include "untLog.h"

#include <QStringList>
#include <algorithm>

namespace nodilog {

namespace {

// A header word is 2 bytes, 4 hex digits in an answer; data shorter than that fails the header
// read.
constexpr int kHeaderWordBytes = 2;
// A record half is 4 bytes, so an event half is normally 8 hex digits; DecodeRecord marks a
// shorter one invalid.
constexpr int kHalfBytes = 4;
constexpr int kEventHalfDigits = 2 * kHalfBytes;

QString dec(int v)
{
    return QString::number(v);
}

} // namespace

bool TLogReaderType1::ReadFireHeader(quint16& pointer, QDateTime& newest, const bool* cancel)
{
    return ReadHeader(FireRing, pointer, newest, cancel);
}

bool TLogReaderType1::ReadMainHeader(quint16& pointer, QDateTime& newest, const bool* cancel)
{
    return ReadHeader(MainRing, pointer, newest, cancel);
}

bool TLogReaderType1::ReadFireLog(TLog* log, quint16 pointer, const bool* cancel, int count)
{
    return ReadRecords(log, pointer, cancel, count, FireRing);
}

bool TLogReaderType1::ReadMainLog(TLog* log, quint16 pointer, const bool* cancel, int count)
{
    return ReadRecords(log, pointer, cancel, count, MainRing);
}

bool TLogReaderType1::ReadHeader(const Ring& ring, quint16& pointer, QDateTime& newest,
                                 const bool* cancel)
{
    pointer = 0;
    newest = QDateTime();
    TDataTransfer* const transfer = Transfer();
    if (!transfer)
        return false;
    const auto done = [transfer](bool ok) {
        transfer->ClosePort();
        return ok;
    };

    QStringList requests, answers;
    // One request per header sub (1 to 5 for the fire ring, 6 to 10 for the main ring), so five
    // words travel in one exchange.
    for (int sub = ring.firstHeaderSub; sub <= ring.lastHeaderSub; ++sub)
        transfer->AddReadRequest(HeaderIndex, quint8(sub), requests, kHeaderWordBytes);
    if (!transfer->Exchange(requests, answers, cancel))
        return done(false);

    quint8 sum = 0;
    quint8 check = 0;
    for (const QString& answer : answers) {
        quint16 index = 0;
        quint8 sub = 0, length = 0;
        QString data;
        // A word cut short is no word: its missing digits are not read as zeros.
        if (!TDataTransfer::ParseAnswer(answer, index, data, length, sub) ||
            data.size() < 2 * kHeaderWordBytes)
            return done(false);
        // An answer for another object is skipped instead of failing the read.
        if (index != HeaderIndex)
            continue;
        // The word is little-endian: data "0501" becomes "0105", which is 261, so the newest
        // record is 260.
        const int word = HexToInt(data.mid(2, 2) + data.left(2));
        // A pointer word of 0 wraps to 65535, which lies beyond every ring and so fails below.
        if (sub == ring.pointerSub)
            pointer = quint16(word - 1);
        // Only low bytes count: the check word's low byte is the check, and the other words' low
        // bytes, the pointer word's among them, add up modulo 256 through the quint8 wrap.
        if (sub == ring.checkSub)
            check = quint8(word);
        else
            sum = quint8(sum + word);
    }
    // A failed check does not stop the read; the pointer and date-time are still given back,
    // together with false.
    const bool checkOk = sum == check;

    // Record 0 is an empty journal, and a pointer beyond the ring names a record that no object
    // holds: neither has a date-time to read. The exchange skipped still counts as progress, so
    // that the bar of the header phase reaches its end.
    if (pointer == 0 || pointer > ring.Records()) {
        if (transfer->OnProgress)
            transfer->OnProgress();
        // An empty journal succeeds only with a good check; a pointer beyond the ring always
        // fails, but it stays in pointer.
        return done(checkOk && pointer == 0);
    }

    // The newest record's date-time half stands at its position's own (even) sub.
    const Position at = RecordPosition(pointer, ring.baseIndex);
    requests.clear();
    transfer->AddReadRequest(at.index, at.sub, requests, kHalfBytes);
    if (!transfer->Exchange(requests, answers, cancel) || answers.size() != 1)
        return done(false);
    quint16 index = 0;
    quint8 sub = 0, length = 0;
    QString data;
    if (!TDataTransfer::ParseAnswer(answers[0], index, data, length, sub))
        return done(false);
    // A short or non-hex answer decodes to the fallback date-time rather than failing the read.
    newest = DecodeDateTime(data);
    return done(checkOk);
}

bool TLogReaderType1::ReadRecords(TLog* log, quint16 pointer, const bool* cancel, int count,
                                  const Ring& ring)
{
    // These checks come before the transfer is touched, so neither case sends anything.
    if (pointer == 0)
        return true;
    if (pointer > ring.Records())
        return false;
    // A count of 600 is clamped to 500 records. That is 1000 halves on the 508-record fire ring,
    // but only the 508 halves that the 254-record main ring holds.
    const int halves = HalvesToRead(count, ring);
    if (halves == 0)
        return true;
    TDataTransfer* const transfer = Transfer();
    if (!transfer || !log)
        return false;

    QStringList requests, answers;
    requests.reserve(halves);
    const Position start = RecordPosition(pointer, ring.baseIndex);
    int index = start.index;
    int sub = start.sub;
    // The halves go date-time then event for each record, downwards: from fire record 1 at 0x4005
    // sub 2, then sub 1, then sub 254 of 0x4008, which is record 508.
    for (int i = 0; i < halves; ++i) {
        transfer->AddReadRequest(quint16(index), quint8(sub), requests, kHalfBytes);
        // Sub 1 is an object's lowest event half, so the walk moves to sub 254 of the object
        // below. From the base object it moves to the last object, closing the ring.
        if (sub <= 1) {
            sub = SubsPerIndex;
            index = index == ring.baseIndex ? ring.lastIndex : index - 1;
        } else {
            --sub;
        }
    }
    // Nothing is decoded unless every half came.
    if (!transfer->Exchange(requests, answers, cancel)) {
        transfer->ClosePort();
        return false;
    }

    bool ok = true;
    QString timeHalf;
    QDateTime time;
    for (const QString& answer : answers) {
        quint16 answerIndex = 0;
        quint8 answerSub = 0, length = 0;
        QString data;
        if (!TDataTransfer::ParseAnswer(answer, answerIndex, data, length, answerSub)) {
            ok = false;
            break;
        }
        // The answer's own sub parity tells the halves apart. An event half that comes before any
        // date-time half gets an empty time text and a null date-time.
        if (answerSub % 2 == 0) {
            timeHalf = data;
            time = DecodeDateTime(data);
        } else {
            log->Insert(DecodeRecord(data, timeHalf, time));
        }
    }
    transfer->ClosePort();
    return ok;
}

std::unique_ptr<TLogEvent> TLogReaderType1::DecodeRecord(const QString& eventHalf,
                                                         const QString& timeHalf,
                                                         const QDateTime& dateTime) const
{
    // Each byte is two hex digits; a byte the text does not reach reads as "FF".
    const auto part = [&eventHalf](int from) {
        return eventHalf.size() >= from + 2 ? eventHalf.mid(from, 2) : QStringLiteral("FF");
    };
    const QString b1 = part(0);
    const QString b2 = part(2);
    const QString b3 = part(4);
    const QString code = part(6);
    const TEvent* const event = FindEvent(code);
    // A missing description alone makes the record invalid, even when the event half is full.
    const bool invalid = eventHalf.size() < kEventHalfDigits || !event;
    return std::make_unique<TLogEvent>(timeHalf, invalid, ObjectText(b1, b2, b3), event, dateTime,
                                       b1 + b2 + b3, code);
}

QString TLogReaderType1::ObjectText(const QString& b1Text, const QString& b2Text,
                                    const QString& b3Text)
{
    const int b1 = HexToInt(b1Text);
    const int b2 = HexToInt(b2Text);
    const int b3 = HexToInt(b3Text);
    QString r;
    // b2 picks the object kind: 254 is a zone and 253 a group, both numbered by b3. A b2 of 0 to 3
    // picks a detector kind when b1 is below 128, or a unit kind when b1 is above it.
    if (b2 == 254) {
        r = QStringLiteral("Зона ") + dec(b3);
    } else if (b2 == 253) {
        r = QStringLiteral("Группа ") + dec(b3);
    } else if (b2 >= 0 && b2 <= 3 && b1 < 128) {
        static const char* const detectors[] = {" Изв. ", " ИПД  ", " ИПТ  ", " ИПР  "};
        r = QString::fromUtf8(detectors[b2]) + dec(b1);
    } else if (b2 >= 0 && b2 <= 3 && b1 > 128) {
        static const char* const units[] = {" БВВ  ", " БВВ  ", " БВВП ", " БСП  "};
        r = QString::fromUtf8(units[b2]) + dec(b1) + QStringLiteral(" - ") + dec(b3);
    }
    // A b1 of exactly 128, or any other b2 (a filler "FF" gives 255), leaves the name empty, so
    // the text is only blanks and the tail.
    return ObjectTextWithTail(r, b1Text + QLatin1Char(';') + b2Text + QLatin1Char(';') + b3Text);
}

TLogReaderType1::Position TLogReaderType1::RecordPosition(quint16 number, quint16 baseIndex)
{
    if (number == 0)
        return {baseIndex, quint8(SubsPerIndex)};
    const int n = number - 1;
    // For record 130 on base 0x4005: n is 129, the index is 0x4006 and the sub is 2 x (2 + 1) = 6.
    return {quint16(baseIndex + n / RecordsPerIndex), quint8(2 * (n % RecordsPerIndex + 1))};
}

int TLogReaderType1::HalvesToRead(int count, const Ring& ring)
{
    // A negative count reads nothing, and no count reads more than Capacity records, even on the
    // fire ring that holds 508.
    const int records = std::clamp(count, 0, int(Capacity));
    return std::min(2 * records, ring.Halves());
}

} // namespace nodilog
