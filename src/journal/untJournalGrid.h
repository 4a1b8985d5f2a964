#pragma once

// The grids of the three journals: one row per record below the header, coloured by the
// record's event type from the grid style, the record number coloured by its check.

#include "untGridStyle.h"
#include "untLog.h"

#include <functional>

class QPalette;
class TMultiGrid;

namespace nodilog {

class TLogTexts;

enum class TJournalGridKind
{
    Common, // mgdCommonLog, the composite journal
    Fire,   // mgdFireLog
    Main    // mgdMainLog
};

// Makes a typed-cell grid one of the journal grids: its object name, 5 columns with their
// widths (the number, time and date columns wider where the font needs it for their texts), the
// header row "#", "Время", "Дата", "Событие", "Объект", no fixed column, rows of 18 pixels, the
// window colour, cells centred vertically with indents of 2, read-only, selection and focus hidden,
// tool tips on, Courier of 13 pixels (bold in the composite journal's grid), and whole-row
// selection in the fire and main journals' grids. It then shows no rows.
void SetupJournalGrid(TMultiGrid* grid, TJournalGridKind kind);

// One empty row in window text colour on the window colour: a grid that no read has filled.
void ShowNoRows(TMultiGrid* grid);
// That row with "Нет событий" in the event column: a read that found no events.
void ShowNoEvents(TMultiGrid* grid);

// Writes a record into a row that exists: every cell read-only in the colours of the record's
// event type (its "Default" colours without a description), the number cell in the "Ok" or
// "Error" colours; number, time, date, event text and object text.
void ShowEventRow(const TLogEvent& record, TMultiGrid* grid, int row, const TGridStyle& style);
void ShowEventRow(const TLogEvent& record, TMultiGrid* grid, int row, const TGridStyle& style,
                  const TLogTexts& texts, const TSystemColors& colors);

// Fills the grid with the journal, one row per record, calling `step` after each and letting
// the window messages through after every 20th. A cancel (the flag read, never written; none:
// no cancel) leaves "Нет событий"; false then.
bool ShowLog(const TLog& log, TMultiGrid* grid, const bool* cancel, const TGridStyle& style,
             const std::function<void()>& step = {});

// Widens or narrows the event column so the columns fill the grid's client width, never below
// its width as made.
void FitEventColumn(TMultiGrid* grid);

// The system colours as the program's palette shows them (where the palette has a role for one).
TSystemColors SystemColorsOf(const QPalette& palette);

} // namespace nodilog
