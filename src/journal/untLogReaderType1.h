#pragma once

// The journal reader of bus units (reader type 1), over "EventsType1.ini".
//
// A bus unit keeps two journals, the fire journal and the main journal, each a ring of records
// stored as two 4-byte halves in the subs of consecutive objects: the date-time half (the packed
// device date-time) at an even sub and the event half (object number b1, object kind b2, object
// detail b3, event code) at the odd sub below it, 127 records to an object (subs 1 to 254).
//
//   0x4004 subs 1-5  (read, 2 bytes each): the fire journal's header: sub 1 the pointer word
//                    (newest record number + 1), subs 1-4 summed, sub 5 the check
//   0x4004 subs 6-10 (read, 2 bytes each): the main journal's header, sub 6 the pointer word,
//                    subs 6-9 summed, sub 10 the check
//   0x4005 to 0x4008 (read, 4 bytes a sub): the fire ring, 508 records
//   0x4009 to 0x400A (read, 4 bytes a sub): the main ring, 254 records
//
// Header words are little-endian; the check is the sum, modulo 256, of the low bytes of the four
// summed words, against the check word's low byte. Record n (from 1) stands at object
// base + (n - 1) div 127, its date-time half at sub 2 x ((n - 1) mod 127 + 1). A journal read
// asks for every half in one run, from the newest record downwards and round the ring, and pairs
// each event half with the date-time half read just before it.

#include "untLogReader.h"

#include <memory>

namespace nodilog {

class TLogEvent;

class TLogReaderType1 : public TCustomLogReader
{
public:
    static constexpr quint16 Capacity = 500;
    static constexpr quint16 HeaderIndex = 0x4004;
    static constexpr int RecordsPerIndex = 127;
    static constexpr int SubsPerIndex = 2 * RecordsPerIndex;

    // One journal's objects.
    struct Ring
    {
        quint8 firstHeaderSub, lastHeaderSub, pointerSub, checkSub;
        quint16 baseIndex, lastIndex;

        // The records and halves the ring holds.
        int Records() const { return RecordsPerIndex * (lastIndex - baseIndex + 1); }
        int Halves() const { return 2 * Records(); }
    };
    static constexpr Ring FireRing{1, 5, 1, 5, 0x4005, 0x4008};
    static constexpr Ring MainRing{6, 10, 6, 10, 0x4009, 0x400A};

    // Where a record's date-time half stands.
    struct Position
    {
        quint16 index;
        quint8 sub;
        bool operator==(const Position&) const = default;
    };

    TLogReaderType1(TDataTransfer* transfer, const QString& eventsFile)
        : TCustomLogReader(1, transfer, eventsFile)
    {
    }

    quint16 FireCapacity() const override { return Capacity; }
    quint16 MainCapacity() const override { return Capacity; }
    quint16 RequestsPerRecord() const override { return 2; }
    quint16 FireHeaderRequests() const override { return 6; }
    quint16 MainHeaderRequests() const override { return 6; }

    // The header read: the newest record's number from the pointer word and, unless the journal
    // is empty (pointer 0), the newest record's date-time from its date-time half (null
    // otherwise). An empty journal's read ends after the header words and reports the exchange
    // it skips as progress. False for a failed exchange, an answer that does not split or holds
    // no whole word, a failed check (which still gives the pointer and the date-time), or a
    // pointer beyond the ring (kept, with no date-time: the ring has no such record). The port
    // is closed at the end.
    bool ReadFireHeader(quint16& pointer, QDateTime& newest, const bool* cancel) override;
    bool ReadMainHeader(quint16& pointer, QDateTime& newest, const bool* cancel) override;
    // Reads up to count records from the pointer downwards, round the ring, in one run of
    // HalvesToRead requests, and appends them to the journal. A pointer of 0 is an empty
    // journal and no count asks for nothing: nothing is sent and the read succeeds. A failed run
    // (a cancel among them) gives the journal nothing; an answer that does not split ends the
    // decoding with false, keeping the records before it. A pointer beyond the ring fails with
    // nothing sent. The port is closed at the end.
    bool ReadFireLog(TLog* log, quint16 pointer, const bool* cancel, int count) override;
    bool ReadMainLog(TLog* log, quint16 pointer, const bool* cancel, int count) override;

    // Decodes a record from its event half (normally 8 hex digits), its date-time half text and
    // that half's decoded date-time. A part the event half does not reach is "FF"; the record is
    // invalid when the event half is shorter than 8 characters or no description has its code.
    std::unique_ptr<TLogEvent> DecodeRecord(const QString& eventHalf, const QString& timeHalf,
                                            const QDateTime& dateTime) const;
    // The text naming what a record concerns, from b1, b2 and b3 (hex texts): a zone, a group,
    // a detector or a unit, padded to 55 characters, then "(b1;b2;b3)". Never empty.
    static QString ObjectText(const QString& b1, const QString& b2, const QString& b3);

    // Where record n of a ring with the base index stands: index base + (n - 1) div 127, sub
    // 2 x ((n - 1) mod 127 + 1); record 0 (an empty journal) gives the base index, sub 254.
    static Position RecordPosition(quint16 number, quint16 baseIndex);
    // How many halves a read of count records asks for: two a record, but never more than the
    // capacity's records nor more than the ring holds, and never below 0.
    static int HalvesToRead(int count, const Ring& ring);

private:
    bool ReadHeader(const Ring& ring, quint16& pointer, QDateTime& newest, const bool* cancel);
    bool ReadRecords(TLog* log, quint16 pointer, const bool* cancel, int count, const Ring& ring);
};

} // namespace nodilog
