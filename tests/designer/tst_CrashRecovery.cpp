// A project that was never saved comes back after a crash. The designer's windows in this
// process build it as a user does: controllers dropped from the palette onto the network, bus
// units onto a controller, detectors onto each bus unit through the add dialog; a floor plan with
// nodes placed on it as the plan window's commands place them.
// The working folder is then left as a crash leaves it, and the designer, started as the program
// it is over that folder, restores the project when the user answers Yes. What it saves holds
// every node under its own parent and the plan with its placements.

#include "StructureFixture.h"
#include "WindowTestSupport.h"
#include "Winspinedit.h"
#include "untPlans.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>

using windowtest::whileModal;

namespace {

class CrashRecoveryTest : public StructureTest
{
protected:
    // Adds `count` nodes of the catalogue class through the add dialog, named "<name> <address>",
    // to the network (none) or to the node, as a drop from the palette does.
    void addThroughDialog(TfrmStructure* w, int classIndex, TAddrNode* parent, const QString& name,
                          int count)
    {
        const bool shown = whileModal(
            QStringLiteral("frmAddNode"),
            [&](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(name);
                d->findChild<TWinSpinEdit*>(QStringLiteral("wseNumber"))->SetValue(count);
                d->accept();
            },
            [&] {
                if (parent) {
                    TDropPlace place;
                    place.Target = parent;
                    w->elvDataDragDrop(place, type(classIndex), false, QPoint());
                } else {
                    w->vtvStructureDragDrop(w->TreeModel()->IndexAt(0), type(classIndex));
                }
            });
        ASSERT_TRUE(shown) << name.toStdString();
    }

    // Every plan with its name and the nodes placed on it where they are.
    QStringList plans() const
    {
        QStringList out;
        for (int p = 0; p < document->PlansList()->Count(); ++p) {
            const TPlan* plan = document->PlansList()->Item(p);
            out << plan->Name + QStringLiteral(" | ") + plan->Description;
            for (int i = 0; i < plan->Count(); ++i)
                out << QStringLiteral("  %1 at %2,%3")
                           .arg(plan->Item(i)->Node->Name())
                           .arg(plan->Item(i)->X)
                           .arg(plan->Item(i)->Y);
        }
        return out;
    }

