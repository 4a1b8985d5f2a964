#pragma once

// What the read wizard shows and asks, without its window: for each journal the time of its
// newest record and whether that record was read before, and how many records to read from each
// journal within its limits.

#include <QDateTime>
#include <QString>

namespace nodilog {

class TReadWizardModel
{
public:
    // The count's limits in the form; a read lowers the maximum to the largest count of the
    // reader kind.
    static constexpr int MinCount = 1;
    static constexpr int FormMaxCount = 65535;
    static constexpr int DefaultCount = 100;

    // The status of a journal as HTML: the caption underlined, then the newest record's time
    // ("hh:nn:ss,  dd mmm yyyy") followed by "прочитано" in black when it equals the time of the
    // last read, or "не прочитано" in blue when it does not; "Не известно" in dark red when no
    // newest time is known (none, or one without a whole day).
    static QString StatusHtml(const QString& caption, const QDateTime& newest,
                              const QDateTime& lastRead);
    // A newest time that the wizard can show.
    static bool IsKnown(const QDateTime& time);
    // The largest count of a read, kept within the form's limits.
    static int MaximumFor(int largestCount);

    // Prepares a showing: both journals' statuses and the maximum of the count.
    void Prepare(int largestCount, const QDateTime& fireNewest, const QDateTime& fireLastRead,
                 const QDateTime& mainNewest, const QDateTime& mainLastRead);

    // The count that a value of the count field asks for: the value within the limits (also
    // when the limits are equal, which the field would take as no limits at all).
    int CountFrom(int value) const;

    QString FireHtml;
    QString MainHtml;
    int Maximum = FormMaxCount;
};

} // namespace nodilog
