// What the parameter frames show of an entry, without a window.

#include "ParameterTexts.h"
#include "TestSupport.h"
#include "untElement.h"

#include <gtest/gtest.h>

using namespace nodiconf::ParameterTexts;

// Each case sets only the object type and data type on a fresh index entry and checks TypeText.
// The first line of the expected text follows the object type, and the part after the line break
// follows the data type.
TEST(ParameterTexts, TypeTextsFollowObjectAndDataType)
{
    struct Case
    {
        quint8 objectType, dataType;
        QString text;
    };
    const Case cases[] = {
        {7, 0x04, "Переменная\nЦелое со знаком (32 бит)"},
        {7, 0x10, "Переменная\nЦелое со знаком (24 бит)"},
        {7, 0x1B, "Переменная\nЦелое без знака (64 бит)"},
        {7, 0x11, "Переменная\nдействительное (64 бит)"},
        {7, 0xF0, "Переменная\nФормула"},
        {8, 0xA0, "Массив\nТаблица аргументов"},
        // A data type without a name adds nothing; an object type without one hides both.
        {9, 0x0E, "Запись"},
        {7, 0x17, "Переменная"},
        {3, 0x07, ""},
        {0, 0x01, "Пустой\nЛогическое"},
    };
    for (const Case& c : cases) {
        TElement e(TElement::KindIndex);
        e.ObjectType = c.objectType;
        e.SetDataType(c.dataType);
        // The quint8 fields are cast to int because a quint8 would stream into the failure message
        // as a character rather than as its number.
        EXPECT_EQ(TypeText(e), c.text) << int(c.objectType) << " " << int(c.dataType);
    }
}

// Each case checks three things on a variable of object type 7: whether the limits panel is shown,
// the caption and text of the limits, and ValueEditLength. Limits are shown as decimal numbers: a
// high limit of "0x10" appears as 16 in "-5 - 16".
TEST(ParameterTexts, LimitsAndEditLengthByKindOfValue)
{
    struct Case
    {
        const char* name;
        quint8 dataType;
        QString low, high, defaultValue, value;
        bool panel;
        QString caption, text;
        int editLength;
    };
    const Case cases[] = {
        {"integer", 0x03, "-5", "0x10", "", "1", true, " Диапазон допустимых значений ", "-5 - 16",
         0},
        {"string", 0x09, "", "8", "", "abc", true, " Максимальная длинна ", "8", 8},
        // An octet string: two hex digits a byte; a longer value already there is never cut.
        {"octets", 0x0A, "", "4", "", "0A0B", true, " Максимальная длинна ", "4", 8},
        {"octets, longer value", 0x0A, "", "2", "", "0A0B0C", true, " Максимальная длинна ", "2",
         6},
        {"string without a size", 0x09, "", "", "", "abc", false, "", "", 0},
        // A formula's limit shows only with a default value.
        {"formula", 0xF0, "", "64", "", "X.a > 1", false, " Максимум лексем ", "31", 0},
        {"formula with default", 0xF0, "", "64", "1 > 0", "", true, " Максимум лексем ", "31", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TElement e(TElement::KindIndex);
        e.ObjectType = 7;
        e.SetDataType(c.dataType);
        // An empty column leaves its setter uncalled rather than setting an empty text, so the
        // entry keeps whatever the constructor gave it.
        if (!c.low.isEmpty())
            e.SetLowLimit(c.low);
        if (!c.high.isEmpty())
            e.SetHighLimit(c.high);
        if (!c.defaultValue.isEmpty())
            e.SetDefaultValue(c.defaultValue);
        e.ParameterValue = c.value;
        EXPECT_EQ(LimitsPanelShown(e), c.panel);
        const Limits limits = LimitsOf(e);
        // Only cases with a caption check the limits' contents. The plain formula case shows that
        // limits.Shown can be true while LimitsPanelShown is false.
        if (!c.caption.isEmpty()) {
            EXPECT_TRUE(limits.Shown);
            EXPECT_EQ(limits.Caption, c.caption);
            EXPECT_EQ(limits.Text, c.text);
        }
        // For the octet string with a high limit of 4, two hex digits a byte give 8 characters.
        // With a high limit of 2 and the 6-character value "0A0B0C", the length is 6 rather than
        // 4.
        EXPECT_EQ(ValueEditLength(e), c.editLength);
    }
}

// The table covers access codes 0 to 6. ReadOnlyValue is true exactly in the cases that read but
// do not write (1 and 6). Code 0 allows neither reading nor writing, yet its value is not
// read-only.
TEST(ParameterTexts, AccessDecidesReadWriteAndEditing)
{
    struct Case
    {
        quint8 access;
        bool read, write, readOnlyValue;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, true}, {2, false, true, false},
        {3, true, true, false},   {4, true, true, false}, {5, true, true, false},
        {6, true, false, true},
    };
    for (const Case& c : cases) {
        // A sub-entry suffices because only AccessType is set before the three checks.
        TElement e(TElement::KindSub);
        e.AccessType = c.access;
        EXPECT_EQ(Readable(e), c.read) << int(c.access);
        EXPECT_EQ(Writable(e), c.write) << int(c.access);
        EXPECT_EQ(ReadOnlyValue(e), c.readOnlyValue) << int(c.access);
    }
}
