// The whole suite as a service engineer uses it, end to end: the designer's windows in this
// process, its companions (the configurator "NK.exe" and the journal reader "NL.exe") as the real
// programs it starts, and the device emulator playing the demo installation on a pseudo-terminal.
// A new project gets its controller, reads its topology, places the nodes on a floor plan, writes
// the branch into the devices, changes a value in the configurator, reads and exports the
// journals of the controller and of its bus unit, writes the HTML report and is saved with a
// password; closed and opened again, it holds everything as it was. Where a companion would wait
// for a person, its test script (NODI_TEST_SCRIPT) answers.

#include "CodePage.h"
#include "CompanionRun.h"
#include "StructureFixture.h"
#include "WindowTestSupport.h"
#include "untCompanions.h"
#include "untDragManager.h"
#include "untEventMessageForm.h"
#include "untEventMessages.h"
#include "untPlanForm.h"
#include "untPlanProperties.h"
#include "untPlans.h"
#include "untSetMessagesForm.h"
#include "untStructureModels.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>

using windowtest::whileModal;

namespace {

using companiontest::CompanionOutput;
using companiontest::runCaught;

// Everything the project holds that a save and an open must keep.
struct ProjectState
{
    QStringList tree;                // every node: path of names, address, type
    QMap<QString, QByteArray> files; // the working folder's files but the catalogue's templates
    QStringList plans;               // every plan with its placements
    QStringList messages;            // the alarm message texts
};

} // namespace

class EndToEndTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        if (HasFatalFailure())
            return;
        // The plan windows as the designer's entry makes them.
        properties = std::make_unique<TfrmPlanProperties>(main.get());
        planContext.Document = document.get();
        planContext.Properties = properties.get();
        main->SetPlanWindowFactory(
            [this](TfrmMain* m, unsigned n) { return new TfrmPlan(m, n, planContext); });

        // The alarm message dialog as the designer's entry makes it.
        messagePreview = std::make_unique<TfrmEventMessage>(main.get());
        setMessages = std::make_unique<TfrmSetMessages>(document->MessagesList(),
                                                        messagePreview.get(), main.get());
        main->SetAlarmMessagesCommand([this] { setMessages->exec(); });

        // The companions written out beside the designer as it writes them, the real programs.
        prog = Paths::programFolder();
        for (auto [source, file] : {std::pair{NODI_PROGRAM_DIR "/Nodiconf", "NK.exe"},
                                    std::pair{NODI_PROGRAM_DIR "/Nodilog", "NL.exe"}}) {
            QString error;
            ASSERT_TRUE(Companions::WriteOut(QString::fromUtf8(source), file, nullptr, &error))
                << error.toStdString();
        }

        // The emulator plays the demo installation; the companions list its line as a port.
        line = path("line");
        sim.start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                  {QStringLiteral("--link"), line, QStringLiteral(NODI_DEMO_INSTALLATION)});
        ASSERT_TRUE(sim.waitForStarted());
        ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().toStdString();
        qputenv("NODI_PORTS", line.toLocal8Bit());
        qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
    }
    void TearDown() override
    {
        qunsetenv("NODI_TEST_SCRIPT");
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
        for (TListedForm* f : main->ListedForms())
            delete f;
        properties.reset();
        main->SetAlarmMessagesCommand({});
        setMessages.reset();
        messagePreview.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
        StructureTest::TearDown();
    }

    template <typename T> T* listedForm() const
    {
        for (TListedForm* f : main->ListedForms())
            if (auto* t = qobject_cast<T*>(f))
                return t;
        return nullptr;
    }
    QAction* mainCommand(const char* name) const
    {
        return testsupport::findChild<QAction>(main.get(), QLatin1String(name));
    }

    // Selects the list's row of the node (none: clears the selection).
    void selectNode(TfrmStructure* w, const TAddrNode* node)
    {
        w->elvData()->SelectionModel()->clearSelection();
        for (int row = 0; node && row < w->ListModel()->rowCount(); ++row)
            if (w->ListModel()->Node(row) == node) {
                const QModelIndex at = w->ListModel()->index(row, 0);
                w->elvData()->SelectionModel()->select(at, QItemSelectionModel::Select |
                                                               QItemSelectionModel::Rows);
                w->elvData()->SelectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
                return;
            }
        if (node)
            ADD_FAILURE() << "no list row " << node->Name().toStdString();
    }

    ProjectState state() const
    {
        ProjectState s;
        s.tree = branchLines(document->Network());
        const QString work = TProject::WorkFolder();
        QDirIterator it(work, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(work).relativeFilePath(file);
            // The templates come from the program folder's archive, not from the project.
            if (!relative.startsWith(QStringLiteral("Templates/")))
                s.files.insert(relative, testsupport::readFile(file));
        }
        for (int p = 0; p < document->PlansList()->Count(); ++p) {
            TPlan* plan = document->PlansList()->Item(p);
            s.plans << plan->Name + QStringLiteral(" | ") + plan->Description +
                           QStringLiteral(" | ") + plan->Image();
            for (int i = 0; i < plan->Count(); ++i)
                s.plans << QStringLiteral("  %1 at %2,%3")
                               .arg(plan->Item(i)->Node->Name())
                               .arg(plan->Item(i)->X)
                               .arg(plan->Item(i)->Y);
        }
        for (int i = 0; i < document->MessagesList()->Count(); ++i)
            s.messages << document->MessagesList()->Item(i)->Key() + QStringLiteral("=") +
                              document->MessagesList()->Item(i)->Text;
        return s;
    }

    QString nodeValue(TAddrNode* node, const QString& section) const
    {
        IniFile ini(node->NodeFilePath());
        return ini.readString(section, QStringLiteral("ParameterValue"), QString());
    }

    // A journal reader started by the structure window on its focused controller or bus unit:
    // it reads both journals, exports the composite one and closes.
    CompanionOutput readJournals(TfrmStructure* w, const QString& focus, const QString& exported)
    {
        focusTree(w, focus);
        selectNode(w, nullptr);
        qputenv("NODI_TEST_SCRIPT", ("count 5;export " + exported + ";close").toUtf8());
        const CompanionOutput r = runCaught(path("NL.out"), sim.processId(), [&] {
            w->Command(QStringLiteral("mnuStructure_Log"))->trigger();
        });
        qunsetenv("NODI_TEST_SCRIPT");
        return r;
    }

    // The alarm message window on its first class (the fire alarm): its text typed anew.
    void setFireMessage(const QString& text)
    {
        ASSERT_TRUE(whileModal(
            QStringLiteral("frmSetMessages"),
            [&](QDialog* d) {
                auto* memo = testsupport::findChild<QPlainTextEdit>(d, QStringLiteral("memText"));
                memo->selectAll();
                memo->textCursor().removeSelectedText();
                windowtest::type(memo, text);
                testsupport::findChild<QPushButton>(d, QStringLiteral("btnOk"))->click();
            },
            [&] { mainCommand("mnuMain_AlarmMessages")->trigger(); }));
    }

    std::unique_ptr<TfrmPlanProperties> properties;
    std::unique_ptr<TfrmEventMessage> messagePreview;
    std::unique_ptr<TfrmSetMessages> setMessages;
    TPlanContext planContext;
    QString prog;
    QString line;
    QProcess sim;
};

