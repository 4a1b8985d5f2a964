// The main window in this process, on the real model in a temporary program folder with the
// demo installation's "templates.zip": project commands, the Window menu and its broadcasts,
// the port menus and the companion launcher.

#include "DesignerDocument.h"
#include "DesignerEntry.h"
#include "Paths.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "ZipArchive.h"
#include "untEventMessages.h"
#include "untInnerProgress.h"
#include "untListedForm.h"
#include "untMain.h"
#include "untNetwork.h"
#include "untNewPassword.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"
#include "untProjectPassword.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <vector>

using namespace nodiplan;

namespace {

// A document window that records the document's news it receives and can refuse to close.
class TestWindow : public TListedForm
{
public:
    TestWindow(TfrmMain* main, const QString& caption, int image, unsigned number,
               QStringList* journal)
        : TListedForm(main, caption, image, number), Listing(SerialPortListing::current()),
          Ports(SerialPort::availablePorts()), m_journal(journal)
    {
        FollowDocument(main->Document());
    }
    void RefreshView(bool rebuild) override
    {
        *m_journal << windowTitle() + (rebuild ? " view+" : " view");
    }
    void UpdateNodeCaption(TAddrNode*) override { *m_journal << windowTitle() + " caption"; }
    void RefreshPlans(bool rebuild) override
    {
        *m_journal << windowTitle() + (rebuild ? " plans+" : " plans");
    }
    bool refuse = false;
    // The listing of the ports present that lived when the window was made, and the ports it
    // would offer.
    const SerialPortListing* const Listing;
    const QStringList Ports;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            TListedForm::closeEvent(event);
    }

private:
    QStringList* m_journal;
};

class MainWindowTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        program = path("Программа/");
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip"),
                                program + "templates.zip"));
        Paths::setProgramFolder(program);
        installed = std::make_unique<ScopedPrompts>(&prompts);
        main = std::make_unique<TfrmMain>();
        progress = std::make_unique<TfrmInnerProgress>(main.get());
        password = std::make_unique<TfrmProjectPassword>(main.get());
        newPassword = std::make_unique<TfrmNewPassword>(main.get());
        document = std::make_unique<TDesignerDocument>();
        main->Attach(document.get(), newPassword.get(), nullptr, password.get());
        progress->SetState(&document->Progress());
        main->SetStructureWindowFactory([this](TfrmMain* m, unsigned n) {
            return new TestWindow(m, "Структура сети", 25, n, &journal);
        });
        main->SetPlanWindowFactory(
            [this](TfrmMain* m, unsigned n) { return new TestWindow(m, "План", 26, n, &journal); });
        main->SetComponentsBoxFactory([this](TfrmMain* m, unsigned n) {
            return new TestWindow(m, "Компоненты", 24, n, &journal);
        });
        main->show();
    }
    void TearDown() override
    {
        for (TListedForm* f : main->ListedForms())
            static_cast<TestWindow*>(f)->refuse = false;
        prompts.askAnswers.clear();
        prompts.askAnswers.push_back(Prompts::Answer::No);
        main->CloseProject();
        document.reset();
        newPassword.reset();
        password.reset();
        progress.reset();
        main.reset();
        installed.reset();
        Paths::setProgramFolder(QString());
    }

    QStringList windowItems() const
    {
        QStringList items;
        for (QAction* a : main->findChild<QMenu*>("mnuMain_Window")->actions())
            if (a->isVisible())
                items << a->text();
        return items;
    }
    // Adds a controller with the catalogue's first controller type.
    void addController(quint8 address)
    {
        QString error;
        std::unique_ptr<TAddrNode> node =
            document->NodesClasses()->ClassTypes(0)->Item(0)->CreateNode(
                address, nullptr, QString(), document->Network(), &error);
        ASSERT_TRUE(node) << error.toStdString();
        document->Network()->Insert(std::move(node));
    }
    QString work() const { return TProject::WorkFolder(); }

    QString program;
    ScriptedPrompts prompts;
    std::unique_ptr<ScopedPrompts> installed;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmInnerProgress> progress;
    std::unique_ptr<TfrmProjectPassword> password;
    std::unique_ptr<TfrmNewPassword> newPassword;
    std::unique_ptr<TDesignerDocument> document;
    QStringList journal;
};

