/*
 * Tests TResLib against a temporary program folder. SetUp points Paths at the test directory,
 * creates tmpprjct/Templates under it, and writes large (32 px) and small (16 px) icon libraries.
 * These libraries are built from in-memory ICO images through IconLibrary::writeNeLibrary. Each
 * test then adds bitmaps or damaged files and calls Load or its parts, checking the icon lists,
 * the optional state icon list, the pictures and the reported problems.
 */
#include "IconLibrary.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untResLib.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

using namespace nodiplan;

using testsupport::TempDirTest;

namespace {

// Builds one square ICO image of a single colour, size by size pixels, to serve as one entry of a
// library.
QByteArray ico(int size, QColor colour)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, "ico").write(img);
    return b.data();
}

// Packs one ICO per colour, in the given order, into NE library bytes, so list index i holds
// colours[i]; a failed write is reported as a test failure.
QByteArray library(const QList<QColor>& colours, int size)
{
    QList<QByteArray> icons;
    for (const QColor& c : colours)
        icons.append(ico(size, c));
    QByteArray out;
    EXPECT_TRUE(IconLibrary::writeNeLibrary(icons, &out));
    return out;
}

// A 20x10 bitmap with one marked pixel at (5,5); tests read that pixel to tell pictures apart and
// read the corners (0,9) and (19,0), which hold the background, to check transparency.
QByteArray bmp(QColor background, QColor mark)
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(background);
    img.setPixelColor(5, 5, mark);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, "bmp").write(img);
    return b.data();
}

} // namespace

class ResLib : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program folder must point at the test directory before construction, because TResLib
        // finds tmpprjct/Templates and AddStIcons.icl relative to it.
        Paths::setProgramFolder(dir());
        templates = path(QStringLiteral("tmpprjct/Templates/"));
        ASSERT_TRUE(QDir().mkpath(templates));
        // Three icons per list; the tests rely on a count of 3 and on blue at index 2.
        writeIcons({Qt::red, Qt::green, Qt::blue});
    }
    // Clears the global program folder so later tests do not inherit this directory.
    void TearDown() override { Paths::setProgramFolder(QString()); }

    void writeIcons(const QList<QColor>& colours)
    {
        ASSERT_TRUE(testsupport::writeFile(templates + "LargeIcons.icl", library(colours, 32)));
        ASSERT_TRUE(testsupport::writeFile(templates + "SmallIcons.icl", library(colours, 16)));
    }

    QString templates;
};

// AddStIcons.icl at the program folder root is looked for only in the constructor: a damaged copy
// written afterwards does not make Load fail, and a good copy present beforehand gives a list that
// stays empty until Load.
TEST_F(ResLib, StateIconsExistOnlyWhenTheirFileWasThereAtConstruction)
{
    {
        TResLib lib;
        EXPECT_EQ(lib.StateIcons(), nullptr);
        // Added later: still none, and the load does not look for it.
        ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("AddStIcons.icl")), "damaged"));
        QString error;
        EXPECT_TRUE(lib.Load(&error)) << error.toStdString();
        EXPECT_EQ(lib.StateIcons(), nullptr);
        EXPECT_EQ(lib.LargeIcons()->count(), 3);
    }
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("AddStIcons.icl")),
                                       library({Qt::yellow, Qt::magenta, Qt::cyan}, 10)));
    TResLib lib;
    ASSERT_NE(lib.StateIcons(), nullptr);
    EXPECT_EQ(lib.StateIcons()->count(), 0); // nothing loaded before Load
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.StateIcons()->count(), 3);
    // The state library was built with size 10, and index 1 is the second colour, magenta.
    EXPECT_EQ(lib.StateIcons()->image(1).size(), QSize(10, 10));
    EXPECT_EQ(lib.StateIcons()->image(1).pixelColor(4, 4), QColor(Qt::magenta));
    EXPECT_EQ(lib.LargeIcons()->image(2).pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(lib.SmallIcons()->image(0).size(), QSize(16, 16));
}

