/*
 * Runs TWinSpinEdit through gtest and QTest: its starting state, its size and button layout, how
 * SetValue bends a value to the limits, step and wrap, and how arrow keys, buttons, the minus key,
 * typing, paste, read-only and focus change the value and the text. The helper setUp walks an edit
 * from any earlier limits to new ones in an order its setters accept. The SpinEditTest fixture
 * keeps one shown, focused edit, so loop cases reuse it and rely on setUp to reset its limits.
 * SettleText is asked the way a dialog's OK would ask it, both after typing and after the focus
 * leaves.
 */
#include "TestSupport.h"
#include "Winspinedit.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <limits>

namespace {

// The 32-bit ends, used to check that an edit without limits saturates there instead of
// overflowing.
constexpr int int32Max = std::numeric_limits<int>::max();
constexpr int int32Min = std::numeric_limits<int>::min();

// The limits for one case, in brace order min, max, increment, wrap, isSigned; min equal to max
// means the edit has no limits.
struct Limits
{
    int min;
    int max;
    int increment;
    bool wrap;
    bool isSigned;
};

// Gives a spin edit the given limits from whatever limits it had, in the order the edit
// accepts them.
void setUp(TWinSpinEdit& e, const Limits& l)
{
    // Order matters because the setters refuse impossible limits: signed first so a negative
    // minimum is allowed, minimum at int32Min so the new maximum is never below it, then the real
    // minimum, and signedness last, since going unsigned clears negative limits.
    e.SetSigned(true);
    e.SetMinValue(int32Min);
    e.SetMaxValue(l.max);
    e.SetMinValue(l.min);
    e.SetSigned(l.isSigned);
    e.SetIncrement(l.increment);
    e.SetWrap(l.wrap);
}

class SpinEditTest : public ::testing::Test
{
protected:
    // The edit must be shown, active and focused before QTest key clicks reach it; the test stops
    // if the window never becomes active.
    void SetUp() override
    {
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    }
    // One edit serves every case of a looped test, so each case sets its limits again instead of
    // starting fresh.
    TWinSpinEdit edit;
};

} // namespace

TEST(SpinEdit, StartsAsTheClassLibraryMakesIt)
{
    TWinSpinEdit e;
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    EXPECT_EQ(e.Value(), 0);
    EXPECT_EQ(e.MinValue(), 0);
    EXPECT_EQ(e.MaxValue(), 0);
    EXPECT_EQ(e.Increment(), 1);
    EXPECT_TRUE(e.Signed());
    EXPECT_FALSE(e.Wrap());
    EXPECT_TRUE(e.ArrowKeys());
    EXPECT_TRUE(e.EditorEnabled());
    // The size hint is never lower than GetMinHeight.
    EXPECT_GE(e.sizeHint().height(), e.GetMinHeight());
}

TEST(SpinEdit, KeepsItsLeastHeightAndItsButtonsAtTheRightEdge)
{
    TWinSpinEdit e;
    e.show();
    // With AutoSize on, a height below GetMinHeight is raised to it.
    e.resize(120, 5);
    EXPECT_EQ(e.height(), e.GetMinHeight());
    e.resize(120, 40);
    const QRect buttons = e.upDown()->geometry();
    EXPECT_EQ(buttons.right(), e.width() - 1);
    EXPECT_EQ(buttons.height(), 40);
    // The text keeps clear of the buttons by their width plus two pixels.
    EXPECT_EQ(e.textMargins().right(), buttons.width() + 2);

    // Once AutoSize is off, the same small height is kept.
    e.SetAutoSize(false);
    e.resize(120, 5);
    EXPECT_EQ(e.height(), 5);
}