TEST_F(MainWindowTest, DocumentWindowsAreNumberedAndListedInTheWindowMenu)
{
    EXPECT_EQ(windowItems(), QStringList{"(нет окон)"});
    ASSERT_TRUE(main->NewProject());
    EXPECT_EQ(main->windowTitle(), "Ломей-Ziruv - Нодиплан");
    // The palette, a plan window, then the structure window, which ends in front.
    EXPECT_EQ(windowItems(), QStringList({"Компоненты", "План", "Структура сети"}));
    EXPECT_TRUE(main->findChild<QAction*>("tlbComponents")->isChecked());

    main->mnuMain_NewStructWndClick();
    main->mnuMain_NewStructWndClick();
    EXPECT_EQ(windowItems(), QStringList({"Компоненты", "План", "Структура сети",
                                          "Структура сети [2]", "Структура сети [3]"}));
    main->ListedForms()[3]->close();
    main->mnuMain_NewStructWndClick();
    EXPECT_EQ(windowItems().last(), "Структура сети [4]");

    // The palette's own close box: the next palette command makes a new one.
    main->ComponentsBox()->close();
    EXPECT_EQ(main->ComponentsBox(), nullptr);
    main->mnuMain_ComponentsBoxClick();
    ASSERT_NE(main->ComponentsBox(), nullptr);
    EXPECT_TRUE(main->ComponentsBox()->isVisible());

    // A new project starts the numbering again.
    ASSERT_TRUE(main->NewProject());
    EXPECT_EQ(windowItems(), QStringList({"Компоненты", "План", "Структура сети"}));
    for (TListedForm* f : main->ListedForms())
        f->close();
    EXPECT_EQ(windowItems(), QStringList{"(нет окон)"});
}

TEST_F(MainWindowTest, TheDocumentsNewsReachEveryListedWindowInMenuOrder)
{
    ASSERT_TRUE(main->NewProject());
    main->mnuMain_NewPlanWndClick();
    journal.clear();
    document->TellStructureChanged(true);
    document->TellNodeRenamed(nullptr);
    document->TellPlansChanged(false);
    EXPECT_EQ(journal,
              QStringList({"Компоненты view+", "План view+", "Структура сети view+",
                           "План [2] view+", "Компоненты caption", "План caption",
                           "Структура сети caption", "План [2] caption", "Компоненты plans",
                           "План plans", "Структура сети plans", "План [2] plans"}));
}

TEST_F(MainWindowTest, AWindowThatRefusesToCloseKeepsTheProjectOpen)
{
    ASSERT_TRUE(main->NewProject());
    static_cast<TestWindow*>(main->ListedForms()[1])->refuse = true;
    // Asked once: the close ends instead of asking the refusing window again and again.
    EXPECT_FALSE(main->CloseProject());
    EXPECT_TRUE(document->Project()->Opened());
    EXPECT_TRUE(QFileInfo(work()).isDir());
    EXPECT_EQ(windowItems(), QStringList{"План"});
    static_cast<TestWindow*>(main->ListedForms()[0])->refuse = false;
    EXPECT_TRUE(main->CloseProject());
    EXPECT_FALSE(QFileInfo(work()).exists());
}

