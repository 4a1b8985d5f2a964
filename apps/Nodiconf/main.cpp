// Nodiconf, the configurator: edits, reads and writes one device's parameters. Started by the
// designer in batch mode ("-read" or "-write") it reads or writes one node without making its
// main window at all and reports the outcome through its exit code (and, for a failure the code
// does not name by itself, one line on its standard error: BatchMessage).

#include "BatchRun.h"
#include "CommonOptions.h"
#include "ConfiguratorDocument.h"
#include "DocumentWindows.h"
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
#include <QFontDatabase>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <optional>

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

// A batch start ("-read", "-write"): the run on the document alone, started once the message loop
// runs (the link lets the loop run while it waits, which keeps the progress window's Cancel
// alive); the program ends with it. The progress window is the only window. The ports present
// come from the listing begun at the program's start.
void runBatch(TProcessCtrl& ctrl, const QStringList& words)
{
    // The font database is filled, from the system's font configuration, when the progress window
    // is first laid out: milliseconds that a thread of its own spends while the catalogue opens
    // and the node file loads. Every function of the database may be called from any thread;
    // the window waits for the filling if it comes first. The wait for it ends with this run.
    const std::future<void> fonts =
        std::async(std::launch::async, [] { (void)QFontDatabase::families(); });
    // The window is made while the ports are still being listed; it shows only when the run
    // starts, so a run that cannot start shows nothing.
    TfrmProgress frmProgress(nullptr, &ctrl);
    TBatchRun run(&ctrl);
    // A batch run shows no box; a line that asked for none after all says why it cannot start.
    ShowRunBoxes(run.Document());
    // A run that cannot start ends before the message loop, with its exit code set.
    if (!run.Start(words))
        return;
    AttachWindows(run.Document(), &frmProgress, nullptr, nullptr);
#ifdef NODI_TEST_HOOKS
    // A test build: a script in the environment drives the progress window.
    const QString script = TTestScript::FromEnvironment();
    if (!script.isEmpty())
        ConfiguratorTestSteps::InstallBatch(script, frmProgress);
#endif
    QTimer::singleShot(0, &frmProgress, [&run] {
        run.Run();
        QCoreApplication::quit();
    });
    QApplication::exec();
    // What the exit code does not name by itself, for the designer that started the run.
    if (const QString failure = run.Document().BatchFailure(); !failure.isEmpty())
        std::fputs(BatchMessage::Line(failure).constData(), stderr);
    AttachWindows(run.Document(), nullptr, nullptr, nullptr);
    // The window outlives the document: it shows its own state again before the document goes.
    frmProgress.SetState(nullptr);
}

// An interactive start: the main window with the terminal and the progress window, until the
// main window closes.
void runInteractive(TProcessCtrl& ctrl, QApplication& app)
{
    TfrmMain frmMain(&ctrl);
    QObject::connect(&frmMain, &TfrmMain::Finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Ending the program from inside the main window's creation: the message loop never
    // starts, and the exit code is taken at once.
    if (!frmMain.FormCreate(QApplication::arguments().mid(1)))
        return;
    TfrmTerminal frmTerminal(&frmMain);
    TfrmProgress frmProgress(&frmMain, &ctrl);
    frmMain.SetTerminal(&frmTerminal);
    frmMain.SetProgress(&frmProgress);
#ifdef NODI_TEST_HOOKS
    // A test build: a script in the environment drives the windows (a line whose run mode shows
    // only once its files are looked for is still run by the window).
    const QString script = TTestScript::FromEnvironment();
    if (!script.isEmpty())
        ConfiguratorTestSteps::Install(script, ctrl.IsBatch(), frmMain, frmProgress);
#endif
    QApplication::exec();
    frmMain.SetProgress(nullptr);
    frmMain.SetTerminal(nullptr);
}

// The code the program ends with.
int exitCode(const TProcessCtrl& ctrl)
{
    return ctrl.UseReturnCode ? ctrl.ExitCode : 0;
}

// A batch run ends the process as soon as its run is over: the run's objects are gone by then (the
// port closed, the node file written and synced, the progress window destroyed), and what is
// left, the application object with its platform plugin and font configuration and the
// libraries' own clean-up, holds nothing anyone reads, yet takes milliseconds of every node of a
// batch. A build with the address sanitizer ends the ordinary way, for its leak check at the end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBatchEndsAtOnce = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBatchEndsAtOnce = false;
#else
constexpr bool kBatchEndsAtOnce = true;
#endif
#else
constexpr bool kBatchEndsAtOnce = true;
#endif

[[noreturn]] void endAtOnce(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char* argv[])
{
    // Where the windows go is decided before the application object exists: on a display that
    // cannot be opened that object aborts the program, and a batch run needs no window.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const StartDisplay::Finding display = StartDisplay::FromEnvironment();
    const TStartPlatform start =
        TStartPlatform::Choose(TCommandLine::RunModeOf(words), display.kind);
    if (start.NoDisplay) {
        std::fputs(StartDisplay::RefusalLine("Nodiconf", display,
                                             "чтение и запись узла (-read, -write) работают и "
                                             "без дисплея")
                       .constData(),
                   stderr);
        return 1;
    }
    if (!start.Platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", start.Platform);
    // A batch run is started once for every node of a batch: the ports present are listed while
    // the application object is made.
    const bool batch = TCommandLine::RunModeOf(words) != TProcessCtrl::rmInteractive;
    std::optional<SerialPortListing> ports;
    if (batch)
        ports.emplace();

    // The run-mode object comes first; the batch run or the main window is handed it.
    auto ctrl = std::make_unique<TProcessCtrl>();
    {
        QApplication app(argc, argv);
        // Connected: the display probe's connection may go now.
        StartDisplay::ReleaseHeldConnection();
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
            if (batch) {
                runBatch(*ctrl, QApplication::arguments().mid(1));
            } else {
                runInteractive(*ctrl, app);
            }
        } catch (const std::exception& e) {
            showException(*ctrl, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showException(*ctrl, QString());
        }
        if (batch && kBatchEndsAtOnce)
            endAtOnce(exitCode(*ctrl));
    }
    const int result = exitCode(*ctrl);
    ctrl.reset();
    return result;
}
