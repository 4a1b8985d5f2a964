// The structure window's addressing command: the loops chosen by the focus and the selection,
// the question, and the addresses given.

#include "StructureFixture.h"
#include "untStructureModels.h"

#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTreeView>

namespace {

// A controller with two bus units, each carrying two detectors of a type with automatic
// addressing at the high end of its range, and an input/output unit of its own that carries no
// loop; and a second controller.
class AddressingTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        for (int i = 0; i < document->NodesClasses()->ClassTypes(Detectors)->Count(); ++i)
            if (type(Detectors, i)->AutoAddr)
                autoType = i;
        ASSERT_GE(autoType, 0) << "the catalogue has no detector type with automatic addressing";
        const TNodeTypeData* t = type(Detectors, autoType);
        low = t->MinAddr;
        high = t->MaxAddr;
        ASSERT_GT(high, low + 2);
        controller = add(Controllers, 1, nullptr, QStringLiteral("К1"));
        add(Controllers, 2, nullptr, QStringLiteral("К2"));
        for (quint8 u = 1; u <= 2; ++u) {
            units.push_back(add(BusUnits, u, controller, QStringLiteral("БУ%1").arg(u)));
            for (int k = 0; k < 2; ++k)
                add(Detectors, quint8(high - k), units.back(), QString(), autoType);
        }
        // Not a parent node: the loops of the controller pass it over.
        ioUnit = add(IOUnits, type(IOUnits)->MinAddr, controller, QStringLiteral("БВВ"));
        if (!window())
            main->mnuMain_NewStructWndClick();
        document->TellStructureChanged(true);
    }

    void focus(const QString& caption)
    {
        TStructureTreeModel* tree = window()->TreeModel();
        for (int i = 0; i < tree->RecordCount(); ++i)
            if (caption.isEmpty() || tree->Record(tree->IndexAt(i))->Caption == caption) {
                window()->vtvStructure()->setCurrentIndex(tree->IndexAt(i));
                return;
            }
        ADD_FAILURE() << "no tree node " << caption.toStdString();
    }
    void selectRows(const std::vector<int>& rows)
    {
        for (int row : rows)
            window()->elvData()->SelectionModel()->select(window()->ListModel()->index(row, 0),
                                                          QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows);
    }
    // The detectors' addresses of one bus unit.
    std::vector<int> addresses(int unit) const
    {
        std::vector<int> out;
        TAddrNodeContainer* loop = children(units[size_t(unit)]);
        for (int i = 0; i < loop->Count(); ++i)
            out.push_back(loop->Item(i)->Address());
        return out;
    }

    int autoType = -1;
    int low = 0, high = 0;
    TAddrNode* controller = nullptr;
    TAddrNode* ioUnit = nullptr;
    std::vector<TAddrNode*> units;
};

TEST_F(AddressingTest, TheLoopsFollowTheFocusAndTheSelection)
{
    const struct
    {
        const char* focus; // "" the network
        std::vector<int> rows;
        bool yes;
        const char* question; // "" no question
        bool first, second;   // loops readdressed
        int steps;            // the inner progress window's steps, one per loop (0: not shown)
    } cases[] = {
        {"БУ1", {1}, true, "Выполнить автоматическую адресацию в шлейфе \"БУ1\"?", true, false, 1},
        // The whole controller: its bus units' loops, the input/output unit passed over.
        {"К1",
         {},
         true,
         "Выполнить автоматическую адресацию во всех шлейфах прибора \"К1\"?",
         true,
         true,
         2},
        {"К1",
         {1},
         true,
         "Выполнить автоматическую адресацию в выделеных шлейфах?",
         false,
         true,
         1},
        {"К1",
         {0, 2},
         true,
         "Выполнить автоматическую адресацию в выделеных шлейфах?",
         true,
         false,
         1},
        {"",
         {0},
         true,
         "Выполнить автоматическую адресацию во всех шлейфах прибора \"К1\"?",
         true,
         true,
         2},
        {"", {0, 1}, true, "", false, false, 0},
        {"К1",
         {},
         false,
         "Выполнить автоматическую адресацию во всех шлейфах прибора \"К1\"?",
         false,
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + c.question);
        for (int u = 0; u < 2; ++u) {
            TAddrNodeContainer* loop = children(units[size_t(u)]);
            for (int i = 0; i < loop->Count(); ++i)
                loop->Item(i)->SetAddress(quint8(high - i));
        }
        focus(QString::fromUtf8(c.focus));
        selectRows(c.rows);
        prompts.records.clear();
        prompts.confirmAnswers = {c.yes};
        window()->mnuStructure_AddressingClick();
        if (c.steps > 0) {
            EXPECT_EQ(progress->prbProgress()->maximum(), c.steps);
            EXPECT_EQ(progress->prbProgress()->value(), c.steps);
        }
        EXPECT_EQ(prompts.texts(QStringLiteral("confirm")),
                  *c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList{});
        const std::vector<int> untouched{high, high - 1}, addressed{low, low + 1};
        EXPECT_EQ(addresses(0), c.first ? addressed : untouched);
        EXPECT_EQ(addresses(1), c.second ? addressed : untouched);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(ioUnit->Address(), type(IOUnits)->MinAddr);
    }
}

} // namespace
