/*
 * Tests a container of addressed nodes on one bus. Each case writes a node file per child into a
 * temporary branch folder and builds the container under a fixed controller and bus-unit pair. It
 * then checks free-address queries, the duplicate search, per-class and per-type counts, and
 * automatic addressing together with what it writes back. It also checks how removing children or
 * destroying the container deletes their files. The Bus fixture owns the two parent nodes, and
 * each built container owns its children.
 */
#include "untAddrNodeContainer.h"

#include "IniFile.h"
#include "NodeTestKinds.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <set>
#include <vector>

using namespace nodiplan;

namespace {

// One child on a bus.
struct Child
{
    // writeNode puts these fields into the node file. The defaults describe a fixed child, not
    // auto-addressed, of class TDetector and type 1, with range 1..255.
    int address;
    bool autoAddr = false;
    int minAddr = 1;
    int maxAddr = 255;
    const char* kind = "TDetector";
    int type = 1;
};

// The address here is only where the child starts before AutoAddressChildren runs.
Child autoChild(int address, int minAddr, int maxAddr)
{
    return Child{address, true, minAddr, maxAddr};
}

// The children of one bus unit under a controller, each with a node file in the controller's
// branch folder.
class Bus : public NodeTest
{
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        // The controller has no siblings and no owner, and the bus unit is built under it, so a
        // container owned by the bus unit reports owner level 2.
        m_root = std::make_unique<TTestNode>(
            TNodeFileArgs{writeNode("root.ini", Child{1}), nullptr, nullptr}, "TController");
        m_owner = std::make_unique<TTestNode>(
            TNodeFileArgs{writeNode("owner.ini", Child{2}), nullptr, m_root.get()}, "TBusUnit");
    }
    void TearDown() override
    {
        // The bus unit goes before the controller it was built under.
        m_owner.reset();
        m_root.reset();
        NodeTest::TearDown();
    }

    QString folder() const { return work() + QStringLiteral("System_1/"); }

    QString writeNode(const QString& name, const Child& c)
    {
        // In argument order, the keys take the type, the class name, the lowest and highest
        // address, the address, and the auto flag as 1 or 0. The addressing test reads the address
        // back from 3000sub8.
        const QString text = QStringLiteral("[3000sub2]\nParameterValue=%1\n"
                                            "[3000sub4]\nParameterValue=%2\n"
                                            "[3000sub6]\nParameterValue=%3\n"
                                            "[3000sub7]\nParameterValue=%4\n"
                                            "[3000sub8]\nParameterValue=%5\n"
                                            "[3000sub9]\nParameterValue=%6\n"
                                            "[3001]\nParameterValue=Узел %7\n")
                                 .arg(c.type)
                                 .arg(QLatin1String(c.kind))
                                 .arg(c.minAddr)
                                 .arg(c.maxAddr)
                                 .arg(c.address)
                                 .arg(c.autoAddr ? 1 : 0)
                                 .arg(name);
        // mkpath also succeeds when the folder already exists, so every call may make it.
        EXPECT_TRUE(QDir().mkpath(folder()));
        EXPECT_TRUE(testsupport::writeCp1251(folder() + name, text));
        return folder() + name;
    }

    std::unique_ptr<TAddrNodeContainer> build(const std::vector<Child>& layout)
    {
        // The bus unit owns the container; each child is given the container as its siblings and
        // the bus unit as its owner.
        auto bus = std::make_unique<TAddrNodeContainer>(m_owner.get());
        for (const Child& c : layout) {
            // m_files keeps counting across builds in one test, so a second container of three
            // children writes 4.ini to 6.ini and never overwrites the first container's files.
            const QString path = writeNode(QStringLiteral("%1.ini").arg(++m_files), c);
            bus->Insert(std::make_unique<TTestNode>(TNodeFileArgs{path, bus.get(), m_owner.get()},
                                                    QLatin1String(c.kind)));
        }
        return bus;
    }

    // Reads each child's address in container order, so it can be compared with the expected
    // lists.
    static std::vector<int> addresses(const TAddrNodeContainer& bus)
    {
        std::vector<int> r;
        for (int i = 0; i < bus.Count(); ++i)
            r.push_back(bus.Item(i)->Address());
        return r;
    }

