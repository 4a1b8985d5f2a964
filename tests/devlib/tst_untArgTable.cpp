/*
 * Checks TArgTable, a table of up to 255 argument slots, each with a text, a reference count and a
 * value. SizeBytes decides how many slots are active, four bytes per slot, and each mutator, Reset
 * and Equals work only on active slots. Allocate shares a slot whose text is equal and already
 * referenced, and otherwise takes the lowest slot without references; Release counts references
 * down until the slot is free again. Assign and Equals copy and compare a whole table, and Equals
 * ignores each slot's Value.
 */
#include "untArgTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The text every free slot carries; the other three are just distinct texts.
const QString kFree = QStringLiteral("00000000");
const QString kA = QStringLiteral("0A01100F");
const QString kB = QStringLiteral("0B020200");
const QString kC = QStringLiteral("0C030300");

void expectFree(const TArgTable::TArgument& a)
{
    EXPECT_EQ(a.Text, kFree);
    EXPECT_EQ(a.RefCount, 0);
    EXPECT_EQ(a.Value, 0);
}

TEST(ArgTable, StartsWithEverySlotFree)
{
    TArgTable t;
    EXPECT_EQ(t.ObjectIndex, 0);
    // By default 1020 bytes give 255 slots at four bytes each.
    EXPECT_EQ(t.SizeBytes, 1020);
    EXPECT_EQ(t.SlotCount, 255);
    for (int s = 0; s < 255; ++s)
        expectFree(t.GetArgument(s));
    EXPECT_TRUE(TArgTable::IsFreeText(kFree));
    // Only the full eight-character free text counts as free; a shorter one or an empty one does
    // not.
    EXPECT_FALSE(TArgTable::IsFreeText(QStringLiteral("0000000")));
    EXPECT_FALSE(TArgTable::IsFreeText(QString()));
}

TEST(ArgTable, SizeGivesTheSlotCountAndNeverWraps)
{
    const struct
    {
        int size;
        int slotCount;
    } cases[] = {{0, 0},      {3, 0},      {8, 2},      {40, 10},    {1018, 254}, {1020, 255},
                 {1023, 255}, {1024, 255}, {1028, 255}, {2048, 255}, {65535, 255}};
    for (const auto& c : cases) {
        TArgTable t;
        t.SetText(0, kA);
        // The slot count is SizeBytes divided by 4, rounded down, and capped at 255: 3 gives 0,
        // 1018 gives 254, and 1024 or 65535 still give 255.
        t.SetSize(quint16(c.size));
        EXPECT_EQ(t.SizeBytes, c.size);
        EXPECT_EQ(t.SlotCount, c.slotCount) << c.size;
        // The slots themselves are not touched.
        t.SetSize(1020);
        EXPECT_EQ(t.GetArgument(0).Text, kA);
    }
}

TEST(ArgTable, EqualTextsShareOneSlotAndFreeItTogether)
{
    TArgTable t;
    int slot = -1;
    ASSERT_TRUE(t.Allocate(kA, slot));
    EXPECT_EQ(slot, 0);
    // An equal, already referenced text adds a reference to slot 0 instead of using a new slot.
    ASSERT_TRUE(t.Allocate(kA, slot));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(t.GetArgument(0).RefCount, 2);
    t.SetValue(0, 42);
    ASSERT_TRUE(t.Allocate(kB, slot));
    EXPECT_EQ(slot, 1);

    t.Release(0);
    EXPECT_EQ(t.GetArgument(0).RefCount, 1);
    EXPECT_EQ(t.GetArgument(0).Text, kA);
    EXPECT_EQ(t.GetArgument(0).Value, 42);
    // The last Release clears the text, the count and the value.
    t.Release(0);
    expectFree(t.GetArgument(0));
    // Releasing a free slot again keeps it free.
    t.Release(0);
    expectFree(t.GetArgument(0));

    // The lowest free slot is taken first.
    ASSERT_TRUE(t.Allocate(kC, slot));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(t.GetArgument(0).Text, kC);
    EXPECT_EQ(t.GetArgument(0).RefCount, 1);
}

TEST(ArgTable, SlotWithoutReferencesIsFreeWhateverItsText)
{
    TArgTable t;
    t.SetText(0, kA);
    t.SetValue(0, 9);
    int slot = -1;
    // Same text but no reference: taken as a free slot, not shared; its value stays.
    ASSERT_TRUE(t.Allocate(kA, slot));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(t.GetArgument(0).RefCount, 1);
    EXPECT_EQ(t.GetArgument(0).Value, 9);
    t.SetText(1, kB);
    // Slot 1 has text but no references, so kC overwrites it.
    ASSERT_TRUE(t.Allocate(kC, slot));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(t.GetArgument(1).Text, kC);
}

TEST(ArgTable, FullTableRefusesANewText)
{
    TArgTable t;
    // Eight bytes give two slots, so a third distinct text does not fit.
    t.SetSize(8);
    int slot = -1;
    ASSERT_TRUE(t.Allocate(kA, slot));
    ASSERT_TRUE(t.Allocate(kB, slot));
    slot = 77;
    // On failure Allocate returns false and leaves the out parameter untouched.
    EXPECT_FALSE(t.Allocate(kC, slot));
    EXPECT_EQ(slot, 77);
    // A text already in the table is still shared.
    ASSERT_TRUE(t.Allocate(kB, slot));
    EXPECT_EQ(slot, 1);
    // Slots beyond the table stay untouched.
    expectFree(t.GetArgument(2));
    t.SetSize(12);
    expectFree(t.GetArgument(2));
}

