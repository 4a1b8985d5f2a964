// The document's device operations shown in the progress window, the journal grid and the
// terminal, against the device emulator on a pseudo-terminal.

#include "ConfiguratorDocument.h"
#include "DevSim.h"
#include "DocumentWindows.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"
#include "untProgress.h"
#include "untTerminal.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace nodiconf;

namespace {

// Each test copies the data sheet under a non-Latin file name and loads the same file into an
// emulated device at controller 1, bus 2, node 3, so the document and the device start out with
// equal values.
class DocumentWindowsTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const QString file = path(QStringLiteral("узел 3.ini"));
        ASSERT_TRUE(
            QFile::copy(testsupport::dataFile(QStringLiteral("datasheet-document.ini")), file));
        QString error;
        ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
        const bool loaded = sim.with([&](devsim::Simulator& s) {
            return devsim::loadParameters(s.addDevice(devsim::Address{1, 2, 3}), file, &error);
        });
        ASSERT_TRUE(loaded) << error.toStdString();
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();

        // The grid gets its column layout before the journal wraps it; lastMessage reads column 2
        // of that layout.
        TMsgsList::SetupGrid(&grid, TMsgsList::Columns::WithObject);
        journal = std::make_unique<TMsgsList>(&grid);
        doc = std::make_unique<TConfiguratorDocument>(&ctrl);
        doc->Port().setDeviceName(sim.path());
        doc->Transfer().Controller = 1;
        doc->Transfer().Bus = 2;
        doc->Transfer().Node = 3;
        // A single attempt with a 200 answer time keeps the test short when a node never answers.
        doc->Transfer().Connection()->SetAttempts(1);
        doc->Transfer().Connection()->SetAnswerTime(200);
        // The windows are attached before LoadFile, so the opening of the file already reaches the
        // journal.
        AttachWindows(*doc, &frm, journal.get(), &terminal);
        doc->LoadFile(file);
    }
    void TearDown() override
    {
        // The document is released before the journal it writes to, and the emulator stops last.
        doc.reset();
        journal.reset();
        sim.stop();
    }

    // The message column of the journal's last row.
    QString lastMessage() const
    {
        // When the cell is null, an empty string is returned instead of dereferencing it.
        const TMultiCell* c = grid.GetCells(2, grid.RowCount() - 1);
        return c ? c->Text() : QString();
    }

    devsim::DevSim sim;
    ScriptedPrompts prompts;
    // The guard installs the scripted prompts for the fixture's lifetime, and every prompt the
    // document raises is recorded in prompts.
    ScopedPrompts promptsGuard{&prompts};
    // ctrl is declared before frm and doc, which take its address, so it is built before them and
    // destroyed after them; the tests read ExitCode from it.
    TProcessCtrl ctrl;
    TMultiGrid grid;
    std::unique_ptr<TMsgsList> journal;
    TfrmTerminal terminal;
    TfrmProgress frm{nullptr, &ctrl};
    std::unique_ptr<TConfiguratorDocument> doc;
};

} // namespace

TEST_F(DocumentWindowsTest, OperationsShowTheirProgressTraceAndJournal)
{
    EXPECT_EQ(lastMessage(), QStringLiteral("Открытие файла"));
    // The value 500 is written to the device; the file value is then changed to 1, so the later
    // read must bring back 500, displayed as 0x01F4.
    doc->Dictionary().FindIndex(0x2000)->ParameterValue = QStringLiteral("500");
    ASSERT_TRUE(doc->WriteAll());
    EXPECT_EQ(lastMessage(), QStringLiteral("Все параметры записаны успешно"));
    EXPECT_FALSE(frm.State().Running());
    EXPECT_EQ(frm.lblPercent()->text(), QStringLiteral("100%"));
    EXPECT_FALSE(terminal.Lines().isEmpty());

    doc->Dictionary().FindIndex(0x2000)->ParameterValue = QStringLiteral("1");
    ASSERT_TRUE(doc->ReadAll());
    EXPECT_EQ(lastMessage(), QStringLiteral("Все параметры прочитанны успешно"));
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->ParameterValue, QStringLiteral("0x01F4"));
    // After a read, the progress window is left showing its decoding stage title.
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("  Декодирование данных"));
    EXPECT_FALSE(frm.State().Running());

    ASSERT_TRUE(doc->CompareWithDevice());
    EXPECT_EQ(lastMessage(), QStringLiteral("Все параметры в файле и в приборе совпадают"));
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_TRUE(prompts.records.isEmpty());
}

TEST_F(DocumentWindowsTest, CancelOfTheProgressWindowEndsTheOperation)
{
    // Cancel is clicked the moment the progress bar reaches 2 while the operation is still
    // running.
    QObject::connect(frm.prbProgress(), &QProgressBar::valueChanged, &frm, [this](int value) {
        if (value == 2 && frm.State().Running())
            frm.btnCancel()->click();
    });
    EXPECT_FALSE(doc->ReadAll());
    EXPECT_EQ(lastMessage(), QStringLiteral("Операция чтения отменена пользователем"));
    EXPECT_EQ(ctrl.ExitCode, 1);
    EXPECT_FALSE(frm.State().Running());
    // Parameter 0x2000 keeps the file's value 50, so a cancelled read leaves the file values
    // unchanged.
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->ParameterValue, QStringLiteral("50"));
}

TEST_F(DocumentWindowsTest, SilentDeviceShowsTheLinkErrorOnce)
{
    // The emulator has no device at node 9, so every request goes unanswered.
    doc->Transfer().Node = 9;
    EXPECT_FALSE(doc->CompareWithDevice());
    // The link error must be shown exactly once: the recorded error prompts form a list of one
    // entry.
    EXPECT_EQ(prompts.texts("error"),
              QStringList{Prompts::errorText(QStringLiteral("Прибор не отвечает"))});
    EXPECT_EQ(lastMessage(), QStringLiteral("Ошибка сравнения параметров"));
    EXPECT_EQ(ctrl.ExitCode, 4);
    EXPECT_FALSE(frm.State().Running());
}

// The tree is a consistent item model for the view that shows it, through rebuilds and changes.
TEST_F(DocumentWindowsTest, TreeIsAConsistentItemModel)
{
    // Fatal mode turns any inconsistency the tester finds into an immediate test failure,
    // including ones raised during the later read and reload.
    QAbstractItemModelTester tester(&doc->Tree(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(doc->Tree().rowCount(), 1);
    const QModelIndex root = doc->Tree().index(0, 0);
    EXPECT_EQ(doc->Tree().rowCount(root), 6);
    // Row 4 under the root is an array node, which has a label but an empty value column; its
    // children carry the element values, starting with 10.
    const QModelIndex array = doc->Tree().index(4, 0, root);
    EXPECT_EQ(doc->Tree().data(array).toString(), QStringLiteral("Задержки:"));
    EXPECT_EQ(doc->Tree().data(array.siblingAtColumn(1)).toString(), QString());
    const QModelIndex first = doc->Tree().index(0, 0, array);
    EXPECT_EQ(doc->Tree().data(first.siblingAtColumn(1)).toString(), QStringLiteral("10"));
    EXPECT_EQ(doc->Tree().parent(first), array);
    doc->Tree().SetIcon(first, 0);
    EXPECT_EQ(doc->Tree().data(first, TDictionaryTree::IconRole).toInt(), 0);
    // The read and the reload rebuild the tree under the watching tester, and afterwards the root
    // again has 6 children.
    ASSERT_TRUE(doc->ReadAll());
    doc->LoadFile(doc->FileName());
    EXPECT_EQ(doc->Tree().rowCount(doc->Tree().index(0, 0)), 6);
}
