#include "NetworkFixture.h"
#include "untDragManager.h"
#include "untNodesBuffer.h"

using namespace nodiplan;

namespace {

QStringList names(const TNodesBuffer& buffer)
{
    QStringList out;
    for (int i = 0; i < buffer.Count(); ++i)
        out << buffer.Item(i)->Name();
    return out;
}

} // namespace

// The node clipboard and the drag manager's set over a controller with two bus units of three
// detectors each.
class NodesBuffer : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        controller = add(Controllers, 1);
        for (int b = 0; b < 2; ++b) {
            bus[b] = add(BusUnits, quint8(b + 1), controller);
            for (int d = 0; d < 3; ++d)
                detectors[b][d] = add(Detectors, quint8(d + 1), bus[b],
                                      QStringLiteral("Д%1.%2").arg(b + 1).arg(d + 1));
        }
        ASSERT_FALSE(HasFailure());
    }

    // Fills the buffer as a cut or copy of the first bus unit's detectors does.
    static void take(TNodesBuffer& buffer, TAddrNodeContainer* source,
                     std::initializer_list<TAddrNode*> nodes, quint8 mode)
    {
        buffer.Clear();
        buffer.Mode = mode;
        buffer.Source = source;
        for (TAddrNode* n : nodes)
            buffer.Insert(n);
    }

    TAddrNode* controller = nullptr;
    TAddrNode* bus[2] = {};
    TAddrNode* detectors[2][3] = {};
};

TEST_F(NodesBuffer, HoldsNodesWithoutOwningThem)
{
    const QString tree = describe(*network);
    const QStringList files = filesBelow(work());
    {
        TNodesBuffer clipboard;
        EXPECT_EQ(clipboard.Mode, TNodesBuffer::ModeNone);
        EXPECT_EQ(clipboard.Source, nullptr);
        take(clipboard, children(bus[0]), {detectors[0][2], detectors[0][0]},
             TNodesBuffer::ModeCopy);
        EXPECT_EQ(names(clipboard), QStringList({"Д1.3", "Д1.1"}));

        // Clearing empties the set and its mode, keeps the source, deletes nothing.
        EXPECT_TRUE(clipboard.Clear());
        EXPECT_EQ(clipboard.Count(), 0);
        EXPECT_EQ(clipboard.Mode, TNodesBuffer::ModeNone);
        EXPECT_EQ(clipboard.Source, children(bus[0]));
        take(clipboard, children(bus[0]), {detectors[0][1]}, TNodesBuffer::ModeCut);

        // So does the drag manager with its set, whatever it holds when it goes.
        TDragManager drag;
        EXPECT_EQ(drag.Shift, Qt::NoModifier);
        EXPECT_EQ(drag.Button, Qt::LeftButton);
        ASSERT_NE(drag.Buffer(), nullptr);
        EXPECT_EQ(drag.Buffer()->Mode, TNodesBuffer::ModeNone);
        EXPECT_EQ(drag.Buffer()->Count(), 0);
        take(*drag.Buffer(), network.get(), {controller}, TNodesBuffer::ModeCut);
        drag.Shift = Qt::ControlModifier;
        drag.Button = Qt::RightButton;
    }
    EXPECT_EQ(describe(*network), tree);
    EXPECT_EQ(filesBelow(work()), files);
}

