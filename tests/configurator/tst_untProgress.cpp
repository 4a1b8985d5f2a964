/*
 * Checks the device progress window: its pictures, captions and Cancel button per operation and
 * phase, its percentages, and how it blocks and frees the main window during a run. The fixture
 * starts a device emulator, opens a TConnection to it and wires a Runner, which sends request
 * lines over the link, to the window's TProgressState. Each operation() opens a TProgressRun scope
 * around the Runner, so the run ends only when that scope closes. Faults set on the emulator make
 * answers slow or absent, and ScriptedPrompts records the message boxes the run would show.
 */
#include "DevSim.h"
#include "DeviceProgress.h"
#include "EmulatorTest.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untProcessCtrl.h"
#include "untProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace nodiconf;

using devsim::Address;
using devsim::DevSim;
using devsim::Faults;
using devsim::Simulator;
using testsupport::findChild;

namespace {

// The link's error text for a device that does not answer; the failure test expects it wrapped by
// Prompts::errorText in the error box.
const QString noAnswer = QStringLiteral("Прибор не отвечает");

// Reads of three objects of controller 1.
const QStringList threeLines{"0101000020010103", "0101000020020002", "0101000020030001"};

// The configurator's request runner in its shared shape: open the port when it is closed, send
// the lines one by one while none failed and the cancel flag is clear, the progress callback
// after each line, the error callback with the link's text on a failure (the port stays open).
struct Runner
{
    // Not owned: the fixture's link, which it keeps open between runs.
    TConnection& link;
    std::function<void()> OnProgress;
    std::function<void(const QString&)> OnError;
    // Counts lines handed to SendRequest, including a line that failed or was cancelled while
    // awaiting its answer; tests reset it between operations.
    int sent = 0;

    bool Run(const QStringList& lines, const bool* cancel)
    {
        // An already open port is not opened again, so a port left open by a failed run is reused;
        // a failed open returns before any callback.
        if (!link.GetIsOpen() && !link.Open())
            return false;
        for (const QString& line : lines) {
            // A cancel raised between lines stops the run before the next line is sent; a
            // cancelled run still returns true, since it is no failure.
            if (*cancel)
                return true;
            ++sent;
            // The cancel flag is passed in so the link can stop waiting for an answer when the
            // flag is raised.
            if (!link.SendRequest(line, cancel)) {
                OnError(link.GetErrorText());
                return false;
            }
            // Cancel pressed while the answer was awaited: the line counts in sent, but no
            // progress step follows.
            if (*cancel)
                return true;
            OnProgress();
        }
        return true;
    }
};

// A main window, the progress window on it, and a link to the emulator on a pseudo-terminal.
class ProgressTest : public testsupport::EmulatorTest
{
protected:
    void SetUp() override
    {
        // One device at address 1.0.0 holding objects 0x2001 to 0x2003, so all three reads of
        // threeLines succeed when no fault is set.
        ASSERT_TRUE(StartEmulator([](devsim::Simulator& s) {
            devsim::Device& d = s.addDevice(Address{1, 0, 0});
            d.store().set(0x2001, 1, QByteArray::fromHex("0102AB"));
            d.store().set(0x2002, 0, QByteArray::fromHex("0A0B"));
            d.store().set(0x2003, 0, QByteArray::fromHex("01"));
        }));
        // The link takes the run mode from ctrl, which the failure test switches between
        // interactive and batch runs.
        link = std::make_unique<TConnection>(&capture, 2, TConnection::PortErrorPolicy::ByRunMode,
                                             &ctrl);
        // A short answer time lets a silent device fail quickly; the cancel test raises it above
        // the emulator's delay so Cancel lands during the wait.
        link->SetAnswerTime(200);

        mainWindow.setGeometry(50, 50, 600, 400);
        mainCommand = new QPushButton(QStringLiteral("Прочитать"), &mainWindow);
        mainCommand->setGeometry(10, 10, 120, 30);
        mainWindow.show();
        // Clicks are sent to the window handle, so the main window must be exposed before they can
        // be delivered.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
        frm = std::make_unique<TfrmProgress>(&mainWindow, &ctrl);
        // Each answered line steps the bar once and a failure goes to the window's error box;
        // tests replace OnProgress to watch the window between steps.
        runner = std::make_unique<Runner>(
            Runner{*link, [this] { frm->State().Step(); },
                   [this](const QString& t) { frm->State().ShowTransferError(t); }});
    }
    void TearDown() override
    {
        // The form and the link go before the base class stops the emulator.
        frm.reset();
        link.reset();
        EmulatorTest::TearDown();
    }

