#pragma once

// The journal reader's framework: one event description (TEvent) and the abstract journal reader
// (TCustomLogReader) that the two device kinds share.
//
// Date-times of the devices are wall-clock times without a zone: they are kept as QDateTime in
// UTC so that no local daylight-saving gap or overlap can change or invalidate a device's time.

#include "untTmplVector.h"

#include <QDateTime>
#include <QString>

namespace nodilog {

class TDataTransfer;
class TLog;

// One event description: the event's type (which names its colour style) and its text.
class TEvent
{
public:
    TEvent(const QString& type, const QString& text) : Type(type), Text(text) {}

    QString Type;
    QString Text;
};

using TEvents = TmplMapVectorContainer<QString, TEvent>;

// The abstract journal reader. It owns the event descriptions of its reader type (decoded records
// keep copies of theirs, so they outlive a replaced reader safely), uses the document's request
// runner without owning it, and decodes the packed device date-time that both device kinds store.
class TCustomLogReader
{
public:
    // Keeps the reader type number (1 bus unit, 2 controller) and the transfer, and loads the
    // event description file (a missing file gives a reader without descriptions).
    TCustomLogReader(int readerType, TDataTransfer* transfer, const QString& eventsFile);
    virtual ~TCustomLogReader();

    TCustomLogReader(const TCustomLogReader&) = delete;
    TCustomLogReader& operator=(const TCustomLogReader&) = delete;

    // The packed device date-time of 8 hex characters: four bytes least significant first,
    // seconds bits 0-5, minutes 6-11, month 12-15, hour 16-20, day 21-25, year - 2000 bits 26-31,
    // each field clamped into its range. A text too short or not hex, or a date that does not
    // exist, gives 1 January 2000 01:01:01.
    virtual QDateTime DecodeDateTime(const QString& text) const;

    // Most records of each journal, device exchanges per record (for the progress bar) and
    // device exchanges of each header read.
    virtual quint16 FireCapacity() const = 0;
    virtual quint16 MainCapacity() const = 0;
    virtual quint16 RequestsPerRecord() const = 0;
    virtual quint16 FireHeaderRequests() const = 0;
    virtual quint16 MainHeaderRequests() const = 0;

    // Reads a journal's header: the newest record's number and its date-time. The cancel flag
    // belongs to the caller and is only read.
    virtual bool ReadFireHeader(quint16& pointer, QDateTime& newest, const bool* cancel) = 0;
    virtual bool ReadMainHeader(quint16& pointer, QDateTime& newest, const bool* cancel) = 0;
    // Reads up to count records newest first from the pointer and appends them to the journal;
    // records read before a failure stay in it.
    virtual bool ReadFireLog(TLog* log, quint16 pointer, const bool* cancel, int count) = 0;
    virtual bool ReadMainLog(TLog* log, quint16 pointer, const bool* cancel, int count) = 0;

    // Appends the descriptions of an event description file: sections "Event_1", "Event_2", ...
    // up to the first missing number, each with "ID" (default "0"), "Text" (default the ID) and
    // "Type" (default "Other"). The file name is found without regard to case in its folder.
    void LoadEvents(const QString& fileName);
    // The first description whose ID equals the code exactly (case and length count), or null.
    TEvent* FindEvent(const QString& code) const;

    int ReaderType() const { return m_readerType; }
    const TEvents& Events() const { return m_events; }
    TDataTransfer* Transfer() const { return m_transfer; }

    // The date-time that a text decodes to when it cannot be decoded.
    static QDateTime FallbackDateTime();

    // The value of a hex text (digits 0-9, a-f, A-F; any other character counts as digit 0).
    static int HexToInt(const QString& hex);
    // The end of every object text of both kinds: the text padded with blanks to 55 characters
    // (a longer one stays whole), then the bracketed tail.
    static QString ObjectTextWithTail(const QString& text, const QString& tail);

private:
    int m_readerType;
    TEvents m_events;
    TDataTransfer* m_transfer; // the document's runner, not owned
};

} // namespace nodilog
