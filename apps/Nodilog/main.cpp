// Nodilog, the journal reader: reads, merges, shows and exports a device's event journals. The
// designer starts it on a controller or a bus unit, usually with the automatic read; it ends when
// its window closes, always with exit code 0.

#include "LogCommandLine.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "StartDisplay.h"
#include "untMain.h"
#include "untProcessCtrl.h"
#include "untProgress.h"
#include "untReadWizard.h"
#include "untTerminal.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#ifdef NODI_TEST_HOOKS
#include "JournalTestSteps.h"
#include "TestScript.h"
#endif

using namespace nodilog;

int main(int argc, char* argv[])
{
    // Where no platform Qt tries can be used the application object would abort the program with
    // lines of Qt's own; the journal reader has nothing to do without its windows.
    const StartDisplay::Finding display = StartDisplay::FromEnvironment();
    if (!StartDisplay::CanShowWindows(display)) {
        std::fputs(StartDisplay::RefusalLine("Nodilog", display).constData(), stderr);
        return 1;
    }

    // The run-mode object comes first; the windows are handed it.
    auto ctrl = std::make_unique<TProcessCtrl>();
    {
        QApplication app(argc, argv);
        // Connected: the display probe's connection may go now.
        StartDisplay::ReleaseHeldConnection();
        // The application's title is the error boxes' caption.
        Prompts::setApplicationTitle(nodilog::TLogCommandLine::Title());
        QtPrompts::InstallRussianTexts();
        QtPrompts prompts;
        ScopedPrompts installed(&prompts);
        // The program ends when its main window closes, not when the progress window does.
        QApplication::setQuitOnLastWindowClosed(false);

        const auto showException = [](const QString& text) {
            Prompts::instance().error(nullptr, text);
        };
        try {
            nodilog::TfrmMain frmMain(ctrl.get());
            QObject::connect(&frmMain, &nodilog::TfrmMain::Finished, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            TfrmProgress frmProgress(&frmMain, ctrl.get());
            TfrmTerminal frmTerminal(&frmMain);
            TfrmReadWizard frmReadWizard(&frmMain);
            frmMain.SetProgress(&frmProgress);
            frmMain.SetTerminal(&frmTerminal);
            frmMain.SetReadWizard(&frmReadWizard);
            frmMain.FormCreate(QApplication::arguments().mid(1));
#ifdef NODI_TEST_HOOKS
            // A test build: a script in the environment answers the windows.
            const QString script = TTestScript::FromEnvironment();
            if (!script.isEmpty())
                new TJournalTestSteps(script, &frmMain, &frmProgress);
#endif
            frmMain.show();
            QApplication::exec();
            frmMain.SetProgress(nullptr);
            frmMain.SetTerminal(nullptr);
            frmMain.SetReadWizard(nullptr);
        } catch (const std::exception& e) {
            showException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showException(QString());
        }
    }
    ctrl.reset();
    return 0;
}
