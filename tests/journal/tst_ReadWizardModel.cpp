/*
 * Checks TReadWizardModel, which builds each journal's status block for the read wizard and keeps
 * the count within limits. StatusHtml puts a caption over a coloured status line. The line is
 * "#0050FF" with "не прочитано" when the newest record has no valid last-read time or is newer
 * than it, "#000000" with "прочитано" when the two are equal, and "#800020" with a fixed text when
 * the newest time is missing or unusable. Prepare fills FireHtml and MainHtml the same way and
 * sets Maximum, which CountFrom clamps against.
 */
#include "ReadWizardModel.h"
#include "TestSupport.h"

#include <QLocale>

using namespace nodilog;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Builds the markup the test expects: the caption is underlined, and only the status text takes
// the case's colour.
QString html(const QString& caption, const QString& colour, const QString& text)
{
    return "<P ALIGN='CENTER'><B><FONT SIZE=+1 COLOR=#000000><U>" + caption +
           "</U></FONT><BR><BR><FONT COLOR='" + colour + "'>" + text + "</FONT></B></P>";
}

} // namespace

TEST(ReadWizardModel, TheStatusTellsTheNewestTimeAndWhetherItWasRead)
{
    const QDateTime newest = at(2024, 3, 15, 14, 5, 9);
    // The month by the system's short month names.
    const QString shown =
        "14:05:09,  15 " + QLocale::system().monthName(3, QLocale::ShortFormat) + " 2024";
    struct Case
    {
        const char* why;
        QDateTime newest, lastRead;
        QString colour, text;
    };
    // The record counts as read only when lastRead equals newest; one second older still gives "не
    // прочитано". When the newest time is unknown, lastRead is ignored.
    const Case cases[] = {
        {"a first read: nothing read before", newest, {}, "#0050FF", shown + "<BR>не прочитано"},
        {"read in the last read", newest, newest, "#000000", shown + "<BR>прочитано"},
        {"newer than the last read", newest, newest.addSecs(-1), "#0050FF",
         shown + "<BR>не прочитано"},
        {"a header that gave no time", {}, {}, "#800020", "Не известно"},
        {"no time, whatever was read before", {}, newest, "#800020", "Не известно"},
        {"a time without a whole day",
         QDateTime(QDate(1899, 12, 30), QTime(12, 0), Qt::UTC),
         {},
         "#800020",
         "Не известно"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReadWizardModel::StatusHtml("Журнал пожаров:", c.newest, c.lastRead),
                  html("Журнал пожаров:", c.colour, c.text))
            << c.why;

    TReadWizardModel model;
    // The arguments are largest, the fire journal's newest and last-read times, then the main
    // journal's, the same order AskCount receives them in. So fire here is read and main has no
    // time.
    model.Prepare(500, newest, newest, {}, {});
    EXPECT_EQ(model.FireHtml, html("Журнал пожаров:", "#000000", shown + "<BR>прочитано"));
    EXPECT_EQ(model.MainHtml, html("Основной журнал:", "#800020", "Не известно"));
}

TEST(ReadWizardModel, TheCountStaysWithinItsLimits)
{
    struct Case
    {
        int largest;
        int value;
        int maximum, count;
    };
    // Maximum is largest clamped to 1..65535, and the count is the value clamped to 1..Maximum.
    // For example, 70000 becomes 65535, a largest of 0 gives a Maximum of 1, and values of 0 or -5
    // give a count of 1.
    const Case cases[] = {
        {500, 100, 500, 100},
        {500, 1000, 500, 500},
        {18000, 1000, 18000, 1000},
        {18000, 65535, 18000, 18000},
        {500, 0, 500, 1},
        {500, -5, 500, 1},
        // Limits the form cannot hold are brought into its own.
        {70000, 70000, 65535, 65535},
        {0, 100, 1, 1},
        {1, 7, 1, 1},
    };
    for (const Case& c : cases) {
        TReadWizardModel model;
        model.Prepare(c.largest, {}, {}, {}, {});
        EXPECT_EQ(model.Maximum, c.maximum) << c.largest;
        EXPECT_EQ(model.CountFrom(c.value), c.count) << c.largest << " " << c.value;
    }
}
