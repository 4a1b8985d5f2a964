#pragma once

// The two journals of a bus unit as the emulator plays them: the fire journal, a ring of 508
// records in objects 0x4005 to 0x4008, and the main journal, a ring of 254 records in objects
// 0x4009 and 0x400A, with their headers in object 0x4004.
//
//   0x4004 subs 1-5 / 6-10 (read, 2 bytes each, little-endian words): the fire / main header
//     word 1  N = newest record number + 1 (1 for an empty journal)
//     word 2  records held
//     word 3  the ring's records (508 / 254)
//     word 4  zero
//     word 5  the check: the sum of the low bytes of words 1-4, modulo 256 (high byte zero)
//   ring objects, subs 1-254 (read, 4 bytes each): record n (1 to the ring's records) stands at
//     object base + (n - 1) div 127: its date-time half (the packed date-time, little-endian) at
//     sub 2 x ((n - 1) mod 127 + 1), its event half (object number b1, object kind b2, object
//     detail b3, event code) at the sub below.
//
// Record numbers run from 1 to the ring's records, and after the last comes 1. A half of a
// record that was never written reads as FF FF FF FF, like erased memory. Every read of these
// objects that asks for another length than its own (2 for a header word, 4 for a half), a sub
// outside them (0x4004 sub 0 or above 10, a ring's sub 0 or 255) and every write are refused, so
// that a reader that asks for the wrong object or length fails in every test. Such a request of
// 0x4004 goes to the device's parameters first, when its data sheet holds an object there.

#include "JournalStore.h"
#include "Simulator.h"

#include <QByteArray>
#include <memory>
#include <optional>

class IniFile;

namespace devsim {

class BusJournalStore
{
public:
    enum Journal
    {
        Main = 1,
        Fire = 2,
    };
    static constexpr quint16 HeaderIndex = 0x4004;
    static constexpr quint16 FireBase = 0x4005;
    static constexpr quint16 FireLast = 0x4008;
    static constexpr quint16 MainBase = 0x4009;
    static constexpr quint16 MainLast = 0x400A;
    static constexpr int RecordsPerIndex = 127;
    static constexpr int HeaderWordBytes = 2;
    static constexpr int HalfBytes = 4;
    static constexpr int RecordBytes = 2 * HalfBytes; // the event half, then the date-time half

    static int ringRecords(Journal journal)
    {
        return RecordsPerIndex *
               (journal == Fire ? FireLast - FireBase + 1 : MainLast - MainBase + 1);
    }

    // The answer to a request of 0x4004 to 0x400A; nullopt for any other object.
    std::optional<JournalStore::Answer> answer(int command, quint16 index, quint8 subIndex,
                                               int length);

    // A journal's records: record n holds the event half, then the date-time half.
    RecordRing& ring(Journal journal) { return journal == Fire ? m_fire : m_main; }
    const RecordRing& ring(Journal journal) const { return journal == Fire ? m_fire : m_main; }

    // The 2 bytes of header word 1 to 5 of a journal.
    QByteArray headerWord(Journal journal, int word) const;
    // The 4 bytes that a read of a ring object's sub gives.
    QByteArray half(quint16 index, quint8 subIndex) const;

    // A record: b1, b2, b3, code, then the packed date-time least significant byte first.
    static QByteArray makeRecord(quint8 code, quint8 b1, quint8 b2, quint8 b3, quint32 packedTime);

    // Reads the journals of one bus unit from a description section, one key per record, oldest
    // first, as "Fire=" or "Main=" followed by
    //   CODE B1 B2 B3 DATE TIME     e.g. 01 05 02 03 2024-03-15 14:05:09
    //   CODE B1 B2 B3 PACKED        the date-time as 8 hex digits of the packed form
    //   raw:16 HEX DIGITS           the event half and the date-time half as stored
    // (each byte 2 hex digits). "FireStart=" (1 to 508) and "MainStart=" (1 to 254) give the
    // number of a journal's first record, so that a journal can be made to wrap; more records
    // than the ring holds overwrite the oldest. False with an error text for a line that makes
    // no sense; the journals are then left as they were.
    bool load(const IniFile& ini, const QString& section, QString* error);

private:
    RecordRing m_fire{ringRecords(Fire), RecordBytes};
    RecordRing m_main{ringRecords(Main), RecordBytes};
};

// The journals of a bus unit on an emulated device: answers the requests of 0x4004 to 0x400A.
class BusJournalHandler : public AnswerHandler
{
public:
    // Puts a new, empty pair of journals on the device and returns them.
    static std::shared_ptr<BusJournalHandler> install(Device& device);

    std::optional<Reply> answer(const Request& request) override;

    BusJournalStore& store() { return m_store; }
    const BusJournalStore& store() const { return m_store; }

    // The device has parameters: the requests of 0x4004 that are no header read go to them.
    void yieldToParameters() { m_yieldToParameters = true; }

private:
    BusJournalStore m_store;
    bool m_yieldToParameters = false;
};

} // namespace devsim
