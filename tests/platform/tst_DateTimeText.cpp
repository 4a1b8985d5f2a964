/*
 * Checks DateTimeText in both directions: formatting a fixed moment with class-library format
 * letters, and reading date and time text back, where text that does not make a valid value is
 * refused.
 */
#include "DateTimeText.h"

#include <gtest/gtest.h>

TEST(DateTimeText, FormatsWithTheClassLibraryLetters)
{
    // Every field differs, 5 March at 7:08:09.012, so a month printed where a minute belongs, or a
    // day where an hour belongs, would show in the text.
    const QDateTime t(QDate(2026, 3, 5), QTime(7, 8, 9, 12));
    const struct
    {
        const char* format;
        const char* text;
    } cases[] = {
        {"dd/mm/yyyy", "05/03/2026"},
        {"d.m.yy", "5.3.26"},
        {"h:nn:ss", "7:08:09"},
        {"hh:mm:ss", "07:08:09"}, // "mm" right after an hour is minutes
        {"hh:mm", "07:08"},
        {"mm", "03"},
        {"h:n:s.zzz", "7:8:9.012"},
        {"h am/pm", "7 am"},
        {"'Дата' dd", "Дата 05"},
        {"yyyy-mm-dd hh:nn", "2026-03-05 07:08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeText::formatDateTime(QString::fromUtf8(c.format), t),
                  QString::fromUtf8(c.text))
            << c.format;
}

TEST(DateTimeText, ReadsDatesAndTimes)
{
    EXPECT_EQ(DateTimeText::strToDate(QStringLiteral("05/03/2026")), QDate(2026, 3, 5));
    // The two-digit year 26 reads as 2026, and dots or dashes separate the fields as slashes do.
    EXPECT_EQ(DateTimeText::strToDate(QStringLiteral("5.3.26")), QDate(2026, 3, 5));
    EXPECT_EQ(DateTimeText::strToDate(QStringLiteral("5-3-1999")), QDate(1999, 3, 5));
    EXPECT_EQ(DateTimeText::strToDate(QStringLiteral("2026-03-05"), QStringLiteral("yyyy-mm-dd")),
              QDate(2026, 3, 5));
    for (const char* bad : {"", "31/02/2026", "yesterday", "12:00", "1/2"})
        EXPECT_FALSE(DateTimeText::strToDate(QString::fromUtf8(bad))) << bad;

    EXPECT_EQ(DateTimeText::strToTime(QStringLiteral("7:08:09")), QTime(7, 8, 9));
    EXPECT_EQ(DateTimeText::strToTime(QStringLiteral("23:59")), QTime(23, 59));
    // 12 am is midnight, so 12:30 am is 0:30, and the am/pm marker is read in either case.
    EXPECT_EQ(DateTimeText::strToTime(QStringLiteral("12:30 am")), QTime(0, 30));
    EXPECT_EQ(DateTimeText::strToTime(QStringLiteral("1:05 PM")), QTime(13, 5));
    for (const char* bad : {"", "25:00", "7:60", "noon", "05/03/2026"})
        EXPECT_FALSE(DateTimeText::strToTime(QString::fromUtf8(bad))) << bad;
}