TEST(SpinEdit, SetValueKeepsLimitsStepsAndWrap)
{
    // start stays 0 unless a case sets it, and then SetValue(start) runs before the value under
    // test.
    const struct
    {
        Limits limits;
        qint64 value;
        int expected;
        int start = 0;
    } cases[] = {
        {{0, 255, 1, true, true}, 256, 0},
        {{0, 255, 1, true, true}, -1, 255},
        {{0, 255, 1, false, true}, 256, 255},
        {{0, 255, 1, false, true}, -1, 0},
        {{1, 1, 1, false, true}, 7, 7}, // equal limits are no limits
        {{0, 100, 5, false, true}, 23, 20},
        {{0, 100, 5, false, true}, 100, 100},
        {{-10, 10, 3, false, true}, 0, -1}, // steps count from MinValue
        // No limits: the value saturates at the 32-bit range instead of overflowing.
        {{0, 0, 1, false, true}, qint64(int32Max) + 1, int32Max},
        {{0, 0, 1, false, true}, qint64(int32Min) - 1, int32Min},
        {{0, 0, 1, false, true}, qint64(1) << 40, int32Max},
        {{0, 0, 7, false, true}, qint64(int32Max) + 100, int32Max - int32Max % 7},
        // On an unsigned edit a value below the minimum wraps like any other.
        {{0, 255, 1, true, false}, -1, 255},
        {{0, 255, 1, false, false}, -1, 0},
        // Without limits an unsigned edit keeps its value instead of taking a negative one.
        {{0, 0, 1, false, false}, -5, 0},
        {{0, 0, 1, false, false}, -5, 9, 9},
        {{0, 0, 3, false, false}, -1, 6, 6},
    };
    for (const auto& c : cases) {
        TWinSpinEdit e;
        setUp(e, c.limits);
        if (c.start != 0) {
            e.SetValue(c.start);
            ASSERT_EQ(e.Value(), c.start);
        }
        // Worked examples from the table: on 0..255 with wrap, 256 becomes 0 and -1 becomes 255,
        // and without wrap they clamp; on -10..10 with step 3 the allowed values are -10, -7, -4,
        // -1, 2, so 0 rounds down to -1; on 0..100 with step 5, 23 becomes 20.
        e.SetValue(c.value);
        EXPECT_EQ(e.Value(), c.expected)
            << c.limits.min << ".." << c.limits.max << " step " << c.limits.increment << " value "
            << c.value << " from " << c.start;
        // The text shown always follows the value that was kept.
        EXPECT_EQ(e.text(), QString::number(c.expected));
    }
}

TEST_F(SpinEditTest, ArrowKeysAndButtonsStepWithinTheLimits)
{
    enum Action
    {
        keyUp,
        keyDown,
        buttonUp,
        buttonDown
    };
    // Each case sets a start value, does one key press or button click, then checks the value and
    // the text.
    const struct
    {
        Limits limits;
        int start;
        Action action;
        int expected;
    } cases[] = {
        {{0, 255, 1, true, true}, 255, keyUp, 0},
        {{0, 255, 1, true, true}, 0, keyDown, 255},
        {{0, 255, 1, true, true}, 255, buttonUp, 0},
        {{0, 255, 1, true, true}, 0, buttonDown, 255},
        {{0, 255, 1, false, true}, 255, keyUp, 255},
        {{0, 255, 1, false, true}, 0, buttonDown, 0},
        {{0, 255, 10, false, true}, 40, keyUp, 50},
        // An unsigned edit wraps from its minimum to its maximum too.
        {{0, 10, 1, true, false}, 0, keyDown, 10},
        {{0, 10, 1, true, false}, 0, buttonDown, 10},
        {{0, 10, 1, true, false}, 10, buttonUp, 0},
        {{0, 0, 1, false, false}, 0, buttonDown, 0},
        // No overflow at the ends of the 32-bit range.
        {{0, 0, 1, false, true}, int32Max, keyUp, int32Max},
        {{0, 0, 1, false, true}, int32Min, keyDown, int32Min},
        {{0, 0, 1000, false, true}, -2147483000, buttonDown, -2147483000}, // the last step
    };
    for (const auto& c : cases) {
        // The shared edit is given the case's limits again, because an earlier case may have left
        // other limits.
        setUp(edit, c.limits);
        // A step at the edge of the 32-bit range stays put: from -2147483000 a step of 1000 would
        // pass int32Min, so the value does not change and is not clamped to int32Min.
        edit.SetValue(c.start);
        ASSERT_EQ(edit.Value(), c.start);
        switch (c.action) {
        case keyUp:
            QTest::keyClick(&edit, Qt::Key_Up);
            break;
        case keyDown:
            QTest::keyClick(&edit, Qt::Key_Down);
            break;
        case buttonUp:
            QTest::mouseClick(edit.upDown()->upButton(), Qt::LeftButton);
            break;
        case buttonDown:
            QTest::mouseClick(edit.upDown()->downButton(), Qt::LeftButton);
            break;
        }
        EXPECT_EQ(edit.Value(), c.expected)
            << c.limits.min << ".." << c.limits.max << " from " << c.start << " action " << c.action
            << (c.limits.isSigned ? " signed" : " unsigned");
        EXPECT_EQ(edit.text(), QString::number(c.expected));
    }
}

