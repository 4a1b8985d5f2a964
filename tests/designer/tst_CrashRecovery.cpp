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

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>

using windowtest::whileModal;

namespace {

// Copies a folder with everything in it, hidden files included.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System)) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        if (e.isDir() ? !copyTree(e.absoluteFilePath(), target)
                      : !QFile::copy(e.absoluteFilePath(), target))
            return false;
    }
    return true;
}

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
    const QString work = TProject::WorkFolder();
    const QString planFile = floor->FilePath();
    QElapsedTimer waited;
    waited.start();
    while (!testsupport::readFile(planFile).contains("[Object_3]") && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(testsupport::readFile(planFile).contains("[Object_3]"));
    const QString crashed = path(QStringLiteral("после сбоя/"));
    ASSERT_TRUE(copyTree(work, crashed + QStringLiteral("tmpprjct")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiplan"),
                            crashed + QStringLiteral("Nodiplan")));
    QFile::setPermissions(crashed + QStringLiteral("Nodiplan"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip"),
                            crashed + QStringLiteral("templates.zip")));

    // The next start: Yes, then the project is saved under a name.
    const QString saved = path(QStringLiteral("восстановленный.ndp"));
    const QStringList log = runDesigner(
        crashed, {QStringLiteral("answer confirm yes"), QStringLiteral("answer save ") + saved,
                  QStringLiteral("do mnuMain_SaveAs"), QStringLiteral("answer ask no"),
                  QStringLiteral("close")});
    EXPECT_EQ(log.filter(QStringLiteral("confirm\t")).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("error\t")).isEmpty()) << log.join('\n').toStdString();

    // What was saved is the project as it was built.
    prompts.askAnswers.push_back(Prompts::Answer::No);
    prompts.openAnswers.push_back(saved);
    ASSERT_TRUE(main->OpenProject());
    EXPECT_EQ(branchLines(document->Network()), tree);
    EXPECT_EQ(plans(), plan);
}

} // namespace
