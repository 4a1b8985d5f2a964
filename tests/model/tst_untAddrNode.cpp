/*
 * Tests of the address node against its INI node file, written in code page 1251. Each test makes
 * nodes through the fixture's fromType or by building a TTestNode from a placed file. It then
 * checks the node's getters, and the file's sections and values through IniFile. The fixture's
 * working folder, templates folder and clock are shared by every node in a test. File and folder
 * names are stamps taken from that clock, so the order in which nodes are made decides their
 * names. In the destruction tests, children are reset before their parent, so each step's effect
 * on disk can be checked alone.
 */
#include "untAddrNode.h"

#include "CodePage.h"
#include "IniFile.h"
#include "NodeTestKinds.h"
#include "TestSupport.h"
#include "untNodesClasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

using namespace nodiplan;

using testsupport::readFile;

namespace {

// Returns one section's raw key=value lines in the order the file holds them. The comparisons
// against it use QStringList equality, so an entry written out of order or twice fails the test.
QStringList lines(const QString& file, const QString& section)
{
    return IniFile(file).sectionLines(section);
}

// Builds an expected zone list from (entry, zone) pairs. Entry is the 3003 sub-index and zone is
// narrowed to the byte TZoneEntry keeps. For example, zones({{1, 2}, {2, 0}}) gives entry 1 in
// zone 2 and entry 2 in zone 0, and ZonesText shows zone 0 as "нет".
std::vector<TZoneEntry> zones(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<TZoneEntry> r;
    for (const auto& [entry, zone] : list)
        r.push_back({entry, quint8(zone)});
    return r;
}

} // namespace

TEST_F(NodeTest, NewControllerGetsABranchFolderAndANodeFileFromItsTemplate)
{
    // A controller has no parent, so it gets its own branch folder and level 1.
    auto ctrl = fromType("Controller_Template_1", 5);
    // First the branch folder, then the file, each stamp a millisecond after the last on a clock
    // that does not move by itself.
    EXPECT_EQ(ctrl->FolderName(), QStringLiteral("System_20241211103000\\"));
    const QString file = work() + QStringLiteral("System_20241211103000/20241211103001.ini");
    EXPECT_EQ(ctrl->NodeFilePath(), file);
    ASSERT_TRUE(QFileInfo(file).isFile());

    // An unnamed node is named by its type identifier and its address: "ППК-2" and 5 give "ППК-2
    // 5".
    EXPECT_EQ(ctrl->Name(), QStringLiteral("ППК-2 5"));
    EXPECT_EQ(ctrl->TypeIdentifier(), QStringLiteral("ППК-2"));
    EXPECT_EQ(ctrl->ArgsBasePath(), templates() + QStringLiteral("ArgDef.mdb"));
    EXPECT_EQ(ctrl->Address(), 5);
    EXPECT_EQ(ctrl->TypeNumber(), 1);
    EXPECT_EQ(ctrl->IconIndex(), 2);
    EXPECT_EQ(ctrl->MinAddr(), 1);
    EXPECT_EQ(ctrl->MaxAddr(), 16);
    EXPECT_FALSE(ctrl->AutoAddr());
    EXPECT_TRUE(ctrl->Monitoring());
    EXPECT_EQ(ctrl->Level(), 1);
    EXPECT_FALSE(ctrl->HasZones());
    EXPECT_EQ(ctrl->ZoneLimit(), 1);
    EXPECT_EQ(ctrl->AncestorPath(), QString());

    // The template's own objects come over unread; the node objects are added.
    EXPECT_EQ(lines(file, "ManufacturerObjects"),
              QStringList({"SupportedObjects=3", "1=0x2000", "2=0x3000", "3=0x3001"}));
    EXPECT_EQ(value(file, "2000"), QStringLiteral("5"));
    EXPECT_EQ(lines(file, "3000"), QStringList({"ParameterName=Информация об узле",
                                                "ObjectType=0x9", "SubNumber=11", "Hidden=1"}));
    // DefaultValue 10 counts sub-entries 1 to A in hex. With sub0 itself, that makes the SubNumber
    // of 11 in [3000].
    EXPECT_EQ(lines(file, "3000sub0"),
              QStringList({"ParameterName=NrOfObjects", "ObjectType=0x7", "DataType=0x0005",
                           "AccessType=ro", "DefaultValue=10", "PDOMapping=0", "Hidden=1"}));
    EXPECT_EQ(
        lines(file, "3000sub3"),
        QStringList({"ParameterName=База данных аргументов", "ObjectType=0x7", "DataType=0x0009",
                     "AccessType=rw", "ParameterValue=ArgDef.mdb", "PDOMapping=0", "Hidden=1"}));
    // No "Hidden" for the name: the configurator shows it and may change it.
    EXPECT_EQ(lines(file, "3001"),
              QStringList({"ParameterName=Идентификатор узла", "ObjectType=0x7", "DataType=0x0009",
                           "AccessType=rw", "ParameterValue=ППК-2 5", "PDOMapping=0"}));
    // The node fields behind each sub-entry: 1 is the type identifier, 2 the type number, 4 the
    // recorded class name, 5 the icon index, 6 and 7 the address range, 8 the address, 9 automatic
    // addressing (0 is off), and A monitoring. The reload test further down writes each of these
    // and reads it back through the matching getter.
    const struct
    {
        const char* section;
        const char* expected;
    } values[] = {
        {"3000sub1", "ППК-2"}, {"3000sub2", "1"}, {"3000sub4", "TDetector"},
        {"3000sub5", "2"},     {"3000sub6", "1"}, {"3000sub7", "16"},
        {"3000sub8", "5"},     {"3000sub9", "0"}, {"3000subA", "1"},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(file, v.section), QString::fromUtf8(v.expected)) << v.section;

    // Code page 1251 with CRLF line ends.
    const QByteArray bytes = readFile(file);
    EXPECT_TRUE(bytes.contains(CodePage::encode(QStringLiteral("ParameterValue=ППК-2 5\r\n"))));
    // The UTF-8 bytes of the name must not appear, so nothing was written in the source's
    // encoding.
    EXPECT_FALSE(bytes.contains(QByteArray("ППК").constData()));
}

