/*
 * Builds journal records and merges journals. Each TLogEvent copies the event description it is
 * given, if any. BuildCompositeLog walks the fire and main journals with one cursor each and
 * copies whichever next record is latest into the composite. It stops when both journals are used
 * up or a cancel is seen.
 */
#include "untLog.h"

#include <memory>
#include <vector>

namespace nodilog {

TLogEvent::TLogEvent(const QString& timeHex, bool invalid, const QString& objectText,
                     const TEvent* event, const QDateTime& dateTime, const QString& addressHex,
                     const QString& codeHex)
    : DateTime(dateTime), ObjectText(objectText), TimeHex(timeHex), AddressHex(addressHex),
      CodeHex(codeHex), Invalid(invalid)
{
    // A null description leaves Event empty, and the export then shows the record's raw code in
    // its place.
    if (event)
        Event = *event;
}

void BuildCompositeLog(TLog& composite, const TLog& fire, const TLog& main, const bool* cancel,
                       const std::function<void()>& step)
{
    const auto cancelled = [cancel] { return cancel && *cancel; };
    composite.Clear();

    // Fire journal first: on equal times its record wins.
    struct Cursor
    {
        const TLog* log;
        int next;
        bool left() const { return next < log->Count(); }
        const TLogEvent* record() const { return log->Item(next); }
    };
    std::vector<Cursor> cursors{{&fire, 0}, {&main, 0}};
    const int total = fire.Count() + main.Count();

    for (int taken = 0; taken < total && !cancelled(); ++taken) {
        Cursor* chosen = nullptr;
        for (Cursor& c : cursors) {
            if (!c.left())
                continue;
            // The strict comparison keeps the earlier cursor, the fire journal's, on equal times.
            // Fire [10, 5] and main [10, 7] give 10 (fire), 10 (main), 7, 5.
            if (!chosen || c.record()->DateTime > chosen->record()->DateTime)
                chosen = &c;
        }
        if (!chosen)
            break;
        composite.Insert(std::make_unique<TLogEvent>(*chosen->record()));
        ++chosen->next;
        if (step)
            step();
    }
}

} // namespace nodilog