TEST_F(MainWindowTest, TheSaveQuestionAndAFailedSaveStopTheClose)
{
    ASSERT_TRUE(main->NewProject());
    // No controller: nothing to ask.
    EXPECT_TRUE(main->QuerySaveChanges());
    EXPECT_TRUE(prompts.records.isEmpty());

    addController(1);
    struct Case
    {
        Prompts::Answer answer;
        QString saveAs; // the save dialog's answer
        bool closes;
    };
    const Case cases[] = {
        {Prompts::Answer::Cancel, {}, false},
        {Prompts::Answer::Yes, {}, false},                      // save dialog cancelled
        {Prompts::Answer::Yes, path("no folder/p.ndp"), false}, // the save fails
    };
    for (const Case& c : cases) {
        prompts.clear();
        prompts.askAnswers.push_back(c.answer);
        prompts.saveAnswers.clear();
        prompts.saveAnswers.push_back(c.saveAs);
        EXPECT_EQ(main->CloseProject(), c.closes);
        EXPECT_EQ(prompts.texts("ask"), QStringList{"Сохранить изменения?"});
        EXPECT_TRUE(document->Project()->Opened());
        EXPECT_EQ(document->Network()->Count(), 1);
        EXPECT_TRUE(QFileInfo(work()).isDir());
        EXPECT_EQ(main->ListedForms().size(), 3u);
    }
    ASSERT_EQ(prompts.texts("error").size(), 1) << prompts.texts("ask").join("|").toStdString();
    EXPECT_TRUE(prompts.texts("error")[0].startsWith("Проект не сохранён"));

    // Saved under a name without extension: the project's own is added, the caption follows.
    prompts.clear();
    prompts.askAnswers.push_back(Prompts::Answer::Yes);
    prompts.saveAnswers.push_back(path("Проект 1"));
    EXPECT_TRUE(main->CloseProject());
    EXPECT_TRUE(QFileInfo(path("Проект 1.ndp")).isFile());
    EXPECT_EQ(main->windowTitle(), "Проект 1.ndp : Ломей-Ziruv - Нодиплан");
    EXPECT_EQ(prompts.records.last().caption, "Сохранить проект как...");
    // The dialog itself adds it, so that it asks before replacing an existing "Проект 1.ndp".
    EXPECT_EQ(prompts.records.last().extension, "ndp");
}

TEST_F(MainWindowTest, APlanOrASoundIsAskedAboutWithoutAnyNode)
{
    // Closing deletes the working folder: a project without nodes may still hold a plan or a
    // sound, and only a project that holds none of them is closed without a question.
    ASSERT_TRUE(main->NewProject());
    QString error;
    ASSERT_TRUE(testsupport::writeFile(path("alarm.wav"), "RIFF sound"));
    const std::function<void()> adds[] = {
        [&] {
            std::unique_ptr<TPlan> plan =
                TPlan::Create(QStringLiteral("Этаж 1"), QString(),
                              testsupport::dataFile("pictures/plan.bmp"), &error);
            ASSERT_NE(plan, nullptr) << error.toStdString();
            document->PlansList()->Insert(std::move(plan));
        },
        [&] {
            ASSERT_TRUE(document->MessagesList()->Item(0)->SetSoundFile(path("alarm.wav"), &error))
                << error.toStdString();
        },
    };
    for (const auto& add : adds) {
        ASSERT_TRUE(main->NewProject());
        prompts.clear();
        EXPECT_TRUE(main->QuerySaveChanges());
        EXPECT_TRUE(prompts.records.isEmpty());
        add();
        prompts.askAnswers.push_back(Prompts::Answer::Cancel);
        EXPECT_FALSE(main->CloseProject());
        EXPECT_EQ(prompts.texts("ask"), QStringList{"Сохранить изменения?"});
        EXPECT_TRUE(QFileInfo(work()).isDir());
        prompts.askAnswers.push_back(Prompts::Answer::No);
        EXPECT_TRUE(main->CloseProject());
        EXPECT_FALSE(QFileInfo(work()).exists());
    }
}