TEST_F(NodeTest, NodeObjectsAreListedOnceInTheManufacturerObjects)
{
    // All four kinds are made under one controller at address 3. They still get separate files,
    // because each file name is a fresh stamp.
    auto ctrl = fromType("Controller_Template_1", 1);
    const struct
    {
        const char* section;
        QStringList expected;
    } cases[] = {
        // Two objects of its own: 0x3000 and 0x3001 become entries 3 and 4.
        {"Detector_Template_1",
         {"SupportedObjects=4", "1=0x2000", "2=0x3003", "3=0x3000", "4=0x3001"}},
        // Three of its own and neither node object.
        {"BusUnit_Template_1",
         {"SupportedObjects=5", "1=0x2000", "2=0x2001", "3=0x2002", "4=0x3000", "5=0x3001"}},
        // Both node objects listed with their sections already: nothing more.
        {"IOUnit_Template_1", {"SupportedObjects=3", "1=0x3000", "2=0x3001", "3=0x3003"}},
        // No template file: only what the node writes.
        {"IOUnit_Template_2", {"SupportedObjects=2", "1=0x3000", "2=0x3001"}},
    };
    // The node entries are numbered after the template's own entries. The count in
    // SupportedObjects then equals the number of listed entries.
    for (const auto& c : cases) {
        auto node = fromType(c.section, 3, ctrl.get());
        EXPECT_EQ(lines(node->NodeFilePath(), "ManufacturerObjects"), c.expected) << c.section;
        // Writing the node information again adds nothing.
        ASSERT_TRUE(node->WriteNodeInfo());
        EXPECT_EQ(lines(node->NodeFilePath(), "ManufacturerObjects"), c.expected) << c.section;
    }
    // Without a template file the node file holds only the node objects. These are
    // [ManufacturerObjects], [3000] with sub0 to subA in order, then [3001], with no zone object
    // and no [2000].
    auto bare = fromType("IOUnit_Template_2", 4, ctrl.get());
    QStringList expectedSections = {"ManufacturerObjects", "3000"};
    for (const char* sub : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A"})
        expectedSections << QStringLiteral("3000sub") + QLatin1String(sub);
    expectedSections << "3001";
    EXPECT_EQ(IniFile(bare->NodeFilePath()).sections(), expectedSections);
}

TEST_F(NodeTest, TheFileRecordsTheRealKindAndTheKindKnowsItsAncestors)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    // The leaf's class name is recorded in 3000sub4 rather than the template's kind, so a node
    // made from the file again can be built as the same class.
    auto leaf = fromType<TTestLeaf>("Detector_Template_1", 2, ctrl.get());
    EXPECT_EQ(leaf->ClassName(), QStringLiteral("TTestLeaf"));
    EXPECT_EQ(value(leaf->NodeFilePath(), "3000sub4"), QStringLiteral("TTestLeaf"));

    // The name is matched without regard to case ("ttestLEAF") and along the whole class chain up
    // to TObject. A sibling kind or an empty name does not match.
    const struct
    {
        const char* name;
        bool expected;
    } cases[] = {
        {"TTestLeaf", true},  {"ttestLEAF", true},        {"TTestMiddle", true},
        {"TAddrNode", true},  {"TPersistent", true},      {"TObject", true},
        {"TDetector", false}, {"TParentAddrNode", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leaf->InheritsFromName(QString::fromLatin1(c.name)), c.expected) << c.name;
}

TEST_F(NodeTest, ZonesComeFromTheTemplateAndSetZoneWritesEveryEntry)
{
    // For each case, the zones, limit and text come from the template. After SetZone(3), every
    // listed entry must hold 3, including entries that held zone 0.
    auto ctrl = fromType("Controller_Template_1", 1);
    const struct
    {
        const char* section;
        std::vector<TZoneEntry> zones;
        int limit;
        const char* text;
    } cases[] = {
        {"Detector_Template_1", zones({{1, 2}, {2, 0}, {3, 7}}), 10, "2, нет, 7"},
        // The second entry's section is missing: the later zones keep their entry numbers.
        {"Detector_Template_2", zones({{1, 1}, {3, 3}, {4, 4}}), 20, "1, 3, 4"},
        // Ten entries: the tenth is [3003subA].
        {"IOUnit_Template_1",
         zones({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}),
         30, "1, 2, 3, 4, 5, 6, 7, 8, 9, 10"},
        // No zone object.
        {"BusUnit_Template_1", {}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        auto node = fromType(c.section, 3, ctrl.get());
        EXPECT_EQ(node->Zones(), c.zones);
        // The bus unit has no zone object and still reports a limit of 1, the same as the
        // controller in the first test.
        EXPECT_EQ(node->ZoneLimit(), c.limit);
        EXPECT_EQ(node->ZonesText(), QString::fromUtf8(c.text));
        EXPECT_EQ(node->HasZones(), c.zones.size() >= 1);
        EXPECT_EQ(node->HasSeveralZones(), c.zones.size() >= 2);

        const QString file = node->NodeFilePath();
        const QStringList sectionsBefore = IniFile(file).sections();
        const QByteArray before = readFile(file);
        ASSERT_TRUE(node->SetZone(3));
        for (const TZoneEntry& z : node->Zones()) {
            EXPECT_EQ(z.Zone, 3);
            // The section name is the entry in uppercase hex, so entry 10 is looked up as
            // [3003subA].
            EXPECT_EQ(value(file, QStringLiteral("3003sub%1").arg(z.Entry, 0, 16).toUpper()),
                      QStringLiteral("3"));
        }
        EXPECT_EQ(node->Zones().size(), c.zones.size());
        // No sub-entry section is ever created; a node without zones leaves its file alone.
        EXPECT_EQ(IniFile(file).sections(), sectionsBefore);
        // SetZone on a node without zones still returns true and leaves the file byte for byte
        // unchanged.
        if (c.zones.empty()) {
            EXPECT_EQ(readFile(file), before);
        }
    }
}

TEST_F(NodeTest, NamesAreCutToTheNameObjectsLimitWhenReadBack)
{
    // Each case checks the length limit applied when the name is read back. name15 has 15
    // characters and name32 has 32; name33 adds one more, so reading it back gives name32.
    auto ctrl = fromType("Controller_Template_1", 1);
    const QString name15 = QStringLiteral("Модуль-вход-123");
    const QString name32 = QStringLiteral("Извещатель дымовой коридор 1-й э");
    const QString name33 = name32 + QStringLiteral("т");
    const struct
    {
        const char* section;
        QString name;
        QString readBack;
    } cases[] = {
        {"IOUnit_Template_1", name15, name15.left(10)}, // [3001] "HighLimit" 10
        {"Detector_Template_1", name32, name32},        // no limit given: 32
        {"Detector_Template_1", name33, name32},
        {"Detector_Template_1", QString(), QStringLiteral("ИП-Дым 7")}, // unnamed: type and address
    };
    // Address 7 under the controller; the unnamed case reads back as "ИП-Дым 7".
    for (const auto& c : cases) {
        auto node = fromType(c.section, 7, ctrl.get(), c.name);
        // In memory the node keeps the full name it was given. Only LoadFromNodeFile applies the
        // cut, so the second check is what shows the limit.
        EXPECT_EQ(node->Name(), c.name.isEmpty() ? c.readBack : c.name);
        ASSERT_TRUE(node->LoadFromNodeFile());
        EXPECT_EQ(node->Name(), c.readBack) << c.section;
    }
}

TEST_F(NodeTest, NodeLoadsEveryKeptValueFromItsFile)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    const QString branch = ctrl->FolderName().chopped(1);
    const QString path = placeNodeFile("node_detector.ini", branch);
    // Built from an existing file, the node takes its values from that file and its level from its
    // parent: the controller is level 1, so this node is level 2.
    TTestNode node(TNodeFileArgs{path, nullptr, ctrl.get()});

    EXPECT_EQ(node.NodeFilePath(), path);
    EXPECT_EQ(node.Level(), 2);
    EXPECT_EQ(node.Parent(), ctrl.get());
    EXPECT_EQ(node.Name(), QStringLiteral("Извещатель")); // cut at [3001] "HighLimit" 10
    EXPECT_EQ(node.TypeIdentifier(), QStringLiteral("ИП-Дым"));
    EXPECT_EQ(node.TypeNumber(), 2);
    // The icon index is read as hex, so "0x0C" is 12.
    EXPECT_EQ(node.IconIndex(), 12); // "0x0C"
    EXPECT_EQ(node.MinAddr(), 10);
    EXPECT_EQ(node.MaxAddr(), 20);
    // Address 200 lies outside the file's MinAddr 10 to MaxAddr 20, yet it is read as stored:
    // loading does not clamp the address to the range.
    EXPECT_EQ(node.Address(), 200);
    EXPECT_TRUE(node.AutoAddr());
    EXPECT_FALSE(node.Monitoring());
    EXPECT_EQ(node.ArgsBasePath(), templates() + QStringLiteral("Базы/DetArgs.mdb"));
    EXPECT_EQ(node.ZoneLimit(), 12);
    EXPECT_EQ(node.Zones(), zones({{1, 5}, {2, 0}, {4, 9}, {5, 4}}));
    EXPECT_EQ(node.ZonesText(), QStringLiteral("5, нет, 9, 4"));
    EXPECT_EQ(node.AncestorPath(), ctrl->Name());

    // A file with only some of the node objects: the rest take their defaults, and an argument
    // database given by its bare name lies in the templates folder, as in older files.
    const QString legacy = placeNodeFile("node_legacy.ini", branch, "2024121110301.ini");
    // The test's third argument fixes the placed file's name.
    TTestNode old(TNodeFileArgs{legacy, nullptr, ctrl.get()});
    // The legacy file's long name is cut at 32 characters, the limit used when the name object
    // gives none.
    EXPECT_EQ(old.Name(), QStringLiteral("Модуль ввода-вывода на лестнице второго этажа").left(32));
    EXPECT_EQ(old.TypeIdentifier(), QStringLiteral("МВВ"));
    EXPECT_EQ(old.IconIndex(), 0);
    EXPECT_EQ(old.MinAddr(), 1);
    EXPECT_EQ(old.MaxAddr(), 255);
    // The defaults for absent objects are: icon 0, address range 1 to 255, address 1, automatic
    // addressing off and monitoring on.
    EXPECT_EQ(old.Address(), 1);
    EXPECT_FALSE(old.AutoAddr());
    EXPECT_TRUE(old.Monitoring());
    EXPECT_EQ(old.ArgsBasePath(), templates() + QStringLiteral("ArgDef.mdb"));
    EXPECT_FALSE(old.HasZones());

    // A missing file leaves a node with its links and nothing else.
    TTestNode none(TNodeFileArgs{work() + branch + "/missing.ini", nullptr, ctrl.get()});
    // With no file at all, the node keeps only what its parent gives. The name is empty and the
    // address is 0, not the defaults that apply to absent objects in an existing file.
    EXPECT_EQ(none.Level(), 2);
    EXPECT_EQ(none.Name(), QString());
    EXPECT_EQ(none.Address(), 0);
    QString error;
    // Loading again fails and sets an error text; the test checks only that the text is not empty.
    EXPECT_FALSE(none.LoadFromNodeFile(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(NodeTest, SettersWriteThroughToTheFileInPlace)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    // The checks after each setter compare the whole file's section order, so a setter that
    // appended or rewrote sections in another order would fail.
    auto node = fromType("Detector_Template_1", 3, ctrl.get());
    const QString file = node->NodeFilePath();
    const QStringList sections = IniFile(file).sections();

    const struct
    {
        const char* what;
        std::function<bool(TAddrNode&)> set;
        const char* section;
        const char* expected;
    } cases[] = {
        {"name", [](TAddrNode& n) { return n.SetName(QStringLiteral("Коридор, 2-й этаж")); },
         "3001", "Коридор, 2-й этаж"},
        // An 8-bit address above 127 stays positive.
        {"address", [](TAddrNode& n) { return n.SetAddress(200); }, "3000sub8", "200"},
        {"zone", [](TAddrNode& n) { return n.SetZone(4); }, "3003sub2", "4"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.set(*node)) << c.what;
        EXPECT_EQ(value(file, c.section), QString::fromUtf8(c.expected)) << c.what;
        // Updated in place: the device's parameters and the order of the sections stay.
        EXPECT_EQ(value(file, "2000"), QStringLiteral("5"));
        EXPECT_EQ(IniFile(file).sections(), sections);
    }
    EXPECT_EQ(node->Name(), QStringLiteral("Коридор, 2-й этаж"));
    EXPECT_EQ(node->Address(), 200);
    // SetZone replaced each of the template's zones 2, нет and 7 with 4 on all three entries.
    EXPECT_EQ(node->ZonesText(), QStringLiteral("4, 4, 4"));

    // A value equal to the present one writes nothing: not even a missing file comes back.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(node->SetAddress(200));
    EXPECT_TRUE(node->SetName(QStringLiteral("Коридор, 2-й этаж")));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(NodeTest, UpdateLockKeepsChangesInMemoryUntilItEnds)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    auto node = fromType("Detector_Template_1", 3, ctrl.get());
    const QString file = node->NodeFilePath();
    const QByteArray before = readFile(file);

    // While the lock is held, each setter returns true and changes only the in-memory value; the
    // file bytes stay as before.
    node->BeginUpdate();
    EXPECT_TRUE(node->UpdateLocked());
    ASSERT_TRUE(node->SetName(QStringLiteral("Щит")));
    ASSERT_TRUE(node->SetAddress(9));
    ASSERT_TRUE(node->SetZone(5));
    EXPECT_EQ(node->Name(), QStringLiteral("Щит"));
    EXPECT_EQ(node->Address(), 9);
    EXPECT_EQ(readFile(file), before);

    // EndUpdate writes every pending change at once. Values that were never set, such as the type
    // identifier and type number, keep what the file held.
    ASSERT_TRUE(node->EndUpdate());
    EXPECT_FALSE(node->UpdateLocked());
    EXPECT_EQ(value(file, "3001"), QStringLiteral("Щит"));
    EXPECT_EQ(value(file, "3000sub8"), QStringLiteral("9"));
    EXPECT_EQ(value(file, "3000sub1"), QStringLiteral("ИП-Дым"));
    EXPECT_EQ(value(file, "3000sub2"), QStringLiteral("1"));
    for (const char* sub : {"3003sub1", "3003sub2", "3003sub3"})
        EXPECT_EQ(value(file, sub), QStringLiteral("5")) << sub;
}

TEST_F(NodeTest, ReloadFollowsTheFileAfterAnOutsideChange)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    auto node = fromType("Detector_Template_1", 3, ctrl.get());
    const QString file = node->NodeFilePath();

    // What the configurator may change in the file.
    IniFile ini(file);
    // Only entry 3 of the zones is changed. The zone text after reload shows entries 1 and 2 as
    // before and entry 3 as 11.
    ini.writeString("3001", "ParameterValue", "Изменён");
    ini.writeString("3000sub1", "ParameterValue", "ИП-Новый");
    ini.writeString("3000sub2", "ParameterValue", "4");
    ini.writeString("3000sub5", "ParameterValue", "9");
    ini.writeString("3000sub6", "ParameterValue", "3");
    ini.writeString("3000sub7", "ParameterValue", "40");
    ini.writeString("3000sub8", "ParameterValue", "17");
    ini.writeString("3000sub9", "ParameterValue", "0");
    ini.writeString("3000subA", "ParameterValue", "0");
    ini.writeString("3003sub3", "ParameterValue", "11");
    ASSERT_TRUE(ini.updateFile());

    ASSERT_TRUE(node->LoadFromNodeFile());
    EXPECT_EQ(node->Name(), QStringLiteral("Изменён"));
    EXPECT_EQ(node->TypeIdentifier(), QStringLiteral("ИП-Новый"));
    EXPECT_EQ(node->TypeNumber(), 4);
    EXPECT_EQ(node->IconIndex(), 9);
    EXPECT_EQ(node->MinAddr(), 3);
    EXPECT_EQ(node->MaxAddr(), 40);
    EXPECT_EQ(node->Address(), 17);
    EXPECT_FALSE(node->AutoAddr());
    EXPECT_FALSE(node->Monitoring());
    EXPECT_EQ(node->ZonesText(), QStringLiteral("2, нет, 11"));

    // Gone, emptied or replaced by something that is no node's file: nothing changes.
    const struct
    {
        const char* what;
        std::optional<QByteArray> bytes; // none: the file is removed
    } gone[] = {
        {"removed", std::nullopt},
        {"empty", QByteArray()},
        {"noise", testsupport::noiseBytes(2048)},
        {"other text", QByteArray("[Settings]\r\nName=x\r\n[2000]\r\nParameterValue=5\r\n")},
    };
    for (const auto& g : gone) {
        SCOPED_TRACE(g.what);
        // The file is removed before each case, so a case without bytes leaves it missing.
        QFile::remove(file);
        if (g.bytes) {
            ASSERT_TRUE(testsupport::writeFile(file, *g.bytes));
        }
        QString error;
        EXPECT_FALSE(node->LoadFromNodeFile(&error));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_EQ(node->Name(), QStringLiteral("Изменён"));
        EXPECT_EQ(node->Address(), 17);
        EXPECT_EQ(node->ZonesText(), QStringLiteral("2, нет, 11"));
        if (g.bytes) {
            EXPECT_EQ(readFile(file), *g.bytes);
        }
    }
}

TEST_F(NodeTest, DestroyingANodeDeletesItsFileOrItsBranchFolder)
{
    // The controller is built directly with the class name TController, so its destruction removes
    // its branch folder. Its children come from fromType.
    auto ctrl = std::make_unique<TTestNode>(
        TNodeTypeArgs{1, QStringLiteral("Пульт"), "Controller_Template_1", nullptr, nullptr, 1},
        QStringLiteral("TController"));
    ASSERT_TRUE(ctrl->Constructed());
    auto bus = fromType("BusUnit_Template_1", 2, ctrl.get(), QStringLiteral("БУШ 1"));
    auto det1 = fromType("Detector_Template_1", 3, bus.get());
    auto det2 = fromType("Detector_Template_1", 4, bus.get());
    // Ancestor names are joined by "  -  " (two spaces each side), from the controller down to the
    // parent.
    EXPECT_EQ(det1->AncestorPath(), QStringLiteral("Пульт  -  БУШ 1"));
    EXPECT_EQ(det1->Level(), 3);
    // Every node of a branch, however deep, shares the controller's folder name.
    EXPECT_EQ(det1->FolderName(), ctrl->FolderName());

    const QString folder = work() + ctrl->FolderName().chopped(1);
    // structure.ini belongs to no node. The folder's removal at the end shows the controller takes
    // the whole folder, not just the node files.
    ASSERT_TRUE(testsupport::writeCp1251(folder + "/structure.ini", "[Controller]\n"));
    const QString f1 = det1->NodeFilePath();
    const QString f2 = det2->NodeFilePath();
    const QString fb = bus->NodeFilePath();

    // Destroying one detector removes only its own file. Its sibling's and parent's files stay.
    det1.reset();
    EXPECT_FALSE(QFileInfo::exists(f1));
    EXPECT_TRUE(QFileInfo::exists(f2));
    EXPECT_TRUE(QFileInfo::exists(fb));

    det2.reset();
    bus.reset();
    // Destroying the children does not remove the controller's file.
    EXPECT_TRUE(QFileInfo::exists(ctrl->NodeFilePath()));
    ctrl.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The templates folder survives the branch's removal.
    EXPECT_TRUE(QFileInfo(templates() + "templates.ini").isFile());
}

// Only a controller owns a branch folder, and only the working folder's folder its file really
// lies in; every other node without parent takes only its own file with it.
TEST_F(NodeTest, OnlyAControllerInItsBranchFolderDeletesThatFolder)
{
    struct Case
    {
        const char* what;
        const char* kind;
        const char* fileFolder; // relative to the program folder
        bool branchGoes;        // tmpprjct/System_1 is deleted with the node
    };
    // Only the first case expects the branch to go. That case's fileFolder therefore resolves to
    // the same folder as work() plus "System_1". The second and third cases check that a matching
    // folder name alone is not enough.
    const Case cases[] = {
        {"controller in its branch", "TController", "tmpprjct/System_1", true},
        {"controller elsewhere, same folder name", "TController", "elsewhere/System_1", false},
        {"controller in a subfolder of the branch", "TController", "tmpprjct/System_1/System_1",
         false},
        {"detector without parent", "TDetector", "tmpprjct/System_1", false},
        {"bus unit without parent", "TBusUnit", "tmpprjct/System_1", false},
        {"input/output unit without parent", "TIOUnit", "tmpprjct/System_1", false},
    };
    const QString branch = work() + "System_1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(branch));
        ASSERT_TRUE(testsupport::writeCp1251(branch + "/other.ini", "[3001]\nParameterValue=x\n"));
        const QString folder = dir() + QString::fromLatin1(c.fileFolder);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + "/node.ini";
        ASSERT_TRUE(testsupport::writeCp1251(
            file, QStringLiteral("[3000sub4]\nParameterValue=%1\n").arg(c.kind)));

        // The class is chosen from the kind stored in 3000sub4, as the assertion that follows
        // checks.
        std::unique_ptr<TAddrNode> node = TNodesClasses::CreateNodeFromFile(file, nullptr, nullptr);
        ASSERT_TRUE(node);
        ASSERT_EQ(node->ClassName(), QString::fromLatin1(c.kind));
        node.reset();

        // In every case the node's own file is deleted, whatever happens to the branch.
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(QFileInfo::exists(branch), !c.branchGoes);
        if (!c.branchGoes) {
            EXPECT_TRUE(QFileInfo::exists(branch + "/other.ini"));
            EXPECT_TRUE(QFileInfo(folder).isDir());
        }
        EXPECT_TRUE(QFileInfo(templates() + "templates.ini").isFile());
        QDir(branch).removeRecursively();
    }
}

TEST_F(NodeTest, AControllerFileInTheProjectsOwnFoldersNeverTakesThemWithIt)
{
    // A controller file placed in one of these project folders deletes only itself; the other file
    // in the folder stays.
    for (const char* reserved : {"Templates", "plans", "Sounds"}) {
        SCOPED_TRACE(reserved);
        const QString folder = work() + QString::fromLatin1(reserved);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testsupport::writeCp1251(folder + "/keep.ini", "[x]\nk=1\n"));
        const QString file = folder + "/node.ini";
        ASSERT_TRUE(testsupport::writeCp1251(
            file, QStringLiteral("[3000sub4]\nParameterValue=TController\n")));
        std::unique_ptr<TAddrNode> node = TNodesClasses::CreateNodeFromFile(file, nullptr, nullptr);
        ASSERT_TRUE(node);
        node.reset();
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_TRUE(QFileInfo::exists(folder + "/keep.ini"));
    }
    EXPECT_TRUE(QFileInfo(templates() + "templates.ini").isFile());
}

