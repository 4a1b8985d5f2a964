// The HTML report of a controller branch, written from a project of the demo installation.

#include "Clock.h"
#include "CodePage.h"
#include "IniFile.h"
#include "NodesTestSupport.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untStructureReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

using namespace nodiplan;

using testsupport::readFile;
using testsupport::TempDirTest;
using testsupport::writeFile;

namespace {

// Records what the report asked the desktop to open.
struct OpenerStub
{
    QStringList opened;
    bool answer = true;
    TStructureReport::Opener opener()
    {
        return [this](const QString& path) {
            opened << path;
            return answer;
        };
    }
};

} // namespace

// A project of the demo installation: "Пост 1" (controller 1) with "БУ 1" (bus unit 1) holding a
// smoke detector at 5, a heat detector at 6 and an input/output unit at 130, made at a fixed
// time so that the node files have the same names in every run.
class StructureReport : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2024, 12, 11), QTime(10, 30)));
        Clock::setInstance(clock.get());
        Paths::setProgramFolder(dir());
        ASSERT_TRUE(nodecheck::unpackDemo(path("tmpprjct")));
        QString error;
        ASSERT_TRUE(catalogue.LoadTemplates(&error)) << error.toStdString();
        controller = add(0, 0, 1, nullptr, QStringLiteral("Пост 1"));
        bus = add(1, 0, 1, controller, QStringLiteral("БУ 1"));
        smoke = add(2, 0, 5, bus, QString());
        heat = add(2, 1, 6, bus, QString());
        io = add(3, 0, 130, bus, QString());
        ASSERT_TRUE(controller && bus && smoke && heat && io);
    }
    void TearDown() override
    {
        network.Clear();
        Clock::setInstance(nullptr);
        Paths::setProgramFolder(QString());
    }

    TAddrNode* add(int classIndex, int typeIndex, quint8 address, TAddrNode* parent,
                   const QString& name)
    {
        auto* owner = dynamic_cast<TParentAddrNode*>(parent);
        TAddrNodeContainer* siblings = owner ? owner->Children() : &network;
        QString error;
        std::unique_ptr<TAddrNode> node = catalogue.ClassTypes(classIndex)
                                              ->Item(typeIndex)
                                              ->CreateNode(address, parent, name, siblings, &error);
        EXPECT_NE(node, nullptr) << error.toStdString();
        TAddrNode* raw = node.get();
        if (node)
            siblings->Insert(std::move(node));
        return raw;
    }

    // The report of the branch into a file of the temporary folder; its bytes.
    QByteArray write(int kind, QString* error = nullptr)
    {
        const QString file = path("отчет.html");
        EXPECT_TRUE(TStructureReport::WriteReport(controller, file, kind, stub.opener(), error));
        return readFile(file);
    }

    std::unique_ptr<FixedClock> clock;
    TNodesClasses catalogue;
    TNetwork network;
    TAddrNode *controller = nullptr, *bus = nullptr, *smoke = nullptr, *heat = nullptr,
              *io = nullptr;
    OpenerStub stub;
};

// The whole page: the installed head as it is, then the body in code page 1251 with CRLF.
TEST_F(StructureReport, DemoProjectMatchesTheExpectedPage)
{
    const QByteArray head = readFile(TStructureReport::HeadFile());
    ASSERT_FALSE(head.isEmpty());
    const QByteArray expected =
        head + readFile(testsupport::dataFile(QStringLiteral("report/demo-body.html")));
    const QByteArray page = write(TStructureReport::Installation);
    // On a difference the body written is kept beside the temporary folders for a look.
    const QString actual = QDir::tempPath() + QStringLiteral("/structure-report-body.html");
    if (page != expected)
        writeFile(actual, page.mid(head.size()));
    EXPECT_EQ(page, expected) << "the body written is in " << actual.toStdString();
    EXPECT_EQ(stub.opened, QStringList{QFileInfo(path("отчет.html")).absoluteFilePath()});
}

