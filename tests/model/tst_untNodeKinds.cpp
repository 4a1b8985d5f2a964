/*
 * Checks node kinds built from the demo catalogue inside a temporary program folder. SetUp points
 * the program folder at the temporary directory, unpacks the demo project, copies the state icon
 * list and loads the templates and the resource library. It then builds a controller, a bus unit
 * under it, two detectors and an input/output unit under the bus. The tests cover class identity
 * and node files, what the factory refuses, channel tables, state texts and drawing with the
 * library's pictures. TearDown clears the network before it resets the program folder.
 */
#include "IniFile.h"
#include "NodesTestSupport.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untResLib.h"

#include <QDir>
#include <QPainter>

using namespace nodiplan;

using namespace NodeColors;
using namespace nodecheck;
using testsupport::TempDirTest;

namespace {

} // namespace

// Nodes of every kind made from the demo installation's catalogue in a temporary program folder.
class NodeKinds : public TempDirTest
{
protected:
    // Each ASSERT ends SetUp early, and googletest then skips the test body.
    void SetUp() override
    {
        TempDirTest::SetUp();
        Paths::setProgramFolder(dir());
        // The demo project is unpacked into the "tmpprjct" subfolder of the temporary folder.
        ASSERT_TRUE(unpackDemo(path("tmpprjct")));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(NODI_PROGRAM_DIR) + QStringLiteral("/AddStIcons.icl"),
                        path("AddStIcons.icl")));
        QString error;
        ASSERT_TRUE(catalogue.LoadTemplates(&error)) << error.toStdString();
        // The resource library is created and loaded only after the catalogue's templates are
        // loaded.
        lib = std::make_unique<TResLib>();
        ASSERT_TRUE(lib->Load(&error)) << error.toStdString();
        ASSERT_NE(lib->StateIcons(), nullptr);

        // Controller, bus unit under it, a detector of each type and an input/output unit.
        controller = make(0, 0, 1, nullptr, &network);
        ASSERT_NE(controller, nullptr);
        // Class indices are 0 controller, 1 bus unit, 2 detectors (types 0 and 1) and 3
        // input/output unit; the addresses are 1, 2, 5, 6 and 130.
        bus = make(1, 0, 2, controller, parentChildren(controller));
        ASSERT_NE(bus, nullptr);
        smoke = make(2, 0, 5, bus, parentChildren(bus));
        heat = make(2, 1, 6, bus, parentChildren(bus));
        io = make(3, 0, 130, bus, parentChildren(bus));
        ASSERT_TRUE(smoke && heat && io);
    }
    void TearDown() override
    {
        network.Clear();
        Paths::setProgramFolder(QString());
    }

    // The static_cast assumes the node is a TParentAddrNode, so only the controller and the bus
    // unit are passed.
    static TAddrNodeContainer* parentChildren(TAddrNode* node)
    {
        return static_cast<TParentAddrNode*>(node)->Children();
    }
    // EXPECT is used rather than ASSERT because googletest's ASSERT macros need a void function.
    // Siblings takes ownership of the node, and the raw pointer (null on failure) is returned.
    TAddrNode* make(int classIndex, int typeIndex, quint8 address, TAddrNode* parent,
                    TAddrNodeContainer* siblings)
    {
        const TNodeTypeData* type = catalogue.ClassTypes(classIndex)->Item(typeIndex);
        QString error;
        std::unique_ptr<TAddrNode> node =
            type->CreateNode(address, parent, QString(), siblings, &error);
        EXPECT_NE(node, nullptr) << error.toStdString();
        TAddrNode* raw = node.get();
        if (node)
            siblings->Insert(std::move(node));
        return raw;
    }

    // Draws the node at (20, 30) with its own plan picture into a transparent sheet.
    QImage draw(TAddrNode* node, quint8 flash = 1)
    {
        // The node is drawn at (20, 30) at its picture's size, with a pen and brush set beforehand
        // so the checks can tell that Draw leaves them as they were.
        QImage sheet(240, 140, QImage::Format_ARGB32);
        sheet.fill(Qt::transparent);
        const QImage* picture = lib->Picture(node->IconIndex());
        if (!picture) {
            ADD_FAILURE() << "no picture";
            return sheet;
        }
        QPainter p(&sheet);
        const QPen pen(QBrush(Qt::green), 3, Qt::DashLine);
        const QBrush brush(Qt::blue, Qt::Dense3Pattern);
        p.setPen(pen);
        p.setBrush(brush);
        node->Draw(p, *picture, &lib->StateIcons()->images(), flash,
                   QRect(QPoint(20, 30), picture->size()));
        // The painter is as it was.
        EXPECT_EQ(p.pen(), pen);
        EXPECT_EQ(p.brush(), brush);
        return sheet;
    }

    TNodesClasses catalogue;
    std::unique_ptr<TResLib> lib;
    TAddrNodeContainer network;
    TAddrNode *controller = nullptr, *bus = nullptr, *smoke = nullptr, *heat = nullptr,
              *io = nullptr;
};

