#include "TestSupport.h"
#include "untProcessCtrl.h"

#include <QMap>
#include <utility>

namespace {

// Records what the run-mode object does to the main window's items.
class FakeWindow : public TMainWindowItems
{
public:
    void SetItemVisible(const QString& name, bool visible) override { items[name].first = visible; }
    void SetItemEnabled(const QString& name, bool enabled) override
    {
        items[name].second = enabled;
    }
    // name -> (visible, enabled); -1 for a state never set
    QMap<QString, std::pair<int, int>> items;
};

using State = std::pair<int, int>;
constexpr int untouched = -1;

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

TEST(TProcessCtrl, ModesShowHideEnableAndDisableTheMainWindowItems)
{
    const struct
    {
        bool dialog;
        bool on;
        QMap<QString, State> expected;
    } cases[] = {
        {true,
         true,
         {{"mnuMain_Open", {0, 0}},
          {"mnuMain_SaveAs", {0, 0}},
          {"tlbtnOpen", {0, untouched}},
          {"tlbtnSaveAs", {0, untouched}}}},
        {true,
         false,
         {{"mnuMain_Open", {1, 1}},
          {"mnuMain_SaveAs", {1, 1}},
          {"tlbtnOpen", {1, untouched}},
          {"tlbtnSaveAs", {1, untouched}}}},
        {false,
         true,
         {{"tlbDebug", {1, untouched}},
          {"tlbtnTerminal", {1, untouched}},
          {"mnuMain_Terminal", {1, 1}}}},
        {false,
         false,
         {{"tlbDebug", {0, untouched}},
          {"tlbtnTerminal", {0, untouched}},
          {"mnuMain_Terminal", {0, 0}}}},
    };
    for (const auto& c : cases) {
        TProcessCtrl ctrl;
        FakeWindow w;
        ctrl.SetMainWindow(&w);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            w.items[it.key()] = {untouched, untouched};
        if (c.dialog)
            ctrl.SetDialogMode(c.on);
        else
            ctrl.SetDebugMode(c.on);
        EXPECT_EQ(w.items, c.expected) << "dialog " << c.dialog << " on " << c.on;
        EXPECT_EQ(c.dialog ? ctrl.DialogMode : ctrl.DebugMode, c.on);
    }
}

TEST(TProcessCtrl, DialogModeOffAfterOnShowsAndEnablesOpenAndSaveAsAgain)
{
    TProcessCtrl ctrl;
    FakeWindow w;
    ctrl.SetMainWindow(&w);
    ctrl.SetDialogMode(true);
    ctrl.SetDialogMode(false);
    EXPECT_EQ(w.items.value("mnuMain_Open"), State(1, 1));
    EXPECT_EQ(w.items.value("mnuMain_SaveAs"), State(1, 1));
    EXPECT_FALSE(ctrl.DialogMode);
    // Without a main window only the flag changes.
    ctrl.SetMainWindow(nullptr);
    ctrl.SetDebugMode(true);
    EXPECT_TRUE(ctrl.DebugMode);
}

TEST(TProcessCtrl, ProgramWideObjectIsForgottenWhenDeleted)
{
    auto* ctrl = new TProcessCtrl;
    TProcessCtrl::SetInstance(ctrl);
    EXPECT_EQ(TProcessCtrl::Instance(), ctrl);
    delete ctrl;
    EXPECT_EQ(TProcessCtrl::Instance(), nullptr);
}
