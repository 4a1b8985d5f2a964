/*
 * Tests the dialog that asks how many of the newest events to read from each journal. It checks
 * the fixed texts and the status labels, which must match the HTML built by
 * TReadWizardModel::StatusHtml. It also checks the count spin edit, whose maximum Prepare sets and
 * whose value carries over between reads, and the buttons and keys that answer the dialog. Execute
 * is modal, so runWizard queues the answer to run inside the dialog's own event loop.
 */
#include "TestSupport.h"
#include "Winspinedit.h"
#include "untReadWizard.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace nodilog;

using testsupport::findChild;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    // UTC makes each case's times fixed instants whatever the machine's zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Runs the wizard with a bus unit's largest count and answers it with `answer` once it is shown.
bool runWizard(TfrmReadWizard& wizard, const std::function<void()>& answer, quint16 largest = 500)
{
    // A zero-delay timer fires only once Execute's modal loop is running; with the wizard as
    // context, the call is dropped if the wizard is destroyed first.
    QTimer::singleShot(0, &wizard, [&wizard, answer] {
        // The answer waits until the window is exposed, so focus and key clicks reach it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        answer();
    });
    // The result is whether the dialog was confirmed; the four time arguments are empty.
    return wizard.Execute(largest, {}, {}, {}, {});
}

} // namespace

TEST(ReadWizard, ShowsItsTextsAsTheyAre)
{
    TfrmReadWizard wizard;
    EXPECT_EQ(wizard.objectName(), "frmReadWizard");
    EXPECT_EQ(wizard.windowTitle(), "Мастер чтения журналов событий");
    EXPECT_EQ(findChild<QGroupBox>(&wizard, "gbxLast")->title(), " Последние события ");
    EXPECT_EQ(findChild<QGroupBox>(&wizard, "GroupBox1")->title(), " Параметры чтения ");
    const QLabel* count = findChild<QLabel>(&wizard, "lblCount");
    EXPECT_EQ(count->text(), "Прочиать следующее количество последних событий из каждого журнала:");
    EXPECT_TRUE(count->font().bold());
    EXPECT_EQ(findChild<QPushButton>(&wizard, "btnOk")->text(), "OK");
    EXPECT_TRUE(findChild<QPushButton>(&wizard, "btnOk")->isDefault());
    EXPECT_EQ(findChild<QPushButton>(&wizard, "btnCancel")->text(), "Отмена");
    EXPECT_EQ(wizard.size(), QSize(625, 215));
}

TEST(ReadWizard, TheStatusLabelsShowTheTimesGiven)
{
    TfrmReadWizard wizard;
    const QDateTime fire = at(2024, 3, 15, 14, 5, 9);
    const QDateTime main = at(2024, 3, 14, 9, 30, 15);
    struct Case
    {
        const char* why;
        QDateTime fireLast, mainNewest, mainLast;
        const char *fireText, *mainText;
    };
    const Case cases[] = {
        {"a first read", {}, main, {}, "не прочитано", "не прочитано"},
        {"a second read without new events", fire, main, main, "прочитано", "прочитано"},
        {"a header read without its time", fire, {}, main, "прочитано", "Не известно"},
    };
    for (const Case& c : cases) {
        // Arguments, as the checks below use them: largest count, fire newest, fire last read,
        // main newest, main last read.
        wizard.Prepare(500, fire, c.fireLast, c.mainNewest, c.mainLast);
        const QString fireHtml = findChild<QLabel>(&wizard, "lmdhtmlFireLast")->text();
        const QString mainHtml = findChild<QLabel>(&wizard, "lmdhtmlMainLast")->text();
        // The labels must match the model's HTML exactly, while the next three checks pin parts of
        // that HTML, so a change to StatusHtml alone is caught too.
        EXPECT_EQ(fireHtml, TReadWizardModel::StatusHtml("Журнал пожаров:", fire, c.fireLast))
            << c.why;
        EXPECT_EQ(mainHtml,
                  TReadWizardModel::StatusHtml("Основной журнал:", c.mainNewest, c.mainLast))
            << c.why;
        // The fire time, 14:05:09, directly follows the end of an opening tag.
        EXPECT_TRUE(fireHtml.contains(QString("'>") + "14:05:09")) << c.why;
        EXPECT_TRUE(fireHtml.contains(QString("<BR>") + c.fireText + "</FONT>")) << c.why;
        // In the third case the main journal has no newest time, so its text is "Не известно".
        EXPECT_TRUE(mainHtml.contains(c.mainText)) << c.why;
    }
}

TEST(ReadWizard, TheCountKeepsItsLimitsAndStaysFromOneReadToTheNext)
{
    TfrmReadWizard wizard;
    TWinSpinEdit* count = findChild<TWinSpinEdit>(&wizard, "wseCount");
    EXPECT_EQ(count->MinValue(), 1);
    EXPECT_EQ(count->MaxValue(), 65535);
    EXPECT_EQ(count->Value(), 100);
    EXPECT_EQ(wizard.Count(), 100);

    // A controller read: 1000 chosen.
    wizard.Prepare(18000, {}, {}, {}, {});
    EXPECT_EQ(count->MaxValue(), 18000);
    count->SetValue(1000);
    EXPECT_EQ(wizard.Count(), 1000);
    // A bus unit read: the 1000 left from the controller becomes 500.
    wizard.Prepare(500, {}, {}, {}, {});
    EXPECT_EQ(count->MaxValue(), 500);
    // The 1000 left from before is clamped to the new maximum of 500.
    EXPECT_EQ(count->Value(), 500);
    EXPECT_EQ(wizard.Count(), 500);
    // 300 chosen stays for the next read.
    count->SetValue(300);
    wizard.Prepare(500, {}, {}, {}, {});
    EXPECT_EQ(wizard.Count(), 300);
    // Typed values beyond the limits are not taken.
    count->setText("9999");
    EXPECT_EQ(wizard.Count(), 500);
    count->setText("0");
    EXPECT_EQ(wizard.Count(), 1);
}

TEST(ReadWizard, TheButtonsAndKeysAnswerIt)
{
    TfrmReadWizard wizard;
    struct Case
    {
        const char* why;
        std::function<void()> answer;
        bool confirmed;
    };
    // Enter and Escape go to the count field, not the dialog, and still confirm or reject it.
    const Case cases[] = {
        {"OK", [&] { wizard.btnOk()->click(); }, true},
        {"Отмена", [&] { wizard.btnCancel()->click(); }, false},
        {"Enter in the count field", [&] { QTest::keyClick(wizard.wseCount(), Qt::Key_Return); },
         true},
        {"Escape", [&] { QTest::keyClick(wizard.wseCount(), Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        bool focused = false;
        const bool confirmed = runWizard(wizard, [&] {
            // The count field has the focus with its text selected, ready to be typed over.
            focused = wizard.wseCount()->hasFocus() && wizard.wseCount()->selectedText() == "100";
            c.answer();
        });
        EXPECT_EQ(confirmed, c.confirmed) << c.why;
        EXPECT_TRUE(focused) << c.why;
    }
    // A count typed and confirmed with Enter is the count read.
    EXPECT_TRUE(runWizard(wizard, [&] {
        // The selected "100" is typed over, so the field holds 250; keypad Enter confirms it as
        // Return did in the table.
        QTest::keyClicks(wizard.wseCount(), "250");
        QTest::keyClick(wizard.wseCount(), Qt::Key_Enter);
    }));
    EXPECT_EQ(wizard.Count(), 250);
}
