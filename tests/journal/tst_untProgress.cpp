/*
 * Tests the journal progress window as an operation drives it through its state object. Begin
 * gives the operation, the step count and the cancel flag, and show puts the window up while the
 * main window is disabled. StepIt moves the bar, and close fills the bar and enables the main
 * window again. Cancelling sets the flag, and an exchange error reports through scripted prompts.
 */
#include "Prompts.h"
#include "TestSupport.h"
#include "untProcessCtrl.h"
#include "untProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace nodilog;

using testsupport::findChild;
using State = TJournalProgressState;

namespace {

// Members are built in declaration order, so mainWindow and ctrl exist before form takes them, and
// the child lookups run only after form is constructed; reordering these fields would break that.
class JournalProgressWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { mainWindow.show(); }

    QWidget mainWindow;
    TProcessCtrl ctrl;
    TfrmProgress form{&mainWindow, &ctrl};
    QLabel* readCur = findChild<QLabel>(&form, "imgReadCur");
    QLabel* readAll = findChild<QLabel>(&form, "imgReadAll");
    QProgressBar* bar = findChild<QProgressBar>(&form, "prbProgress");
    QLabel* percent = findChild<QLabel>(&form, "lblPercent");
    QPushButton* cancelButton = findChild<QPushButton>(&form, "btnCancel");
};

} // namespace

TEST_F(JournalProgressWindowTest, EachOperationShowsItsCaptionPictureAndCancel)
{
    EXPECT_EQ(form.objectName(), "frmProgress");
    EXPECT_EQ(cancelButton->text(), "Отмена");
    EXPECT_FALSE(readCur->pixmap().isNull());
    EXPECT_FALSE(readAll->pixmap().isNull());
    struct Case
    {
        int operation;
        QString caption;
        bool cur, all, cancel;
    };
    // The current-read picture goes with headers, visualisation and export, and the all-logs
    // picture goes with log reading; Cancel is enabled only for the two read operations.
    const Case cases[] = {
        {State::opReadHeaders, "Чтение заголовочных данных", true, false, true},
        {State::opReadLogs, "Чтение журналов событий", false, true, true},
        {State::opShowData, "Визуализация данных", true, false, false},
        {State::opExport, "Экспорт журнала событий", true, false, false},
        // Another number hides the pictures and leaves the rest.
        {9, "Экспорт журнала событий", false, false, false},
    };
    bool cancel = false;
    for (const Case& c : cases) {
        // Four steps and no StepIt, so every case expects 0%.
        form.State().Begin(c.operation, 4, &cancel);
        form.show();
        EXPECT_EQ(form.windowTitle(), c.caption) << c.operation;
        EXPECT_EQ(readCur->isVisible(), c.cur) << c.operation;
        EXPECT_EQ(readAll->isVisible(), c.all) << c.operation;
        EXPECT_EQ(cancelButton->isEnabled(), c.cancel) << c.operation;
        EXPECT_EQ(percent->text(), "0%") << c.operation;
        // Closing between cases makes each Begin start from a hidden window.
        form.close();
    }
}

TEST_F(JournalProgressWindowTest, TheBarAndItsPercentageFollowTheSteps)
{
    bool cancel = false;
    form.State().Begin(State::opReadLogs, 400, &cancel);
    form.show();
    EXPECT_FALSE(mainWindow.isEnabled());
    for (int i = 0; i < 100; ++i)
        form.StepIt();
    EXPECT_EQ(bar->maximum(), 400);
    EXPECT_EQ(bar->value(), 100);
    // 100 steps of 400 give 100 * 100 / 400 = 25%.
    EXPECT_EQ(percent->text(), "25%");
    // The operation's end fills the bar and gives the main window back.
    form.close();
    EXPECT_FALSE(form.isVisible());
    // Only 100 steps were taken, yet closing sets the value to the maximum of 400.
    EXPECT_EQ(bar->value(), 400);
    EXPECT_EQ(percent->text(), "100%");
    EXPECT_TRUE(mainWindow.isEnabled());

    // A phase without steps shows 100 %.
    form.State().Begin(State::opShowData, 0, &cancel);
    form.show();
    EXPECT_EQ(percent->text(), "100%");
    // A step past a zero maximum leaves the text at 100%.
    form.StepIt();
    EXPECT_EQ(percent->text(), "100%");
    form.close();
}

TEST_F(JournalProgressWindowTest, CancelRaisesTheOperationsFlagAndClosesTheWindow)
{
    struct Case
    {
        const char* why;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"the button", [&] { cancelButton->click(); }},
        {"Escape", [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        // The flag starts true, so the next check proves that showing the window reset it.
        bool cancel = true;
        form.State().Begin(State::opReadHeaders, 6, &cancel);
        form.show();
        EXPECT_FALSE(cancel) << c.why << ": showing clears the flag";
        EXPECT_FALSE(mainWindow.isEnabled()) << c.why;
        // One step is taken first, so the cancel happens in the middle of an operation.
        form.StepIt();
        c.press();
        EXPECT_TRUE(cancel) << c.why;
        EXPECT_FALSE(form.isVisible()) << c.why;
        EXPECT_TRUE(mainWindow.isEnabled()) << c.why;
        // The state drops its pointer, so the bool, which goes out of scope at the end of each
        // iteration, is no longer referenced.
        EXPECT_EQ(form.State().CancelFlag(), nullptr) << c.why;
    }

    // Escape does nothing while Cancel is disabled.
    bool cancel = false;
    // The first test showed that opShowData disables Cancel.
    form.State().Begin(State::opShowData, 6, &cancel);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(form.isVisible());
    form.close();

    // Shown without a flag, the window has nothing to cancel: the button does nothing.
    form.State().SetOperation(State::opReadLogs);
    form.show();
    cancelButton->click();
    EXPECT_TRUE(form.isVisible());
    // The main window stays disabled even though nothing can be cancelled, until close.
    EXPECT_FALSE(mainWindow.isEnabled());
    form.close();
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(JournalProgressWindowTest, AFailedExchangeShowsItsErrorOverTheMainWindow)
{
    ScriptedPrompts prompts;
    // The guard routes Prompts to the scripted double for this test's scope.
    ScopedPrompts guard(&prompts);
    form.ShowTransferError("Прибор не отвечает");
    // The text is shown with a full stop added.
    EXPECT_EQ(prompts.texts("error"), QStringList{"Прибор не отвечает."});
    EXPECT_EQ(prompts.texts("alert").size(), 1);
    // The test expects the exchange error to leave 4 in the controller's ExitCode.
    EXPECT_EQ(ctrl.ExitCode, 4);
}
