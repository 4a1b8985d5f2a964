#pragma once

// The texts and style names by which a journal record is shown, the same in the journal grids
// and in the export.

#include "untLog.h"

#include <QString>
#include <array>

namespace nodilog {

class TLogTexts
{
public:
    // Takes the system's short month names once: a grid or an export of tens of thousands of
    // records formats as many dates.
    TLogTexts();

    // "hh:nn:ss".
    QString Time(const QDateTime& value) const;
    // "dd mmm yyyy", the month by the system's short month names.
    QString Date(const QDateTime& value) const;
    // The short month name (1 to 12; empty for any other number, as an invalid date has).
    const QString& Month(int month) const;

    // The event's text, or "[ " + the event code + " ]" for a record without a description.
    static QString EventText(const TLogEvent& record);
    // The object text, or "[ " + the object bytes + " ]" when it is empty.
    static QString ObjectText(const TLogEvent& record);
    // The event's type, or "Default" for a record without a description.
    static QString StyleName(const TLogEvent& record);
    // "Error" for an invalid record, else "Ok".
    static const QString& IndicatorName(const TLogEvent& record);

private:
    std::array<QString, 12> FMonths;
};

} // namespace nodilog
