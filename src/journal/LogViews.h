#pragma once

// The journal grids and the export as the main window uses them: the grid styles of the data
// folder ("MainGridStyle.ini" for the grids, "ExportGridStyle.ini" for the export), the grids'
// set-up and filling, and the export of a journal to a page.

#include "ReadLogs.h"
#include "untLogExportCommand.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TMultiGrid;

namespace nodilog {

class TGridStyle;
class TLog;

class TLogViews
{
public:
    // Reads the grid styles of the data folder (ending with its separator).
    explicit TLogViews(const QString& dataFolder);
    ~TLogViews();

    // Makes a grid the grid of a journal: columns, header row, fonts; it shows no events.
    void Setup(TMultiGrid* grid, TLogKind kind) const;
    // Fills the grid from the journal, `step` after each row; a cancel leaves it without events.
    void Fill(const TLog& log, TMultiGrid* grid, const bool* cancel,
              const std::function<void()>& step) const;
    // Fits the event column to the grid's width.
    void Fit(TMultiGrid* grid) const;
    // Asks for the file, exports the journal and opens the page (with `open` when given);
    // true when the page was written.
    bool Export(QWidget* parent, const TLog& log, const QString& deviceName,
                TExportProgress* progress, const TOpenFile& open) const;

    const TGridStyle& MainStyle() const { return *m_mainStyle; }
    const TGridStyle& ExportStyle() const { return *m_exportStyle; }

private:
    std::unique_ptr<TGridStyle> m_mainStyle;
    std::unique_ptr<TGridStyle> m_exportStyle;
};

} // namespace nodilog