TEST_F(EndToEndTest, AProjectMadeWithTheDevicesIsFoundAsItWasAfterSavingAndOpeningAgain)
{
    // --- A new project through the main window's command, and its structure window.
    mainCommand("mnuMain_New")->trigger();
    // The project before it was unchanged: nothing to ask.
    EXPECT_TRUE(prompts.texts(QStringLiteral("ask")).isEmpty());
    EXPECT_EQ(main->windowTitle(), TfrmMain::Title());
    EXPECT_EQ(document->Network()->Count(), 0);
    if (!listedForm<TfrmStructure>())
        mainCommand("mnuMain_NewStructWnd")->trigger();
    TfrmStructure* w = listedForm<TfrmStructure>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmStructure"));
    w->show();

    // --- The controller, dropped from the palette onto the network's list and named in the add
    // dialog.
    focusTree(w, w->TreeModel()->Record(w->TreeModel()->IndexAt(0))->Caption);
    main->ShowComponentsBox();
    auto* box = qobject_cast<TfrmComponentsBox*>(main->ComponentsBox());
    ASSERT_NE(box, nullptr);
    box->ButtonPressed(box->Buttons().at(1));
    {
        QMimeData data;
        data.setData(TfrmComponentsBox::MimeType(), QByteArray("0:0"));
        QWidget* viewport = w->elvData()->CurrentView()->viewport();
        const bool shown = whileModal(
            QStringLiteral("frmAddNode"),
            [](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("ППК"));
                auto* addresses = d->findChild<QComboBox*>(QStringLiteral("cbxAddress"));
                addresses->setCurrentIndex(addresses->findText(QStringLiteral("1")));
                d->accept();
            },
            [&] {
                QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(viewport, &enter);
                QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(viewport, &drop);
            });
        ASSERT_TRUE(shown);
    }
    ASSERT_EQ(document->Network()->Count(), 1);
    TAddrNode* controller = document->Network()->Item(0);
    EXPECT_EQ(controller->Address(), 1);
    // One node added: the name typed, then its address.
    EXPECT_EQ(controller->Name(), QStringLiteral("ППК 1"));
    QString controllerCaption = controller->Name();

    // --- The topology read on the controller, on the emulator's line chosen in the port menu.
    w->pumComPortPopup();
    for (QAction* a : testsupport::findChild<QMenu>(w, QStringLiteral("pumComPort"))->actions())
        if (a->text() == line)
            a->trigger();
    ASSERT_EQ(w->PortName(), line);
    focusTree(w, controllerCaption);
    w->Command(QStringLiteral("mnuStructure_ReadSimpleTopology"))->trigger();
    EXPECT_EQ(log().value(log().size() - 1),
              QStringLiteral(" - Чтение упрощенной топологии успешно завершено"))
        << log().join('\n').toStdString();
    deviceProgress->close();
    // The demo installation's branch, each node of the catalogue type its device reports.
    const QString unitName = type(BusUnits)->Name, smoke = type(Detectors, 0)->Name,
                  heat = type(Detectors, 1)->Name, io = type(IOUnits)->Name;
    ASSERT_EQ(
        branchLines(document->Network()),
        (QStringList{
            QStringLiteral("ППК 1 (1) 1"), QStringLiteral("  %1 1 (1) 1").arg(unitName),
            QStringLiteral("    %1 5 (5) 1").arg(smoke),
            QStringLiteral("    %1 6 (6) 1").arg(smoke), QStringLiteral("    %1 7 (7) 2").arg(heat),
            QStringLiteral("    %1 40 (40) 2").arg(heat),
            QStringLiteral("    %1 129 (129) 1").arg(io),
            QStringLiteral("  %1 2 (2) 1").arg(unitName),
            QStringLiteral("    %1 1 (1) 1").arg(smoke), QStringLiteral("    %1 2 (2) 2").arg(heat),
            QStringLiteral("    %1 130 (130) 1").arg(io)}));
    TAddrNode* unit = children(controller)->Item(0);
    TAddrNode* detector = children(unit)->Item(0);
    const QStringList readBranch = branchLines(document->Network()).mid(1);

    // --- The branch's parameters read from the devices, node after node by the configurator.
    // Each device holds its type's values and the name the designer gives such a node; the
    // controller holds a sound time of its own (20 minutes) and its own name.
    const QString soundTime = QStringLiteral("2003");
    // The new node's file holds no value: the template's default (15) stands for it.
    EXPECT_EQ(nodeValue(controller, soundTime), QString());
    focusTree(w, controllerCaption);
    selectNode(w, nullptr);
    w->Command(QStringLiteral("mnuStructure_ReadSystem"))->trigger();
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Чтение успешно завершено")}))
        << log().join('\n').toStdString();
    deviceProgress->close();
    EXPECT_EQ(nodeValue(controller, soundTime), QStringLiteral("0x14"));
    EXPECT_EQ(controller->Name(), QStringLiteral("ППКП-А 1"));
    controllerCaption = controller->Name();
    // The other nodes keep their names: their devices hold the same.
    EXPECT_EQ(branchLines(document->Network()).mid(1), readBranch);

    // --- A floor plan with the three nodes dragged onto it from the structure window's lists.
    mainCommand("mnuMain_NewPlanWnd")->trigger();
    TfrmPlan* planWindow = listedForm<TfrmPlan>();
    ASSERT_NE(planWindow, nullptr);
    planWindow->resize(800, 600);
    planWindow->show();
    {
        QImage picture(QSize(1200, 800), QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(path("этаж.bmp")));
    }
    prompts.openAnswers.push_back(path("этаж.bmp"));
    ASSERT_TRUE(whileModal(
        QStringLiteral("frmPlanProperties"),
        [this](QDialog*) {
            properties->edtName->setText(QStringLiteral("Этаж 1"));
            properties->memDescription->setPlainText(QStringLiteral("Первый этаж"));
            properties->btnOk->click();
        },
        [&] { planWindow->Command(QStringLiteral("mnuPlan_New"))->trigger(); }));
    ASSERT_EQ(document->PlansList()->Count(), 1);
    TPlan* plan = planWindow->CurrentPlan();
    ASSERT_NE(plan, nullptr);
    QWidget* pbx = testsupport::findChild<QWidget>(planWindow, QStringLiteral("pbxPlan"));
    const QRect fit = planWindow->FittedRect();
    ASSERT_FALSE(fit.isEmpty());
    const std::pair<TAddrNode*, QPoint> placements[] = {
        {controller, fit.topLeft() + QPoint(60, 60)},
        {unit, fit.center()},
        {detector, fit.center() + QPoint(120, 40)},
    };
    for (const auto& [node, at] : placements) {
        // The node's list: the network's for the controller, its owner's for the others.
        if (node->Parent())
            focusTree(w, node->Parent()->Name());
        else
            focusTree(w, w->TreeModel()->Record(w->TreeModel()->IndexAt(0))->Caption);
        selectNode(w, node);
        w->elvDataMouseDown(Qt::LeftButton, Qt::NoModifier);
        w->elvDataStartDrag(node);
        QMimeData data;
        data.setData(TfrmPlan::NodesMimeType(), QByteArray("1"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(pbx, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(pbx, &drop);
    }
    ASSERT_EQ(plan->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plan->Item(i)->Node, placements[i].first);
        EXPECT_EQ(*ScreenToImagePoint(placements[i].second, planWindow->Background().height(),
                                      planWindow->Background().width(), fit),
                  QPoint(plan->Item(i)->X, plan->Item(i)->Y));
    }

    // --- The branch's parameters written into the devices, node after node by the configurator.
    focusTree(w, controllerCaption);
    selectNode(w, nullptr);
    w->Command(QStringLiteral("mnuStructure_WriteSystem"))->trigger();
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало записи"),
                                  QStringLiteral(" - Запись успешно завершена")}));
    deviceProgress->close();

    // --- The configurator on the controller: the sound time changed, compared, written,
    // compared again and saved; the designer takes the node's file back.
    focusTree(w, w->TreeModel()->Record(w->TreeModel()->IndexAt(0))->Caption);
    selectNode(w, controller);
    // Enter takes the value and goes on to the next parameter: the write of the selected
    // parameter comes back to it first.
    qputenv("NODI_TEST_SCRIPT",
            "focus 2003;enter 42;do mnuMain_CompareVisible;focus 2003;do mnuMain_WriteCurrent;"
            "do mnuMain_CompareVisible;do mnuMain_Save");
    const CompanionOutput editor = runCaught(path("NK.out"), sim.processId(), [&] {
        w->Command(QStringLiteral("mnuStructure_OpenEditor"))->trigger();
    });
    qunsetenv("NODI_TEST_SCRIPT");
    EXPECT_FALSE(editor.timedOut) << editor.output.toStdString();
    EXPECT_TRUE(editor.values("failed").isEmpty()) << editor.output.toStdString();
    EXPECT_EQ(editor.values("port"), QStringList{line});
    EXPECT_EQ(editor.values("root").value(0), controller->Name() + QStringLiteral(" (1)"));
    QStringList messages;
    for (const QString& m : editor.values("message"))
        messages << m.section(QLatin1Char('\t'), 0, 0);
    // The device held the written 20 (read from it before) until the new value went to it.
    const int differs = int(messages.indexOf(QStringLiteral("Значение в приборе: 20")));
    const int written = int(editor.values("message").indexOf(
        QStringLiteral("Параметр записан успешно\tВремя звучания оповещения, мин")));
    const int same =
        int(messages.indexOf(QStringLiteral("Все параметры в файле и в приборе совпадают")));
    const int saved = int(messages.indexOf(QStringLiteral("Сохранение данных")));
    EXPECT_TRUE(differs >= 0 && differs < written && written < same && same < saved)
        << editor.output.toStdString();
    EXPECT_EQ(nodeValue(controller, soundTime), QStringLiteral("42"));
    EXPECT_TRUE(prompts.texts(QStringLiteral("error")).isEmpty())
        << prompts.texts(QStringLiteral("error")).join('\n').toStdString();

    // --- The journals of the controller and of its bus unit, read and exported by the journal
    // reader started on each.
    struct JournalCase
    {
        QString focus;
        QString exported;
        QStringList records; // the demo records: time and date
    };
    // Both devices hold two fire and three main records at the same times.
    const QStringList demoRecords{"14:20:41\t15 Mar 2024", "14:05:09\t15 Mar 2024",
                                  "08:00:02\t15 Mar 2024", "09:30:15\t14 Mar 2024",
                                  "09:12:00\t14 Mar 2024"};
    const JournalCase journals[] = {
        {controllerCaption, path("журнал контроллера.html"), demoRecords},
        {unit->Name(), path("журнал БУ.html"), demoRecords},
    };
    for (const JournalCase& j : journals) {
        SCOPED_TRACE(j.focus.toStdString());
        const CompanionOutput r = readJournals(w, j.focus, j.exported);
        EXPECT_FALSE(r.timedOut) << r.output.toStdString();
        EXPECT_EQ(r.values("result"), QStringList{"true"}) << r.output.toStdString();
        EXPECT_TRUE(r.values("box").isEmpty()) << r.output.toStdString();
        EXPECT_EQ(r.values("exported"), QStringList{j.exported}) << r.output.toStdString();
        // Five records asked of each journal: the two fire and three main records merged newest
        // first into the composite journal that was exported (a journal that holds fewer gives
        // never-written records after its own).
        QStringList composite;
        for (const QString& row : r.values("row"))
            if (row.startsWith(QStringLiteral("mgdCommonLog\t")) &&
                !row.contains(QStringLiteral("[ FF ]")))
                composite << row.section(QLatin1Char('\t'), 2, 3);
        EXPECT_EQ(composite, j.records) << r.output.toStdString();
        const QString page = CodePage::decode(testsupport::readFile(j.exported));
        for (const QString& record : j.records)
            EXPECT_TRUE(page.contains(record.section(QLatin1Char('\t'), 0, 0)))
                << record.toStdString();
        EXPECT_TRUE(page.contains(j.focus)) << "the device's name";
        EXPECT_EQ(testsupport::xmllint(j.exported, {QStringLiteral("--valid")}), QString());
    }

    // --- The HTML report of the controller's branch.
    QStringList opened;
    w->SetReportOpener([&opened](const QString& file) {
        opened << file;
        return true;
    });
    focusTree(w, controllerCaption);
    prompts.saveAnswers.push_back(path("отчет"));
    w->Command(QStringLiteral("mnuStructure_Report"))->trigger();
    ASSERT_EQ(opened, QStringList{path("отчет.html")});
    const QString report = CodePage::decode(testsupport::readFile(opened[0]));
    for (TAddrNode* n : {controller, unit, detector})
        EXPECT_TRUE(report.contains(n->Name().toHtmlEscaped())) << n->Name().toStdString();
    EXPECT_EQ(testsupport::xmllint(opened[0], {QStringLiteral("--html")}), QString());

    // --- The fire alarm's message.
    const QString fireMessage = QStringLiteral("Пожар! Покиньте здание");
    setFireMessage(fireMessage);
    EXPECT_EQ(document->MessagesList()->Item(0)->Text, fireMessage);

    // --- Saved with a password.
    QTimer::singleShot(0, newPassword.get(), [this] {
        windowtest::type(newPassword->edtNewPassword(), QStringLiteral("пароль 1"));
        windowtest::type(newPassword->edtConfirmPassword(), QStringLiteral("пароль 1"));
        newPassword->btnOK()->click();
    });
    mainCommand("mnuMain_PasswordProtection")->trigger();
    prompts.saveAnswers.push_back(path("Объект.ndp"));
    mainCommand("mnuMain_SaveAs")->trigger();
    ASSERT_TRUE(QFileInfo(path("Объект.ndp")).isFile());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Объект.ndp : ") + TfrmMain::Title());
    // Every file of the archive is encrypted: bit 0 of its local header's flags.
    const QByteArray archive = testsupport::readFile(path("Объект.ndp"));
    int files = 0;
    for (qsizetype at = archive.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= archive.size();
         at = archive.indexOf("PK\x03\x04", at + 4)) {
        const int nameLength = quint8(archive[at + 26]) | quint8(archive[at + 27]) << 8;
        const QByteArray name = archive.mid(at + 30, nameLength);
        if (name.endsWith('/'))
            continue;
        ++files;
        EXPECT_EQ(archive[at + 6] & 1, 1) << name.toStdString();
    }
    EXPECT_GT(files, 5);
    const ProjectState before = state();
    ASSERT_EQ(before.plans.size(), 4);
    // The node files of the branch and the plan's picture and file are among the files compared.
    const QDir work(TProject::WorkFolder());
    for (TAddrNode* n : {controller, unit, detector})
        EXPECT_TRUE(before.files.contains(work.relativeFilePath(n->NodeFilePath())))
            << n->Name().toStdString();
    EXPECT_TRUE(before.files.contains(work.relativeFilePath(plan->ImagePath())));
    EXPECT_TRUE(before.files.contains(work.relativeFilePath(plan->FilePath())));

    // --- Closed: a new project in its place holds nothing of it.
    prompts.askAnswers.push_back(Prompts::Answer::No);
    mainCommand("mnuMain_New")->trigger();
    EXPECT_EQ(document->Network()->Count(), 0);
    EXPECT_EQ(document->PlansList()->Count(), 0);
    EXPECT_EQ(main->windowTitle(), TfrmMain::Title());
    // The message texts stay for a new project: this one gets another, so that the open must
    // bring the saved one back.
    setFireMessage(QStringLiteral("Другой текст"));
    EXPECT_EQ(document->MessagesList()->Item(0)->Text, QStringLiteral("Другой текст"));

    // --- Opened with a wrong password: refused, asked again, cancelled; nothing opened. Each
    // question of the password window gets the next text typed (a null text: Cancel).
    const auto openAnswering = [&](QStringList typed) {
        prompts.openAnswers.push_back(path("Объект.ndp"));
        prompts.askAnswers.push_back(Prompts::Answer::No);
        auto answers = std::make_shared<QStringList>(std::move(typed));
        std::function<void()> answer = [&, answers] {
            if (!password->isVisible()) {
                QTimer::singleShot(5, password.get(), answer);
                return;
            }
            const QString text = answers->isEmpty() ? QString() : answers->takeFirst();
            if (text.isNull()) {
                password->btnCancel()->click();
                return;
            }
            windowtest::type(password->edtPassword(), text);
            password->btnOK()->click();
            if (!answers->isEmpty())
                QTimer::singleShot(5, password.get(), answer);
        };
        QTimer::singleShot(0, password.get(), answer);
        mainCommand("mnuMain_Open")->trigger();
    };
    prompts.clear();
    openAnswering({QStringLiteral("пароль 2"), QString()});
    EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_EQ(document->Network()->Count(), 0);
    EXPECT_NE(main->windowTitle(), QStringLiteral("Объект.ndp : ") + TfrmMain::Title());

    // --- Opened with the password: everything as it was.
    prompts.clear();
    openAnswering({QStringLiteral("пароль 1")});
    EXPECT_TRUE(prompts.texts(QStringLiteral("error")).isEmpty())
        << prompts.texts(QStringLiteral("error")).join('\n').toStdString();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Объект.ndp : ") + TfrmMain::Title());
    EXPECT_EQ(document->Project()->Password(), QStringLiteral("пароль 1"));
    const ProjectState after = state();
    EXPECT_EQ(after.tree, before.tree);
    EXPECT_EQ(after.plans, before.plans);
    EXPECT_EQ(after.messages, before.messages);
    EXPECT_EQ(document->MessagesList()->Item(0)->Text, fireMessage);
    EXPECT_EQ(QStringList(after.files.keys()), QStringList(before.files.keys()));
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it)
        EXPECT_EQ(after.files.value(it.key()), it.value()) << it.key().toStdString();
    ASSERT_EQ(document->Network()->Count(), 1);
    EXPECT_EQ(nodeValue(document->Network()->Item(0), soundTime), QStringLiteral("42"));
    // The plan window shows the plan again with its three nodes.
    TfrmPlan* reopened = listedForm<TfrmPlan>();
    if (!reopened) {
        mainCommand("mnuMain_NewPlanWnd")->trigger();
        reopened = listedForm<TfrmPlan>();
    }
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->CurrentPlan(), nullptr);
    EXPECT_EQ(reopened->CurrentPlan()->Count(), 3);
    EXPECT_FALSE(reopened->Background().isNull());
}
