// Fills a typed-cell grid the way the journal reader does (one row added per record, the
// window messages let through after every 20th), shows it and prints the time taken and the
// peak memory of the process.
#include "TMultiGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The record count is read with atoi and defaults to 130000.
    const int records = argc > 1 ? std::atoi(argv[1]) : 130000;

    QElapsedTimer timer;
    timer.start();
    TMultiGrid grid;
    grid.resize(900, 600);
    grid.SetColCount(5);
    // Row 0 holds the titles and row 1 is the first data row. The count stays one row ahead of the
    // rows filled.
    grid.SetRowCount(2);
    grid.SetFixedCols(0);
    grid.SetDefaultRowHeight(18);
    grid.SetAlignmentV(mavCenter);
    grid.SetReadOnly(true);
    grid.SetHideSelection(true);
    grid.SetHideFocus(true);
    grid.SetToolTips(true);
    const char* titles[] = {"#", "Время", "Дата", "Событие", "Объект"};
    for (int c = 0; c < 5; ++c)
        grid.GetCells(c, 0)->SetText(QString::fromUtf8(titles[c]));
    grid.show();
    for (int i = 0; i < records; ++i) {
        const int row = i + 1;
        grid.GetCells(0, row)->SetText(QString::number(row));
        // Minutes and seconds come from the record index: i=3725 gives "12:02:05".
        grid.GetCells(1, row)->SetText(QStringLiteral("12:%1:%2")
                                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                           .arg(i % 60, 2, 10, QLatin1Char('0')));
        grid.GetCells(2, row)->SetText(QStringLiteral("12 дек 2026"));
        grid.GetCells(3, row)->SetText(QStringLiteral("Пожар в зоне %1").arg(i % 250));
        grid.GetCells(4, row)->SetText(QStringLiteral("Извещатель %1.%2").arg(i % 8).arg(i % 127));
        for (int c = 0; c < 5; ++c)
            grid.GetCells(c, row)->SetReadOnly(true);
        grid.SetRowCount(grid.RowCount() + 1);
        // Events are let through at i=0, 20, 40 and so on, as the journal reader does.
        if (i % 20 == 0)
            QApplication::processEvents();
    }
    // Drops the spare row, leaving the header plus records rows, which the exit code checks.
    grid.SetRowCount(grid.RowCount() - 1);
    grid.SetCurrentCell(0, grid.RowCount() - 1);
    QApplication::processEvents();
    grid.repaint();
    // The time covers building, filling and the final repaint of the grid.
    const double seconds = timer.nsecsElapsed() / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("grid-fill: %.2f s\n", seconds);
    // ru_maxrss is read as kilobytes and divided into megabytes.
    std::printf("grid-fill-memory: %ld MB\n", usage.ru_maxrss / 1024);
    return grid.RowCount() == records + 1 ? 0 : 1;
}