// A node's name is its type name followed by its address, and ZoneLimit is 64 when the template
// has zones and 1 otherwise.
TEST_F(NodeKinds, FactoryMakesEachKindFromItsTypeAndFromItsFile)
{
    struct Case
    {
        TAddrNode* node;
        const char* className;
        bool parent;
        int level;
        const char* name;
        size_t zones; // zone entries of the type's template
    } cases[] = {
        // Children first: a second controller made from the file takes the branch with it.
        {smoke, "TDetector", false, 3, "ИП-Д 5", 1},
        {heat, "TDetector", false, 3, "ИП-Т 6", 1},
        {io, "TIOUnit", false, 3, "БВВ 130", 1},
        {bus, "TBusUnit", true, 2, "БША 2", 4},
        {controller, "TController", true, 1, "ППКП-А 1", 0},
    };
    for (const Case& c : cases) {
        const QString cls = QString::fromLatin1(c.className);
        EXPECT_EQ(c.node->ClassName(), cls);
        // The lower-case class name still matches, so InheritsFromName ignores case.
        EXPECT_TRUE(c.node->InheritsFromName(cls.toLower()));
        EXPECT_EQ(c.node->InheritsFromName(QStringLiteral("TParentAddrNode")), c.parent)
            << c.className;
        EXPECT_EQ(c.node->InheritsFromName(QStringLiteral("TBusUnit")), cls == "TBusUnit");
        EXPECT_EQ(c.node->Level(), c.level) << c.className;
        EXPECT_EQ(c.node->Zones().size(), c.zones) << c.className;
        EXPECT_EQ(c.node->ZoneLimit(), c.zones ? 64 : 1) << c.className;
        EXPECT_EQ(c.node->Name(), QString::fromUtf8(c.name));
        // Each node file records its class name under section 3000sub4, key ParameterValue.
        EXPECT_EQ(IniFile(c.node->NodeFilePath())
                      .readString(QStringLiteral("3000sub4"), QStringLiteral("ParameterValue")),
                  cls);

        // The same kind again from the file; it shares the file and takes it when it goes.
        {
            // The local container owns the node rebuilt from the file. When it goes out of scope
            // it destroys that node, and the shared file is removed with it.
            TAddrNodeContainer siblings;
            std::unique_ptr<TAddrNode> again =
                catalogue.CreateNodeFromFile(c.node->NodeFilePath(), c.node->Parent(), &siblings);
            ASSERT_NE(again, nullptr) << c.className;
            EXPECT_EQ(again->ClassName(), cls);
            EXPECT_EQ(again->Name(), c.node->Name());
            EXPECT_EQ(again->Address(), c.node->Address());
            EXPECT_EQ(again->Parent(), cls == "TController" ? nullptr : c.node->Parent());
            EXPECT_EQ(again->Level(), c.level);
            siblings.Insert(std::move(again));
        }
        EXPECT_FALSE(QFileInfo::exists(c.node->NodeFilePath())) << c.className;
    }
}