// Which nodes each kind lists: the formula report keeps only the bus units' children above 128.
TEST_F(StructureReport, EachKindListsItsNodes)
{
    struct Case
    {
        int kind;
        QStringList levels;
        QList<TAddrNode*> nodes;
    };
    const Case cases[] = {
        {TStructureReport::Installation,
         {"level_1", "level_2", "level_3", "level_3", "level_3"},
         {controller, bus, smoke, heat, io}},
        {TStructureReport::Formulas, {"level_1", "level_2", "level_3"}, {controller, bus, io}},
        {0, {"level_1", "level_2"}, {controller, bus}},
    };
    for (const Case& c : cases) {
        const QStringList lines = TStructureReport::BodyLines(controller, c.kind);
        QStringList levels, files;
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("<div class=\"level_")))
                levels << line.mid(12, 7);
            if (line.startsWith(QStringLiteral("<span class=\"treenode\"><h4><a href=\"#")))
                files << line.section(QLatin1Char('"'), 3, 3).mid(1);
        }
        QStringList expectedFiles;
        for (TAddrNode* n : c.nodes)
            expectedFiles << QFileInfo(n->NodeFilePath()).fileName();
        EXPECT_EQ(levels, c.levels) << "kind " << c.kind;
        EXPECT_EQ(files, expectedFiles) << "kind " << c.kind;
    }
}

// Only visible manufacturer objects are listed, and of an object's sub-entries only the visible
// ones other than 0 and 255; a plain object shows its user text.
TEST_F(StructureReport, ListsVisibleManufacturerParameters)
{
    ASSERT_TRUE(QFile::remove(smoke->NodeFilePath()));
    ASSERT_TRUE(QFile::copy(testsupport::dataFile(QStringLiteral("report/objects.ini")),
                            smoke->NodeFilePath()));
    QStringList lines;
    TStructureReport::AddNodeToReport(smoke, lines);
    const QString f = QFileInfo(smoke->NodeFilePath()).fileName();
    const QStringList parameters = lines.mid(4, lines.size() - 7);
    const QStringList expected = {
        "\t<ul>",
        "\t\t<li><span class=\"treenode\"><a href=\"#" + f +
            "_8193\"><strong>Пороги</strong></a></span>",
        "\t\t<ul>",
        "\t\t\t<li><span class=\"treenode\"><strong>Нижний</strong> = 10</span></li>",
        "\t\t\t<li><span class=\"treenode\"><strong>Верхний</strong> = 90</span></li>",
        "\t\t</ul>",
        "\t\t</li>",
        "\t\t<li><span class=\"treenode\"><strong>Режим:дежурный</strong> = 0x0002</span></li>",
        "\t\t<li><span class=\"treenode\"><strong>Последний:</strong> = 7</span></li>",
        "\t</ul>",
    };
    EXPECT_EQ(parameters, expected) << lines.join('\n').toStdString();
}

// A node with one zone entry says "зона:", with several "зоны:", with none neither.
TEST_F(StructureReport, ZoneWordFollowsTheNumberOfZoneEntries)
{
    auto headingOf = [](TAddrNode* node) {
        QStringList lines;
        TStructureReport::AddNodeToReport(node, lines);
        return lines.value(3);
    };
    ASSERT_TRUE(smoke->HasZones() && !smoke->HasSeveralZones());
    ASSERT_TRUE(heat->SetZone(3));
    EXPECT_TRUE(headingOf(smoke).endsWith("<strong class=\"property\">зона:</strong> нет;"
                                          "</strong></a></h4></span>"))
        << headingOf(smoke).toStdString();
    // A second zone entry.
    IniFile sheet(heat->NodeFilePath());
    sheet.writeString("3003sub2", "ParameterName", "Зона");
    sheet.writeString("3003sub2", "ParameterValue", "4");
    sheet.writeString("3003", "SubNumber", "3");
    sheet.writeString("3003sub0", "ParameterValue", "2");
    QString error;
    ASSERT_TRUE(sheet.updateFile(&error)) << error.toStdString();
    ASSERT_TRUE(heat->LoadFromNodeFile(&error)) << error.toStdString();
    ASSERT_TRUE(heat->HasSeveralZones());
    EXPECT_TRUE(headingOf(heat).endsWith("<strong class=\"property\">зоны:</strong> " +
                                         heat->ZonesText() + ";</strong></a></h4></span>"))
        << headingOf(heat).toStdString();
    ASSERT_FALSE(controller->HasZones());
    EXPECT_FALSE(headingOf(controller).contains("зон")) << headingOf(controller).toStdString();
}