TEST_F(MainWindowTest, OpenAsksForTheFileFirstAndAFailedOpenFallsBackToAnEmptyNewProject)
{
    ASSERT_TRUE(main->NewProject());
    addController(1);
    // Cancelled file choice: no save question, nothing changes.
    prompts.openAnswers.push_back(QString());
    EXPECT_FALSE(main->OpenProject());
    EXPECT_TRUE(prompts.texts("ask").isEmpty());
    EXPECT_EQ(document->Network()->Count(), 1);

    // The file chosen, then Cancel to the save question: the old project stays.
    prompts.openAnswers.push_back(path("p.ndp"));
    prompts.askAnswers.push_back(Prompts::Answer::Cancel);
    EXPECT_FALSE(main->OpenProject());
    EXPECT_EQ(document->Network()->Count(), 1);

    // A damaged archive: the project says so, and an empty new project takes its place.
    ASSERT_TRUE(testsupport::writeFile(path("damaged.ndp"), "PK\x03\x04 not really a zip"));
    prompts.clear();
    prompts.openAnswers.push_back(path("damaged.ndp"));
    prompts.askAnswers.push_back(Prompts::Answer::No);
    EXPECT_FALSE(main->OpenProject());
    ASSERT_EQ(prompts.texts("error").size(), 1);
    EXPECT_TRUE(prompts.texts("error")[0].startsWith("Невозможно открыть проект: "));
    EXPECT_TRUE(document->Project()->Opened());
    EXPECT_EQ(document->Network()->Count(), 0);
    EXPECT_EQ(main->windowTitle(), "Ломей-Ziruv - Нодиплан");
    EXPECT_EQ(windowItems(), QStringList({"Компоненты", "План", "Структура сети"}));
}

// The ports present are listed once for the windows a project command makes together; a window
// made later lists them anew.
TEST_F(MainWindowTest, TheWindowsOfAProjectListThePortsPresentOnce)
{
    qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
    qputenv("NODI_PORTS", "/tmp/line-a");
    const auto made = [this] {
        std::vector<const TestWindow*> windows;
        for (TListedForm* f : main->ListedForms())
            windows.push_back(static_cast<const TestWindow*>(f));
        return windows;
    };
    ASSERT_TRUE(main->NewProject());
    addController(1);
    prompts.saveAnswers.push_back(path("p.ndp"));
    ASSERT_TRUE(main->SaveProject(false));
    for (const auto& open :
         std::vector<std::function<bool()>>{[this] { return main->NewProject(); },
                                            [this] {
                                                prompts.openAnswers.push_back(path("p.ndp"));
                                                return main->OpenProject();
                                            }}) {
        prompts.askAnswers.push_back(Prompts::Answer::No);
        ASSERT_TRUE(open());
        EXPECT_EQ(SerialPortListing::current(), nullptr);
        const std::vector<const TestWindow*> windows = made();
        ASSERT_EQ(windows.size(), 3u);
        for (const TestWindow* w : windows) {
            EXPECT_NE(w->Listing, nullptr) << w->windowTitle().toStdString();
            EXPECT_EQ(w->Listing, windows.front()->Listing);
            EXPECT_EQ(w->Ports, QStringList{"/tmp/line-a"});
        }
    }
    qputenv("NODI_PORTS", "/tmp/line-a:/tmp/line-b");
    main->mnuMain_NewPlanWndClick();
    const TestWindow* later = made().back();
    EXPECT_EQ(later->Listing, nullptr);
    EXPECT_EQ(later->Ports, (QStringList{"/tmp/line-a", "/tmp/line-b"}));
    qunsetenv("NODI_PORTS");
    qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
}

// A new project that cannot be made (no installation archive) is said once, in the error box,
// and opens no document window.
TEST_F(MainWindowTest, ANewProjectThatCannotBeMadeIsSaidOnce)
{
    ASSERT_TRUE(QFile::remove(program + "templates.zip"));
    prompts.clear();
    EXPECT_FALSE(main->NewProject());
    ASSERT_EQ(prompts.texts("error").size(), 1);
    EXPECT_TRUE(prompts.texts("error")[0].startsWith("Невозможно создать проект: "))
        << prompts.texts("error")[0].toStdString();
    EXPECT_FALSE(document->Project()->Opened());
    EXPECT_TRUE(main->ListedForms().empty());
}

