/*
 * Checks how TNodesClasses reads the node type catalogue templates.ini from the Templates folder
 * under the program folder. It groups the catalogue's types into four classes, indexed 0 to 3 for
 * controllers, bus units, detectors and input/output units. The fixture points the program folder
 * at a temporary directory and writes each catalogue in code page 1251. LoadTemplates fills each
 * class's type list from the sections numbered 1, 2, and so on. FindType then picks a type by
 * number, level and address, and Problems lists the types that can take no address. The demo
 * fixture unpacks the packed installation so that its catalogue, templates, argument bases and
 * icon library can be checked against each other.
 */
#include "NodesTestSupport.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untNodesClasses.h"
#include "untResLib.h"

#include <QDir>

using namespace nodiplan;

using testsupport::TempDirTest;

namespace {

// One expected type, with fields in the order expectType compares them; section doubles as the
// failure label.
struct TypeRow
{
    const char* section;
    const char* name;
    int minAddr, maxAddr, number, level, classMax, maxObjects, maxSubs, icon;
    bool autoAddr;
};

// ASSERT_NE only leaves this helper, so a missing type stops its field checks while the calling
// test carries on.
void expectType(const TNodeTypeData* t, const TypeRow& r, const char* nodeClass)
{
    ASSERT_NE(t, nullptr) << r.section;
    EXPECT_EQ(t->Section, QString::fromLatin1(r.section));
    EXPECT_EQ(t->Name, QString::fromUtf8(r.name)) << r.section;
    EXPECT_EQ(t->NodeClass, QString::fromLatin1(nodeClass)) << r.section;
    EXPECT_EQ(t->MinAddr, r.minAddr) << r.section;
    EXPECT_EQ(t->MaxAddr, r.maxAddr) << r.section;
    EXPECT_EQ(t->Number, r.number) << r.section;
    EXPECT_EQ(t->Level, r.level) << r.section;
    EXPECT_EQ(t->ClassMaxObjects, r.classMax) << r.section;
    EXPECT_EQ(t->MaxObjects, r.maxObjects) << r.section;
    EXPECT_EQ(t->MaxSubs, r.maxSubs) << r.section;
    EXPECT_EQ(t->IconIndex, r.icon) << r.section;
    EXPECT_EQ(t->AutoAddr, r.autoAddr) << r.section;
}

} // namespace

class NodesClasses : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Must come before any load, because LoadTemplates and TResLib look for their files under
        // the program folder.
        Paths::setProgramFolder(dir());
        templates = path(QStringLiteral("tmpprjct/Templates/"));
        ASSERT_TRUE(QDir().mkpath(templates));
    }
    void TearDown() override { Paths::setProgramFolder(QString()); }
    void writeCatalogue(const char* text)
    {
        // The catalogue is stored in code page 1251, so the Cyrillic UTF-8 literals are re-encoded
        // here and must read back unchanged through Name.
        ASSERT_TRUE(testsupport::writeCp1251(templates + "templates.ini", QString::fromUtf8(text)));
    }
    QString templates;
};