    // One device operation as the configurator's commands run it; afterwards `cancelled` tells
    // whether its flag was raised.
    bool operation(quint8 op, const QStringList& lines)
    {
        TProgressState& state = frm->State();
        bool ok = false;
        {
            // The run lasts until this scope closes, after Run has returned. That is why the
            // window stays modal after Cancel until the runner has unwound.
            TProgressRun run(state, op);
            // The exchange phase sets the caption for the operation and enables Cancel.
            DeviceProgress::SetPhase(state, DeviceProgress::phExchanging);
            // One step per line: with three lines the percentages go 33%, 66%, 100%.
            state.SetMaximum(int(lines.size()));
            ok = runner->Run(lines, state.CancelFlag());
        }
        // Read after the run has ended: the flag stays as the run left it until the next run
        // starts.
        cancelled = state.Cancelled();
        return ok;
    }

    void setFaults(const Faults& f)
    {
        // Replaces every fault at once and resets the attempt counters; passing Faults() restores
        // a device that answers normally.
        sim.with([&](Simulator& s) {
            s.faults() = f;
            s.resetAttempts();
        });
    }

    // Whether a click on the main window's command, made as the window system delivers it,
    // reaches the command.
    bool mainCommandTakesClicks()
    {
        QSignalSpy clicked(mainCommand, &QPushButton::clicked);
        const QPoint at = mainCommand->mapTo(&mainWindow, mainCommand->rect().center());
        // Going through the window handle delivers the click like one from the window system, so
        // an application-modal window blocks it as it would block a real click.
        QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, {}, at);
        return clicked.count() == 1;
    }

    TProcessCtrl ctrl;
    std::unique_ptr<TConnection> link;
    // Records every message box instead of showing it; promptsGuard, declared after it, installs
    // it for the fixture's lifetime.
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    QWidget mainWindow;
    QPushButton* mainCommand = nullptr;
    std::unique_ptr<TfrmProgress> frm;
    std::unique_ptr<Runner> runner;
    // The cancel flag as the last operation() left it.
    bool cancelled = false;
};

// A run whose Cancel was pressed, so that the next one starts with the flag of the last left
// raised.
void leaveCancelled(TProgressState& state)
{
    state.Start();
    state.Cancel();
    state.Finish();
}

} // namespace