// A missing file, an empty file, a lower-case class name, an empty class and the base class
// TAddrNode all give null, so the class name in a file must match exactly.
TEST_F(NodeKinds, FactoryRefusesWhatItDoesNotKnow)
{
    EXPECT_EQ(catalogue.CreateNodeFromFile(path("none.ini"), nullptr, &network), nullptr);
    struct Case
    {
        const char* text;
    } cases[] = {{""},
                 {"[3000sub4]\nParameterValue=tdetector\n"},
                 {"[3000sub4]\nParameterValue=\n"},
                 {"[3000sub4]\nParameterValue=TAddrNode\n"}};
    // Each case text is written in CP1251 and loaded as a child of the bus unit.
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::writeCp1251(path("x.ini"), QString::fromLatin1(c.text)));
        EXPECT_EQ(catalogue.CreateNodeFromFile(path("x.ini"), bus, parentChildren(bus)), nullptr)
            << c.text;
    }
    // Noise, and a device's data sheet without the designer's node objects, are no node files.
    for (const QByteArray& bytes :
         {testsupport::noiseBytes(2048),
          QByteArray("[ManufacturerObjects]\r\nSupportedObjects=1\r\n1=0x2000\r\n[2000]\r\n")}) {
        ASSERT_TRUE(testsupport::writeFile(path("x.ini"), bytes));
        EXPECT_EQ(catalogue.CreateNodeFromFile(path("x.ini"), bus, parentChildren(bus)), nullptr);
        // The refused file keeps its bytes unchanged.
        EXPECT_EQ(testsupport::readFile(path("x.ini")), bytes);
    }
    TNodeTypeData odd;
    odd.NodeClass = QStringLiteral("TSiren");
    odd.Section = QStringLiteral("Detector_Template_1");
    QString error;
    // An unknown node class in a type gives null, and the error text names the class and the
    // type's section.
    EXPECT_EQ(odd.CreateNode(7, bus, QString(), parentChildren(bus), &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Неизвестный класс узла \"TSiren\" у типа узла "
                                    "Detector_Template_1"));
}

// Controller failure channels are indexed 0..4 and signal channels 0..7, while bus and
// input/output keys are 0..3; any index past the end gives null.
TEST_F(NodeKinds, TablesAndChannels)
{
    auto* c = static_cast<TController*>(controller);
    auto* b = static_cast<TBusUnit*>(bus);
    auto* i = static_cast<TIOUnit*>(io);
    EXPECT_EQ(c->FailureChannel(2)->Name(), QStringLiteral("Авария ПЦН"));
    EXPECT_EQ(c->SignalChannel(0)->Name(), QStringLiteral("Канал \"Пожар\""));
    EXPECT_EQ(c->SignalChannel(7)->Name(), QStringLiteral("Канал 3"));
    EXPECT_EQ(c->FailureChannel(5), nullptr);
    EXPECT_EQ(c->SignalChannel(8), nullptr);
    EXPECT_EQ(b->KeyChannel(4), nullptr);
    EXPECT_EQ(i->KeyChannel(4), nullptr);
    EXPECT_EQ(b->LoopState()->Name(), QStringLiteral("Шлейф"));
    EXPECT_EQ(b->KeyChannel(3)->Name(), QStringLiteral("Ключ 4"));
    // SourceName is the node name, then " - ", then the channel name for a channel, or the node
    // name alone for the unit table.
    EXPECT_EQ(b->KeyChannel(0)->Find(QStringLiteral("Fire"))->SourceName,
              QStringLiteral("БША 2 - Ключ 1"));
    EXPECT_EQ(b->UnitState()->Find(QStringLiteral("Lost"))->SourceName, QStringLiteral("БША 2"));

    EXPECT_FALSE(b->HasState(QStringLiteral("OnOff")));
    b->KeyChannel(2)->Find(QStringLiteral("OnOff"))->Active = true;
    EXPECT_TRUE(b->HasState(QStringLiteral("OnOff")));
    c->SignalChannel(7)->Find(QStringLiteral("Fire"))->Active = true;
    EXPECT_TRUE(c->HasState(QStringLiteral("Fire")));
    static_cast<TDetector*>(smoke)->State()->Find(QStringLiteral("Absent"))->Active = true;
    // The detector's active Absent makes HasState("Lost") true, since Absent belongs to class
    // Lost.
    EXPECT_TRUE(smoke->HasState(QStringLiteral("Lost")));
    EXPECT_FALSE(heat->HasState(QStringLiteral("Lost")));

    // Bus topology starts with "00" and adds the first two characters of each item, giving "00" +
    // "1A" + "0B" + "C3". Device topology joins whole items, and an empty list gives an empty
    // text.
    EXPECT_EQ(TController::BusTopologyText({"1A07", "0B", "C3FF"}), QStringLiteral("001A0BC3"));
    EXPECT_EQ(TController::DeviceTopologyText({"1A07", "0B", "C3FF"}),
              QStringLiteral("1A070BC3FF"));
    EXPECT_EQ(TController::BusTopologyText({}), QStringLiteral("00"));
    EXPECT_EQ(TController::DeviceTopologyText({}), QString());
}