TEST_F(MainWindowTest, AProjectOpenedInPartIsSavedOverItsFileOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(main->NewProject());
    addController(1);
    prompts.saveAnswers.push_back(path("whole.ndp"));
    ASSERT_TRUE(main->SaveProject(false));
    // The same archive with the branch's structure file gone.
    const QString unpacked = path("unpacked/");
    {
        ZipArchive zip;
        zip.setBaseFolder(unpacked);
        ASSERT_TRUE(zip.open(path("whole.ndp")) && zip.extractAll());
    }
    const QStringList branches = QDir(unpacked).entryList({"System_*"}, QDir::Dirs);
    ASSERT_EQ(branches.size(), 1);
    ASSERT_TRUE(QFile::remove(unpacked + branches[0] + "/structure.ini"));
    {
        ZipArchive zip;
        zip.setBaseFolder(unpacked);
        ASSERT_TRUE(zip.packFolder(path("part.ndp")));
    }
    const QByteArray original = testsupport::readFile(path("part.ndp"));

    prompts.clear();
    prompts.openAnswers.push_back(path("part.ndp"));
    prompts.askAnswers.push_back(Prompts::Answer::No);
    ASSERT_TRUE(main->OpenProject());
    EXPECT_EQ(prompts.texts("error").size(), 1);
    EXPECT_EQ(main->windowTitle(), "part.ndp : Ломей-Ziruv - Нодиплан");

    // Save: No to writing over the original, then another name.
    prompts.clear();
    prompts.confirmAnswers.push_back(false);
    prompts.saveAnswers.push_back(path("mended"));
    EXPECT_TRUE(main->SaveProject(false));
    EXPECT_EQ(prompts.texts("confirm").size(), 1);
    EXPECT_EQ(testsupport::readFile(path("part.ndp")), original);
    EXPECT_TRUE(QFileInfo(path("mended.ndp")).isFile());
    EXPECT_EQ(main->windowTitle(), "mended.ndp : Ломей-Ziruv - Нодиплан");
}

// The project's yes/no question on the real box, here a save over a file another program wrote
// since: a box of the main window, as the program's other boxes are, with the program's emblem in
// its title bar. A box of no window had the window system's blank icon there.
TEST_F(MainWindowTest, TheProjectsQuestionIsABoxOfTheMainWindow)
{
    ASSERT_TRUE(main->NewProject());
    addController(4);
    const QString file = path("p.ndp");
    prompts.saveAnswers.push_back(file);
    ASSERT_TRUE(main->SaveProject(false));
    const QByteArray other = "another program's bytes";
    ASSERT_TRUE(testsupport::writeFile(file, other));

    QtPrompts boxes;
    Prompts::setInstance(&boxes);
    bool shown = false;
    QWidget* parent = nullptr;
    QImage icon;
    // The question comes once the archive is packed, from the save's own event loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shown = true;
                parent = box->parentWidget();
                icon = box->windowIcon().pixmap(32).toImage();
                box->button(QMessageBox::Yes)->click();
            }
    });
    look.start(10);
    const bool saved = main->SaveProject(false);
    Prompts::setInstance(&prompts);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(saved);
    EXPECT_NE(testsupport::readFile(file), other);
    EXPECT_EQ(parent, main.get());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon, main->windowIcon().pixmap(32).toImage());
}