TEST_F(SpinEditTest, ArrowKeysCanBeSwitchedOff)
{
    // Only the keyboard is switched off; the up button still steps, from 5 to 6 with the default
    // increment of 1.
    edit.SetArrowKeys(false);
    edit.SetValue(5);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 5);
    QTest::mouseClick(edit.upDown()->upButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), 6);
}

TEST_F(SpinEditTest, MinusNegatesOnlyASignedEdit)
{
    const struct
    {
        bool isSigned;
        int start;
        int expected;
    } cases[] = {
        {true, 12, -12},
        {true, -12, 12},
        {true, int32Min, int32Max}, // negating the smallest value saturates
        {false, 12, 12},
    };
    for (const auto& c : cases) {
        // The edit is made signed before SetValue so that negative starts are accepted, then set
        // to the case's signedness.
        edit.SetSigned(true);
        edit.SetValue(c.start);
        edit.SetSigned(c.isSigned);
        // Minus negates a signed value, so 12 becomes -12; int32Min has no positive partner and
        // saturates at int32Max.
        QTest::keyClick(&edit, Qt::Key_Minus);
        EXPECT_EQ(edit.Value(), c.expected) << c.start;
        EXPECT_EQ(edit.text(), QString::number(c.expected));
    }
}

TEST_F(SpinEditTest, TypingTakesDigitsOnly)
{
    QSignalSpy changes(&edit, &TWinSpinEdit::OnChange);
    edit.selectAll();
    // Letters and the dot are swallowed, so only 4 and 2 are inserted, and every accepted digit
    // fires OnChange.
    QTest::keyClicks(&edit, QStringLiteral("4a2b."));
    EXPECT_EQ(edit.text(), QStringLiteral("42"));
    EXPECT_EQ(edit.Value(), 42);
    EXPECT_GE(changes.count(), 2);
    // Backspace removes the 2, and the value follows the text at once, so it becomes 4.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Value(), 4);
}

TEST_F(SpinEditTest, TypedValueIsCheckedAndShownOnEnterOrLeaving)
{
    // The maximum is set first, because a minimum of 10 above the default maximum of 0 would be
    // refused.
    edit.SetMaxValue(100);
    edit.SetMinValue(10);
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("150"));
    // While typing the text stays as typed.
    EXPECT_EQ(edit.text(), QStringLiteral("150"));
    // While typing, the value is already clamped to 100 even though the text still reads 150.
    EXPECT_EQ(edit.Value(), 100);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));

    // A text that is no number (as a paste or the program may leave) gives way to the value.
    edit.setText(QStringLiteral("abc"));
    EXPECT_EQ(edit.Value(), 100);
    // Enter, like Return, replaces text that is not a number with the current value.
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    edit.setText(QStringLiteral("x y"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Losing the focus also puts the value back as the text.
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
}

TEST_F(SpinEditTest, SettlingTellsWhetherTheValueShownIsTheOneTyped)
{
    // What a dialog's OK asks before it takes the value: the text is settled as on leaving, and
    // the answer is false when the user typed something else than what is now shown.
    struct Case
    {
        const char* what;
        Limits limits;
        const char* typed; // after the text is selected; "" clears it
        bool settled;
        const char* shown;
    };
    const Case cases[] = {
        {"in range", {0, 64, 1, true, false}, "7", true, "7"},
        {"leading zero", {0, 64, 1, true, false}, "07", true, "07"},
        {"above, wrapped to the least", {0, 64, 1, true, false}, "65", false, "0"},
        {"above, held at the most", {1, 10, 1, false, false}, "300", false, "10"},
        {"below, held at the least", {10, 100, 1, false, false}, "5", false, "10"},
        {"off the step", {0, 100, 5, false, false}, "23", false, "20"},
        {"cleared", {0, 64, 1, true, false}, "", false, "3"},
        {"no limits, beyond 32 bits", {0, 0, 1, false, false}, "99999999999", false, "999999999"},
    };
    for (const Case& c : cases) {
        setUp(edit, c.limits);
        // Every case starts from a value of 3, so clearing the text falls back to 3.
        edit.SetValue(3);
        edit.setFocus();
        edit.selectAll();
        if (*c.typed)
            QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(&edit, Qt::Key_Backspace);
        // SettleText is false whenever the typed text could not be kept, whether it wrapped,
        // clamped, rounded to the step, was cleared or was too long; leading zeros pass and stay
        // shown.
        EXPECT_EQ(edit.SettleText(), c.settled) << c.what;
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.what;
        // Once shown, the value is the user's to take.
        EXPECT_TRUE(edit.SettleText()) << c.what;
    }

    // Values set by the program or by a step were never typed.
    setUp(edit, {0, 64, 1, true, false});
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("65"));
    // Typing 65 wraps the value to 0, and Up steps to 1; the step replaces the typed text, so
    // nothing is left to report.
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_TRUE(edit.SettleText());
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    // With wrap on 0..64, 99 goes to the minimum 0 and not to 99 modulo the range; a value set by
    // the program also settles as true.
    edit.SetValue(99);
    EXPECT_TRUE(edit.SettleText());
    EXPECT_EQ(edit.text(), QStringLiteral("0"));

    // Leaving the edit shows the value at once, yet the next settling still tells that it is
    // not the one typed: an OK button takes the focus before its click.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("70"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    // The text was already corrected when the focus left, yet the first SettleText afterwards
    // still reports that 70 was not kept.
    EXPECT_FALSE(edit.SettleText());
}