TEST_F(NodeTest, MoveNodeFileNeverOverwrites)
{
    // The first move targets a file that already exists. It must fail and change nothing: not the
    // node's path, not either file's content.
    auto ctrl = fromType("Controller_Template_1", 1);
    auto node = fromType("Detector_Template_1", 3, ctrl.get());
    const QString old = node->NodeFilePath();
    const QByteArray bytes = readFile(old);
    ASSERT_TRUE(QDir().mkpath(work() + "System_2"));

    const QString taken = work() + "System_2/1.ini";
    ASSERT_TRUE(testsupport::writeFile(taken, "other"));
    EXPECT_FALSE(node->MoveNodeFile(taken));
    EXPECT_EQ(node->NodeFilePath(), old);
    EXPECT_EQ(readFile(taken), QByteArray("other"));
    EXPECT_EQ(readFile(old), bytes);

    const QString target = work() + "System_2/2.ini";
    // A successful move updates the path and the folder name, with the trailing backslash, removes
    // the old file and keeps its bytes.
    ASSERT_TRUE(node->MoveNodeFile(target));
    EXPECT_EQ(node->NodeFilePath(), target);
    EXPECT_EQ(node->FolderName(), QStringLiteral("System_2\\"));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(readFile(target), bytes);
}

// A stamp name can be taken (different times give the same digits, or a file was left by another
// run): the taken name is skipped and the existing file stays as it is.
TEST_F(NodeTest, NewNodeFileNeverOverwritesAnExistingOne)
{
    // The controller took stamp 20241211103001, and 20241211103002 is taken by hand.
    auto ctrl = fromType("Controller_Template_1", 1);
    const QString ctrlFile = ctrl->NodeFilePath();
    ASSERT_TRUE(ctrlFile.endsWith("/20241211103001.ini"));
    const QByteArray before = readFile(ctrlFile);
    const QString other = QFileInfo(ctrlFile).path() + "/20241211103002.ini";
    ASSERT_TRUE(testsupport::writeFile(other, "other"));

    // The clock went back: the stamps still rise, and the taken one is passed over.
    clock().set(QDateTime(QDate(2024, 12, 11), QTime(10, 30)));
    // Setting the clock to 10:30:00 would give the stamp 20241211103000 again. Stamps still rise
    // past the last one used, and 20241211103002 is taken, so the new file is 20241211103003.
    auto det = fromType("Detector_Template_1", 3, ctrl.get());
    EXPECT_TRUE(det->NodeFilePath().endsWith("/20241211103003.ini"))
        << det->NodeFilePath().toStdString();
    EXPECT_EQ(readFile(other), QByteArray("other"));
    EXPECT_EQ(readFile(ctrlFile), before);
    // Making the detector rewrites neither the controller's file nor its name.
    EXPECT_EQ(ctrl->Name(), QStringLiteral("ППК-2 1"));
}