// Unlike FakeTable, real tables list active texts in table order, and the unit part and the
// channel parts are built independently.
TEST_F(NodeKinds, StateTexts)
{
    EXPECT_EQ(smoke->StateText(), QStringLiteral("Не определено"));
    EXPECT_EQ(bus->StateText(), QStringLiteral("Не определено;<br>"));
    EXPECT_EQ(io->StateText(), QStringLiteral("Не определено;<br>"));

    auto* d = static_cast<TDetector*>(smoke);
    d->State()->SetValid(true);
    EXPECT_EQ(smoke->StateText(), QStringLiteral("Норма"));
    d->State()->Find(QStringLiteral("Failure"))->Active = true;
    d->State()->Find(QStringLiteral("Fire"))->Active = true;
    EXPECT_EQ(smoke->StateText(), QStringLiteral("Пожар, Неисправность")); // table order

    auto* b = static_cast<TBusUnit*>(bus);
    b->LoopState()->Find(QStringLiteral("Fire"))->Active = true;
    b->KeyChannel(1)->Find(QStringLiteral("OnOff"))->Active = true;
    // The bus unit's own table is still not valid, yet its active channel texts follow.
    EXPECT_EQ(bus->StateText(), QStringLiteral("Не определено;<br><u>Шлейф:</u> Пожар;   "
                                               "<u>Ключ 2:</u> Включен;   "));

    auto* c = static_cast<TController*>(controller);
    c->UnitState()->SetValid(true);
    c->FailureChannel(2)->Find(QStringLiteral("OnOff"))->Active = true;
    c->SignalChannel(0)->Find(QStringLiteral("Fire"))->Active = true;
    EXPECT_EQ(controller->StateText(), QStringLiteral("Норма;<br><u>Авария ПЦН:</u> Включен;   "
                                                      "<u>Канал \"Пожар\":</u> Пожар;   "));
}

// Each kind is drawn with its library picture. Hatched regions are checked where the picture
// leaves the area transparent, avoiding its frame and its drawing near the top-left corner.
TEST_F(NodeKinds, EachKindDrawsHatchedWhileNothingIsKnown)
{
    // Monitored, every table not valid: hatched areas under the picture. The plan pictures are a
    // frame one pixel inside their edge around white (transparent) with a small drawing near the
    // top-left corner, so the rest of each area shows what lies beneath.
    {
        const QImage img = draw(controller); // 127 x 60
        EXPECT_TRUE(hatched(img, ltrb(100, 40, 145, 60)));
        EXPECT_TRUE(hatched(img, ltrb(80, 61, 145, 88))); // failure and signal boxes
    }
    {
        const QImage img = draw(bus); // 71 x 50
        EXPECT_TRUE(hatched(img, ltrb(40, 35, 89, 50)));
        EXPECT_TRUE(hatched(img, ltrb(36, 52, 89, 78))); // key boxes
    }
    {
        const QImage img = draw(io);                     // 56 x 40
        EXPECT_TRUE(hatched(img, ltrb(45, 45, 74, 55))); // upper area
        EXPECT_TRUE(hatched(img, ltrb(22, 56, 74, 68))); // key boxes
    }
    {
        const QImage img = draw(smoke); // 24 x 24: its rings cover much of it
        int cream = 0;
        for (int y = 30; y < 54; ++y)
            for (int x = 20; x < 44; ++x)
                cream += img.pixelColor(x, y) == Cream;
        // At least 21 of the 576 detector pixels must show Cream hatching, and x = 44 outside the
        // node must stay transparent.
        EXPECT_GT(cream, 20);
        EXPECT_EQ(img.pixelColor(44, 40).alpha(), 0);
    }

    // A valid detector table in fire: red under the picture, white while the flash is off; a
    // lost detector is crossed.
    auto* d = static_cast<TDetector*>(heat);
    d->State()->SetValid(true);
    d->State()->Find(QStringLiteral("Fire"))->Active = true;
    // The pixel (42, 52) lies inside the 24 x 24 detector, where its picture lets the state colour
    // through.
    EXPECT_EQ(draw(heat).pixelColor(42, 52), Red);
    EXPECT_EQ(draw(heat, 0).pixelColor(42, 52), White);
    d->State()->Find(QStringLiteral("Lost"))->Active = true;
    EXPECT_EQ(draw(heat).pixelColor(19, 29), Maroon);

    // The state icons beside the node: Test at (R+1, T).
    d->State()->Find(QStringLiteral("Test"))->Active = true;
    const QImage withIcon = draw(heat);
    // R = 43, so the Test icon starts at (44 + 1, 30) = (45, 30), and the sheet pixel (49, 34)
    // matches icon 0 at (4, 4).
    EXPECT_EQ(withIcon.pixelColor(45 + 4, 30 + 4), lib->StateIcons()->image(0).pixelColor(4, 4));
}
