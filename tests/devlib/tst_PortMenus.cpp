// The choice of the serial port and its rate that every program's windows offer, on a window of
// the test's own.

#include "PortMenus.h"
#include "SerialPort.h"
#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using testsupport::findChild;

namespace {

// Each test gets a fresh window, submenu holder, tool bar and port, and builds the menus only
// through make(), so a test may change look before building them.
class PortMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests find menus and items by names that begin with these prefixes, such as
        // mnuTest_SelectPort and pmiRate_9600.
        look.MenuPrefix = QStringLiteral("mnuTest");
        look.PopupRatePrefix = QStringLiteral("pmiRate_");
    }
    // The choice on the window: the submenus in `link`, the buttons on `bar`, into `port`.
    TPortMenus* make()
    {
        // The menus are built with look as it stands at this call, which is why the last test sets
        // its caption rule and listing mode first.
        auto* menus = new TPortMenus(&window, look);
        menus->AddMenus(link);
        menus->AddButtons(bar);
        menus->SetPort(&port);
        return menus;
    }
    // The captions of a menu's items, a checked one marked with "*".
    QStringList items(const char* menu)
    {
        QStringList shown;
        // Entries come in the menu's action order, and the tests compare them by position and as
        // whole lists.
        for (QAction* a : findChild<QMenu>(&window, menu)->actions())
            shown << a->text() + (a->isChecked() ? "*" : "");
        return shown;
    }
    QToolButton* button(const char* name) { return findChild<QToolButton>(&window, name); }

    TPortMenus::Look look;
    QWidget window;
    // Both are children of window, so they go when the fixture's window does.
    QMenu* link = new QMenu(&window);
    QToolBar* bar = new QToolBar(&window);
    SerialPort port;
};

} // namespace

TEST_F(PortMenusTest, PortMenusListThePortsAndKeepTheDeviceNameWhenItIsAmongThem)
{
    TPortMenus* menus = make();
    QSignalSpy noPorts(menus, &TPortMenus::NoPorts);
    qputenv("NODI_PORTS", "/dev/nodi-a:/dev/nodi-b");
    // The expected list is whatever availablePorts gives once the variable is set, not the two
    // names written into it.
    const QStringList present = SerialPort::availablePorts();
    for (const QString& name : {QString("/dev/nodi-b"), QString("/dev/gone")}) {
        SCOPED_TRACE(name.toStdString());
        port.setDeviceName(name);
        menus->Fill();
        // /dev/nodi-b is kept at its own index; /dev/gone is not listed, so the first listed port,
        // index 0, is expected to take its place in the port, the button and both menus.
        const int expected = name == "/dev/gone" ? 0 : int(present.indexOf(name));
        EXPECT_EQ(port.deviceName(), present.at(expected));
        EXPECT_EQ(button("tlbtnComPort")->text(), present.at(expected));
        EXPECT_EQ(menus->PortNames(), present);
        for (const char* menu : {"mnuTest_SelectPort", "pumComPort"}) {
            const QStringList shown = items(menu);
            ASSERT_EQ(shown.size(), present.size()) << menu;
            EXPECT_EQ(shown.at(expected), present.at(expected) + "*") << menu;
        }
    }
    // A port chosen in one menu is chosen in both.
    findChild<QMenu>(&window, "mnuTest_SelectPort")->actions().at(1)->trigger();
    EXPECT_EQ(port.deviceName(), present.at(1));
    EXPECT_EQ(button("tlbtnComPort")->text(), present.at(1));
    EXPECT_EQ(items("pumComPort").at(1), present.at(1) + "*");
    EXPECT_EQ(noPorts.count(), 0);

    qunsetenv("NODI_PORTS");
    // An explicit empty list leaves both menus with one placeholder item, the button showing
    // "---", the port name cleared, and NoPorts emitted once with the placeholder text.
    menus->Fill({});
    for (const char* menu : {"mnuTest_SelectPort", "pumComPort"})
        EXPECT_EQ(items(menu), QStringList{"COM-порты отсутствуют"}) << menu;
    EXPECT_TRUE(menus->PortNames().isEmpty());
    EXPECT_EQ(button("tlbtnComPort")->text(), "---");
    EXPECT_TRUE(port.deviceName().isEmpty());
    ASSERT_EQ(noPorts.count(), 1);
    EXPECT_EQ(noPorts.at(0).at(0).toString(), "COM-порты отсутствуют");
}

