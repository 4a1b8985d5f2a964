#pragma once

// The journal model: one decoded journal record (TLogEvent), one journal that owns its records
// (TLog), and the merge of the fire and main journals into the composite journal.

#include "untLogReader.h"
#include "untTmplVector.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace nodilog {

// One decoded journal record.
//
// The record keeps its own copy of its event description. A reader's descriptions die with the
// reader, and the reader is replaced whenever the reader type changes while the journals keep
// their records; a copy cannot dangle. The copy is cheap: the texts are shared, not duplicated.
class TLogEvent
{
public:
    // Takes all seven values; the event description (none: null) is copied.
    TLogEvent(const QString& timeHex, bool invalid, const QString& objectText, const TEvent* event,
              const QDateTime& dateTime, const QString& addressHex, const QString& codeHex);
    TLogEvent(const TLogEvent&) = default;
    TLogEvent& operator=(const TLogEvent&) = default;

    // When the event happened (a device's wall-clock time, kept in UTC).
    QDateTime DateTime;
    // The description of the record's code; empty when no description has the code.
    std::optional<TEvent> Event;
    // What the event concerns, as the reader kind builds it.
    QString ObjectText;
    // The record's packed date-time, object bytes and event code as hex digits, as read.
    QString TimeHex;
    QString AddressHex;
    QString CodeHex;
    // The record failed a check of its reader kind.
    bool Invalid = false;
};

// One journal: a named list that owns its records (deleted when cleared or destroyed). The
// records of the fire and main journals stand in reading order, newest first.
class TLog : public TmplVectorContainer<TLogEvent>
{
public:
    explicit TLog(const QString& name) : Name(name) {}

    // Exchanges the records of the two journals; each keeps its name.
    void SwapRecords(TLog& other) { m_items.swap(other.m_items); }

    QString Name;
};

// Clears the composite journal and fills it with copies of the records of the fire and main
// journals, newest first: at each step the latest of the journals' next records is taken, and on
// equal times the fire journal's. Each journal's own order is kept. `step` is called after each
// record taken. A cancel flag that becomes set stops the merge, leaving the records taken so far.
void BuildCompositeLog(TLog& composite, const TLog& fire, const TLog& main, const bool* cancel,
                       const std::function<void()>& step = {});

} // namespace nodilog