// Names and values holding mark-up or script show as text; a character that code page 1251
// lacks is written as a reference, not as "?".
TEST_F(StructureReport, InsertedTextsAreEscaped)
{
    ASSERT_TRUE(bus->SetName(QStringLiteral("<script>alert(\"БУ\")</script> & <b>")));
    IniFile sheet(smoke->NodeFilePath());
    sheet.writeString("2001", "ParameterName", "Порог <img src=x onerror=alert(1)>");
    sheet.writeString("2001", "ParameterValue", "\"15\" & <i>");
    QString error;
    ASSERT_TRUE(sheet.updateFile(&error)) << error.toStdString();

    const QString body = CodePage::decode(write(TStructureReport::Installation))
                             .section(QStringLiteral("<body>"), 1);
    EXPECT_FALSE(body.contains("<script")) << body.toStdString();
    EXPECT_FALSE(body.contains("<img")) << body.toStdString();
    EXPECT_FALSE(body.contains("<b>")) << body.toStdString();
    EXPECT_FALSE(body.contains("<i>")) << body.toStdString();
    EXPECT_TRUE(body.contains(
        "&lt;script&gt;alert(&quot;БУ&quot;)&lt;/script&gt; &amp; &lt;b&gt;</strong>"))
        << body.toStdString();
    EXPECT_TRUE(body.contains("<strong>Порог &lt;img src=x onerror=alert(1)&gt;:</strong> = "
                              "&quot;15&quot; &amp; &lt;i&gt;</span>"))
        << body.toStdString();
    // What the code page lacks, the replacement character among it, goes as a reference.
    EXPECT_EQ(TStructureReport::Encoded({QStringLiteral("Зона \uFFFD ✓ 😀")}),
              CodePage::encode("Зона &#65533; &#10003; &#128512;\r\n"));
}

// A node file that cannot be read gives its entry the heading only; the nodes after it are
// listed in full.
TEST_F(StructureReport, UnreadableNodeFileGivesHeadingOnly)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString&)> spoil;
    };
    const Case cases[] = {
        {"missing", [](const QString& f) { QFile::remove(f); }},
        {"a folder", [](const QString& f) { QFile::remove(f), QDir().mkpath(f); }},
    };
    const QString file = smoke->NodeFilePath();
    const QByteArray content = readFile(file);
    for (const Case& c : cases) {
        c.spoil(file);
        const QStringList lines =
            TStructureReport::BodyLines(controller, TStructureReport::Installation);
        const qsizetype at = lines.indexOf(QRegularExpression(
            "<span class=\"treenode\"><h4><a href=\"#" + QFileInfo(file).fileName() + "\".*"));
        ASSERT_GE(at, 0) << c.what;
        EXPECT_EQ(lines.mid(at + 1, 4),
                  (QStringList{"</li>", "</ul>", "</div>", "<div class=\"level_3\">"}))
            << c.what;
        // The heat detector after it still has its parameters.
        const qsizetype next = lines.indexOf(
            QRegularExpression(".*href=\"#" + QFileInfo(heat->NodeFilePath()).fileName() + "\".*"));
        ASSERT_GT(next, at) << c.what;
        EXPECT_EQ(lines.value(next + 1), "\t<ul>") << c.what;
        QDir(file).removeRecursively();
        QFile::remove(file);
        ASSERT_TRUE(writeFile(file, content));
    }
}