// The argument database is kept relative to the templates folder as the catalogue gives it, so
// one in a subfolder is found again after the node is reloaded.
TEST_F(NodeTest, ArgumentDatabaseInASubfolderSurvivesAReload)
{
    // On disk the folder and file use a different case from the catalogue's "Базы\BusArgs.mdb".
    ASSERT_TRUE(QDir().mkpath(templates() + "базы"));
    ASSERT_TRUE(testsupport::writeFile(templates() + "базы/busargs.MDB", "db"));
    auto ctrl = fromType("Controller_Template_1", 1);
    auto bus = fromType("BusUnit_Template_1", 2, ctrl.get());
    const QString expected = templates() + QStringLiteral("базы/busargs.MDB");

    // The stored value keeps the catalogue's backslash and case, in memory and in 3000sub3.
    EXPECT_EQ(bus->ArgsBase(), QStringLiteral("Базы\\BusArgs.mdb"));
    EXPECT_EQ(value(bus->NodeFilePath(), "3000sub3"), QStringLiteral("Базы\\BusArgs.mdb"));
    // Names from the installation are found without regard to case.
    EXPECT_EQ(bus->ArgsBasePath(), expected);
    ASSERT_TRUE(bus->LoadFromNodeFile());
    EXPECT_EQ(bus->ArgsBasePath(), expected);
    EXPECT_TRUE(QFileInfo(bus->ArgsBasePath()).isFile());
}