TEST_F(NodesClasses, EdgeCasesOfTheCatalogueFile)
{
    writeCatalogue("[Controllers]\nMaxObjects=4\nLevel=1\n"
                   "[Controller_Template_1]\nName=Пульт\nMinAddr=2\nMaxAddr=256\n"
                   "[Controller_Template_2]\nName=Пульт-2\nMaxAddr=300\nMaxObjects=-1\n"
                   "[BusUnit_Template_1]\n"
                   "[Detectors]\nMaxObjects=127\nLevel=3\n"
                   "[Detector_Template_1]\nName=ИП\nMaxAddr=0x7F\nIconIndex=70000\nAutoAddr=1\n"
                   "[Detector_Template_3]\nName=Пропущен\n"
                   "[IOUnits]\nLevel=3\n");
    TNodesClasses c;
    // The four classes exist before any load; only their type lists come from the file.
    EXPECT_EQ(c.Count(), 4);
    QString error;
    ASSERT_TRUE(c.LoadTemplates(&error)) << error.toStdString();
    ASSERT_EQ(c.ClassTypes(0)->Count(), 2);
    ASSERT_EQ(c.ClassTypes(1)->Count(), 1);
    ASSERT_EQ(c.ClassTypes(2)->Count(), 1); // numbers stop at the gap
    EXPECT_EQ(c.ClassTypes(3)->Count(), 0);

    // Class-level keys fill classMax and level, for example 4 and 1 from [Controllers]. Missing
    // keys give MinAddr 1 and MaxAddr 255. "0x7F" is read as hex 127, and IconIndex 70000 is kept
    // whole.
    const TypeRow rows[] = {
        // A "MaxAddr" of 256 is stored as 0, 300 as 44, -1 as 255.
        {"Controller_Template_1", "Пульт", 2, 0, 1, 1, 4, 0, 0, 0, false},
        {"Controller_Template_2", "Пульт-2", 1, 44, 2, 1, 4, 255, 0, 0, false},
        // A section without keys, its class section missing: defaults, level 0.
        {"BusUnit_Template_1", "", 1, 255, 1, 0, 0, 0, 0, 0, false},
        {"Detector_Template_1", "ИП", 1, 127, 1, 3, 127, 0, 0, 70000, true},
    };
    expectType(c.ClassTypes(0)->Item(0), rows[0], "TController");
    expectType(c.ClassTypes(0)->Item(1), rows[1], "TController");
    expectType(c.ClassTypes(1)->Item(0), rows[2], "TBusUnit");
    expectType(c.ClassTypes(2)->Item(0), rows[3], "TDetector");
    EXPECT_TRUE(c.ClassTypes(1)->Item(0)->Description.isEmpty());
    EXPECT_TRUE(c.ClassTypes(1)->Item(0)->Template.isEmpty());

    // The load says which type has no address left.
    ASSERT_EQ(c.Problems().size(), 1);
    // The message pairs the stored empty range 2..0 with the raw catalogue values 2 and 256 that
    // produced it.
    EXPECT_EQ(c.Problems()[0],
              QStringLiteral("У типа узла Controller_Template_1 (\"Пульт\") нет ни одного адреса: "
                             "диапазон 2..0 пуст (в каталоге \"MinAddr\" 2, \"MaxAddr\" 256)"));
    // Controller_Template_2 has number 2, so only the empty-ranged type 1 matches number 1 at
    // level 1, and it holds no address.
    EXPECT_EQ(c.FindType(1, 1, 2), nullptr); // an empty range holds no address
}

TEST_F(NodesClasses, FindTypeSearchesClassesInOrderByLevelNumberAndRange)
{
    // The bus and detector ranges overlap at 5..10, and address 128 falls between the detector and
    // input/output ranges.
    writeCatalogue("[BusUnits]\nLevel=3\n[BusUnit_Template_1]\nName=B\nMinAddr=1\nMaxAddr=10\n"
                   "[Detectors]\nLevel=3\n"
                   "[Detector_Template_1]\nName=D\nMinAddr=5\nMaxAddr=127\n"
                   "[IOUnits]\nLevel=3\n[IOUnit_Template_1]\nName=IO\nMinAddr=129\nMaxAddr=160\n");
    TNodesClasses c;
    ASSERT_TRUE(c.LoadTemplates());
    struct Case
    {
        quint8 number, level, address;
        const char* name; // nullptr: none
    } cases[] = {
        {1, 3, 5, "B"},       {1, 3, 11, "D"},    {1, 3, 127, "D"},   {1, 3, 129, "IO"},
        {1, 3, 128, nullptr}, {1, 3, 0, nullptr}, {2, 3, 5, nullptr}, {1, 2, 5, nullptr},
    };
    // Address 5 yields "B" rather than "D" because the bus class is searched before detectors. A
    // wrong number (2) or level (2) matches nothing even inside a range.
    for (const Case& k : cases) {
        const TNodeTypeData* t = c.FindType(k.number, k.level, k.address);
        if (!k.name) {
            EXPECT_EQ(t, nullptr) << int(k.address);
            continue;
        }
        ASSERT_NE(t, nullptr) << int(k.address);
        EXPECT_EQ(t->Name, QString::fromLatin1(k.name)) << int(k.address);
    }
}

