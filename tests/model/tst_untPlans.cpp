#include "untPlans.h"

#include "IniFile.h"
#include "NetworkFixture.h"
#include "NodeTestKinds.h"
#include "untNodeKinds.h"
#include "untPlanView.h"
#include "untResLib.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <functional>
#include <limits>
#include <map>

using namespace nodiplan;

namespace {

// Plan picture sizes by icon index, as a test chooses them.
class FixedSizes : public IPlanPictureSizes
{
public:
    explicit FixedSizes(std::map<int, QSize> sizes) : m_sizes(std::move(sizes)) {}
    QSize PlanPictureSize(quint8 iconIndex) const override
    {
        const auto it = m_sizes.find(iconIndex);
        return it == m_sizes.end() ? QSize() : it->second;
    }

private:
    std::map<int, QSize> m_sizes;
};

// The fitted rectangle from left, top, right and bottom (right and bottom outside).
QRect ltrb(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

QStringList sortedNames(QStringList names)
{
    names.sort();
    return names;
}

std::array<int, 4> edges(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A working folder with the test catalogue and "Plans", and a network of two controllers: the
// first with a bus unit holding two detectors, the second with a bus unit and a detector.
class Plans : public NodeTest
{
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(plans()));
        network.SetEvents(&events);
        c1 = add(fromType<TController>(QStringLiteral("Controller_Template_1"), 1), network);
        b1 = add(fromType<TBusUnit>(QStringLiteral("BusUnit_Template_1"), 1, c1), children(c1));
        d1 = add(fromType<TDetector>(QStringLiteral("Detector_Template_1"), 1, b1), children(b1));
        d2 = add(fromType<TDetector>(QStringLiteral("Detector_Template_1"), 2, b1), children(b1));
        c2 = add(fromType<TController>(QStringLiteral("Controller_Template_1"), 2), network);
        b2 = add(fromType<TBusUnit>(QStringLiteral("BusUnit_Template_1"), 1, c2), children(c2));
        d3 = add(fromType<TDetector>(QStringLiteral("Detector_Template_1"), 1, b2), children(b2));
        ASSERT_NE(c1->FolderName(), c2->FolderName());
    }
    void TearDown() override
    {
        // Plans and nodes delete their files in the working folder: before it is forgotten.
        list.Clear();
        network.Clear();
        NodeTest::TearDown();
    }

    QString plans() const { return work() + QStringLiteral("Plans/"); }
    static TAddrNodeContainer& children(TAddrNode* node)
    {
        return *static_cast<TParentAddrNode*>(node)->Children();
    }
    template <typename Kind> TAddrNode* add(std::unique_ptr<Kind> node, TAddrNodeContainer& where)
    {
        TAddrNode* raw = node.get();
        // The node tells of its end through the container that holds it.
        raw->SetSiblings(&where);
        where.Insert(std::unique_ptr<TAddrNode>(std::move(node)));
        return raw;
    }
    // A picture file outside the working folder.
    QString picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString p = path(name);
        EXPECT_TRUE(image.save(p, "BMP"));
        return p;
    }
    TPlan* newPlan(const QString& name = QStringLiteral("Этаж 1"))
    {
        QString error;
        std::unique_ptr<TPlan> plan =
            TPlan::Create(name, QStringLiteral("Описание"),
                          picture(QStringLiteral("план.bmp"), 800, 600), &error);
        EXPECT_NE(plan, nullptr) << error.toStdString();
        TPlan* raw = plan.get();
        list.Insert(std::move(plan));
        return raw;
    }
    static void place(TPlan* plan, TAddrNode* node, int x, int y)
    {
        plan->Insert(std::make_unique<TPlanObject>(node, x, y));
    }
    QStringList planFiles() const
    {
        return QDir(plans()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QList<std::tuple<TAddrNode*, int, int>> objects(const TPlan* plan)
    {
        QList<std::tuple<TAddrNode*, int, int>> r;
        for (int i = 0; i < plan->Count(); ++i)
            r << std::make_tuple(plan->Item(i)->Node, plan->Item(i)->X, plan->Item(i)->Y);
        return r;
    }

    TNodeEvents events;
    TAddrNodeContainer network;
    TPlansList list{&events};
    TAddrNode* c1 = nullptr;
    TAddrNode* b1 = nullptr;
    TAddrNode* d1 = nullptr;
    TAddrNode* d2 = nullptr;
    TAddrNode* c2 = nullptr;
    TAddrNode* b2 = nullptr;
    TAddrNode* d3 = nullptr;
};

} // namespace

TEST(PlanCoordinates, ConversionsAtSeveralSizesNeverDivideByZero)
{
    struct Case
    {
        QRect R;
        int PH, PW;
        QPoint image;
        std::optional<QPoint> screen; // none: no area, nothing converts
        std::optional<QPoint> back;
    };
    constexpr int big = std::numeric_limits<int>::max();
    const Case cases[] = {
        // 800 x 600 picture in 400 x 300 at (10, 20).
        {ltrb(10, 20, 410, 320), 600, 800, {400, 300}, QPoint(210, 170), QPoint(400, 300)},
        {ltrb(10, 20, 410, 320), 600, 800, {0, 0}, QPoint(10, 20), QPoint(0, 0)},
        // Truncation toward zero, x by the vertical and y by the horizontal scale.
        {ltrb(0, 0, 601, 300), 500, 1000, {999, 499}, QPoint(599, 299), QPoint(998, 497)},
        // Points left of and above the picture truncate toward zero too.
        {ltrb(100, 50, 400, 200), 300, 600, {-3, -5}, QPoint(99, 48), QPoint(-2, -4)},
        // Enlarged: a 10 x 10 picture in 1000 x 1000.
        {ltrb(0, 0, 1000, 1000), 10, 10, {5, 7}, QPoint(500, 700), QPoint(5, 7)},
        // Products beyond 32 bits are held at the limit, never wrapped; back, the limit is
        // divided by the scale, so the point does not come back whole.
        {ltrb(0, 0, 3000, 3000), 1, 1, {big, 1}, QPoint(big, 3000), QPoint(big / 3000, 1)},
        // No area: a window of no width or height, a picture of no width or height.
        {ltrb(10, 20, 10, 320), 600, 800, {1, 1}, std::nullopt, std::nullopt},
        {ltrb(10, 20, 410, 20), 600, 800, {1, 1}, std::nullopt, std::nullopt},
        {QRect(), 600, 800, {1, 1}, std::nullopt, std::nullopt},
        {ltrb(10, 20, 410, 320), 0, 800, {1, 1}, std::nullopt, std::nullopt},
        {ltrb(10, 20, 410, 320), 600, 0, {1, 1}, std::nullopt, std::nullopt},
        {ltrb(10, 20, 410, 320), -600, 800, {1, 1}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QPoint> screen = ImageToScreenPoint(c.image, c.PH, c.PW, c.R);
        EXPECT_EQ(screen, c.screen)
            << c.R.width() << "x" << c.R.height() << " " << c.PW << "x" << c.PH;
        if (!c.screen) {
            EXPECT_EQ(ScreenToImagePoint(c.image, c.PH, c.PW, c.R), std::nullopt);
            continue;
        }
        EXPECT_EQ(ScreenToImagePoint(*c.screen, c.PH, c.PW, c.R), c.back)
            << c.R.width() << "x" << c.R.height();
    }
}

TEST_F(Plans, ScreenRectanglesAndHitTestsFollowTheDrawingOrder)
{
    TPlan* plan = newPlan();
    // The controller's plan picture is 31 x 20; detectors have 10 x 10, bus units none.
    const FixedSizes sizes({{c1->IconIndex(), QSize(31, 20)}, {d1->IconIndex(), QSize(10, 10)}});
    const QRect R = ltrb(0, 0, 800, 600); // one picture pixel per screen point
    const int PH = 600, PW = 800;

    TPlanObject lone(c1, 100, 100);
    EXPECT_EQ(edges(lone.ScreenRect(PH, PW, R, sizes)), (std::array<int, 4>{85, 90, 116, 110}));
    // No rectangle without an area to convert into, or without a plan picture.
    EXPECT_TRUE(lone.ScreenRect(PH, PW, QRect(), sizes).isEmpty());
    EXPECT_TRUE(lone.ScreenRect(0, PW, R, sizes).isEmpty());
    EXPECT_TRUE(TPlanObject(b1, 100, 100).ScreenRect(PH, PW, R, sizes).isEmpty());
    EXPECT_TRUE(
        TPlanObject(d1, std::numeric_limits<int>::max(), 0).ScreenRect(PH, PW, R, sizes).isEmpty());

    // Two detectors overlapping on (205..209, 205..209), a bus unit without picture on top.
    place(plan, d1, 205, 205); // (200, 200) - (210, 210)
    place(plan, d2, 210, 210); // (205, 205) - (215, 215)
    place(plan, b1, 207, 207);
    TPlanObject* first = plan->Item(0);
    TPlanObject* second = plan->Item(1);
    struct Case
    {
        QPoint point;
        TPlanObject* expected;
    };
    const Case before[] = {
        {{207, 207}, second}, // the overlap: the later one
        {{200, 200}, first},  // left and top edges inside
        {{209, 209}, second},  {{214, 214}, second},
        {{215, 214}, nullptr}, // right and bottom edges outside
        {{214, 215}, nullptr}, {{199, 205}, nullptr},
    };
    for (const Case& c : before)
        EXPECT_EQ(plan->ObjectAt(c.point, PH, PW, R, sizes), c.expected)
            << c.point.x() << "," << c.point.y();

    plan->SendToBack(second);
    EXPECT_EQ(plan->ObjectAt({207, 207}, PH, PW, R, sizes), first);
    plan->BringToFront(second);
    EXPECT_EQ(plan->ObjectAt({207, 207}, PH, PW, R, sizes), second);
    EXPECT_EQ(plan->Last(), second);
    // An object of no plan changes nothing.
    plan->BringToFront(&lone);
    plan->SendToBack(&lone);
    EXPECT_EQ(plan->Count(), 3);
    EXPECT_EQ(plan->Last(), second);

    // Scaled: the same picture in half the size.
    EXPECT_EQ(plan->ObjectAt({103, 103}, PH, PW, ltrb(0, 0, 400, 300), sizes), second);
    // Nothing is hit where nothing converts.
    for (const QRect& none : {QRect(), ltrb(0, 0, 800, 0), ltrb(5, 5, 5, 600)})
        EXPECT_EQ(plan->ObjectAt({207, 207}, PH, PW, none, sizes), nullptr);
    EXPECT_EQ(plan->ObjectAt({207, 207}, 0, PW, R, sizes), nullptr);
    EXPECT_EQ(plan->ObjectAt({207, 207}, PH, 0, R, sizes), nullptr);
}

TEST_F(Plans, APlanIsSavedAndReadBackWithItsPlacedNodes)
{
    TPlan* plan = newPlan(QStringLiteral("Этаж 2"));
    const TAddrNode* placed[] = {c1, b1, d1, d2, d3};
    for (int i = 0; i < 5; ++i)
        place(plan, const_cast<TAddrNode*>(placed[i]), 10 * i, -5 * i);
    // Removing two of five leaves exactly three object sections.
    plan->Remove(plan->Item(1));
    plan->Remove(plan->Item(1));
    QString error;
    ASSERT_TRUE(plan->Save(&error)) << error.toStdString();

    const IniFile file(plan->FilePath());
    EXPECT_EQ(file.sections(), (QStringList{"Plan", "Object_1", "Object_2", "Object_3"}));
    EXPECT_EQ(file.sectionKeys(QStringLiteral("Plan")),
              (QStringList{"Name", "Image", "Description"}));
    EXPECT_EQ(file.sectionKeys(QStringLiteral("Object_2")),
              (QStringList{"X", "Y", "NodeDir", "NodeFile"}));
    EXPECT_EQ(file.readString("Object_2", "X"), QStringLiteral("30"));
    EXPECT_EQ(file.readString("Object_2", "Y"), QStringLiteral("-15"));
    EXPECT_EQ(file.readString("Object_2", "NodeDir"), c1->FolderName());
    EXPECT_EQ(file.readString("Object_2", "NodeFile"), QFileInfo(d2->NodeFilePath()).fileName());
    EXPECT_EQ(file.readString("Object_3", "NodeDir"), c2->FolderName());

    QString readError;
    std::unique_ptr<TPlan> back =
        TPlan::CreateFromFile(plan->FileName(), PlanNodeLookup(network), &readError);
    ASSERT_NE(back, nullptr) << readError.toStdString();
    EXPECT_EQ(back->Name, QStringLiteral("Этаж 2"));
    EXPECT_EQ(back->Description, QStringLiteral("Описание"));
    EXPECT_EQ(back->Image(), plan->Image());
    EXPECT_EQ(objects(back.get()), objects(plan));
}

// The plan file is code page 1251: a name or description with a character it lacks is refused
// and named, never written with "?"; the file keeps what it held, and a new plan is not made.
TEST_F(Plans, TextsOutsideTheCodePageAreRefusedNotWrittenAsQuestionMarks)
{
    TPlan* plan = newPlan(QStringLiteral("Этаж 3"));
    const QByteArray saved = testsupport::readFile(plan->FilePath());
    struct Case
    {
        QString name, description, error;
    };
    const Case cases[] = {
        {QStringLiteral("Café"), QStringLiteral("Описание"),
         QStringLiteral("Название плана содержит недопустимый символ \"é\"")},
        {QStringLiteral("Этаж 3"), QStringLiteral("Straße"),
         QStringLiteral("Описание плана содержит недопустимый символ \"ß\"")},
        {QStringLiteral("Этаж 😀"), QString(),
         QStringLiteral("Название плана содержит недопустимый символ \"😀\"")},
    };
    for (const Case& c : cases) {
        plan->Name = c.name;
        plan->Description = c.description;
        QString error;
        EXPECT_FALSE(plan->Save(&error)) << c.name.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(testsupport::readFile(plan->FilePath()), saved) << c.name.toStdString();
    }

    const QStringList before = planFiles();
    QString error;
    EXPECT_EQ(TPlan::Create(QStringLiteral("Zürich"), QString(),
                            picture(QStringLiteral("другой.bmp"), 10, 10), &error),
              nullptr);
    EXPECT_EQ(error, QStringLiteral("Название плана содержит недопустимый символ \"ü\""));
    EXPECT_EQ(planFiles(), before);
}

TEST_F(Plans, ReadingDropsObjectsWithoutNodesAndRefusesNamesThatAreNotPlain)
{
    ASSERT_TRUE(testsupport::writeFile(work() + QStringLiteral("elsewhere.bmp"), "keep"));
    const QString c1File = QFileInfo(c1->NodeFilePath()).fileName();
    const QString d3File = QFileInfo(d3->NodeFilePath()).fileName();
    ASSERT_TRUE(testsupport::writeCp1251(
        plans() + QStringLiteral("1.ini"),
        QStringLiteral("[Plan]\nName=Подвал\nImage=..\\elsewhere.bmp\nDescription=\n"
                       "[Object_1]\nX=5\nY=6\nNodeDir=%1\nNodeFile=%2\n"
                       // a node of another branch, named with the first branch's folder
                       "[Object_2]\nX=1\nY=1\nNodeDir=%1\nNodeFile=%3\n"
                       // letter case differs
                       "[Object_3]\nX=1\nY=1\nNodeDir=%4\nNodeFile=%2\n"
                       "[Object_4]\nX=1\nY=1\nNodeDir=\nNodeFile=\n"
                       "[Object_5]\nNodeDir=%5\nNodeFile=%3\n"
                       // numbering stops at the first gap
                       "[Object_7]\nX=1\nY=1\nNodeDir=%1\nNodeFile=%2\n")
            .arg(c1->FolderName(), c1File, d3File, c1->FolderName().toLower(), c2->FolderName())));
    QString error;
    std::unique_ptr<TPlan> plan =
        TPlan::CreateFromFile(QStringLiteral("1.ini"), PlanNodeLookup(network), &error);
    ASSERT_NE(plan, nullptr) << error.toStdString();
    EXPECT_EQ(plan->Name, QStringLiteral("Подвал"));
    EXPECT_EQ(plan->Image(), QString());
    EXPECT_EQ(objects(plan.get()),
              (QList<std::tuple<TAddrNode*, int, int>>{{c1, 5, 6}, {d3, 0, 0}}));
    // Deleting the plan deletes its own file and never the file its "Image" pointed at.
    plan.reset();
    EXPECT_FALSE(QFileInfo::exists(plans() + QStringLiteral("1.ini")));
    EXPECT_TRUE(QFileInfo::exists(work() + QStringLiteral("elsewhere.bmp")));

    // A missing plan file gives an empty plan; a name that is not plain gives none.
    std::unique_ptr<TPlan> empty =
        TPlan::CreateFromFile(QStringLiteral("нет.ini"), PlanNodeLookup(network), &error);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Name.isEmpty() && empty->Image().isEmpty() && empty->Count() == 0);
    for (const char* name : {"", "..", "..\\project.ini", "../project.ini", "sub/1.ini"}) {
        error.clear();
        EXPECT_EQ(TPlan::CreateFromFile(QString::fromLatin1(name), PlanNodeLookup(network), &error),
                  nullptr)
            << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    EXPECT_TRUE(QFileInfo::exists(work() + QStringLiteral("Templates/templates.ini")));
}

TEST_F(Plans, TheNodeLookupSearchesThreeLevelsOfTheNamedBranch)
{
    auto file = [](const TAddrNode* n) { return QFileInfo(n->NodeFilePath()).fileName(); };
    struct Case
    {
        QString dir, file;
        TAddrNode* expected;
    };
    const Case cases[] = {
        {c1->FolderName(), file(c1), c1},
        {c1->FolderName(), file(b1), b1},
        {c1->FolderName(), file(d2), d2},
        {c2->FolderName(), file(d3), d3},
        {c2->FolderName(), file(d1), nullptr},
        {c1->FolderName().chopped(1), file(d1), nullptr},
        {c1->FolderName(), file(d1).toUpper(), nullptr},
        {QString(), file(d1), nullptr},
        {c1->FolderName(), QString(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPlanNode(network, c.dir, c.file), c.expected)
            << c.dir.toStdString() << c.file.toStdString();
}

TEST_F(Plans, NewPlansCopyThePictureAndNeverOverwriteAnExistingFile)
{
    const QString source = picture(QStringLiteral("Схема.JPG"), 40, 30);
    // The names the next stamps give are taken already: by a plan file of another plan and by a
    // picture copy.
    clock().set(QDateTime(QDate(2024, 12, 11), QTime(11, 0)));
    ASSERT_TRUE(testsupport::writeFile(plans() + QStringLiteral("2024121111000.ini"), "other"));
    ASSERT_TRUE(testsupport::writeFile(plans() + QStringLiteral("2024121111000.JPG"), "other"));
    clock().set(QDateTime(QDate(2024, 12, 11), QTime(10, 59, 59, 990)));

    QString error;
    std::unique_ptr<TPlan> plan = TPlan::Create(
        QStringLiteral("Этаж"), QStringLiteral("Строка 1\r\nСтрока 2\n[Object_1]"), source, &error);
    ASSERT_NE(plan, nullptr) << error.toStdString();
    EXPECT_TRUE(plan->Image().endsWith(QStringLiteral(".JPG")));
    EXPECT_NE(plan->Image(), QStringLiteral("2024121111000.JPG"));
    EXPECT_NE(plan->FileName(), QStringLiteral("2024121111000.ini"));
    EXPECT_EQ(testsupport::readFile(plan->ImagePath()), testsupport::readFile(source));
    EXPECT_EQ(testsupport::readFile(plans() + QStringLiteral("2024121111000.ini")), "other");
    EXPECT_EQ(testsupport::readFile(plans() + QStringLiteral("2024121111000.JPG")), "other");
    // The description's line breaks do not reach the file as lines.
    const IniFile file(plan->FilePath());
    EXPECT_EQ(file.sections(), QStringList{QStringLiteral("Plan")});
    EXPECT_EQ(file.readString("Plan", "Description"),
              QStringLiteral("Строка 1 Строка 2 [Object_1]"));
    EXPECT_EQ(planFiles().size(), 4);

    // Destroying the plan deletes both of its files, only those.
    plan.reset();
    EXPECT_EQ(planFiles(), (QStringList{"2024121111000.JPG", "2024121111000.ini"}));

    // Failures leave nothing behind: a missing picture, a picture copy that fails part-way, a
    // file standing in the place of "Plans".
    EXPECT_EQ(TPlan::Create("x", "", path(QStringLiteral("нет.bmp")), &error), nullptr);
    {
        testsupport::ScopedFileSizeLimit limit(100);
        error.clear();
        EXPECT_EQ(TPlan::Create("x", "", source, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
    // The picture is copied but the plan file cannot be written: the copy goes again.
    const QString tiny = path(QStringLiteral("tiny.bmp"));
    ASSERT_TRUE(testsupport::writeFile(tiny, "BM"));
    {
        testsupport::ScopedFileSizeLimit limit(40);
        error.clear();
        EXPECT_EQ(TPlan::Create(QString(60, QLatin1Char('x')), "", tiny, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(planFiles(), (QStringList{"2024121111000.JPG", "2024121111000.ini"}));
    ASSERT_TRUE(QDir(plans()).removeRecursively());
    ASSERT_TRUE(testsupport::writeFile(work() + QStringLiteral("Plans"), "file"));
    error.clear();
    EXPECT_EQ(TPlan::Create("x", "", source, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Plans, RemovingAPlanFromTheListDeletesItsFiles)
{
    TPlan* first = newPlan(QStringLiteral("1"));
    TPlan* second = newPlan(QStringLiteral("2"));
    const QString firstFiles[] = {first->FilePath(), first->ImagePath()};
    ASSERT_EQ(planFiles().size(), 4);
    ASSERT_TRUE(list.Remove(first));
    for (const QString& f : firstFiles)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_EQ(planFiles(), sortedNames({second->FileName(), second->Image()}));
    list.Clear();
    EXPECT_TRUE(planFiles().isEmpty());
}

// Two plans of the list never share a file: removing one plan would delete it under the other.
TEST_F(Plans, PlansReadFromFilesGetNamesOfTheirOwn)
{
    const QByteArray bytes(4096, 'p');
    ASSERT_TRUE(testsupport::writeFile(plans() + "pic.bmp", bytes));
    for (const char* file : {"p1.ini", "p2.ini"})
        ASSERT_TRUE(testsupport::writeCp1251(
            plans() + file,
            QStringLiteral("[Plan]\nName=%1\nImage=pic.bmp\n").arg(QString::fromLatin1(file))));
    // A plan whose picture is the plan file of another.
    ASSERT_TRUE(testsupport::writeCp1251(plans() + "p3.ini", "[Plan]\nName=p3\nImage=p1.ini\n"));
    auto read = [&](const char* file) {
        QString error;
        std::unique_ptr<TPlan> plan =
            TPlan::CreateFromFile(QString::fromLatin1(file), PlanNodeLookup(network), &error);
        EXPECT_NE(plan, nullptr) << error.toStdString();
        return plan;
    };

    struct Step
    {
        const char* file;
        bool whole;           // added with a picture of its own
        bool added;           // in the list afterwards
        const char* errorHas; // in the report when not whole
    };
    const Step steps[] = {
        {"p1.ini", true, true, ""},
        {"p2.ini", true, true, ""},         // gets a copy of pic.bmp
        {"p1.ini", false, false, "p1.ini"}, // the same plan file twice
        {"p3.ini", true, true, ""},         // gets a copy of p1.ini as its picture
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file);
        const int before = list.Count();
        std::unique_ptr<TPlan> plan = read(step.file);
        ASSERT_NE(plan, nullptr);
        TPlan* raw = plan.get();
        QString error;
        EXPECT_EQ(list.Add(std::move(plan), nullptr, &error), step.whole);
        EXPECT_TRUE(error.contains(QString::fromLatin1(step.errorHas))) << error.toStdString();
        EXPECT_EQ(list.Count(), before + (step.added ? 1 : 0));
        EXPECT_TRUE(QFileInfo::exists(plans() + step.file));
        EXPECT_TRUE(QFileInfo::exists(plans() + "pic.bmp"));
        if (step.added) {
            EXPECT_EQ(list.Last(), raw);
        }
    }
    ASSERT_EQ(list.Count(), 3);
    TPlan* p1 = list.Item(0);
    TPlan* p2 = list.Item(1);
    TPlan* p3 = list.Item(2);
    EXPECT_EQ(p1->Image(), QStringLiteral("pic.bmp"));
    EXPECT_TRUE(p2->Image().endsWith(QStringLiteral(".bmp")));
    EXPECT_NE(p2->Image(), p1->Image());
    EXPECT_EQ(testsupport::readFile(p2->ImagePath()), bytes);
    EXPECT_NE(p3->Image(), p1->FileName());
    for (const TPlan* plan : {p1, p2, p3}) {
        EXPECT_TRUE(list.NameTaken(plan->FileName()));
        EXPECT_TRUE(list.NameTaken(plan->Image()));
        EXPECT_FALSE(list.NameTaken(plan->FileName(), plan));
        EXPECT_FALSE(list.NameTaken(plan->Image(), plan));
    }
    EXPECT_FALSE(list.NameTaken(QStringLiteral("p9.ini")));
    EXPECT_FALSE(list.NameTaken(QString()));

    // Insert keeps the same rule: the plan file read twice is dropped, deleting nothing.
    const QStringList files = planFiles();
    list.Insert(read("p2.ini"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(planFiles(), files);

    // Removing the first plan takes its own files only.
    const QString copy = p2->ImagePath();
    list.Remove(p1);
    EXPECT_FALSE(QFileInfo::exists(plans() + "pic.bmp"));
    EXPECT_FALSE(QFileInfo::exists(plans() + "p1.ini"));
    EXPECT_EQ(testsupport::readFile(copy), bytes);
    EXPECT_TRUE(QFileInfo::exists(p3->ImagePath()));

    // No copy can be made: the plan comes without picture, says so, and deletes none of p2's.
    {
        testsupport::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(testsupport::writeCp1251(
            plans() + "p4.ini", QStringLiteral("[Plan]\nName=p4\nImage=%1\n").arg(p2->Image())));
        QString error;
        EXPECT_FALSE(list.Add(read("p4.ini"), nullptr, &error));
        EXPECT_TRUE(error.contains(p2->Image())) << error.toStdString();
    }
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Last()->Image().isEmpty());
    list.Remove(list.Last());
    EXPECT_EQ(testsupport::readFile(copy), bytes);
}

TEST_F(Plans, ReplacingThePictureCopiesFirstAndMovesObjectsOntoTheNewBorder)
{
    TPlan* plan = newPlan();
    place(plan, d1, 100, 50);
    place(plan, d2, 700, 500);
    place(plan, d3, 300, 700);
    const QString old = plan->Image();
    QString error;

    // The present copy itself: nothing changes, not even the objects.
    ASSERT_TRUE(plan->SetImage(plan->ImagePath(), 10, 10, &error)) << error.toStdString();
    EXPECT_EQ(plan->Image(), old);
    EXPECT_TRUE(QFileInfo::exists(plan->ImagePath()));
    EXPECT_EQ(plan->Item(1)->X, 700);

    // A picture that cannot be copied: reported, the old copy and the objects stay.
    const QString large = path(QStringLiteral("large.wmf"));
    ASSERT_TRUE(testsupport::writeFile(large, QByteArray(8192, 'x')));
    {
        testsupport::ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(plan->SetImage(large, 10, 10, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(plan->Image(), old);
    EXPECT_TRUE(QFileInfo::exists(plan->ImagePath()));
    EXPECT_EQ(plan->Item(1)->X, 700);
    EXPECT_FALSE(plan->SetImage(path(QStringLiteral("нет.bmp")), 10, 10, &error));
    EXPECT_EQ(plan->Image(), old);

    // A smaller picture: a new copy, the old one gone, objects beyond it on its border.
    const QString small = picture(QStringLiteral("small.bmp"), 400, 300);
    ASSERT_TRUE(plan->SetImage(small, 300, 400, &error)) << error.toStdString();
    EXPECT_NE(plan->Image(), old);
    EXPECT_FALSE(QFileInfo::exists(plans() + old));
    EXPECT_EQ(planFiles(), sortedNames({plan->FileName(), plan->Image()}));
    EXPECT_EQ(objects(plan), (QList<std::tuple<TAddrNode*, int, int>>{
                                 {d1, 100, 50}, {d2, 400, 300}, {d3, 300, 300}}));
}

TEST_F(Plans, DeletingANodeTakesThePlanObjectsOfItsWholeSubtree)
{
    TPlan* first = newPlan(QStringLiteral("1"));
    TPlan* second = newPlan(QStringLiteral("2"));
    place(first, d1, 1, 1);
    place(first, c1, 2, 2);
    place(first, b1, 3, 3);
    place(first, d1, 4, 4); // placed twice
    place(first, d3, 5, 5);
    place(second, d2, 6, 6);
    place(second, b2, 7, 7);

    // The bus unit with its two detectors goes: first its objects, then the node.
    list.RemoveNodeObjects(b1);
    children(c1).Remove(b1);
    EXPECT_EQ(objects(first), (QList<std::tuple<TAddrNode*, int, int>>{{c1, 2, 2}, {d3, 5, 5}}));
    EXPECT_EQ(objects(second), (QList<std::tuple<TAddrNode*, int, int>>{{b2, 7, 7}}));

    // What is left saves and reads back without the deleted nodes.
    QString error;
    ASSERT_TRUE(first->Save(&error)) << error.toStdString();
    EXPECT_EQ(IniFile(first->FilePath()).sections(), (QStringList{"Plan", "Object_1", "Object_2"}));

    // A whole branch.
    list.RemoveNodeObjects(c2);
    EXPECT_EQ(objects(first), (QList<std::tuple<TAddrNode*, int, int>>{{c1, 2, 2}}));
    EXPECT_EQ(second->Count(), 0);
    // One plan alone, for its own objects.
    place(second, d3, 1, 1);
    second->RemoveNodeObjects(d3);
    EXPECT_EQ(second->Count(), 0);
    list.RemoveNodeObjects(nullptr);
    EXPECT_EQ(first->Count(), 1);
}

// Whoever deletes a node, and whether or not the plans were told first, no plan keeps an object
// of it: later saves, hit tests, drawings and removals never reach the deleted node.
TEST_F(Plans, ADeletedNodeLeavesEveryPlanEvenWhenThePlansWereNotTold)
{
    TPlan* first = newPlan(QStringLiteral("1"));
    TPlan* second = newPlan(QStringLiteral("2"));
    QString error;
    // A plan that is in no list yet.
    std::unique_ptr<TPlan> loose = TPlan::Create(
        QStringLiteral("3"), QString(), picture(QStringLiteral("другой.bmp"), 80, 60), &error);
    ASSERT_NE(loose, nullptr) << error.toStdString();
    loose->FollowNodes(&events);
    place(first, d1, 10, 10);
    place(first, c1, 20, 20);
    place(first, b1, 30, 30);
    place(first, d1, 40, 40); // placed twice
    place(first, d3, 50, 50);
    place(second, d2, 60, 60);
    place(second, b2, 70, 70);
    place(loose.get(), d2, 80, 80);
    place(loose.get(), c2, 90, 90);
    // A node placed nowhere, for removals that find nothing to remove.
    std::unique_ptr<TDetector> spare =
        fromType<TDetector>(QStringLiteral("Detector_Template_1"), 9, c1);

    using Objects = QList<std::tuple<TAddrNode*, int, int>>;
    struct Step
    {
        const char* what;
        std::function<void()> remove;
        Objects first, second, loose;
    };
    const Step steps[] = {
        {"a detector alone",
         [&] { children(b1).Remove(d1); },
         {{c1, 20, 20}, {b1, 30, 30}, {d3, 50, 50}},
         {{d2, 60, 60}, {b2, 70, 70}},
         {{d2, 80, 80}, {c2, 90, 90}}},
        {"a bus unit with its detector",
         [&] { children(c1).Remove(b1); },
         {{c1, 20, 20}, {d3, 50, 50}},
         {{b2, 70, 70}},
         {{c2, 90, 90}}},
        {"a whole branch", [&] { network.Remove(c2); }, {{c1, 20, 20}}, {}, {}},
    };
    // Sizes for every icon index the test nodes may have.
    std::map<int, QSize> sizes;
    for (int i = 0; i < 256; ++i)
        sizes[i] = QSize(10, 10);
    const FixedSizes pictures(sizes);
    const TResLib lib;
    const QRect R = ltrb(0, 0, 800, 600);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.remove();
        EXPECT_EQ(objects(first), step.first);
        EXPECT_EQ(objects(second), step.second);
        EXPECT_EQ(objects(loose.get()), step.loose);
        for (const TPlan* plan : {first, second, loose.get()}) {
            ASSERT_TRUE(plan->Save(&error)) << error.toStdString();
            EXPECT_EQ(IniFile(plan->FilePath()).sections().size(), plan->Count() + 1);
            for (int x = 0; x <= 100; x += 10) {
                if (const TPlanObject* hit = plan->ObjectAt(QPoint(x, x), 600, 800, R, pictures)) {
                    EXPECT_EQ(hit->X, x);
                }
            }
            QImage canvas(100, 100, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            plan->Draw(painter, 600, 1, 800, R, lib);
        }
        // A removal walks every object of every plan.
        list.RemoveNodeObjects(spare.get());
        loose->RemoveNodeObjects(spare.get());
    }
    EXPECT_EQ(objects(first), (Objects{{c1, 20, 20}}));
}

TEST_F(Plans, DrawingPaintsTheObjectsInListOrderInsideTheFittedRectangle)
{
    // Plan pictures by icon index: detectors (index 5) red, the controller (2) blue; the
    // bottom-left pixel is the colour made transparent.
    const QString pictures = dir() + QStringLiteral("pictures/");
    ASSERT_TRUE(QDir().mkpath(pictures));
    for (int i = 0; i < 8; ++i) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(i == 5 ? Qt::red : Qt::blue);
        image.setPixel(0, 9, qRgb(0, 255, 255));
        if (i == 3) {
            // Bus units have no plan picture: its place is kept by a file that cannot be read.
            ASSERT_TRUE(testsupport::writeFile(pictures + QStringLiteral("p3.bmp"), "damaged"));
            continue;
        }
        ASSERT_TRUE(image.save(pictures + QStringLiteral("p%1.bmp").arg(i), "BMP"));
    }
    TResLib lib;
    QString error;
    ASSERT_TRUE(lib.LoadPictures(pictures, &error)) << error.toStdString();

    TPlan* plan = newPlan();
    place(plan, d1, 100, 100); // (95, 95) - (105, 105) on the screen
    place(plan, c1, 104, 104); // (99, 99) - (109, 109), above the detector
    place(plan, b1, 200, 200); // no plan picture: the 32 x 32 placeholder, (184, 184) - (216, 216)
    const QRect R = ltrb(0, 0, 800, 600);
    auto draw = [&](const QRect& r, int PH, int PW) {
        QImage canvas(300, 300, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        plan->Draw(painter, PH, 1, PW, r, lib);
        painter.end();
        return canvas;
    };
    QImage canvas = draw(R, 600, 800);
    EXPECT_EQ(canvas.pixel(96, 96), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(101, 101), qRgb(0, 0, 255)); // the later one on top
    EXPECT_EQ(canvas.pixel(108, 100), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(109, 100), qRgb(255, 255, 255));
    EXPECT_NE(canvas.pixel(190, 200), qRgb(255, 255, 255));
    EXPECT_NE(canvas.pixel(215, 215), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(217, 200), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(183, 200), qRgb(255, 255, 255));
    EXPECT_EQ(plan->ObjectAt(QPoint(190, 190), 600, 800, R, TResLibPictureSizes(lib)),
              plan->Item(2));

    plan->SendToBack(plan->Item(1));
    canvas = draw(R, 600, 800);
    EXPECT_EQ(canvas.pixel(101, 101), qRgb(255, 0, 0));

    // Nothing is drawn where nothing converts.
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(draw(QRect(), 600, 800), blank);
    EXPECT_EQ(draw(ltrb(0, 0, 0, 600), 600, 800), blank);
    EXPECT_EQ(draw(R, 0, 800), blank);
    EXPECT_EQ(draw(R, 600, 0), blank);
}

namespace {

// A network saved with its structure files, as a project holds it.
class PlansOfANetwork : public NetworkTest
{
protected:
    void TearDown() override
    {
        plans.Clear();
        NetworkTest::TearDown();
    }
    static QString placed(const TPlan& plan)
    {
        QString out;
        for (int i = 0; i < plan.Count(); ++i) {
            const TPlanObject* o = plan.Item(i);
            out += QStringLiteral("%1 %2 %3,%4\n")
                       .arg(o->Node->FolderName(), QFileInfo(o->Node->NodeFilePath()).fileName())
                       .arg(o->X)
                       .arg(o->Y);
        }
        return out;
    }
    TPlansList plans;
};

} // namespace

TEST_F(PlansOfANetwork, APlanFindsItsNodesInTheNetworkLoadedFromTheProject)
{
    TAddrNode* c1 = add(Controllers, 1);
    TAddrNode* b1 = add(BusUnits, 1, c1);
    TAddrNode* d1 = add(Detectors, 5, b1);
    TAddrNode* c2 = add(Controllers, 2);
    TAddrNode* b2 = add(BusUnits, 1, c2);
    TAddrNode* d2 = add(Detectors, 7, b2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QDir().mkpath(work() + QStringLiteral("Plans")));
    const QString image = path(QStringLiteral("план.bmp"));
    ASSERT_TRUE(testsupport::writeFile(image, "BM"));
    QString error;
    std::unique_ptr<TPlan> made = TPlan::Create(QStringLiteral("Этаж"), QString(), image, &error);
    ASSERT_NE(made, nullptr) << error.toStdString();
    TPlan* plan = made.get();
    plans.Insert(std::move(made));
    for (TAddrNode* node : {d2, c1, b2, d1, c2})
        plan->Insert(std::make_unique<TPlanObject>(node, node->Address() * 10, node->Level()));

    // A detector moved into the other branch takes its file along; the plan follows it.
    ASSERT_TRUE(MoveNodeTo(d1, children(b2), nullptr, &error)) << error.toStdString();
    ASSERT_EQ(d1->FolderName(), c2->FolderName());
    ASSERT_TRUE(plan->Save(&error)) << error.toStdString();
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    ASSERT_TRUE(network->SaveStructure(1, &error)) << error.toStdString();
    const QString expected = placed(*plan);
    const QString planFile = plan->FileName();
    const QString folders[] = {c1->FolderName(), c2->FolderName()};

    // The same project read into a fresh model.
    const QString second = path("second/");
    ASSERT_TRUE(QDir().mkpath(second));
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), work(), second});
    ASSERT_TRUE(copy.waitForFinished(30000));
    ASSERT_EQ(copy.exitCode(), 0);
    plans.Clear();
    network.reset();
    useProgramFolder(second);
    network = std::make_unique<TNetwork>();
    for (const QString& folder : folders)
        ASSERT_TRUE(network->LoadController(folder, &error)) << error.toStdString();

    std::unique_ptr<TPlan> back = TPlan::CreateFromFile(planFile, PlanNodeLookup(*network), &error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    EXPECT_EQ(placed(*back), expected);
    ASSERT_EQ(back->Count(), 5);
    EXPECT_EQ(back->Item(1)->Node, network->Item(0));
    EXPECT_EQ(back->Item(3)->Node, children(children(network->Item(1))->Item(0))->Item(1));
    EXPECT_EQ(back->Item(3)->Node->Address(), 5);
    plans.Insert(std::move(back));
}
