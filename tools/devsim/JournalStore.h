#pragma once

// The two journals of a controller as the emulator plays them: the fire journal (number 2) and
// the main journal (number 1), each a ring of 18000 records of 16 bytes numbered 1 to 18000,
// with a header object that tells where the newest record is and a selector object through
// which one record at a time is chosen and then read.
//
//   0x2501 sub 3 / sub 4 (read, 16 bytes): header of the fire / main journal
//     bytes 1-2   records held (little-endian)
//     bytes 3-4   N = newest record number + 1 (16-bit; 1 for an empty journal)
//     bytes 5-6   ring size 18000 (little-endian); bytes 7-14 zero
//     bytes 15-16 sum of the seven little-endian words of bytes 1-14
//   0x2623 sub 1 (write, 6 bytes): 00 10 10, journal number, record number (high byte first)
//   0x2623 sub 3 (read, 16 bytes): the selected record
//     byte 1 zero, byte 2 object class a, byte 3 object number b, byte 4 event code,
//     bytes 5-10 object details x0..x5, bytes 11-14 packed date-time (little-endian),
//     bytes 15-16 sum of bytes 1-14 (little-endian)
//
// A record number that holds no record (never written, 0, or above 18000) reads as 16 bytes
// 0xFF, like erased memory. A selector write of another shape, with a length field other than
// 12 ("0C") or for another journal number is refused, and so is a read of 0x2623 sub 3 before
// any selection. A header or record read that asks for other than 16 bytes is refused, so that
// a reader asking for a wrong length fails at once. An accepted selector write is answered with
// the data it carried, as every write of the emulator is.

#include "Simulator.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class IniFile;

namespace devsim {

// The lines of a journal section of a description file, shared by the controller's and the bus
// unit's journals: "Fire=" and "Main=" record lines (oldest first, as written) and the numbers
// of each journal's first record, "FireStart=" and "MainStart=" (1 to the ring's records,
// default 1). A start for a journal without records is refused: it would give a header that
// points at a newest record while none is held. False with an error text "[section]: ..." for
// a start out of range or an unknown key.
struct JournalLines
{
    QStringList fire, main;
    int fireStart = 1, mainStart = 1;
};
bool readJournalLines(const IniFile& ini, const QString& section, int fireRing, int mainRing,
                      JournalLines* lines, QString* error);
// The date-time at the end of a record line, from the part `at` on: a date and a time
// (yyyy-MM-dd hh:mm:ss, years 2000 to 2063) packed, or 8 hex digits of the packed form as the
// device stores it (least significant byte first). nullopt with an error text otherwise.
std::optional<quint32> parseRecordTime(const QStringList& parts, int at, QString* error);

// One journal's ring as the emulator keeps it: records of a fixed size numbered 1 to the ring's
// size, after the last of which comes 1 again, and the newest record's number (0: none).
class RecordRing
{
public:
    RecordRing(int size, int recordBytes) : m_size(size), m_recordBytes(recordBytes) {}

    int size() const { return m_size; }
    // No records, newest number 0.
    void clear();
    // Stores a record (cut or filled with FF bytes to the record size) under its number without
    // moving the newest number; a number outside the ring is ignored.
    void put(int number, const QByteArray& record);
    // Stores a record after the newest one and makes it the newest.
    void append(const QByteArray& record);
    int newest() const { return m_newest; }
    void setNewest(int number) { m_newest = number; }
    int count() const { return int(m_records.size()); }
    // The record under a number; FF bytes, like erased memory, when it holds none.
    QByteArray record(int number) const;

private:
    int m_size;
    int m_recordBytes;
    std::map<int, QByteArray> m_records;
    int m_newest = 0;
};

// Fills the fire and main rings from a journal section's lines, the records parsed by `parse`
// (nullopt with an error text for a line that makes no sense). On a bad line the rings are left
// as they were and the error is "[section]: " + the parse's text.
bool fillRings(RecordRing& fire, RecordRing& main, const JournalLines& lines,
               const QString& section,
               const std::function<std::optional<QByteArray>(const QString&, QString*)>& parse,
               QString* error);

class JournalStore
{
public:
    enum Journal
    {
        Main = 1,
        Fire = 2,
    };
    static constexpr int Capacity = 18000;
    static constexpr quint16 HeaderIndex = 0x2501;
    static constexpr quint16 RecordIndex = 0x2623;
    static constexpr quint8 FireHeaderSub = 3;
    static constexpr quint8 MainHeaderSub = 4;
    static constexpr quint8 SelectorSub = 1;
    static constexpr quint8 RecordSub = 3;
    static constexpr int RecordBytes = 16;    // the length of a header or record read
    static constexpr int SelectorLength = 12; // the length field of a selector write