// Writing the zones back after a reload puts each zone on its own entry, also after a gap.
TEST_F(NodeTest, ZonesKeepTheirEntriesAcrossAGapInTheZoneList)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    const QString path = placeNodeFile("node_detector.ini", ctrl->FolderName().chopped(1));
    // The placed file's zones are on entries 1, 2, 4 and 5; entry 3 is absent.
    TTestNode node(TNodeFileArgs{path, nullptr, ctrl.get()});

    IniFile ini(path);
    // Only the zone on entry 5 changes, so the text after reload shows it as 6.
    ini.writeString("3003sub5", "ParameterValue", "6");
    ASSERT_TRUE(ini.updateFile());
    ASSERT_TRUE(node.LoadFromNodeFile());
    EXPECT_EQ(node.ZonesText(), QStringLiteral("5, нет, 9, 6"));

    // Zone 0 is written as "0" on entry 2, and no [3003sub3] section is created for the gap.
    ASSERT_TRUE(node.WriteNodeValues());
    EXPECT_EQ(value(path, "3003sub1"), QStringLiteral("5"));
    EXPECT_EQ(value(path, "3003sub2"), QStringLiteral("0"));
    EXPECT_FALSE(IniFile(path).sectionExists("3003sub3"));
    EXPECT_EQ(value(path, "3003sub4"), QStringLiteral("9"));
    EXPECT_EQ(value(path, "3003sub5"), QStringLiteral("6"));

    // SetZone writes the four existing entries and still leaves entry 3 absent.
    ASSERT_TRUE(node.SetZone(8));
    for (const char* sub : {"3003sub1", "3003sub2", "3003sub4", "3003sub5"})
        EXPECT_EQ(value(path, sub), QStringLiteral("8")) << sub;
    EXPECT_FALSE(IniFile(path).sectionExists("3003sub3"));
}