TEST_F(PortMenusTest, ARateChosenAnywhereIsTheRateOfTheButtonThePortAndBothMenus)
{
    make();
    // Nine rates in both menus, with 115200 checked and on the button before any rate is chosen.
    const QStringList rates{"1200",  "2400",  "4800",  "9600",   "19200",
                            "38400", "56000", "57600", "115200*"};
    EXPECT_EQ(items("mnuTest_Baudrate"), rates);
    EXPECT_EQ(items("pumBaudrate"), rates);
    EXPECT_EQ(button("tlbtnBaudrate")->text(), "115200");
    struct Case
    {
        const char* item;
        int rate;
    };
    // One item from the pop-up and one from the submenu, each named by its own prefix, must both
    // reach the port, the button and both menus.
    const Case cases[] = {{"pmiRate_9600", 9600}, {"mnuTest_br56000", 56000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        findChild<QAction>(&window, c.item)->trigger();
        EXPECT_EQ(port.baudRate(), c.rate);
        EXPECT_EQ(button("tlbtnBaudrate")->text(), QString::number(c.rate));
        for (const char* menu : {"mnuTest_Baudrate", "pumBaudrate"})
            EXPECT_TRUE(items(menu).contains(QString::number(c.rate) + "*")) << menu;
    }
}

TEST_F(PortMenusTest, TheCommandLinesPortAndRateAreChosenOnlyWhenListed)
{
    TPortMenus* menus = make();
    menus->Fill({"/dev/nodi-a", "/dev/nodi-b"});
    struct Case
    {
        QString port, rate;
        QString portAfter;
        int rateAfter;
    };
    // The cases run in order on the same menus, so each starts where the last ended: /dev/nodi-c
    // with 1234 keeps /dev/nodi-b at 57600, and /dev/nodi-a with no rate moves the port but keeps
    // 57600.
    const Case cases[] = {
        {"/dev/nodi-b", "57600", "/dev/nodi-b", 57600},
        // What no item carries changes nothing.
        {"/dev/nodi-c", "1234", "/dev/nodi-b", 57600},
        {"", "", "/dev/nodi-b", 57600},
        {"/dev/nodi-a", "", "/dev/nodi-a", 57600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.port + " " + c.rate).toStdString());
        menus->Choose(c.port, c.rate);
        EXPECT_EQ(port.deviceName(), c.portAfter);
        EXPECT_EQ(button("tlbtnComPort")->text(), c.portAfter);
        EXPECT_EQ(port.baudRate(), c.rateAfter);
        EXPECT_EQ(button("tlbtnBaudrate")->text(), QString::number(c.rateAfter));
    }
}

TEST_F(PortMenusTest, TheLookDecidesTheCaptionRuleAndWhenThePortsAreListed)
{
    QStringList shown;
    // The button's caption goes through this rule, which also gets "---" when the list is empty.
    look.ShowPortName = [&](QToolButton* b, const QString& name) {
        shown << name;
        b->setText(QStringLiteral("[%1]").arg(name));
    };
    // With ListOnPopup false, opening the pop-up below does not list the ports again, so the
    // caption stays [---] although NODI_PORTS now names a port.
    look.ListOnPopup = false;
    TPortMenus* menus = make();
    menus->Fill({"/dev/nodi-a"});
    menus->Fill({});
    EXPECT_EQ(shown, QStringList({"/dev/nodi-a", "---"}));
    EXPECT_EQ(button("tlbtnComPort")->text(), "[---]");
    // Not listed again when the pop-up opens.
    qputenv("NODI_PORTS", "/dev/nodi-a");
    emit findChild<QMenu>(&window, "pumComPort")->aboutToShow();
    EXPECT_EQ(button("tlbtnComPort")->text(), "[---]");

    // Another window lists them each time.
    look.ShowPortName = nullptr;
    look.ListOnPopup = true;
    QWidget other;
    // No AddMenus or AddButtons here, yet pumComPort is found on other, so the pop-up exists once
    // the menus are constructed.
    TPortMenus listed(&other, look);
    SerialPort otherPort;
    listed.SetPort(&otherPort);
    emit findChild<QMenu>(&other, "pumComPort")->aboutToShow();
    // Listing on opening chooses the first listed port for a port that had no name.
    EXPECT_EQ(otherPort.deviceName(), SerialPort::availablePorts().value(0));
    qunsetenv("NODI_PORTS");

    // Hidden: the menu that holds the submenus, the buttons and their bar.
    menus->Hide();
    EXPECT_FALSE(link->menuAction()->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(bar), static_cast<QWidget*>(button("tlbtnComPort")),
                       static_cast<QWidget*>(button("tlbtnBaudrate"))}) {
        EXPECT_TRUE(w->isHidden());
        EXPECT_FALSE(w->isEnabled());
    }
}
