#pragma once

// The journal reader of controllers (reader type 2), over "EventsType2.ini".
//
// A controller keeps two journals, the fire journal (number 2) and the main journal (number 1),
// each a ring of records numbered 1 to 18000. Object 0x2501 holds the journals' headers (sub 3
// fire, sub 4 main): bytes 3-4 hold N, the newest record being N - 1, and bytes 15-16 the sum of
// the seven little-endian words of bytes 1-14. A record is chosen by writing 00 10 10, the
// journal number and the record number (high byte first) into 0x2623 sub 1 and then read from
// 0x2623 sub 3: byte 2 object class a, byte 3 object number b, byte 4 the event code, bytes 5-10
// the object details x0..x5, bytes 11-14 the packed date-time, bytes 15-16 the sum of bytes 1-14
// (all multi-byte values little-endian).

#include "untLogReader.h"

#include <memory>

namespace nodilog {

class TLogEvent;

class TLogReaderType2 : public TCustomLogReader
{
public:
    static constexpr quint16 Capacity = 18000;
    static constexpr int FireJournal = 2;
    static constexpr int MainJournal = 1;

    TLogReaderType2(TDataTransfer* transfer, const QString& eventsFile)
        : TCustomLogReader(2, transfer, eventsFile)
    {
    }

    quint16 FireCapacity() const override { return Capacity; }
    quint16 MainCapacity() const override { return Capacity; }
    quint16 RequestsPerRecord() const override { return 2; }
    quint16 FireHeaderRequests() const override { return 3; }
    quint16 MainHeaderRequests() const override { return 3; }

    // The header read: the newest record's number and, unless the journal is empty (pointer 0),
    // the newest record's date-time (null otherwise). An empty journal's read ends after the
    // header and reports the two exchanges it skips as progress. False for a failed exchange, an
    // answer that is not one line of at least the header's 16 bytes, or a wrong header sum; a wrong
    // sum still gives the pointer and the newest date-time. The port is closed at the end.
    bool ReadFireHeader(quint16& pointer, QDateTime& newest, const bool* cancel) override;
    bool ReadMainHeader(quint16& pointer, QDateTime& newest, const bool* cancel) override;
    // Reads min(count, 18000) records from the pointer downwards (below 1 comes 18000) and
    // appends them to the journal. A pointer of 0 is an empty journal: nothing is sent and the
    // read succeeds. A failed exchange or answer (a cancel among them) ends the read with false;
    // the records appended before stay. The port is closed at the end.
    bool ReadFireLog(TLog* log, quint16 pointer, const bool* cancel, int count) override;
    bool ReadMainLog(TLog* log, quint16 pointer, const bool* cancel, int count) override;

    // Decodes a record's data text (normally 32 hex digits). A part the text does not reach
    // takes a filler of "F"s. The record is invalid when the text is shorter than 32 characters,
    // no description has its code, its object text is empty or its sum is wrong.
    std::unique_ptr<TLogEvent> DecodeRecord(const QString& data) const;
    // The text naming the part of the installation that a record concerns, from its object class
    // a, object number b, details x0..x5 and event code (hex texts); empty for a class outside
    // 1 to 68.
    QString ObjectText(const QString& a, const QString& b, const QString& details,
                       const QString& code) const;

    // How many records a journal read asked for `count` records reads: the count, but never
    // more than the ring holds and never below 0.
    static int RecordsToRead(int count, int capacity);

    // The selector's 12 hex digits: "001010", the journal number (2 digits), the record number
    // (4 digits), upper-case.
    static QString SelectRecordData(int journal, int record);
    // The sum of the 16-bit little-endian words (4 characters each) / of the bytes (2 characters
    // each) of a hex text, modulo 65536; 0 when a piece is no hex number.
    static quint16 HeaderSum(const QString& hex);
    static quint16 RecordSum(const QString& hex);
    // The device part and the system part of an object text from the spread details ("0A 0B ..."),
    // the event code and (for devices) the object class: a text padded to 55 characters, then the
    // spread details in brackets. A detail value outside the tables (a kind or an x3 that the
    // tables do not know, negative ones included) gives the text of an unknown kind: six blanks
    // for the kind of a device, "неопределено" for x3.
    static QString DeviceText(const QString& spreadDetails, const QString& code, int a);
    static QString SystemText(const QString& spreadDetails, const QString& code);

private:
    bool ReadHeader(quint8 headerSub, int journal, quint16& pointer, QDateTime& newest,
                    const bool* cancel);
    bool ReadRecords(TLog* log, int count, const bool* cancel, int capacity, int journal,
                     quint16 pointer);
};

} // namespace nodilog
