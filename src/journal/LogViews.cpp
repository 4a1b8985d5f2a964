/*
 * Wraps the grid and export helpers with two grid styles that are read once from the data folder.
 * Grids are filled with the main style and exports use the export style.
 */
#include "LogViews.h"

#include "untGridStyle.h"
#include "untJournalGrid.h"

namespace nodilog {

// The file names are appended directly, so "Data/" gives "Data/MainGridStyle.ini"; the folder must
// therefore already end with its separator.
TLogViews::TLogViews(const QString& dataFolder)
    : m_mainStyle(std::make_unique<TGridStyle>(dataFolder + QStringLiteral("MainGridStyle.ini"))),
      m_exportStyle(
          std::make_unique<TGridStyle>(dataFolder + QStringLiteral("ExportGridStyle.ini")))
{
}

TLogViews::~TLogViews() = default;

void TLogViews::Setup(TMultiGrid* grid, TLogKind kind) const
{
    switch (kind) {
    case TLogKind::Fire:
        SetupJournalGrid(grid, TJournalGridKind::Fire);
        break;
    case TLogKind::Main:
        SetupJournalGrid(grid, TJournalGridKind::Main);
        break;
    case TLogKind::Composite:
        SetupJournalGrid(grid, TJournalGridKind::Common);
        break;
    }
}

void TLogViews::Fill(const TLog& log, TMultiGrid* grid, const bool* cancel,
                     const std::function<void()>& step) const
{
    // Filling never uses the export style, so the grids always look as MainGridStyle.ini
    // describes.
    ShowLog(log, grid, cancel, *m_mainStyle, step);
}

void TLogViews::Fit(TMultiGrid* grid) const
{
    FitEventColumn(grid);
}

bool TLogViews::Export(QWidget* parent, const TLog& log, const QString& deviceName,
                       TExportProgress* progress, const TOpenFile& open) const
{
    return ExportLogCommand(parent, log, *m_exportStyle, deviceName, progress, open);
}

} // namespace nodilog
