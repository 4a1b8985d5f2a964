// The box of a port that cannot be opened, as the three programs' windows show what their link
// tells: a flash of the task-bar button, then the error box with the link's text.

#include "PortErrorBox.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untProcessCtrl.h"

#include <QWidget>
#include <memory>

TEST(PortErrorBox, FlashesThenShowsTheLinksTextWhileTheReceiverLives)
{
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    const QString missing = QStringLiteral("/nonexistent/ttyНет");
    SerialPort port;
    port.setDeviceName(missing);
    SerialCapture capture(&port);
    TProcessCtrl ctrl;
    TConnection link(&capture, 1, TConnection::PortErrorPolicy::ByRunMode, &ctrl);
    auto window = std::make_unique<QWidget>();
    ShowPortErrorBoxes(link, window.get());

    EXPECT_FALSE(link.Open());
    EXPECT_EQ(prompts.records.size(), 2);
    EXPECT_TRUE(testsupport::flashedThenShown(prompts, QStringLiteral("Порт ") + missing +
                                                           QStringLiteral(" недоступен")));
    EXPECT_EQ(ctrl.ExitCode, 8);

    // A batch run wants no box.
    prompts.clear();
    ctrl.RunMode = TProcessCtrl::rmBatchWrite;
    EXPECT_FALSE(link.Open());
    EXPECT_TRUE(prompts.records.isEmpty());

    // The window that showed the boxes is gone: the link tells nobody.
    ctrl.RunMode = TProcessCtrl::rmInteractive;
    window.reset();
    EXPECT_FALSE(link.Open());
    EXPECT_TRUE(prompts.records.isEmpty());
}