TEST(ArgTable, SlotsOutsideTheTableChangeNothing)
{
    const struct
    {
        const char* name;
        std::function<void(TArgTable&, int)> op;
    } ops[] = {
        {"SetText", [](TArgTable& t, int s) { t.SetText(s, kA); }},
        {"SetValue", [](TArgTable& t, int s) { t.SetValue(s, 5); }},
        {"SetRefCount", [](TArgTable& t, int s) { t.SetRefCount(s, 3); }},
        {"Release", [](TArgTable& t, int s) { t.Release(s); }},
    };
    for (const auto& op : ops) {
        // With size 40 only slots 0 to 9 are active, so 10 and above, as well as -1, are outside.
        for (int slot : {-1, 10, 11, 254, 255, 256, 1000}) {
            SCOPED_TRACE(std::string(op.name) + " " + std::to_string(slot));
            TArgTable t;
            t.SetSize(40);
            t.SetText(9, kB);
            t.SetRefCount(9, 1);
            TArgTable before;
            before.Assign(t);
            op.op(t, slot);
            // Equals compares only the active part, so the check after it confirms that the hidden
            // slots stayed free.
            EXPECT_TRUE(t.Equals(before));
            t.SetSize(1020);
            for (int s = 10; s < 255; ++s)
                expectFree(t.GetArgument(s));
            expectFree(t.GetArgument(slot));
        }
    }
    TArgTable t;
    for (int slot : {-1, 255, 256})
        expectFree(t.GetArgument(slot));
}

TEST(ArgTable, SetTextKeepsCountAndValue)
{
    TArgTable t;
    t.SetRefCount(3, 2);
    t.SetValue(3, 7);
    t.SetText(3, kA);
    // An empty text is stored as the free text, while the count and value stay.
    t.SetText(3, QString());
    EXPECT_EQ(t.GetArgument(3).Text, kFree);
    EXPECT_EQ(t.GetArgument(3).RefCount, 2);
    EXPECT_EQ(t.GetArgument(3).Value, 7);
}

TEST(ArgTable, ResetFreesOnlyTheSlotsOfTheTable)
{
    TArgTable t;
    for (int s = 0; s < 255; ++s) {
        t.SetText(s, kA);
        t.SetRefCount(s, 1);
        t.SetValue(s, 1);
    }
    t.SetSize(40);
    // Reset clears only slots 0 to 9 of a 40-byte table; slots beyond it keep kA.
    t.Reset();
    t.SetSize(1020);
    for (int s = 0; s < 10; ++s)
        expectFree(t.GetArgument(s));
    for (int s = 10; s < 255; ++s)
        EXPECT_EQ(t.GetArgument(s).Text, kA) << s;
}

TEST(ArgTable, AssignCopiesSizeIndexAndSlots)
{
    TArgTable source;
    source.ObjectIndex = 0x2100;
    source.SetSize(16);
    int slot = 0;
    source.Allocate(kA, slot);
    source.Allocate(kA, slot);
    source.Allocate(kB, slot);
    source.SetValue(1, -3);

    TArgTable copy;
    copy.SetText(200, kC);
    // Assign first resets copy over its own 1020 bytes, which clears slot 200, then takes the
    // source's index, size and slots.
    copy.Assign(source);
    EXPECT_EQ(copy.ObjectIndex, 0x2100);
    EXPECT_EQ(copy.SizeBytes, 16);
    EXPECT_EQ(copy.SlotCount, 4);
    EXPECT_EQ(copy.GetArgument(0).Text, kA);
    EXPECT_EQ(copy.GetArgument(0).RefCount, 2);
    EXPECT_EQ(copy.GetArgument(1).Value, -3);
    EXPECT_TRUE(copy.Equals(source));
    // The old table was reset over its own size first.
    copy.SetSize(1020);
    expectFree(copy.GetArgument(200));
}

TEST(ArgTable, EqualsComparesTheDevicePartOfTheTable)
{
    const struct
    {
        const char* name;
        std::function<void(TArgTable&)> change;
        bool equal;
    } cases[] = {
        {"nothing", [](TArgTable&) {}, true},
        {"emulator value", [](TArgTable& t) { t.SetValue(0, 99); }, true},
        {"slot beyond the table",
         [](TArgTable& t) {
             t.SetSize(1020);
             t.SetText(100, kC);
             // The slot written at 100 is hidden again once the size shrinks back to 40.
             t.SetSize(40);
         },
         true},
        {"text", [](TArgTable& t) { t.SetText(1, kC); }, false},
        {"count", [](TArgTable& t) { t.SetRefCount(0, 5); }, false},
        {"object index", [](TArgTable& t) { t.ObjectIndex = 1; }, false},
        {"size in bytes, same slots", [](TArgTable& t) { t.SetSize(41); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TArgTable a, b;
        for (TArgTable* t : {&a, &b}) {
            t->ObjectIndex = 0x2100;
            t->SetSize(40);
            int slot = 0;
            t->Allocate(kA, slot);
            t->Allocate(kB, slot);
        }
        // Only b changes, and both directions are compared to check that Equals is symmetric; 41
        // bytes still give 10 slots, yet they differ in SizeBytes.
        c.change(b);
        EXPECT_EQ(a.Equals(b), c.equal);
        EXPECT_EQ(b.Equals(a), c.equal);
    }
}

} // namespace