// A form without parent or run-mode object: fixed size, modal to the whole application, with no
// close button but with minimise.
TEST(Progress, FormPicturesPhasesAndCaptions)
{
    TfrmProgress frm;
    EXPECT_EQ(frm.size(), QSize(352, 46));
    EXPECT_EQ(frm.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(frm.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(frm.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    auto* bar = findChild<QProgressBar>(&frm, QStringLiteral("prbProgress"));
    auto* percent = findChild<QLabel>(&frm, QStringLiteral("lblPercent"));
    auto* cancel = findChild<QPushButton>(&frm, QStringLiteral("btnCancel"));
    ASSERT_TRUE(bar && percent && cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(percent->text(), QStringLiteral("0%"));

    // One picture per operation, all at the same place; another value shows none.
    const QStringList images{"imgReadAll", "imgWriteAll", "imgReadCur", "imgWriteCur",
                             "imgCompare"};
    TProgressState& state = frm.State();
    // Op 5 is past the five pictures, so the inner loop expects every picture hidden for it.
    for (int op = 0; op <= 5; ++op) {
        state.SetOperation(op);
        EXPECT_EQ(state.Operation(), op);
        for (int i = 0; i < images.size(); ++i) {
            auto* image = findChild<QLabel>(&frm, images[i]);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->isVisibleTo(&frm), i == op) << op << " " << images[i].toStdString();
            EXPECT_EQ(image->geometry(), QRect(0, 0, 24, 24));
            EXPECT_FALSE(image->pixmap().isNull());
        }
    }

    const struct
    {
        int operation;
        int phase;
        const char* caption; // nullptr: unchanged
        bool cancelEnabled;
    } phases[] = {
        {0, 0, "  Подготовка данных", false},
        {0, 1, "  Чтение данных", true},
        {2, 1, "  Чтение данных", true},
        {1, 1, "  Запись данных", true},
        {3, 1, "  Запись данных", true},
        {4, 1, "  Сравнение данных", true},
        {0, 2, "  Декодирование данных", false},
        {7, 1, nullptr, true}, // an unknown operation keeps the caption
    };
    for (const auto& p : phases) {
        // Resetting the title first shows whether SetPhase changed it or left it, as it should for
        // an unknown operation.
        frm.setWindowTitle(QStringLiteral("before"));
        state.SetOperation(p.operation);
        DeviceProgress::SetPhase(state, quint8(p.phase));
        EXPECT_EQ(state.Phase(), p.phase);
        EXPECT_EQ(frm.windowTitle(), p.caption ? QString::fromUtf8(p.caption) : "before")
            << p.operation << "/" << p.phase;
        EXPECT_EQ(cancel->isEnabled(), p.cancelEnabled) << p.operation << "/" << p.phase;
    }

    // Decoding fills the bar; an unknown phase changes nothing but the field.
    state.SetMaximum(7);
    state.Start();
    state.Step();
    state.Step();
    EXPECT_EQ(percent->text(), QStringLiteral("28%"));
    // The decoding phase moves the bar to the maximum, 7, and shows 100%, whatever steps were
    // made.
    DeviceProgress::SetPhase(state, 2);
    EXPECT_EQ(bar->value(), 7);
    EXPECT_EQ(percent->text(), QStringLiteral("100%"));
    state.Finish();
    state.Start();
    state.Step();
    state.Step();
    state.Step();
    frm.setWindowTitle(QStringLiteral("before"));
    // An unknown phase only stores its number: title and bar position, 3 here, are left as they
    // were.
    DeviceProgress::SetPhase(state, 9);
    EXPECT_EQ(state.Phase(), 9);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("before"));
    EXPECT_EQ(bar->value(), 3);
    state.Finish();
    // Finish disables Cancel.
    EXPECT_FALSE(cancel->isEnabled());
}

TEST_F(ProgressTest, ARunShowsItsPercentagesAndBlocksTheMainWindowUntilItEnds)
{
    QStringList seen;
    QList<QWidget*> modal;
    QList<bool> mainTakesClicks;
    // Runs after each answered line, while the operation still holds the window; it records the
    // window's percentage, the modal widget and whether the main window takes a click.
    runner->OnProgress = [&] {
        frm->State().Step();
        seen << frm->lblPercent()->text();
        modal << QApplication::activeModalWidget();
        mainTakesClicks << mainCommandTakesClicks();
    };
    // The previous run's raised flag must not leak into the next operation.
    leaveCancelled(frm->State()); // left over from an earlier operation
    ASSERT_TRUE(frm->State().Cancelled());

    ASSERT_TRUE(operation(DeviceProgress::opReadAll, threeLines));
    EXPECT_EQ(seen, (QStringList{"33%", "66%", "100%"}));
    EXPECT_FALSE(cancelled) << "each operation starts with the flag clear";
    EXPECT_EQ(modal, (QList<QWidget*>(3, frm.get())));
    EXPECT_EQ(mainTakesClicks, QList<bool>(3, false));

    // The operation's end closes the window and frees the main window.
    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(frm->State().Running());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(mainCommandTakesClicks());
    EXPECT_EQ(frm->lblPercent()->text(), QStringLiteral("100%"));
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_EQ(ctrl.ExitCode, 0);

    // The next operation starts again at 0% with an empty bar.
    QString atStart;
    int barAtStart = -1;
    // Records the percentage and bar position before the first step of the next operation, after
    // the last one ended at 100%.
    runner->OnProgress = [&] {
        if (atStart.isEmpty()) {
            atStart = frm->lblPercent()->text();
            barAtStart = frm->prbProgress()->value();
        }
        frm->State().Step();
    };
    ASSERT_TRUE(operation(DeviceProgress::opWriteAll, threeLines.mid(0, 2)));
    // Starting the run resets both to zero.
    EXPECT_EQ(atStart, QStringLiteral("0%"));
    EXPECT_EQ(barAtStart, 0);
}

TEST_F(ProgressTest, CancelStopsTheRunButKeepsTheMainWindowBlockedUntilItHasUnwound)
{
    Faults slow;
    // Each answer is delayed by 150 while the answer time is 1000, so the answer is still pending
    // when the timer fires at 50 and no line times out.
    slow.delayMs = 150;
    setFaults(slow);
    link->SetAnswerTime(1000);

    // Each field starts at the opposite of its expected value, so a lambda that never ran fails
    // every check.
    struct
    {
        bool flag = false;
        bool visible = false;
        bool cancelEnabled = true;
        QWidget* modal = nullptr;
        bool mainTakesClicks = true;
        bool closedByUser = true;
    } afterCancel;
    // Cancel is pressed while the first answer is awaited.
    QTimer::singleShot(50, frm.get(), [&] {
        QTest::mouseClick(frm->btnCancel(), Qt::LeftButton);
        afterCancel.flag = frm->State().Cancelled();
        afterCancel.visible = frm->isVisible();
        afterCancel.cancelEnabled = frm->btnCancel()->isEnabled();
        afterCancel.modal = QApplication::activeModalWidget();
        afterCancel.mainTakesClicks = mainCommandTakesClicks();
        // Neither a close nor the phase of the next line lets the user out or re-arms Cancel.
        afterCancel.closedByUser = frm->close();
        // Minimising and restoring the window shows it again, but is no new operation: the
        // flag stays raised.
        frm->showMinimized();
        frm->showNormal();
        // ANDed with the earlier reading: the flag must still be raised after minimising and
        // restoring.
        afterCancel.flag = afterCancel.flag && frm->State().Cancelled();
        DeviceProgress::SetPhase(frm->State(), DeviceProgress::phExchanging);
        // ORed: Cancel enabled at either moment fails the test; the exchange phase must not re-arm
        // it after a cancel.
        afterCancel.cancelEnabled = afterCancel.cancelEnabled || frm->btnCancel()->isEnabled();
    });
    // A cancelled operation still counts as successful for the runner.
    ASSERT_TRUE(operation(DeviceProgress::opWriteAll, threeLines));

    EXPECT_TRUE(afterCancel.flag);
    EXPECT_TRUE(afterCancel.visible);
    EXPECT_FALSE(afterCancel.cancelEnabled);
    EXPECT_EQ(afterCancel.modal, frm.get());
    EXPECT_FALSE(afterCancel.mainTakesClicks);
    EXPECT_FALSE(afterCancel.closedByUser);
    // The cancel came during the first line's wait, so the line was counted and Run returned at
    // its second flag check.
    EXPECT_EQ(runner->sent, 1) << "no line after the cancel";
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(mainCommandTakesClicks());

    // Esc presses Cancel as well; the next operation has Cancel again.
    QTimer::singleShot(50, frm.get(), [&] { QTest::keyClick(frm.get(), Qt::Key_Escape); });
    runner->sent = 0;
    ASSERT_TRUE(operation(DeviceProgress::opReadSelected, threeLines));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(runner->sent, 1);

    bool cancelEnabled = false;
    runner->OnProgress = [&] { cancelEnabled = frm->btnCancel()->isEnabled(); };
    // Normal answers again: one line with the flag clear, and Cancel enabled during the exchange.
    setFaults(Faults());
    ASSERT_TRUE(operation(DeviceProgress::opReadAll, threeLines.mid(0, 1)));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(cancelEnabled);
}

TEST_F(ProgressTest, FailedRequestShowsTheLinkTextOnlyInteractivelyAndSetsExitCode4)
{
    Faults silent;
    silent.silent = true;
    // A silent device lets every request run out its answer time, so the first line fails.
    setFaults(silent);
    const struct
    {
        quint8 runMode;
        bool box;
    } modes[] = {
        {TProcessCtrl::rmInteractive, true},
        {TProcessCtrl::rmBatchRead, false},
        {TProcessCtrl::rmBatchWrite, false},
    };
    for (const auto& m : modes) {
        prompts.clear();
        // Exit code is reset each round so the check below sees only this run's code.
        ctrl.RunMode = m.runMode;
        ctrl.ExitCode = 0;
        bool modalAtBox = false;
        // Records whether the progress window is still the modal widget when the error box comes.
        prompts.onPrompt = [&](const ScriptedPrompts::Record& r) {
            if (r.kind == QLatin1String("error"))
                modalAtBox = QApplication::activeModalWidget() == frm.get();
        };
        runner->sent = 0;
        EXPECT_FALSE(operation(DeviceProgress::opReadAll, threeLines));
        EXPECT_EQ(runner->sent, 1) << "the run stops at the failed line";
        // Exit code 4 is set in every run mode; only the interactive mode shows boxes.
        EXPECT_EQ(ctrl.ExitCode, 4) << int(m.runMode);
        if (m.box) {
            // The interactive run also records one prompt of kind alert beside the error box.
            EXPECT_EQ(prompts.texts(QStringLiteral("alert")).size(), 1);
            EXPECT_EQ(prompts.texts(QStringLiteral("error")),
                      QStringList{Prompts::errorText(noAnswer)});
            EXPECT_TRUE(modalAtBox) << "the box comes while the operation still holds the window";
        } else {
            EXPECT_TRUE(prompts.records.isEmpty()) << int(m.runMode);
        }
        EXPECT_FALSE(frm->isVisible());
        // A failure leaves the port open; the next Run will not reopen it.
        EXPECT_TRUE(link->GetIsOpen()) << "the configurator leaves the port open";
    }
}

TEST(Progress, ErrorCallbackWithoutRunModeObjectShowsTheBox)
{
    ScriptedPrompts prompts;
    ScopedPrompts guard(&prompts);
    TfrmProgress frm;
    // Without a run-mode object the error box is shown; the expected text is the given one with a
    // full stop added.
    frm.State().ShowTransferError(QStringLiteral("Ошибка передачи данных"));
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Ошибка передачи данных.")});
}

TEST(Progress, StepsStopAtTheMaximumAndAnEmptyBarShowsAllDone)
{
    TfrmProgress frm;
    // Percentages are rounded down: 1 of 3 is 33%, 1 of 7 is 14%, 3 of 200 is 1%. Steps past the
    // maximum stop at it, and a maximum of 0 shows 100% with the bar at 0.
    const struct
    {
        int maximum;
        int steps;
        const char* shown;
        int position;
    } cases[] = {
        {3, 1, "33%", 1},  {3, 2, "66%", 2},  {3, 3, "100%", 3},
        {3, 5, "100%", 3}, // steps past the end stay at the end
        {7, 1, "14%", 1},  {200, 3, "1%", 3}, {0, 1, "100%", 0},
    };
    TProgressState& state = frm.State();
    for (const auto& c : cases) {
        state.SetMaximum(c.maximum);
        // Start resets the position, so each case counts its steps from zero.
        state.Start();
        for (int i = 0; i < c.steps; ++i)
            state.Step();
        EXPECT_EQ(frm.lblPercent()->text(), QLatin1String(c.shown)) << c.maximum << "/" << c.steps;
        EXPECT_EQ(frm.prbProgress()->value(), c.position);
        state.Finish();
    }
}