    // What the journals answer to one request.
    struct Answer
    {
        bool refused = false;
        QByteArray data; // the data bytes of an answer that is not refused

        // As the device's reply.
        Reply reply() const { return refused ? Reply::refused() : Reply::withData(data); }
    };

    // The answer to a read (command 1) or write (command 2) of the journal objects, with the
    // request's length field (bytes asked for by a read, the length given by a write); nullopt
    // for any other object or sub-index, which is not the journals' business.
    std::optional<Answer> answer(int command, quint16 index, quint8 subIndex, int length,
                                 const QByteArray& data);

    // Empties a journal: no records, newest number 0.
    void clear(Journal journal);
    // Stores a record of 16 bytes under its number (1 to 18000) without moving the newest
    // number.
    void put(Journal journal, int number, const QByteArray& record);
    // Stores a record after the newest one (after 18000 comes 1) and makes it the newest.
    void append(Journal journal, const QByteArray& record);
    // The newest record's number (0: none). setNewest moves it without touching the records.
    int newest(Journal journal) const;
    void setNewest(Journal journal, int number);
    int count(Journal journal) const;

    QByteArray header(Journal journal) const;
    // The 16 bytes that a read of the record number gives.
    QByteArray record(Journal journal, int number) const;

    // A record with its sum computed.
    static QByteArray makeRecord(quint8 code, quint8 a, quint8 b,
                                 const std::array<quint8, 6>& details, quint32 packedTime);
    // The device's packed date-time: seconds bits 0-5, minutes 6-11, month 12-15, hour 16-20,
    // day 21-25, year - 2000 bits 26-31.
    static quint32 packDateTime(const QDateTime& t);
    static quint16 headerSum(const QByteArray& bytes14);
    static quint16 recordSum(const QByteArray& bytes14);

    // Reads the journals of one controller from a description section, one key per record,
    // oldest first, as "Fire=" or "Main=" followed by
    //   CODE A B DETAILS DATE TIME     e.g. 01 03 01 050200000000 2024-03-15 14:05:09
    //   CODE A B DETAILS PACKED        the date-time as 8 hex digits of the packed form
    //   raw:32 HEX DIGITS              the record's bytes as they are (the sum not made);
    //                                  blanks between the digits are allowed
    // (code, a and b 2 hex digits, the details 12). "FireStart=" and "MainStart=" give the number
    // of a journal's first record (default 1), so that a journal can be made to wrap; as in the
    // device, more records than the ring holds overwrite the oldest. A start for a journal
    // without records is refused: it would give a header that points at a newest record while
    // none is held. False with an error text for a line that makes no sense; the journals are
    // then left as they were.
    bool load(const IniFile& ini, const QString& section, QString* error);

private:
    RecordRing& ring(Journal journal) { return journal == Fire ? m_fire : m_main; }
    const RecordRing& ring(Journal journal) const { return journal == Fire ? m_fire : m_main; }

    RecordRing m_fire{Capacity, RecordBytes};
    RecordRing m_main{Capacity, RecordBytes};
    int m_selectedJournal = 0; // 0: nothing selected yet
    int m_selectedNumber = 0;
};

// The journals of a controller on an emulated device: answers the requests of 0x2501 and 0x2623.
class JournalHandler : public AnswerHandler
{
public:
    // Puts a new, empty pair of journals on the device and returns them.
    static std::shared_ptr<JournalHandler> install(Device& device);

    std::optional<Reply> answer(const Request& request) override;

    JournalStore& store() { return m_store; }
    const JournalStore& store() const { return m_store; }

private:
    JournalStore m_store;
};

} // namespace devsim