    TAddrNode* owner() const { return m_owner.get(); }

private:
    std::unique_ptr<TTestNode> m_root;
    std::unique_ptr<TTestNode> m_owner;
    int m_files = 0;
};

// Fixed children at the given addresses, keeping the default range, class and type.
std::vector<Child> plain(std::initializer_list<int> addresses)
{
    std::vector<Child> r;
    for (int a : addresses)
        r.push_back(Child{a});
    return r;
}

} // namespace

TEST_F(Bus, FreeAddressesAndDuplicatesFollowTheChildrensAddresses)
{
    const struct
    {
        std::vector<Child> layout;
        int duplicate; // index of the child FindDuplicateAddress gives, -1 for none
        // lowest..highest is the range passed to CountFreeAddresses, and free is the count of
        // unused addresses in it.
        int lowest, highest, free;
    } cases[] = {
        // Nothing in use: every address free, all 256 counted.
        {{}, -1, 0, 255, 256},
        {plain({3, 5, 3}), 2, 1, 10, 8},
        {plain({3, 5, 7}), -1, 3, 7, 2},
        {plain({2, 4, 200}), -1, 1, 10, 8},
        {plain({0, 255, 0, 255}), 2, 0, 255, 254},
        {plain({255}), -1, 255, 255, 0},
        {plain({9}), -1, 10, 9, 0}, // an empty range
    };
    for (const auto& c : cases) {
        auto bus = build(c.layout);
        std::set<int> used;
        for (const Child& child : c.layout)
            used.insert(child.address);
        // An address is free exactly when no child in the layout holds it, duplicates included.
        for (int a = 0; a < 256; ++a)
            EXPECT_EQ(bus->IsAddressFree(quint8(a)), !used.count(a)) << a;
        EXPECT_EQ(bus->FindDuplicateAddress(), c.duplicate < 0 ? nullptr : bus->Item(c.duplicate));
        // For {3, 5, 3} over 1..10, the ten addresses less the distinct 3 and 5 give 8. Duplicates
        // count once, so {0, 255, 0, 255} over 0..255 gives 256 - 2 = 254. A reversed range such
        // as 10..9 counts 0.
        EXPECT_EQ(bus->CountFreeAddresses(quint8(c.lowest), quint8(c.highest)), c.free)
            << c.lowest << ".." << c.highest;
    }
}

TEST_F(Bus, CountsOfClassAndTypeTakeExactlyTheNamedClass)
{
    // Three TDetector children, two of them type 1, and one TIOUnit of type 1.
    auto bus = build({
        Child{1, false, 1, 255, "TDetector", 1},
        Child{2, false, 1, 255, "TDetector", 1},
        Child{3, false, 1, 255, "TDetector", 2},
        Child{4, false, 1, 255, "TIOUnit", 1},
    });
    const struct
    {
        const char* className;
        int type; // -1: count of the class
        int expected;
    } cases[] = {
        {"TDetector", -1, 3}, {"tdetector", -1, 3}, {"TIOUnit", -1, 1},
        {"TAddrNode", -1, 0}, // ancestor classes do not count
        {"TDetector", 1, 2},  {"TDETECTOR", 2, 1},  {"TIOUnit", 1, 1},
        {"TIOUnit", 2, 0},    {"TDetector", 3, 0},
    };
    // Class names match regardless of case, as tdetector and TDETECTOR show.
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.className);
        const int count =
            c.type < 0 ? bus->CountOfClass(name) : bus->CountOfType(quint8(c.type), name);
        EXPECT_EQ(count, c.expected) << c.className << " " << c.type;
    }
}