// Only .bmp files count, whatever the case of their extension, so d.png is skipped. They are
// indexed in name order: A.BMP, b.bmp, bb.bmp, c.bmp. The unreadable bb.bmp still takes index 2
// and is named in the one reported problem.
TEST_F(ResLib, PicturesInNameOrderAnUnreadableOneKeepsItsPlace)
{
    ASSERT_TRUE(testsupport::writeFile(templates + "b.bmp", bmp(Qt::white, Qt::green)));
    ASSERT_TRUE(testsupport::writeFile(templates + "A.BMP", bmp(Qt::white, Qt::red)));
    ASSERT_TRUE(testsupport::writeFile(templates + "bb.bmp", "not a bitmap"));
    ASSERT_TRUE(testsupport::writeFile(templates + "c.bmp", bmp(Qt::black, Qt::blue)));
    ASSERT_TRUE(testsupport::writeFile(templates + "d.png", bmp(Qt::white, Qt::white)));
    TResLib lib;
    QString error;
    ASSERT_TRUE(lib.Load(&error)) << error.toStdString();
    ASSERT_EQ(lib.PictureCount(), 4);
    ASSERT_EQ(lib.Problems().size(), 1);
    EXPECT_TRUE(lib.Problems()[0].contains(QStringLiteral("bb.bmp")));
    struct Case
    {
        int index;
        QColor mark; // invalid: no picture
    } cases[] = {{0, Qt::red},  {1, Qt::green}, {2, QColor()},    {3, Qt::blue},
                 {4, QColor()}, {-1, QColor()}, {65535, QColor()}};
    for (const Case& c : cases) {
        const QImage* p = lib.Picture(c.index);
        if (!c.mark.isValid()) {
            EXPECT_EQ(p, nullptr) << c.index;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.index;
        EXPECT_EQ(p->pixelColor(5, 5), c.mark) << c.index;
        // Marked transparent: the bottom-left colour lets what lies beneath show.
        EXPECT_EQ(p->pixelColor(0, 9).alpha(), 0) << c.index;
        // The top-right corner is also background, so it turns transparent as well.
        EXPECT_EQ(p->pixelColor(19, 0).alpha(), 0) << c.index;
    }
}

TEST_F(ResLib, FailuresStopTheLoadAndLeaveLaterListsAlone)
{
    ASSERT_TRUE(testsupport::writeFile(templates + "a.bmp", bmp(Qt::white, Qt::red)));
    TResLib lib;
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.PictureCount(), 1);

    // Fewer icons: each list holds exactly the new ones.
    writeIcons({Qt::yellow});
    // Reloading replaces the lists rather than appending, so the counts drop from 3 to 1.
    ASSERT_TRUE(lib.Load());
    EXPECT_EQ(lib.LargeIcons()->count(), 1);
    EXPECT_EQ(lib.SmallIcons()->count(), 1);
    EXPECT_EQ(lib.SmallIcons()->image(0).pixelColor(3, 3), QColor(Qt::yellow));

    // A damaged small icon file: false with the reason; the small list and the pictures stay.
    writeIcons({Qt::red, Qt::red});
    // Large is reloaded first (count 2), then the small file fails, so the pictures are never
    // reread even though a.bmp is gone.
    ASSERT_TRUE(testsupport::writeFile(templates + "SmallIcons.icl", "MZ broken"));
    QFile::remove(templates + "a.bmp");
    QString error;
    EXPECT_FALSE(lib.Load(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("SmallIcons.icl"))) << error.toStdString();
    EXPECT_EQ(lib.LargeIcons()->count(), 2);
    EXPECT_EQ(lib.SmallIcons()->count(), 1);
    EXPECT_EQ(lib.PictureCount(), 1);

    // A missing large icon file.
    QFile::remove(templates + "LargeIcons.icl");
    EXPECT_FALSE(lib.Load(&error));
    EXPECT_FALSE(error.isEmpty());

    // No picture folder; a picture folder without bitmaps loads none.
    EXPECT_FALSE(lib.LoadPictures(path(QStringLiteral("none/")), &error));
    // A failed LoadPictures keeps the previous pictures.
    EXPECT_EQ(lib.PictureCount(), 1);
    EXPECT_TRUE(lib.LoadPictures(templates));
    // a.bmp was removed above, so the folder holds no bitmaps and the load succeeds with none.
    EXPECT_EQ(lib.PictureCount(), 0);
    // A null target list is rejected.
    EXPECT_FALSE(lib.LoadIcons(nullptr, templates + "LargeIcons.icl"));
}