    // The designer as a program in its own folder over the working folder left there, its boxes
    // answered by the script; the lines its script reported.
    QStringList runDesigner(const QString& program, const QStringList& script)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NODI_TEST_SCRIPT"), script.join(QLatin1Char('\n')));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(program);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program + QStringLiteral("Nodiplan"), {});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // What a crash of the designer leaves at this moment, in a program folder of its own: the
    // working folder as it stands, beside the program and the installation's "templates.zip".
    ::testing::AssertionResult leaveCrashedFolder(const QString& program)
    {
        const QString designer = program + QStringLiteral("Nodiplan");
        if (!testsupport::copyTree(TProject::WorkFolder(), program + QStringLiteral("tmpprjct")) ||
            !QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiplan"), designer) ||
            !QFile::setPermissions(designer,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            !QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip"),
                         program + QStringLiteral("templates.zip")))
            return ::testing::AssertionFailure() << "cannot make " << program.toStdString();
        return ::testing::AssertionSuccess();
    }
    // The next start over that folder: Yes to its one question, the recovery, then the project
    // saved under the name given without an error, and the program closed.
    void recoverAndSave(const QString& program, const QString& saved)
    {
        const QStringList log = runDesigner(
            program, {QStringLiteral("answer confirm yes"), QStringLiteral("answer save ") + saved,
                      QStringLiteral("do mnuMain_SaveAs"), QStringLiteral("answer ask no"),
                      QStringLiteral("close")});
        EXPECT_EQ(log.filter(QStringLiteral("confirm\t")).size(), 1)
            << log.join('\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("error\t")).isEmpty())
            << log.join('\n').toStdString();
    }
    // The project saved, opened in this designer.
    bool openSaved(const QString& saved)
    {
        prompts.askAnswers.push_back(Prompts::Answer::No);
        prompts.openAnswers.push_back(saved);
        return main->OpenProject();
    }
};

TEST_F(CrashRecoveryTest, AProjectNeverSavedComesBackWithItsNodesAndPlan)
{
    TfrmStructure* w = window();
    ASSERT_NE(w, nullptr);
    w->show();
    addThroughDialog(w, Controllers, nullptr, QStringLiteral("ППК"), 2);
    ASSERT_EQ(document->Network()->Count(), 2);
    TAddrNode* controller = document->Network()->Item(0);
    addThroughDialog(w, BusUnits, controller, QStringLiteral("БШ"), 2);
    ASSERT_EQ(children(controller)->Count(), 2);
    // Detectors under each bus unit, more under the second: where each comes back shows that
    // the tree, not only the files, was kept.
    TAddrNode* first = children(controller)->Item(0);
    TAddrNode* second = children(controller)->Item(1);
    addThroughDialog(w, Detectors, first, QStringLiteral("ИП первого"), 2);
    addThroughDialog(w, Detectors, second, QStringLiteral("ИП второго"), 3);
    addThroughDialog(w, BusUnits, document->Network()->Item(1), QStringLiteral("БШ второго"), 1);
    ASSERT_EQ(children(second)->Count(), 3);

    // A floor plan with a bus unit and two detectors on it, made and filled as the plan
    // window's commands do: in the model, then the broadcast.
    QString error;
    std::unique_ptr<TPlan> made =
        TPlan::Create(QStringLiteral("Этаж 1"), QStringLiteral("Первый этаж"),
                      testsupport::dataFile("pictures/plan.bmp"), &error);
    ASSERT_NE(made, nullptr) << error.toStdString();
    TPlan* floor = made.get();
    ASSERT_TRUE(document->PlansList()->Add(std::move(made), nullptr, &error))
        << error.toStdString();
    document->TellPlansChanged(true);
    int x = 10;
    for (TAddrNode* node : {second, children(second)->Item(2), children(first)->Item(0)}) {
        floor->Insert(std::make_unique<TPlanObject>(node, x, 2 * x));
        document->TellPlansChanged(false);
        x += 20;
    }
    EXPECT_TRUE(prompts.texts(QStringLiteral("error")).isEmpty())
        << prompts.texts(QStringLiteral("error")).join('\n').toStdString();
    const QStringList tree = branchLines(document->Network());
    const QStringList plan = plans();
    ASSERT_EQ(tree.size(), 2 + 3 + 5);

    // The crash: the working folder as it stands shortly after the last change, the program
    // running on. Its plan file holds the placements once the index has caught up.
    const QString planFile = floor->FilePath();
    QElapsedTimer waited;
    waited.start();
    while (!testsupport::readFile(planFile).contains("[Object_3]") && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(testsupport::readFile(planFile).contains("[Object_3]"));
    const QString crashed = path(QStringLiteral("после сбоя/"));
    ASSERT_TRUE(leaveCrashedFolder(crashed));

    // The next start: Yes, then the project is saved under a name.
    const QString saved = path(QStringLiteral("восстановленный.ndp"));
    recoverAndSave(crashed, saved);

    // What was saved is the project as it was built.
    ASSERT_TRUE(openSaved(saved));
    EXPECT_EQ(branchLines(document->Network()), tree);
    EXPECT_EQ(plans(), plan);
}

// A paste the user has seen is in the folder that a crash right after it leaves: a controller
// copied and pasted into the network with its whole branch comes back with the recovery, and the
// project saved then holds both branches. The crash is the working folder as it stands the
// moment the structure window shows the pasted branch.
TEST_F(CrashRecoveryTest, APasteIsInTheFolderACrashRightAfterItLeaves)
{
    TfrmStructure* w = window();
    ASSERT_NE(w, nullptr);
    w->show();
    TAddrNode* controller = add(Controllers, 1, nullptr, QStringLiteral("ППК"));
    for (quint8 u = 1; u <= 2; ++u) {
        TAddrNode* unit = add(BusUnits, u, controller, QStringLiteral("БШ %1").arg(u));
        for (quint8 d = 1; d <= 3; ++d)
            add(Detectors, d, unit, QStringLiteral("ИП %1.%2").arg(u).arg(d));
    }
    document->TellStructureChanged(true);
    // Long written before the paste, as the index's timer writes it.
    QString error;
    ASSERT_TRUE(document->Project()->WriteIndex(&error)) << error.toStdString();

    // The network's list: the controller copied, then pasted with nothing selected.
    w->vtvStructure()->setCurrentIndex(w->TreeModel()->IndexAt(0));
    ASSERT_EQ(w->ListModel()->rowCount(), 1);
    w->Command(QStringLiteral("mnuStructure_SelectAll"))->trigger();
    w->Command(QStringLiteral("mnuStructure_Copy"))->trigger();
    w->elvData()->SelectionModel()->clearSelection();
    w->Command(QStringLiteral("mnuStructure_Paste"))->trigger();
    ASSERT_EQ(w->ListModel()->rowCount(), 2);
    EXPECT_TRUE(prompts.texts(QStringLiteral("error")).isEmpty())
        << prompts.texts(QStringLiteral("error")).join('\n').toStdString();
    const QStringList tree = branchLines(document->Network());
    ASSERT_EQ(tree.size(), 2 * 9);

    const QString crashed = path(QStringLiteral("после вставки/"));
    ASSERT_TRUE(leaveCrashedFolder(crashed));

    const QString saved = path(QStringLiteral("восстановленный.ndp"));
    recoverAndSave(crashed, saved);
    ASSERT_TRUE(openSaved(saved));
    EXPECT_EQ(branchLines(document->Network()), tree);
}

// What kills and failed commands left in the working folder does not travel in the project saved
// after the recovery: files half written under a temporary name, a node file and a branch folder
// that no index names. Everything the project holds, and every file the designer does not make
// itself, is saved as it was.
TEST_F(CrashRecoveryTest, LeftoversOfTheFolderACrashLeavesAreNotSaved)
{
    TAddrNode* controller = add(Controllers, 1, nullptr, QStringLiteral("ППК"));
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БШ"));
    TAddrNode* detector = add(Detectors, 1, unit, QStringLiteral("ИП"));
    ASSERT_NE(detector, nullptr);
    QString error;
    ASSERT_TRUE(document->AddPlan(QStringLiteral("Этаж 1"), QString(),
                                  testsupport::dataFile("pictures/plan.bmp"), &error))
        << error.toStdString();
    document->TellStructureChanged(true);
    ASSERT_TRUE(document->Project()->WriteIndex(&error)) << error.toStdString();

    const QString crashed = path(QStringLiteral("после сбоя/"));
    ASSERT_TRUE(leaveCrashedFolder(crashed));
    const QString left = crashed + QStringLiteral("tmpprjct/");
    const QString branch = QFileInfo(controller->NodeFilePath()).dir().dirName();
    const QByteArray detectorBytes = testsupport::readFile(detector->NodeFilePath());
    const QByteArray controllerBytes = testsupport::readFile(controller->NodeFilePath());
    const struct
    {
        QString file;
        QByteArray bytes;
        bool saved;
    } files[] = {
        // Half written by a kill.
        {QStringLiteral("project.ini.Ab12Cd"), "[Network]\r\nName=", false},
        {branch + QStringLiteral("/structure.ini.Xy34Zw"), "[Controller]\r\n", false},
        {branch + QStringLiteral("/2024111512000001.ini.Qw56Er"), detectorBytes.left(20), false},
        {QStringLiteral("Plans/2024111512000002.bmp.Er78Ty"), "BM", false},
        // A node file no index names: a whole copy of a detector's.
        {branch + QStringLiteral("/2024111512000003.ini"), detectorBytes, false},
        // A branch folder no index names, as a paste of a controller left it before the index.
        {QStringLiteral("System_2024111512000004/structure.ini"),
         "[Controller]\r\nController=2024111512000005.ini\r\n", false},
        {QStringLiteral("System_2024111512000004/2024111512000005.ini"), controllerBytes, false},
        // Files the designer does not make: kept wherever they are.
        {branch + QStringLiteral("/Заметки.txt"), "schema", true},
        {QStringLiteral("Заметки.txt"), "schema", true},
        {QStringLiteral("Sounds/мой звук.wav.Ab12Cd"), "RIFF", true},
        {QStringLiteral("Templates/templates.ini.Ab12Cd"), "[x]", true},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(left + f.file).absolutePath()));
        ASSERT_TRUE(testsupport::writeFile(left + f.file, f.bytes)) << f.file.toStdString();
    }
    // Every file under the folder by its relative path, sorted.
    const auto filesUnder = [](const QString& folder) {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    };
    QStringList expected = filesUnder(left);
    for (const auto& f : files)
        EXPECT_TRUE(f.saved ? expected.contains(f.file) : expected.removeOne(f.file))
            << f.file.toStdString();
    ASSERT_TRUE(expected.contains(branch + QStringLiteral("/structure.ini")));
    ASSERT_TRUE(expected.contains(
        QFileInfo(detector->NodeFilePath()).fileName().prepend(branch + QLatin1Char('/'))));

    const QString saved = path(QStringLiteral("восстановленный.ndp"));
    recoverAndSave(crashed, saved);

    ZipArchive zip;
    zip.setBaseFolder(path(QStringLiteral("saved/")));
    ASSERT_TRUE(zip.open(saved) && zip.extractAll()) << zip.errorString().toStdString();
    EXPECT_EQ(filesUnder(path(QStringLiteral("saved"))), expected);
}

} // namespace