// A setter whose file write fails keeps the old value, so memory and file never differ.
TEST_F(NodeTest, FailedWriteKeepsTheOldValue)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    // The node starts named "Старое" at address 3, with the template's zones 2, нет and 7.
    auto node = fromType("Detector_Template_1", 3, ctrl.get(), QStringLiteral("Старое"));
    const QString file = node->NodeFilePath();
    const QByteArray before = readFile(file);

    const struct
    {
        const char* what;
        std::function<bool(TAddrNode&, QString*)> set;
    } cases[] = {
        {"name", [](TAddrNode& n, QString* e) { return n.SetName(QStringLiteral("Новое"), e); }},
        {"address", [](TAddrNode& n, QString* e) { return n.SetAddress(77, e); }},
        {"zone", [](TAddrNode& n, QString* e) { return n.SetZone(9, e); }},
        {"values", [](TAddrNode& n, QString* e) { return n.WriteNodeValues(e); }},
    };
    for (const auto& c : cases) {
        QString error;
        {
            // The limit holds only inside these braces, so the read-back checks that follow work
            // normally.
            testsupport::ScopedFileSizeLimit limit(64);
            // Each call must fail and set an error text, and the file must keep its earlier bytes.
            EXPECT_FALSE(c.set(*node, &error)) << c.what;
        }
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(readFile(file), before) << c.what;
    }
    // After all four failures, memory still matches the file's old values.
    EXPECT_EQ(node->Name(), QStringLiteral("Старое"));
    EXPECT_EQ(node->Address(), 3);
    EXPECT_EQ(node->ZonesText(), QStringLiteral("2, нет, 7"));

    // Texts that one line of a code page 1251 file cannot hold are refused.
    for (const QString& bad : {QStringLiteral("две\nстроки"), QStringLiteral("знак \u2603")}) {
        QString error;
        EXPECT_FALSE(node->SetName(bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(node->Name(), QStringLiteral("Старое"));
    EXPECT_EQ(readFile(file), before);
}

// A node that cannot be made leaves nothing behind: no half-written file, no empty branch folder.
TEST_F(NodeTest, FailedCreationLeavesNoFiles)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    const QString folder = work() + ctrl->FolderName().chopped(1);
    // Existing files and branch folders are recorded, so leftovers from the failed creations below
    // would show up as differences.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    const QStringList branchesBefore = QDir(work()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    QString error;
    {
        testsupport::ScopedFileSizeLimit limit(64);
        // The detector would add a file to the existing branch. The controller would add a new
        // branch folder as well.
        TTestNode det(TNodeTypeArgs{3, QString(), "Detector_Template_1", nullptr, ctrl.get(), 1});
        EXPECT_FALSE(det.Constructed(&error));
        TTestNode other(TNodeTypeArgs{2, QString(), "Controller_Template_1", nullptr, nullptr, 1});
        EXPECT_FALSE(other.Constructed());
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    EXPECT_EQ(QDir(work()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), branchesBefore);

    // An unencodable name is refused before any file is made.
    TTestNode named(
        TNodeTypeArgs{4, QStringLiteral("\u2603"), "Detector_Template_1", nullptr, ctrl.get(), 1});
    EXPECT_FALSE(named.Constructed());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

// Sub-indexes are one byte: a zone count beyond them reads the entries there are, at once.
TEST_F(NodeTest, ZoneCountBeyondTheSubIndexRangeIsBounded)
{
    auto ctrl = fromType("Controller_Template_1", 1);
    const QString path = work() + ctrl->FolderName().chopped(1) + "/1.ini";
    // SubNumber claims 2147483647 entries. Only entries 1 to 255 are one-byte sub-indexes, so
    // [3003sub100], entry 256, is outside the range.
    ASSERT_TRUE(testsupport::writeCp1251(path, "[3003]\nSubNumber=2147483647\n"
                                               "[3003sub1]\nParameterValue=4\n"
                                               "[3003subFF]\nParameterValue=5\n"
                                               "[3003sub100]\nParameterValue=6\n"));
    TTestNode node(TNodeFileArgs{path, nullptr, ctrl.get()});
    // Only the entries that exist in the range are listed: entry 1 in zone 4, and FF, which is
    // 255, in zone 5.
    EXPECT_EQ(node.Zones(), zones({{1, 4}, {255, 5}}));
}
