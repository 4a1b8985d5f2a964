// Nodiconf, the configurator: edits, reads and writes one device's parameters. Started by the
// designer in batch mode ("-read" or "-write") it reads or writes one node without showing its
// main window and reports the outcome through its exit code.

#include "ConfiguratorDocument.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "SerialPort.h"
#include "StartDisplay.h"
#include "untCommandLine.h"
#include "untMain.h"
#include "untProcessCtrl.h"
#include "untProgress.h"
#include "untTerminal.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#ifdef NODI_TEST_HOOKS
#include "ConfiguratorTestSteps.h"
#include "TestScript.h"
#endif

using namespace nodiconf;

namespace {

// The application's exception display; nothing is shown in a batch run.
void showException(TProcessCtrl& ctrl, const QString& text)
{
    if (!ctrl.IsBatch())
        Prompts::instance().error(nullptr, text);
}

} // namespace

int main(int argc, char* argv[])
{
    // Where the windows go is decided before the application object exists: on a display that
    // cannot be opened that object aborts the program, and a batch run needs no window.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const StartDisplay::Kind display = StartDisplay::FromEnvironment();
    const TStartPlatform start = TStartPlatform::Choose(TCommandLine::RunModeOf(words), display);
    if (start.NoDisplay) {
        std::fputs(StartDisplay::RefusalLine("Nodiconf", display, qgetenv("DISPLAY"),
                                             "чтение и запись узла (-read, -write) работают и "
                                             "без дисплея")
                       .constData(),
                   stderr);
        return 1;
    }
    if (!start.Platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", start.Platform);

    // The run-mode object comes first, reachable program-wide.
    auto ctrl = std::make_unique<TProcessCtrl>();
    TProcessCtrl::SetInstance(ctrl.get());
    {
        QApplication app(argc, argv);
        // The application's title is the error boxes' caption. It is not Qt's display name,
        // which Qt would append to every window's caption.
        Prompts::setApplicationTitle(TCommandLine::Title());
        // The program ends when its main window closes, never because the progress window of a
        // batch run (its only visible window) closed while the operation is still unwinding.
        QApplication::setQuitOnLastWindowClosed(false);
        QtPrompts::InstallRussianTexts();
        QtPrompts prompts;
        ScopedPrompts installed(&prompts);

        try {
            TfrmMain frmMain(ctrl.get());
            QObject::connect(&frmMain, &TfrmMain::Finished, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            // Ending the program from inside the main window's creation: the message loop never
            // starts, and the exit code is taken at once.
            if (frmMain.FormCreate(QApplication::arguments().mid(1))) {
                TfrmTerminal frmTerminal(&frmMain);
                TfrmProgress frmProgress(&frmMain, ctrl.get());
                frmMain.SetTerminal(&frmTerminal);
                frmMain.SetProgress(&frmProgress);
#ifdef NODI_TEST_HOOKS
                // A test build: a script in the environment drives the windows.
                const QString script = TTestScript::FromEnvironment();
                if (!script.isEmpty())
                    ConfiguratorTestSteps::Install(script, ctrl->IsBatch(), frmMain, frmProgress);
#endif
                QApplication::exec();
                frmMain.SetProgress(nullptr);
                frmMain.SetTerminal(nullptr);
            }
        } catch (const std::exception& e) {
            showException(*ctrl, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showException(*ctrl, QString());
        }
    }
    const int result = ctrl->UseReturnCode ? ctrl->ExitCode : 0;
    TProcessCtrl::SetInstance(nullptr);
    ctrl.reset();
    return result;
}
