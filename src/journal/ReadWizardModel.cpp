/*
 * Builds what the read wizard shows and clamps what it returns. Prepare fills both journals'
 * status HTML through StatusHtml and sets Maximum through MaximumFor. CountFrom later clamps the
 * field's value against that Maximum, so Prepare must run first for a read's own limit to apply.
 */
#include "ReadWizardModel.h"

#include "DateTimeText.h"

#include <algorithm>

namespace nodilog {

bool TReadWizardModel::IsKnown(const QDateTime& time)
{
    // A date-time of day 0 (30 December 1899, the class library's zero) is no time at all.
    return time.isValid() && time.date() != QDate(1899, 12, 30);
}

QString TReadWizardModel::StatusHtml(const QString& caption, const QDateTime& newest,
                                     const QDateTime& lastRead)
{
    QString colour;
    QString text;
    if (IsKnown(newest)) {
        text = DateTimeText::formatDateTime(QStringLiteral("hh:nn:ss,  dd mmm yyyy"), newest);
        // A journal counts as read only when both times are exactly equal; an invalid lastRead
        // never equals a known newest time, so it shows as not read.
        if (newest == lastRead) {
            colour = QStringLiteral("#000000");
            text += QStringLiteral("<BR>прочитано");
        } else {
            colour = QStringLiteral("#0050FF");
            text += QStringLiteral("<BR>не прочитано");
        }
    } else {
        colour = QStringLiteral("#800020");
        text = QStringLiteral("Не известно");
    }
    return QStringLiteral("<P ALIGN='CENTER'><B><FONT SIZE=+1 COLOR=#000000><U>") + caption +
           QStringLiteral("</U></FONT><BR><BR><FONT COLOR='") + colour + QStringLiteral("'>") +
           text + QStringLiteral("</FONT></B></P>");
}

int TReadWizardModel::MaximumFor(int largestCount)
{
    // A largest count of 0 gives 1, 70000 gives 65535 and 500 stays 500; the result is never below
    // MinCount, which keeps CountFrom's clamp range valid.
    return std::clamp(largestCount, MinCount, FormMaxCount);
}

void TReadWizardModel::Prepare(int largestCount, const QDateTime& fireNewest,
                               const QDateTime& fireLastRead, const QDateTime& mainNewest,
                               const QDateTime& mainLastRead)
{
    FireHtml = StatusHtml(QStringLiteral("Журнал пожаров:"), fireNewest, fireLastRead);
    MainHtml = StatusHtml(QStringLiteral("Основной журнал:"), mainNewest, mainLastRead);
    Maximum = MaximumFor(largestCount);
}

int TReadWizardModel::CountFrom(int value) const
{
    // With Maximum 500, a field value of 0 gives 1 and 900 gives 500.
    return std::clamp(value, MinCount, Maximum);
}

} // namespace nodilog