TEST_F(SpinEditTest, NegativePasteOnAnUnsignedEditIsUndone)
{
    edit.SetSigned(false);
    edit.SetValue(7);
    QApplication::clipboard()->setText(QStringLiteral("-5"));
    edit.selectAll();
    // On an unsigned edit a negative paste is rejected and the old text and value come back.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    EXPECT_EQ(edit.Value(), 7);

    // A signed edit takes it.
    edit.SetSigned(true);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Value(), -5);
}

TEST_F(SpinEditTest, CutAndPasteNeedAnEnabledWritableEditor)
{
    QApplication::clipboard()->setText(QStringLiteral("55"));
    edit.SetValue(3);
    edit.SetEditorEnabled(false);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Value(), 3);
    // With the editor off, paste changes nothing and cut leaves the text in place.
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("3"));
    edit.SetEditorEnabled(true);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Value(), 55);
}

TEST_F(SpinEditTest, ReadOnlyEditIgnoresKeysAndButtonsButReportsClicks)
{
    edit.SetValue(5);
    edit.setReadOnly(true);
    QSignalSpy clicks(&edit, &TWinSpinEdit::OnBtnClick);
    int keys = 0;
    // The OnKeyDown handler counts the keys that reach it; a read-only edit passes none on.
    QObject::connect(&edit, &TWinSpinEdit::OnKeyDown, [&](int&, Qt::KeyboardModifiers) { ++keys; });
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Minus);
    QTest::keyClicks(&edit, QStringLiteral("9"));
    QTest::mouseClick(edit.upDown()->upButton(), Qt::LeftButton);
    QTest::mouseClick(edit.upDown()->downButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), 5);
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    EXPECT_EQ(keys, 0);
    ASSERT_EQ(clicks.count(), 2);
    // Button clicks are still reported, up as btNext and down as btPrev, though the value stays 5.
    EXPECT_EQ(clicks.at(0).at(0).value<TUDBtnType>(), TUDBtnType::btNext);
    EXPECT_EQ(clicks.at(1).at(0).value<TUDBtnType>(), TUDBtnType::btPrev);
}

