#include "LogViews.h"

#include "Prompts.h"
#include "SafeWrite.h"
#include "TMultiCell.h"
#include "TMultiGrid.h"
#include "untLog.h"

#include <algorithm>

namespace nodilog {

// A plain grid and a plain page until the styled journal grids and their export are part of the
// journal library.

namespace {

const QStringList& headers()
{
    static const QStringList h{"#", "Время", "Дата", "Событие", "Объект"};
    return h;
}

QString eventText(const TLogEvent& r)
{
    return r.Event ? r.Event->Text : QStringLiteral("[ ") + r.CodeHex + QStringLiteral(" ]");
}

QString objectText(const TLogEvent& r)
{
    return r.ObjectText.isEmpty() ? QStringLiteral("[ ") + r.AddressHex + QStringLiteral(" ]")
                                  : r.ObjectText;
}

void setText(TMultiGrid* grid, int col, int row, const QString& text)
{
    grid->GetCells(col, row)->SetText(text);
}

void showNoEvents(TMultiGrid* grid)
{
    grid->SetRowCount(2);
    for (int c = 0; c < grid->ColCount(); ++c)
        setText(grid, c, 1, QString());
    setText(grid, 3, 1, QStringLiteral("Нет событий"));
}

} // namespace

TLogViews::TLogViews(const QString& dataFolder) : m_dataFolder(dataFolder) {}

TLogViews::~TLogViews() = default;

void TLogViews::Setup(TMultiGrid* grid, TLogKind) const
{
    grid->SetColCount(5);
    grid->SetRowCount(2);
    grid->SetFixedCols(0);
    grid->SetDefaultRowHeight(18);
    grid->SetReadOnly(true);
    const int widths[] = {40, 74, 77, 237, 370};
    for (int c = 0; c < 5; ++c) {
        grid->SetColWidths(c, widths[c]);
        setText(grid, c, 0, headers().at(c));
    }
    showNoEvents(grid);
}

void TLogViews::Fill(const TLog& log, TMultiGrid* grid, const bool* cancel,
                     const std::function<void()>& step) const
{
    if (log.Count() == 0) {
        showNoEvents(grid);
        return;
    }
    grid->SetRowCount(log.Count() + 1);
    for (int i = 0; i < log.Count(); ++i) {
        if (cancel && *cancel) {
            showNoEvents(grid);
            return;
        }
        const TLogEvent& r = *log.Item(i);
        const int row = i + 1;
        setText(grid, 0, row, QString::number(row));
        setText(grid, 1, row, r.DateTime.toString(QStringLiteral("hh:mm:ss")));
        setText(grid, 2, row, r.DateTime.toString(QStringLiteral("dd.MM.yyyy")));
        setText(grid, 3, row, eventText(r));
        setText(grid, 4, row, objectText(r));
        if (step)
            step();
    }
}

void TLogViews::Fit(TMultiGrid* grid) const
{
    int others = 0;
    for (int c = 0; c < grid->ColCount(); ++c)
        if (c != 3)
            others += grid->ColWidths(c);
    grid->SetColWidths(3, std::max(237, grid->viewport()->width() - others - 1));
}

bool TLogViews::Export(QWidget* parent, const TLog& log, const QString& deviceName) const
{
    const QString file =
        Prompts::instance().saveFile(parent, QStringLiteral("Экспорт журнала событий"), QString(),
                                     QStringLiteral("Веб-страница (*.html)"));
    if (file.isEmpty())
        return false;
    QString page = QStringLiteral("<html><body><h2>%1</h2><h3>%2</h3><table>\n")
                       .arg(deviceName.toHtmlEscaped(), log.Name.toHtmlEscaped());
    for (int i = 0; i < log.Count(); ++i) {
        const TLogEvent& r = *log.Item(i);
        page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                    .arg(r.DateTime.toString(QStringLiteral("hh:mm:ss dd.MM.yyyy")),
                         eventText(r).toHtmlEscaped(), objectText(r).toHtmlEscaped());
    }
    page += QStringLiteral("</table></body></html>\n");
    QString error;
    if (!writeFileAtomic(file, page.toUtf8(), &error)) {
        Prompts::instance().error(parent,
                                  QStringLiteral("Не удается экспортировать журнал событий"));
        return false;
    }
    return true;
}

} // namespace nodilog