TEST_F(Bus, AutomaticAddressingGivesEachAutoChildTheFirstFreeAddressOfItsRange)
{
    const struct
    {
        const char* what;
        std::vector<Child> layout;
        std::vector<int> expected;
    } cases[] = {
        {"auto children around a fixed one",
         {autoChild(7, 1, 10), Child{1}, autoChild(1, 1, 10)},
         {2, 1, 3}},
        {"range taken by fixed children",
         {autoChild(9, 250, 255), Child{250}, Child{251}, Child{252}, Child{253}, Child{254},
          Child{255}},
         {9, 250, 251, 252, 253, 254, 255}},
        {"one address for two", {autoChild(5, 255, 255), autoChild(6, 255, 255)}, {255, 6}},
        {"duplicates among auto children", {autoChild(5, 5, 9), autoChild(5, 5, 9)}, {5, 6}},
        {"fixed duplicates stay", {Child{1}, Child{1}, autoChild(1, 1, 3)}, {1, 1, 2}},
        {"range over the whole byte", {autoChild(0, 0, 255), Child{0}}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fixed children keep their addresses, and auto children in container order take the
        // lowest still-free address of their own range. In the first case 1 is fixed, so the first
        // auto child gets 2 and the last gets 3. An auto child with nothing free left keeps its
        // old address, like 6 when two share 255..255.
        auto bus = build(c.layout);
        ASSERT_TRUE(bus->AutoAddressChildren());
        EXPECT_EQ(addresses(*bus), c.expected);
        // Every node file holds its node's address.
        for (int i = 0; i < bus->Count(); ++i)
            EXPECT_EQ(value(bus->Item(i)->NodeFilePath(), "3000sub8"),
                      QString::number(c.expected[size_t(i)]))
                << i;
    }
}

TEST_F(Bus, AddressingThatCannotWriteKeepsTheAddresses)
{
    auto bus = build({autoChild(7, 1, 10), Child{1}, autoChild(1, 1, 10)});
    QString error;
    {
        // A 32-byte size limit makes every node file write fail. The run returns false with an
        // error, and each child keeps its address in memory and in its file.
        testsupport::ScopedFileSizeLimit limit(32);
        EXPECT_FALSE(bus->AutoAddressChildren(&error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(addresses(*bus), std::vector<int>({7, 1, 1}));
    EXPECT_EQ(value(bus->Item(0)->NodeFilePath(), "3000sub8"), QStringLiteral("7"));
    // A later run places them.
    ASSERT_TRUE(bus->AutoAddressChildren());
    EXPECT_EQ(addresses(*bus), std::vector<int>({2, 1, 3}));

    // One child whose file cannot be written keeps its address, and no other child takes it.
    auto some = build({autoChild(2, 1, 10), autoChild(8, 1, 10), autoChild(9, 1, 10)});
    const QString file = some->Item(0)->NodeFilePath();
    ASSERT_TRUE(QFile::remove(file));
    // A folder in the file's place makes only the first child's write fail. That child keeps 2,
    // and the others take 1 and 3, skipping 2.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_FALSE(some->AutoAddressChildren(&error));
    EXPECT_EQ(addresses(*some), std::vector<int>({2, 1, 3}));
    EXPECT_EQ(some->FindDuplicateAddress(), nullptr);
    ASSERT_TRUE(QDir(file).removeRecursively());
}

TEST_F(Bus, TheContainerOwnsItsChildrenAndTheirFiles)
{
    // A container with no owner stands at level 0; one under the bus unit reports 2, and its
    // children report 3.
    EXPECT_EQ(TAddrNodeContainer().OwnerLevel(), 0);
    auto bus = build(plain({1, 2, 3}));
    EXPECT_EQ(bus->OwnerLevel(), 2);
    EXPECT_EQ(bus->Owner(), owner());
    EXPECT_EQ(&bus->Items(), bus.get());
    EXPECT_EQ(bus->Item(0)->Siblings(), bus.get());
    EXPECT_EQ(bus->Item(0)->Level(), 3);

    QStringList files;
    for (int i = 0; i < bus->Count(); ++i)
        files << bus->Item(i)->NodeFilePath();
    // Removing a child deletes that child's node file but leaves the others'.
    ASSERT_TRUE(bus->Remove(bus->Item(1)));
    EXPECT_EQ(bus->Count(), 2);
    EXPECT_FALSE(QFileInfo::exists(files[1]));
    EXPECT_TRUE(QFileInfo::exists(files[0]));

    // Destroying the container deletes the remaining children's files, but not the owner's file.
    bus.reset();
    EXPECT_FALSE(QFileInfo::exists(files[0]));
    EXPECT_FALSE(QFileInfo::exists(files[2]));
    EXPECT_TRUE(QFileInfo::exists(owner()->NodeFilePath()));
}