TEST_F(NodesBuffer, DeletedNodesAndContainersLeaveBothSets)
{
    TNodesBuffer clipboard(network->Events());
    TDragManager drag(network->Events());
    TNodesBuffer& dragged = *drag.Buffer();

    struct Case
    {
        const char* what;
        std::function<void()> fill;
        std::function<void()> remove;
        QStringList clipboardLeft;
        QStringList draggedLeft;
        bool clipboardSourceLeft;
    };
    const Case cases[] = {
        {"one held node deleted",
         [&] {
             take(clipboard, children(bus[0]), {detectors[0][0], detectors[0][1], detectors[0][2]},
                  TNodesBuffer::ModeCopy);
             take(dragged, children(bus[0]), {detectors[0][1]}, TNodesBuffer::ModeCut);
         },
         [&] { children(bus[0])->Remove(detectors[0][1]); },
         {"Д1.1", "Д1.3"},
         {},
         true},
        {"a node moved elsewhere is still held",
         [&] {
             take(clipboard, children(bus[1]), {detectors[1][0], detectors[1][1]},
                  TNodesBuffer::ModeCut);
             take(dragged, children(bus[1]), {detectors[1][2]}, TNodesBuffer::ModeCut);
         },
         [&] { ASSERT_TRUE(MoveNodeTo(detectors[1][0], children(bus[0]), nullptr)); },
         {"Д2.1", "Д2.2"},
         {"Д2.3"},
         true},
        {"the source container deleted with its node",
         [&] {
             take(clipboard, children(bus[1]), {detectors[1][1]}, TNodesBuffer::ModeCopy);
             // The moved detector now stands in the first bus unit and survives.
             take(dragged, children(bus[0]), {detectors[1][0], detectors[0][2]},
                  TNodesBuffer::ModeCut);
         },
         [&] { children(controller)->Remove(bus[1]); },
         {},
         {"Д2.1", "Д1.3"},
         false},
        {"the project closed",
         [&] {
             take(clipboard, network.get(), {controller}, TNodesBuffer::ModeCopy);
             take(dragged, children(bus[0]), {detectors[0][0]}, TNodesBuffer::ModeCut);
         },
         [&] { network->Clear(); },
         {},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fill();
        const quint8 clipboardMode = clipboard.Mode;
        c.remove();
        EXPECT_EQ(names(clipboard), c.clipboardLeft);
        EXPECT_EQ(names(dragged), c.draggedLeft);
        // A set emptied by deletions has nothing left to paste.
        EXPECT_EQ(clipboard.Mode,
                  c.clipboardLeft.isEmpty() ? TNodesBuffer::ModeNone : clipboardMode);
        EXPECT_EQ(dragged.Mode,
                  c.draggedLeft.isEmpty() ? TNodesBuffer::ModeNone : TNodesBuffer::ModeCut);
        EXPECT_EQ(clipboard.Source != nullptr, c.clipboardSourceLeft);
    }
    // The network outlives the close, so it stays the source of the controllers taken from it.
    EXPECT_EQ(clipboard.Source, network.get());
}

TEST_F(NodesBuffer, ASetDestroyedBeforeItsNodesIsNotToldOfThem)
{
    auto clipboard = std::make_unique<TNodesBuffer>(network->Events());
    take(*clipboard, children(bus[0]), {detectors[0][0]}, TNodesBuffer::ModeCopy);
    TNodesBuffer other(network->Events());
    take(other, children(bus[0]), {detectors[0][0]}, TNodesBuffer::ModeCopy);
    clipboard.reset();
    network->Clear();
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Source, nullptr);
}

// The sets hear of the nodes of the network whose events they follow, down to its detectors, and
// of the network itself; they outlive the network and its events.
TEST_F(NodesBuffer, TheSetsLetGoOfAWholeNetworkAndOutliveIt)
{
    TNodesBuffer clipboard(network->Events());
    TDragManager drag(network->Events());
    // A set that follows no events hears nothing: it is told only by the tree it follows.
    TNodesBuffer deaf;
    take(clipboard, network.get(), {controller}, TNodesBuffer::ModeCopy);
    take(*drag.Buffer(), children(bus[0]), {detectors[0][0], detectors[0][1]},
         TNodesBuffer::ModeCut);
    drag.DragNode = detectors[0][1];
    take(deaf, children(bus[1]), {detectors[1][0]}, TNodesBuffer::ModeCopy);
    children(bus[0])->Remove(detectors[0][1]);
    EXPECT_EQ(drag.DragNode, nullptr);
    EXPECT_EQ(names(*drag.Buffer()), QStringList{"Д1.1"});
    deaf.Clear();

    network.reset();
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_EQ(clipboard.Source, nullptr);
    EXPECT_EQ(drag.Buffer()->Count(), 0);
    EXPECT_EQ(drag.Buffer()->Mode, TNodesBuffer::ModeNone);
}
