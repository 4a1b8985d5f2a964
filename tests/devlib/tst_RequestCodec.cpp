#include "RequestCodec.h"

#include <gtest/gtest.h>

using RequestCodec::AnswerFault;

TEST(RequestCodecLines, FieldsHaveTheirWidthsAndTheLengthIsTheCallers)
{
    const struct
    {
        quint8 command;
        RequestCodec::Address address;
        quint16 index;
        quint8 sub;
        qint64 length;
        const char* data;
        const char* line;
    } cases[] = {
        {RequestCodec::CommandRead, {5, 0, 0}, 0x2420, 3, 18, "", "0105000024200312"},
        {RequestCodec::CommandWrite, {1, 2, 3}, 0x2001, 0, 2, "0102", "02010203200100020102"},
        {RequestCodec::CommandRead, {0xFE, 0xAB, 0x80}, 0x400A, 0xFF, 255, "", "01FEAB80400AFFFF"},
        // An index below 0x1000 keeps its four digits: a shorter one would shift every field
        // after it.
        {RequestCodec::CommandRead, {1, 0, 0}, 0x25, 3, 4, "", "0101000000250304"},
        // The length as the caller gives it; the data unchanged, whatever the length says.
        {RequestCodec::CommandRead, {1, 0, 0}, 0x2623, 3, 256, "", "01010000262303100"},
        {RequestCodec::CommandWrite,
         {1, 0, 0},
         0x2623,
         1,
         2,
         "00101002012C",
         "020100002623010200101002012C"},
        {RequestCodec::CommandWrite, {1, 0, 0}, 0x2623, 1, 0, "", "0201000026230100"},
    };
    for (const auto& c : cases) {
        const QString data = QString::fromLatin1(c.data);
        const QString line =
            RequestCodec::Line(c.command, c.address, c.index, c.sub, c.length, data);
        EXPECT_EQ(line, QLatin1String(c.line));
        // The pieces a builder may use on their own are the same line's.
        EXPECT_EQ(RequestCodec::Prefix(c.command, c.address, c.index), line.left(12));
        EXPECT_EQ(RequestCodec::LengthAndData(c.length, data), line.mid(14));
        EXPECT_EQ(RequestCodec::IndexField(line), line.mid(8, 4));
    }
}

// What the device's answers may look like when something went wrong on the way: every program
// splits them here, so a value is taken only from a whole answer.
TEST(RequestCodecAnswers, TruncatedAndMalformedAnswers)
{
    // Echo of the command and address, index, sub-index, length, data.
    const auto answer = [](const char* index, const char* sub, const char* length,
                           const char* data) {
        return QLatin1String("01010000") + QLatin1String(index) + QLatin1String(sub) +
               QLatin1String(length) + QLatin1String(data);
    };
    const struct
    {
        const char* why;
        QString answer;
        AnswerFault fault;
        quint16 index;
        quint8 sub;
        quint8 length;
        const char* data; // the data taken, or left as it was ("-")
    } cases[] = {
        {"whole", answer("2001", "01", "03", "0102AB"), AnswerFault::None, 0x2001, 1, 3, "0102AB"},
        {"no data asked for", answer("2623", "01", "00", ""), AnswerFault::None, 0x2623, 1, 0, ""},
        {"characters after the data are not read", answer("2001", "01", "02", "0102AB"),
         AnswerFault::None, 0x2001, 1, 2, "0102"},
        {"fields in lower case", answer("abcd", "0f", "01", "ff"), AnswerFault::None, 0xABCD, 15, 1,
         "ff"},

        // The data ends before its length: a byte left out (the emulator's "Cut" fault), a
        // character lost on the line, no data at all.
        {"a byte fewer than the length", answer("2441", "02", "04", "010203"),
         AnswerFault::CutShort, 0x2441, 2, 4, "-"},
        {"a character fewer", answer("2001", "01", "03", "0102A"), AnswerFault::CutShort, 0x2001, 1,
         3, "-"},
        {"the length without its data", answer("2623", "03", "10", ""), AnswerFault::CutShort,
         0x2623, 3, 16, "-"},

        // A field cut short: the fields before it are read, the rest is not.
        {"the length cut short", answer("2001", "01", "0", ""), AnswerFault::Unreadable, 0x2001, 1,
         0, "-"},
        {"no length", answer("2001", "01", "", ""), AnswerFault::Unreadable, 0x2001, 1, 0, "-"},
        {"the sub-index cut short", answer("2001", "0", "", ""), AnswerFault::Unreadable, 0x2001, 0,
         0, "-"},
        {"the index cut short", answer("20", "", "", ""), AnswerFault::Unreadable, 0, 0, 0, "-"},
        {"the echo alone", QStringLiteral("01010000"), AnswerFault::Unreadable, 0, 0, 0, "-"},
        {"empty", QString(), AnswerFault::Unreadable, 0, 0, 0, "-"},

        // A field that is no hexadecimal number of its width, also where a number reader would
        // take a sign, a blank or a prefix.
        {"a letter beyond F", answer("20G1", "01", "01", "05"), AnswerFault::Unreadable, 0, 0, 0,
         "-"},
        {"a prefix in the index", answer("0x21", "01", "01", "05"), AnswerFault::Unreadable, 0, 0,
         0, "-"},
        {"a blank in the sub-index", answer("2001", " 1", "01", "05"), AnswerFault::Unreadable,
         0x2001, 0, 0, "-"},
        {"a sign in the length", answer("2001", "01", "+1", "05"), AnswerFault::Unreadable, 0x2001,
         1, 0, "-"},
        {"a sign in the index", answer("-001", "01", "01", "05"), AnswerFault::Unreadable, 0, 0, 0,
         "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RequestCodec::Answer fields;
        fields.Data = QStringLiteral("-");
        EXPECT_EQ(RequestCodec::Split(c.answer, fields), c.fault);
        EXPECT_EQ(fields.Index, c.index);
        EXPECT_EQ(fields.Sub, c.sub);
        EXPECT_EQ(fields.Length, c.length);
        EXPECT_EQ(fields.Data, QLatin1String(c.data));
    }
}
