#include "TestSupport.h"
#include "untProcessCtrl.h"

#include <QList>
#include <QStringList>

namespace {

// What the run context tells: each mode change with its value, and each error box wanted.
struct Told
{
    explicit Told(TProcessCtrl& ctrl)
    {
        QObject::connect(&ctrl, &TProcessCtrl::DialogModeChanged,
                         [this](bool on) { dialog.append(on); });
        QObject::connect(&ctrl, &TProcessCtrl::DebugModeChanged,
                         [this](bool on) { debug.append(on); });
        QObject::connect(&ctrl, &TProcessCtrl::ErrorBoxWanted,
                         [this](const QString& text) { boxes.append(text); });
    }
    QList<bool> dialog;
    QList<bool> debug;
    QStringList boxes;
};

} // namespace

TEST(TProcessCtrl, StartsInteractiveWithEveryFlagOff)
{
    TProcessCtrl c;
    EXPECT_EQ(c.RunMode, TProcessCtrl::rmInteractive);
    EXPECT_EQ(c.ExitCode, 0);
    EXPECT_FALSE(c.UseReturnCode);
    EXPECT_FALSE(c.DialogMode);
    EXPECT_FALSE(c.DebugMode);
    EXPECT_FALSE(c.AutoRead);
    EXPECT_FALSE(c.IsBatch());
    c.RunMode = TProcessCtrl::rmBatchRead;
    EXPECT_TRUE(c.IsBatch());
    c.RunMode = TProcessCtrl::rmBatchWrite;
    EXPECT_TRUE(c.IsBatch());
}

// The context knows no window: each mode setter sets its flag and tells the main window, which
// shows its own items; every call tells, the same value again too.
TEST(TProcessCtrl, ModeSettersSetTheFlagAndTellTheMainWindow)
{
    const struct
    {
        bool dialog;
        QList<bool> calls;
    } cases[] = {
        {true, {true}},  {true, {true, false}},  {true, {false, false}},
        {false, {true}}, {false, {true, false}},
    };
    for (const auto& c : cases) {
        TProcessCtrl ctrl;
        Told told(ctrl);
        for (bool on : c.calls) {
            if (c.dialog)
                ctrl.SetDialogMode(on);
            else
                ctrl.SetDebugMode(on);
        }
        EXPECT_EQ(c.dialog ? told.dialog : told.debug, c.calls) << "dialog " << c.dialog;
        EXPECT_TRUE((c.dialog ? told.debug : told.dialog).isEmpty()) << "dialog " << c.dialog;
        EXPECT_EQ(c.dialog ? ctrl.DialogMode : ctrl.DebugMode, c.calls.last());
        EXPECT_FALSE(c.dialog ? ctrl.DebugMode : ctrl.DialogMode);
    }
}

// A box may be shown only in an interactive run; a part with no context has nobody to show one.
TEST(TProcessCtrl, AnErrorBoxIsWantedOnlyInAnInteractiveRun)
{
    for (quint8 mode :
         {TProcessCtrl::rmInteractive, TProcessCtrl::rmBatchRead, TProcessCtrl::rmBatchWrite}) {
        TProcessCtrl ctrl;
        ctrl.RunMode = mode;
        Told told(ctrl);
        ctrl.ShowErrorBox(QStringLiteral("Ошибка чтения базы данных"));
        TProcessCtrl::ShowErrorBox(&ctrl, QStringLiteral("Второй"));
        EXPECT_EQ(told.boxes, mode == TProcessCtrl::rmInteractive
                                  ? QStringList({"Ошибка чтения базы данных", "Второй"})
                                  : QStringList())
            << int(mode);
        EXPECT_EQ(ctrl.ExitCode, 0);
    }
    TProcessCtrl::ShowErrorBox(nullptr, QStringLiteral("никому"));
}