TEST_F(NodesClasses, ReloadReplacesTheTypesAndAMissingFileKeepsThem)
{
    writeCatalogue("[Detector_Template_1]\nName=A\n[Detector_Template_2]\nName=B\n"
                   "[IOUnit_Template_1]\nName=C\n");
    TNodesClasses c;
    ASSERT_TRUE(c.LoadTemplates());
    ASSERT_EQ(c.ClassTypes(2)->Count(), 2);
    // The reload drops the second detector and every input/output type, so types are replaced per
    // load, not merged.
    writeCatalogue("[Detector_Template_1]\nName=Z\n");
    ASSERT_TRUE(c.LoadTemplates());
    ASSERT_EQ(c.ClassTypes(2)->Count(), 1);
    EXPECT_EQ(c.ClassTypes(2)->Item(0)->Name, QStringLiteral("Z"));
    EXPECT_EQ(c.ClassTypes(3)->Count(), 0);

    QFile::remove(templates + "templates.ini");
    QString error;
    // A failed load reports the full path and leaves the types of the previous successful load in
    // place.
    EXPECT_FALSE(c.LoadTemplates(&error));
    EXPECT_EQ(error,
              QStringLiteral("Каталог узлов \"%1\" не найден").arg(templates + "templates.ini"));
    EXPECT_EQ(c.ClassTypes(2)->Count(), 1);
}

// The demo installation that the build packs into the program folder.
class DemoInstallation : public NodesClasses
{
protected:
    void SetUp() override
    {
        NodesClasses::SetUp();
        // Unpacked under tmpprjct, so the demo catalogue lands in the Templates folder SetUp
        // created.
        ASSERT_TRUE(nodecheck::unpackDemo(path("tmpprjct")));
    }
};

TEST_F(DemoInstallation, CatalogueIconsAndPicturesLoad)
{
    TNodesClasses c;
    QString error;
    ASSERT_TRUE(c.LoadTemplates(&error)) << error.toStdString();
    EXPECT_TRUE(c.Problems().isEmpty()) << c.Problems().join('\n').toStdString();
    ASSERT_EQ(c.ClassTypes(0)->Count(), 1);
    ASSERT_EQ(c.ClassTypes(1)->Count(), 1);
    ASSERT_EQ(c.ClassTypes(2)->Count(), 2);
    ASSERT_EQ(c.ClassTypes(3)->Count(), 1);
    // The second detector type, with number 2, class limit 127 and icon 3.
    const TypeRow heat = {"Detector_Template_2", "ИП-Т", 1, 127, 2, 3, 127, 127, 0, 3, true};
    expectType(c.ClassTypes(2)->Item(1), heat, "TDetector");
    // Detectors and input/output units share number and level; their ranges tell them apart.
    EXPECT_EQ(c.FindType(1, 3, 10)->Section, QStringLiteral("Detector_Template_1"));
    EXPECT_EQ(c.FindType(1, 3, 130)->Section, QStringLiteral("IOUnit_Template_1"));

    // Every type's template and argument catalogue is in the archive.
    int maxIcon = 0;
    // Template and ArgsBase are relative to the Templates folder; the argument base must begin
    // with the SQLite file header.
    for (int k = 0; k < c.Count(); ++k)
        for (int i = 0; i < c.ClassTypes(k)->Count(); ++i) {
            const TNodeTypeData* t = c.ClassTypes(k)->Item(i);
            EXPECT_TRUE(QFileInfo::exists(templates + t->Template)) << t->Section.toStdString();
            EXPECT_TRUE(
                testsupport::readFile(templates + t->ArgsBase).startsWith("SQLite format 3"))
                << t->Section.toStdString();
            maxIcon = std::max(maxIcon, t->IconIndex);
        }

    // Every icon index has its icons and its picture.
    ASSERT_TRUE(testsupport::writeFile(path("AddStIcons.icl"),
                                       testsupport::readFile(QStringLiteral(NODI_PROGRAM_DIR) +
                                                             QStringLiteral("/AddStIcons.icl"))));
    TResLib lib;
    ASSERT_TRUE(lib.Load(&error)) << error.toStdString();
    EXPECT_TRUE(lib.Problems().isEmpty()) << lib.Problems().join('\n').toStdString();
    // Icons and pictures are indexed from 0, so a largest IconIndex of 4 would need 5 entries
    // each.
    EXPECT_EQ(lib.LargeIcons()->count(), maxIcon + 1);
    EXPECT_EQ(lib.SmallIcons()->count(), maxIcon + 1);
    EXPECT_EQ(lib.PictureCount(), maxIcon + 1);
    ASSERT_NE(lib.StateIcons(), nullptr);
    EXPECT_EQ(lib.StateIcons()->count(), 3);
    // The picture widths that fill the boxes of node drawing exactly.
    EXPECT_EQ(lib.Picture(0)->width(), 127);
    EXPECT_EQ(lib.Picture(1)->width(), 71);
    EXPECT_EQ(lib.Picture(4)->width(), 56);
}