TEST_F(MainWindowTest, APasswordSetIsAskedWhenTheProjectIsOpenedAgain)
{
    ASSERT_TRUE(main->NewProject());
    addController(2);
    QTimer::singleShot(0, newPassword.get(), [this] {
        newPassword->edtNewPassword()->setText("секрет");
        newPassword->edtConfirmPassword()->setText("секрет");
        newPassword->btnOK()->click();
    });
    main->findChild<QAction*>("mnuMain_PasswordProtection")->trigger();
    EXPECT_EQ(document->Project()->Password(), "секрет");
    prompts.saveAnswers.push_back(path("p.ndp"));
    ASSERT_TRUE(main->SaveProject(true));

    struct Case
    {
        QStringList typed; // one per question; empty: Cancel
        bool opened;
        int errors;
    };
    const Case cases[] = {
        {{"неверный", "секрет"}, true, 1},
        // A cancelled question is no failure to report.
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        prompts.clear();
        prompts.openAnswers.push_back(path("p.ndp"));
        prompts.askAnswers.push_back(Prompts::Answer::No);
        auto answers = std::make_shared<QStringList>(c.typed);
        std::function<void()> answer = [&, answers] {
            if (!password->isVisible()) {
                QTimer::singleShot(5, password.get(), answer);
                return;
            }
            if (answers->isEmpty()) {
                password->btnCancel()->click();
                return;
            }
            password->edtPassword()->setText(answers->takeFirst());
            password->btnOK()->click();
            if (!answers->isEmpty())
                QTimer::singleShot(5, password.get(), answer);
        };
        QTimer::singleShot(0, password.get(), answer);
        EXPECT_EQ(main->OpenProject(), c.opened);
        EXPECT_EQ(prompts.texts("error").size(), c.errors);
        EXPECT_EQ(document->Network()->Count(), c.opened ? 1 : 0);
        EXPECT_EQ(main->windowTitle(),
                  c.opened ? "p.ndp : Ломей-Ziruv - Нодиплан" : "Ломей-Ziruv - Нодиплан");
    }
}

// The recovery question on the real box: Enter takes the crashed work up. No would delete the
// folder with every node file in it, so one key must never give it.
TEST_F(MainWindowTest, EnterOnTheRecoveryQuestionKeepsTheWork)
{
    ASSERT_TRUE(main->NewProject());
    addController(3);
    QString error;
    ASSERT_TRUE(document->Project()->WriteIndex(&error)) << error.toStdString();
    // The folder as a crash leaves it: there at the next start, and no project's.
    const QString left = path("left");
    ASSERT_TRUE(QDir().rename(work(), left));
    prompts.askAnswers.push_back(Prompts::Answer::No);
    ASSERT_TRUE(main->CloseProject());
    ASSERT_TRUE(QDir().rename(left, work()));

    QtPrompts boxes;
    Prompts::setInstance(&boxes);
    QString question;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                question = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
    });
    const TfrmMain::TRestore restored = main->RestoreLastProject();
    Prompts::setInstance(&prompts);
    EXPECT_EQ(question, "Программа была закрыта некорректно. Попытаться восстановить последний "
                        "проект?");
    EXPECT_EQ(restored, TfrmMain::TRestore::Restored);
    ASSERT_EQ(document->Network()->Count(), 1);
    EXPECT_EQ(document->Network()->Item(0)->Address(), 3);
    EXPECT_TRUE(QFileInfo(work()).isDir());
}

TEST_F(MainWindowTest, TheDesignerTakesNoInputWhileACompanionRunsAndReportsOneThatCannotStart)
{
    ASSERT_TRUE(main->NewProject());
    ASSERT_TRUE(testsupport::writeFile(program + "NK.exe", "#!/bin/sh\nsleep 0.3\nexit 5\n"));
    QFile::setPermissions(program + "NK.exe",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TCompanionCommand cmd;
    cmd.Program = program + "NK.exe";
    bool closedDuringRun = true;
    bool runningSeen = false;
    QTimer::singleShot(100, main.get(), [&] {
        runningSeen = main->Running();
        // Neither the window's close box nor a document window's may act under the run.
        closedDuringRun = main->close() || main->ListedForms()[2]->close();
    });
    quint32 code = 0;
    EXPECT_TRUE(main->RunAndWait(cmd, &code, false));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(document->Project()->Opened());
    EXPECT_EQ(main->ListedForms().size(), 3u);

    ASSERT_TRUE(QFile::remove(program + "NK.exe"));
    addController(1);
    main->OpenConfigurator(document->Network()->Item(0), "", 115200);
    main->OpenControllerJournal(document->Network()->Item(0), "", true, 115200);
    EXPECT_EQ(prompts.texts("error"),
              QStringList({"Не удается открыть редактор.", "Не удается открыть журнал событий."}));
}

} // namespace
