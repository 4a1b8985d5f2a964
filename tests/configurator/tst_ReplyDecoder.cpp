// The decoding of a read's answers into a data sheet: formula code words that name no slot of
// the argument table.

#include "ReplyDecoder.h"
#include "TestSupport.h"
#include "untArgTable.h"
#include "untDictionary.h"
#include "untIndex.h"

using namespace nodiconf;

namespace {

// Answers of the data sheet "datasheet-document-formulas.ini": an argument table of 8 slots
// (0x2100) and two formulas (0x2200, 0x2201).
QString answer(const char* indexSubLength, const QString& data)
{
    return QStringLiteral("01010203") + QString::fromLatin1(indexSubLength) + data;
}

} // namespace

// Operand words beyond the table's slots (a slot past the last one the table may have, or a word
// that is no operand of the table at all) are counted on no slot, when the formula is read and
// when a later read of the table alone counts the references of the formulas held.
TEST(ReplyDecoder, OperandsOutsideTheTableCountOnNoSlot)
{
    const struct
    {
        const char* what;
        const char* firstWord; // of "<word> 0101 003E FFFF": the operand, slot 1, ">", end
        int slotItCouldBeTakenFor;
    } cases[] = {
        {"the slot after the last of 255", "01FF", 255},
        {"a word past every slot", "0205", 5},
        {"the slot after the last of this table", "0108", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDictionary sheet;
        QString error;
        ASSERT_TRUE(
            sheet.LoadFromFile(testsupport::dataFile("datasheet-document-formulas.ini"), &error))
            << error.toStdString();
        ASSERT_EQ(sheet.ArgTable->SlotCount, 8);
        QStringList errors;
        TReplyDecoder decoder(
            sheet,
            [](const QString& text, QString& name) {
                name = QStringLiteral("obj.") + text;
                return true;
            },
            [&errors](const QString& text, const TElement*) { errors << text; });
        const TArgTable& table = *sheet.ArgTable;
        const int before = table.GetArgument(c.slotItCouldBeTakenFor).RefCount;
        const int slot1Before = table.GetArgument(1).RefCount;

        // The formula read: its code names no slot, so it does not decode.
        const QString code = QString::fromLatin1(c.firstWord) + QStringLiteral("0101003EFFFF");
        EXPECT_FALSE(decoder.DecodeReplies({answer("22000108", code)}));
        EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка декодирования формулы")});
        EXPECT_EQ(table.GetArgument(c.slotItCouldBeTakenFor).RefCount, before);
        EXPECT_EQ(table.GetArgument(1).RefCount, slot1Before + 1);

        // A later read of the table alone counts the formulas' operands: slot 1 once (and
        // whatever the other formula holds), the word outside the table nowhere.
        errors.clear();
        EXPECT_TRUE(decoder.DecodeReplies({answer("21000104", QStringLiteral("10000801")),
                                           answer("21000204", QStringLiteral("11000001"))}));
        EXPECT_TRUE(errors.isEmpty());
        int held = 0;
        for (int w : sheet.FindIndex(0x2201)->FormulaCode)
            held += w == 0x100 + c.slotItCouldBeTakenFor;
        EXPECT_EQ(table.GetArgument(c.slotItCouldBeTakenFor).RefCount, held);
        int heldSlot1 = 1;
        for (int w : sheet.FindIndex(0x2201)->FormulaCode)
            heldSlot1 += w == 0x101;
        EXPECT_EQ(table.GetArgument(1).RefCount, heldSlot1);
    }
}