// A report that cannot be made says so, leaves what was there and opens nothing.
TEST_F(StructureReport, ReportThatCannotBeMadeOpensNothing)
{
    const QString old = path("old.html");
    ASSERT_TRUE(writeFile(old, "earlier report"));
    struct Case
    {
        const char* what;
        QString target;
        bool withoutHead;
        qint64 sizeLimit;
    };
    const Case cases[] = {
        {"a folder that does not exist", path("нет/отчет.html"), false, 0},
        {"a folder in place of the file", dir(), false, 0},
        {"no head file", old, true, 0},
        {"the disk full part-way", old, false, 2000},
    };
    const QString head = TStructureReport::HeadFile();
    const QByteArray headBytes = readFile(head);
    for (const Case& c : cases) {
        if (c.withoutHead) {
            ASSERT_TRUE(QFile::rename(head, head + ".away"));
        }
        QString error;
        bool written;
        {
            std::unique_ptr<testsupport::ScopedFileSizeLimit> limit;
            if (c.sizeLimit)
                limit = std::make_unique<testsupport::ScopedFileSizeLimit>(c.sizeLimit);
            written = TStructureReport::WriteReport(
                controller, c.target, TStructureReport::Installation, stub.opener(), &error);
        }
        if (c.withoutHead) {
            ASSERT_TRUE(QFile::rename(head + ".away", head));
        }
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(error, "Не удается создать файл отчета") << c.what;
        EXPECT_TRUE(stub.opened.isEmpty()) << c.what;
        EXPECT_EQ(readFile(old), "earlier report") << c.what;
    }
    EXPECT_EQ(readFile(head), headBytes);
}

// A written report that the desktop cannot open is kept and the failure said; without a
// controller nothing is written.
TEST_F(StructureReport, OpenerRefusalAndNoController)
{
    stub.answer = false;
    const QString file = path("отчет.html");
    QString error;
    EXPECT_FALSE(TStructureReport::WriteReport(controller, file, TStructureReport::Installation,
                                               stub.opener(), &error));
    EXPECT_EQ(error, TStructureReport::CannotOpenText(QFileInfo(file).absoluteFilePath()));
    EXPECT_EQ(stub.opened.size(), 1);
    EXPECT_TRUE(readFile(file).endsWith("</html>\r\n"));

    stub.opened.clear();
    const QString other = path("другой.html");
    EXPECT_FALSE(TStructureReport::WriteReport(nullptr, other, TStructureReport::Installation,
                                               stub.opener(), &error));
    EXPECT_EQ(error, "Устройство не выбрано");
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_TRUE(stub.opened.isEmpty());
}

// A write-protected report of an earlier run is replaced.
TEST_F(StructureReport, WriteProtectedEarlierReportIsReplaced)
{
    const QString file = path("отчет.html");
    ASSERT_TRUE(writeFile(file, "earlier report"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    const QByteArray page = write(TStructureReport::Installation);
    EXPECT_TRUE(page.endsWith("</html>\r\n"));
    EXPECT_EQ(stub.opened.size(), 1);
}

// The page, names with mark-up included, parses as HTML without a single error.
TEST_F(StructureReport, PageParsesAsHtmlWithoutErrors)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    ASSERT_TRUE(bus->SetName(QStringLiteral("<БУ & \"1\">")));
    write(TStructureReport::Installation);
    QProcess lint;
    lint.start(xmllint, {"--html", "--noout", path("отчет.html")});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0);
    EXPECT_EQ(lint.readAllStandardError(), QByteArray());
    EXPECT_EQ(lint.readAllStandardOutput(), QByteArray());
}
