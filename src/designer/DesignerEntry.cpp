#include "DesignerEntry.h"

#include "DesignerDocument.h"
#include "Paths.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "WindowPlacement.h"
#include "untAbout.h"
#include "untAddNode.h"
#include "untChangeAddress.h"
#include "untCompanions.h"
#include "untComponentsBox.h"
#include "untDragManager.h"
#include "untEventMessageForm.h"
#include "untEventMessages.h"
#include "untGroup.h"
#include "untGroupRename.h"
#include "untInnerProgress.h"
#include "untMain.h"
#include "untNetwork.h"
#include "untNewPassword.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untPlanForm.h"
#include "untPlanProperties.h"
#include "untPlans.h"
#include "untProgress.h"
#include "untProject.h"
#include "untProjectModel.h"
#include "untProjectPassword.h"
#include "untResLib.h"
#include "untRunLock.h"
#include "untSetMessagesForm.h"
#include "untStructure.h"
#include "untWorkFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <exception>

namespace nodiplan {

namespace DesignerEntry {

namespace {

struct CompanionFile
{
    const char* resource;
    const char* file;
};
constexpr CompanionFile kCompanions[] = {
    {Companions::ConfiguratorResource, Companions::ConfiguratorFile},
    {Companions::JournalReaderResource, Companions::JournalReaderFile},
};

int runStarted(const std::function<void(TfrmMain&)>& started)
{
    // The windows, main window first.
    TfrmMain frmMain;
    TfrmInnerProgress frmInnerProgress(&frmMain);
    TfrmGroupRename frmGroupRename(&frmMain);
    TfrmGroup frmGroup(&frmMain);
    TfrmChangeAddress frmChangeAddress(&frmMain);
    TfrmNewPassword frmNewPassword(&frmMain);
    TfrmProgress frmProgress(&frmMain);
    TfrmProjectPassword frmProjectPassword(&frmMain);
    TfrmAbout frmAbout(&frmMain);
    TfrmPlanProperties frmPlanProperties(&frmMain);

    // The document after the windows, which answer its questions and show its progress (and go
    // after it).
    TDesignerDocument document;
    frmMain.Attach(&document, &frmNewPassword, &frmAbout, &frmProjectPassword);
    frmInnerProgress.SetState(&document.Progress());
    frmProgress.SetState(&document.DeviceProgress());
    // The alarm message windows edit the event classes, so they come after the document (and go
    // before it).
    TfrmEventMessage frmEventMessage(&frmMain);
    TfrmSetMessages frmSetMessages(document.MessagesList(), &frmEventMessage, &frmMain);
    frmMain.SetAlarmMessagesCommand([&frmSetMessages] { frmSetMessages.exec(); });
    // The add dialog shows the icon library's pictures, so it comes with the document.
    TfrmAddNode frmAddNode(document.ResLib(), &frmMain);
    TStructureContext context;
    context.Document = &document;
    context.AddNode = &frmAddNode;
    context.GroupRename = &frmGroupRename;
    context.Group = &frmGroup;
    context.ChangeAddress = &frmChangeAddress;
    frmMain.SetStructureWindowFactory([context](TfrmMain* main, unsigned number) {
        return new TfrmStructure(main, number, context);
    });
    TPlanContext planContext;
    planContext.Document = &document;
    planContext.Properties = &frmPlanProperties;
    frmMain.SetPlanWindowFactory([planContext](TfrmMain* main, unsigned number) {
        return new TfrmPlan(main, number, planContext);
    });
    frmMain.SetComponentsBoxFactory([&document](TfrmMain* main, unsigned) {
        return new TfrmComponentsBox(main, document.NodesClasses(), document.ResLib());
    });

    // The companions beside the program, for the time it runs.
    for (const CompanionFile& c : kCompanions) {
        QString error;
        if (!Companions::WriteOut(QLatin1String(c.resource), c.file, nullptr, &error)) {
            Prompts::instance().error(nullptr, error);
            return StartFailed;
        }
    }

    frmMain.show();
    // The document windows go below the main window's frame, which the window system tells once
    // it shows the window.
    WindowPlacement::WaitUntilShown(&frmMain);
    // An unpack that the last run never finished left a part copy of an intact archive, no work
    // of the user's: it goes unasked.
    TProject::DeleteStagingFolder();
    // A working folder left behind means the last run did not end: offer to take it up.
    const QString work = TProject::WorkFolder();
    if (QFileInfo(work).isDir()) {
        switch (frmMain.RestoreLastProject()) {
        case TfrmMain::TRestore::Restored:
            break;
        case TfrmMain::TRestore::Declined:
            // The user's choice: the folder goes.
            document.Project()->Close();
            DeleteFolderTree(work);
            frmMain.NewProject();
            break;
        case TfrmMain::TRestore::SetAside:
            document.Project()->Close();
            frmMain.NewProject();
            break;
        case TfrmMain::TRestore::Held:
            // A new project would take the folder's place; nothing here deletes it.
            for (const CompanionFile& c : kCompanions)
                Companions::Remove(c.file);
            return StartFailed;
        }
    } else {
        frmMain.NewProject();
    }

    if (started)
        started(frmMain);
    // The program ends when the main window has closed (which closes the project), not when the
    // last of some other windows goes, nor when the main window is minimised.
    QApplication::setQuitOnLastWindowClosed(false);
    struct QuitOnClose : QObject
    {
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Hide && !e->spontaneous() && o->isWidgetType() &&
                !static_cast<QWidget*>(o)->isVisible())
                QCoreApplication::quit();
            return false;
        }
    } quitOnClose;
    frmMain.installEventFilter(&quitOnClose);
    QApplication::exec();
    frmMain.removeEventFilter(&quitOnClose);

    for (const CompanionFile& c : kCompanions)
        Companions::Remove(c.file);
    return Done;
}

} // namespace

int Run(Prompts* prompts, const std::function<void(TfrmMain&)>& started)
{
    QtPrompts qtPrompts;
    ScopedPrompts installed(prompts ? prompts : &qtPrompts);

    // The application's title is the error boxes' caption (the lock's message included); it is
    // not Qt's display name, which Qt would add to every window's caption.
    Prompts::setApplicationTitle(TfrmMain::Title());
    // In the current folder and in the program folder: one designer per program folder.
    TRunLock lock;
    if (!lock.Acquire({QDir::currentPath(), Paths::programFolder()})) {
        Prompts::instance().error(nullptr, TRunLock::RefusedText());
        return Locked;
    }
    int result = StartFailed;
    try {
        result = runStarted(started);
    } catch (const std::exception& e) {
        Prompts::instance().error(nullptr, QString::fromLocal8Bit(e.what()));
        result = StartFailed;
    } catch (...) {
        Prompts::instance().error(nullptr, QString());
        result = StartFailed;
    }
    lock.Release();
    return result;
}

} // namespace DesignerEntry

} // namespace nodiplan
