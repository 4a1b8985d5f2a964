#pragma once

// The export of a journal as an XHTML page that a browser shows as the grid looked: the
// journal's name, the device, the time of the export, the record count, and one table row per
// record in the colours of the export style.
//
// The page is code page 1251, as its header says. Every text that comes from a journal, a
// device or a style file is escaped, so no text can break the page or put markup into it, and a
// character without a code page 1251 form is written as a character reference, never lost. The
// file is written whole or not at all.

#include "untGridStyle.h"
#include "untLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace nodilog {

// What the export needs of a progress display (the journal reader's progress window shows the
// export's operation, with Cancel disabled).
class TExportProgress
{
public:
    virtual ~TExportProgress() = default;
    // Shows the export with a bar of `maximum` steps. The cancel flag is the export's own and
    // lives until End.
    virtual void Begin(int maximum, bool* cancel) = 0;
    virtual void Step() = 0;
    virtual void End() = 0;
};

// What the page is made of besides the journal.
struct TLogPageInfo
{
    // The device's name; the page has no device heading when it is empty.
    QString DeviceName;
    // The time the page says it was made (invalid: the clock's present time).
    QDateTime Now;
    // How system colours of the style are resolved.
    TSystemColors SystemColors = StandardSystemColors();
};

// One table row of a record (no leading tab, no line break): the row's class is the event's type
// when the style has it, else "Default", in lower case; the first cell's class "indicator ok" or
// "indicator error".
QString ExportEventRow(const TLogEvent& record, const TGridStyle& style);

// The whole page in code page 1251, each line ended by CR LF. `step` is called after each record
// row; when it answers false the page is left unfinished and empty is returned.
QByteArray BuildLogPage(const TLog& log, const TGridStyle& style, const TLogPageInfo& info,
                        const std::function<bool()>& step = {});

enum class TExportResult
{
    Done,
    Cancelled,
    Failed
};

// Builds the page and writes it to the file at once (an existing file is replaced only by a
// complete page). The progress display (optional) gets one step per record and a cancel flag of
// the export's own; a cancel writes nothing. Failed comes with an error text naming the file.
TExportResult ExportLog(const QString& fileName, const TLog& log, const TGridStyle& style,
                        const TLogPageInfo& info, TExportProgress* progress = nullptr,
                        QString* error = nullptr);

} // namespace nodilog