TEST(SpinEdit, LimitSettersRefuseWhatCannotBe)
{
    TWinSpinEdit e;
    e.SetMaxValue(5);
    // A minimum above the maximum is refused, so the minimum stays 0.
    e.SetMinValue(10); // above the maximum
    EXPECT_EQ(e.MinValue(), 0);
    EXPECT_EQ(e.MaxValue(), 5);

    e.SetValue(4);
    // Lowering the maximum below the value pulls the value down to it, from 4 to 3.
    e.SetMaxValue(3); // the value follows the new maximum
    EXPECT_EQ(e.Value(), 3);
    e.SetMinValue(2);
    e.SetValue(2);
    // A maximum below the minimum of 2 is refused and 3 is kept.
    e.SetMaxValue(1); // below the minimum
    EXPECT_EQ(e.MaxValue(), 3);

    TWinSpinEdit u;
    u.SetSigned(false);
    // An unsigned edit refuses negative limits, so both stay 0.
    u.SetMaxValue(-1);
    u.SetMinValue(-1);
    EXPECT_EQ(u.MaxValue(), 0);
    EXPECT_EQ(u.MinValue(), 0);
}

TEST(SpinEdit, MakingAnEditUnsignedClearsNegativeLimitsAndValue)
{
    TWinSpinEdit e;
    e.SetMaxValue(10);
    e.SetMinValue(-10);
    e.SetValue(-3);
    // Going unsigned raises the negative minimum and the negative value to 0 and keeps the
    // positive maximum.
    e.SetSigned(false);
    EXPECT_EQ(e.MinValue(), 0);
    EXPECT_EQ(e.MaxValue(), 10);
    EXPECT_EQ(e.Value(), 0);
    EXPECT_FALSE(e.Signed());
}

TEST_F(SpinEditTest, ZeroIncrementKeepsTheValue)
{
    edit.SetValue(8);
    // With an increment of 0, steps do nothing and SetValue(20) is refused, so the value stays 8.
    edit.SetIncrement(0);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 8);
    edit.SetValue(20);
    EXPECT_EQ(edit.Value(), 8);
    // A typed change cannot be taken either and is undone.
    edit.end(false);
    // The cursor goes to the end and 1 is typed, which would give 81; that change is undone too.
    QTest::keyClicks(&edit, QStringLiteral("1"));
    EXPECT_EQ(edit.text(), QStringLiteral("8"));
    EXPECT_EQ(edit.Value(), 8);
}

TEST_F(SpinEditTest, FocusSelectsTheTextAndLeavingReports)
{
    QSignalSpy enter(&edit, &TWinSpinEdit::OnEnter);
    QSignalSpy exit(&edit, &TWinSpinEdit::OnExit);
    edit.SetValue(123);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Moving activation to another window fires OnExit exactly once.
    EXPECT_EQ(exit.count(), 1);
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    EXPECT_GE(enter.count(), 1);
    // With AutoSelect, which is on by default, getting the focus selects the whole text.
    EXPECT_EQ(edit.selectedText(), QStringLiteral("123"));

    // Without AutoSelect nothing is selected, however the focus comes (the line edit itself
    // selects all when it comes by the keyboard).
    edit.SetAutoSelect(false);
    // Both a programmatic focus and a Tab focus are tried, since the line edit itself selects all
    // on keyboard focus.
    for (const Qt::FocusReason reason : {Qt::OtherFocusReason, Qt::TabFocusReason}) {
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        edit.deselect();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        // The focus is cleared first so that setFocus really arrives with the reason under test.
        edit.clearFocus();
        edit.setFocus(reason);
        ASSERT_TRUE(edit.hasFocus());
        EXPECT_EQ(edit.selectedText(), QString()) << reason;
    }
}

TEST_F(SpinEditTest, KeysReachTheKeyPressAndKeyUpHandlers)
{
    QSignalSpy press(&edit, &TWinSpinEdit::OnKeyPress);
    QSignalSpy up(&edit, &TWinSpinEdit::OnKeyUp);
    edit.SetValue(0);
    QTest::keyClick(&edit, Qt::Key_4, Qt::NoModifier);
    QTest::keyClick(&edit, Qt::Key_A, Qt::NoModifier); // swallowed by the edit, seen by handlers
    ASSERT_EQ(press.count(), 2);
    EXPECT_EQ(press.at(0).at(0).value<QChar>(), QLatin1Char('4'));
    // OnKeyPress carries the typed character, so an unmodified A arrives as lowercase a, while
    // OnKeyUp carries the key code.
    EXPECT_EQ(press.at(1).at(0).value<QChar>(), QLatin1Char('a'));
    ASSERT_EQ(up.count(), 2);
    EXPECT_EQ(up.at(0).at(0).toInt(), int(Qt::Key_4));
    EXPECT_EQ(edit.Value(), 4);
}
