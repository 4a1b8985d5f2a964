/*
 * Answers read requests for a bus unit's two journals, and loads their records from a description
 * section. BusJournalHandler::install registers one shared handler on every index from the header
 * object through the last main-journal object. Its answer goes through BusJournalStore::answer,
 * which gives nullopt for other objects, a refusal for a malformed request, or the bytes from
 * headerWord or half. Both readers take their data from the rings m_fire and m_main. load fills
 * these rings through readJournalLines and fillRings, with parseRecord handling each line.
 */
#include "BusJournalStore.h"

#include "IniFile.h"
#include "NumberText.h"

#include <QStringList>

namespace devsim {

namespace {

constexpr int HeaderWords = 5;
// There are two subs per record (the event half and the date-time half), so each ring object has
// 254 subs.
constexpr int SubsPerIndex = 2 * BusJournalStore::RecordsPerIndex;

// The length must match exactly, so "5" fails where 2 digits are required.
bool isHex(const QString& s, int digits)
{
    return s.size() == digits && NumberText::isHexDigits(s);
}

quint8 hexByte(const QString& s)
{
    return quint8(s.toUInt(nullptr, 16));
}

// One record of a description line; nullopt with an error text when it makes no sense.
std::optional<QByteArray> parseRecord(const QString& value, QString* error)
{
    const QString text = value.trimmed();
    if (text.startsWith(QLatin1String("raw:"), Qt::CaseInsensitive)) {
        // Spaces are dropped before counting, so "raw:01 05 02 03 ..." is accepted as long as 16
        // hex digits remain.
        const QString hex = text.mid(4).remove(QLatin1Char(' '));
        if (!isHex(hex, 2 * BusJournalStore::RecordBytes)) {
            *error = QStringLiteral("a raw record must be 16 hex digits: ") + text;
            return std::nullopt;
        }
        return QByteArray::fromHex(hex.toLatin1());
    }
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 5 || !isHex(parts[0], 2) || !isHex(parts[1], 2) || !isHex(parts[2], 2) ||
        !isHex(parts[3], 2)) {
        *error = QStringLiteral("a record must be CODE B1 B2 B3 DATE-TIME: ") + text;
        return std::nullopt;
    }
    // Everything from part 4 on is given to parseRecordTime, so the date-time may be written as a
    // date and a time or as one packed value.
    const auto packed = parseRecordTime(parts, 4, error);
    if (!packed)
        return std::nullopt;
    // The code is passed first here, but makeRecord stores it at byte 3, after b1 to b3.
    return BusJournalStore::makeRecord(hexByte(parts[0]), hexByte(parts[1]), hexByte(parts[2]),
                                       hexByte(parts[3]), *packed);
}

// The low byte goes first, so 508 becomes FC 01.
QByteArray le16(int v)
{
    QByteArray b(2, char(0));
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

} // namespace

std::optional<JournalStore::Answer> BusJournalStore::answer(int command, quint16 index,
                                                            quint8 subIndex, int length)
{
    if (index == HeaderIndex) {
        // Anything other than command 1 with a 2-byte length and a sub from 1 to 10 gets a refusal
        // with empty data.
        if (command != 1 || length != HeaderWordBytes || subIndex < 1 || subIndex > 2 * HeaderWords)
            return JournalStore::Answer{true, {}};
        const Journal journal = subIndex <= HeaderWords ? Fire : Main;
        // Subs 1-5 belong to the fire journal and subs 6-10 to the main journal. The expression
        // (sub - 1) % 5 + 1 maps sub 7 to main word 2.
        return JournalStore::Answer{false, headerWord(journal, (subIndex - 1) % HeaderWords + 1)};
    }
    if (index >= FireBase && index <= MainLast) {
        if (command != 1 || length != HalfBytes || subIndex < 1 || subIndex > SubsPerIndex)
            return JournalStore::Answer{true, {}};
        return JournalStore::Answer{false, half(index, subIndex)};
    }
    return std::nullopt;
}

QByteArray BusJournalStore::headerWord(Journal journal, int word) const
{
    const RecordRing& r = ring(journal);
    const int words[] = {r.newest() + 1, r.count(), r.size(), 0};
    if (word >= 1 && word <= 4)
        return le16(words[word - 1]);
    // Any word outside 1-4 gives the check. For example, newest 299 gives words 300, 300, 508, 0,
    // whose low bytes are 44, 44, 252, 0; their sum is 340, and 340 & 0xFF = 84.
    int check = 0;
    for (const int w : words)
        check += w & 0xFF;
    return le16(check & 0xFF);
}

QByteArray BusJournalStore::half(quint16 index, quint8 subIndex) const
{
    const QByteArray erased(HalfBytes, char(0xFF));
    if (subIndex < 1 || subIndex > SubsPerIndex)
        return erased;
    Journal journal;
    int base;
    if (index >= FireBase && index <= FireLast) {
        journal = Fire;
        base = FireBase;
    } else if (index >= MainBase && index <= MainLast) {
        journal = Main;
        base = MainBase;
    } else {
        return erased;
    }
    // Each index holds 127 records, and each record uses two subs. For example, 0x4006 sub 4 gives
    // record 127 + (4 + 1) / 2 = 129, and because 4 is even the result is its date-time half.
    const QByteArray record =
        ring(journal).record((index - base) * RecordsPerIndex + (subIndex + 1) / 2);
    // The date-time half at the even sub, the event half at the odd one below it.
    return subIndex % 2 == 0 ? record.mid(HalfBytes, HalfBytes) : record.left(HalfBytes);
}

QByteArray BusJournalStore::makeRecord(quint8 code, quint8 b1, quint8 b2, quint8 b3,
                                       quint32 packedTime)
{
    QByteArray r(RecordBytes, char(0));
    r[0] = char(b1);
    r[1] = char(b2);
    r[2] = char(b3);
    r[3] = char(code);
    for (int i = 0; i < 4; ++i)
        r[HalfBytes + i] = char((packedTime >> (8 * i)) & 0xFF);
    return r;
}

bool BusJournalStore::load(const IniFile& ini, const QString& section, QString* error)
{
    JournalLines lines;
    if (!readJournalLines(ini, section, ringRecords(Fire), ringRecords(Main), &lines, error))
        return false;
    return fillRings(m_fire, m_main, lines, section, parseRecord, error);
}

std::shared_ptr<BusJournalHandler> BusJournalHandler::install(Device& device)
{
    auto handler = std::make_shared<BusJournalHandler>();
    // The same handler object is registered on all seven indices, so they share one store.
    for (quint16 index = BusJournalStore::HeaderIndex; index <= BusJournalStore::MainLast; ++index)
        device.addHandler(index, handler);
    return handler;
}

std::optional<Reply> BusJournalHandler::answer(const Request& request)
{
    const auto a = m_store.answer(request.command, request.index, request.subIndex, request.length);
    if (!a)
        return std::nullopt;
    // On a device with parameters, a request of the header object that is no header read is left
    // to them: its data sheet may hold an object of that index (the demo catalogue's fourth
    // formula does, read and written in pieces of 4 bytes).
    if (a->refused && m_yieldToParameters && request.index == BusJournalStore::HeaderIndex)
        return std::nullopt;
    return a->reply();
}

} // namespace devsim
