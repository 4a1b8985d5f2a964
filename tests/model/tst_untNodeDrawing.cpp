/*
 * Checks the node drawing routines and the state-text helpers by painting onto a transparent image
 * and reading pixels back. FakeTable stands in for a state table: it has a validity flag, a set of
 * active keys, optional key-to-class mappings and texts made from the keys. Sheet holds an image,
 * a painter on it and a Canvas over that painter, and args places the node rectangle at (20, 30).
 * Each test draws, ends the painter, then checks fills, hatching, icons and the cross with the
 * support helpers hatched, filled and ltrb, whose right and bottom edges are exclusive.
 */
#include "Canvas.h"
#include "ImageList.h"
#include "NodesTestSupport.h"
#include "TestSupport.h"
#include "untNodeDrawing.h"

#include <QPainter>

#include <map>
#include <set>

using namespace nodiplan;

using namespace NodeColors;
using namespace nodecheck;
using namespace NodeDrawing;

namespace {

// A state table as drawing sees it: keys with their classes and texts, some active.
class FakeTable : public TStateView
{
public:
    // The class map defaults to empty, so each key is then its own class.
    FakeTable(QString name, bool valid, std::set<QString> active,
              std::map<QString, QString> classes = {})
        : m_name(std::move(name)), m_valid(valid), m_active(std::move(active)),
          m_classes(std::move(classes))
    {
    }
    QString TableName() const override { return m_name; }
    bool Valid() const override { return m_valid; }
    // A std::set holds a key at most once, so count is 0 or 1.
    bool IsActive(const QString& key) const override { return m_active.count(key) > 0; }
    // Each active key is mapped through classOf, so with the map {"Absent" -> "Lost"} and only
    // "Absent" active, class "Lost" holds even though key "Lost" is not active.
    bool AnyActiveOfClass(const QString& c) const override
    {
        for (const QString& k : m_active)
            if (classOf(k) == c)
                return true;
        return false;
    }
    // The texts follow std::set order, which is sorted, so {"Fire", "Failure"} yields T_Failure
    // before T_Fire; the state-text test relies on that order.
    QStringList ActiveTexts() const override
    {
        QStringList out;
        for (const QString& k : m_active)
            out << QStringLiteral("T_") + k;
        return out;
    }

private:
    // A key with no entry in the map is its own class.
    QString classOf(const QString& key) const
    {
        auto it = m_classes.find(key);
        return it == m_classes.end() ? key : it->second;
    }
    QString m_name;
    bool m_valid;
    std::set<QString> m_active;
    std::map<QString, QString> m_classes;
};

// Both shared tables have no name and no active keys and differ only in validity.
const FakeTable kInvalid(QString(), false, {});
const FakeTable kValid(QString(), true, {});

// A canvas on a transparent image; the node's rectangle at (20, 30).
struct Sheet
{
    // Members are initialised in declaration order (image, painter, canvas), and the comma
    // expression fills the image with transparency before the painter begins on it.
    Sheet()
        : image(240, 140, QImage::Format_ARGB32), painter((image.fill(Qt::transparent), &image)),
          canvas(&painter)
    {
    }
    // Pixels are read with the painter ended, and painting resumes on the same image afterwards.
    QColor at(int x, int y)
    {
        painter.end();
        const QColor c = image.pixelColor(x, y);
        painter.begin(&image);
        return c;
    }
    QImage image;
    QPainter painter;
    Canvas canvas;
};

// A 24 x 24 node covers x 20..43 and y 30..53, which the tests write as ltrb(20, 30, 44, 54).
// Monitoring and flash default to on, with no icons and no picture.
TNodeDrawArgs args(Sheet& s, int w, int h, bool monitoring = true, bool flash = true,
                   const QList<QImage>* icons = nullptr, const QImage* picture = nullptr)
{
    TNodeDrawArgs a;
    a.canvas = &s.canvas;
    a.rect = QRect(20, 30, w, h);
    a.monitoring = monitoring;
    a.flash = flash;
    a.stateIcons = icons;
    a.picture = picture;
    return a;
}

// The colour is within one pixel of the point.
bool near(const QImage& img, int x, int y, const QColor& colour)
{
    // The 3 x 3 search lets thin diagonal lines match without hitting an exact pixel, and the
    // valid() test skips points that fall off the image.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(x + dx, y + dy) && img.pixelColor(x + dx, y + dy) == colour)
                return true;
    return false;
}

// Three solid 10 x 10 icons in the order blue, magenta, dark cyan, so an icon's index can be
// recognised by its colour on the sheet.
ImageList stateIcons()
{
    ImageList list(10, 10);
    for (QColor c : {QColor(Qt::blue), QColor(Qt::magenta), QColor(Qt::darkCyan)}) {
        QImage img(10, 10, QImage::Format_ARGB32);
        img.fill(c);
        list.add(img);
    }
    return list;
}

} // namespace

// With every table not valid, each drawing routine hatches its area instead of filling it with
// state colours.
TEST(NodeDrawing, TablesNotValidDrawHatchedAreas)
{
    // The array lengths match what the routines take: four keys, five failure channels and eight
    // signal channels.
    const TStateView* none4[] = {&kInvalid, &kInvalid, &kInvalid, &kInvalid};
    const TStateView* none5[] = {&kInvalid, &kInvalid, &kInvalid, &kInvalid, &kInvalid};
    const TStateView* none8[] = {&kInvalid, &kInvalid, &kInvalid, &kInvalid,
                                 &kInvalid, &kInvalid, &kInvalid, &kInvalid};
    {
        Sheet s;
        DrawDetector(args(s, 24, 24), kInvalid);
        s.painter.end();
        EXPECT_TRUE(hatched(s.image, ltrb(20, 30, 44, 54)));
        // x = 44 is one past the last column of a 24-wide node that starts at 20.
        EXPECT_EQ(s.image.pixelColor(44, 40).alpha(), 0); // right edge exclusive
        EXPECT_EQ(s.image.pixelColor(30, 54).alpha(), 0); // bottom edge exclusive
    }
    {
        Sheet s;
        DrawBusUnit(args(s, 71, 50), kInvalid, kInvalid, none4);
        s.painter.end();
        EXPECT_TRUE(hatched(s.image, ltrb(20, 30, 91, 80)));
    }
    {
        Sheet s;
        DrawIOUnit(args(s, 56, 40), kInvalid, none4);
        s.painter.end();
        EXPECT_TRUE(hatched(s.image, ltrb(20, 30, 76, 56))); // upper area
        EXPECT_TRUE(hatched(s.image, ltrb(20, 55, 76, 70))); // key boxes
    }
    {
        Sheet s;
        DrawController(args(s, 127, 60), kInvalid, none5, none8);
        s.painter.end();
        EXPECT_TRUE(hatched(s.image, ltrb(20, 30, 147, 90)));
    }
}

// Monitoring off overrides the active Fire and Lost states: the area is hatched and no cross is
// drawn.
TEST(NodeDrawing, UnmonitoredNodeIsHatchedWhateverItsStates)
{
    const FakeTable fire(QString(), true, {"Fire", "Lost"});
    Sheet s;
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(12, 12, Qt::black);
    DrawDetector(args(s, 24, 24, false, true, nullptr, &picture), fire);
    s.painter.end();
    // The picture's pixel (12, 12) lands at (20 + 12, 30 + 12).
    EXPECT_EQ(s.image.pixelColor(32, 42), QColor(Qt::black)); // the picture on top
    QImage without = s.image;
    // The black picture pixel is replaced with Cream in a copy, so the hatching check sees only
    // what lies under the picture.
    without.setPixelColor(32, 42, Cream);
    EXPECT_TRUE(hatched(without, ltrb(20, 30, 44, 54)));
    EXPECT_EQ(s.image.pixelColor(19, 29).alpha(), 0); // no cross
}

// Each case's colour comes from the first state in precedence that holds. Fire outranks Attention
// and Disconnect, and Failure with Disconnect gives yellow. NotResponse alternates with white as
// the flash turns off, while Disconnect stays silver.
TEST(NodeDrawing, DetectorColoursFollowTheFirstStateThatHolds)
{
    struct Case
    {
        std::set<QString> active;
        bool valid;
        bool flash;
        QColor colour; // invalid colour: hatched
    } cases[] = {
        {{}, true, true, Lime},
        {{"Fire", "Attention", "Disconnect"}, true, true, Red},
        {{"Fire"}, true, false, White},
        {{"Attention"}, true, true, Yellow},
        {{"Failure", "Disconnect"}, true, true, Yellow},
        {{"Disconnect", "NotResponse"}, true, false, Silver}, // silver does not flash
        {{"NotResponse"}, true, true, Silver},
        {{"NotResponse"}, true, false, White},
        {{"NotResponse", "Fire"}, false, true, Silver}, // not valid: only NotResponse counts
        {{"Fire"}, false, true, QColor()},
    };
    for (const Case& c : cases) {
        const FakeTable d(QString(), c.valid, c.active);
        Sheet s;
        DrawDetector(args(s, 24, 24, true, c.flash), d);
        s.painter.end();
        // An invalid colour in a case means the area is expected to be hatched. The failure
        // message prints the expected colour and the pixel at (30, 40).
        if (c.colour.isValid())
            EXPECT_TRUE(filled(s.image, ltrb(20, 30, 44, 54), c.colour))
                << c.colour.name().toStdString() << " got "
                << s.image.pixelColor(30, 40).name().toStdString();
        else
            EXPECT_TRUE(hatched(s.image, ltrb(20, 30, 44, 54)));
    }
}

TEST(NodeDrawing, BoxesSitSideBySideUpToTheRightEdge)
{
    // Alternating states tell neighbouring boxes apart.
    const FakeTable on(QStringLiteral("k"), true, {"OnOff"});
    const FakeTable off(QStringLiteral("k"), true, {});
    {
        // Bus unit 71 wide: four 14-pixel keys from L+15 to R, upper and lower box each.
        const TStateView* keys[] = {&on, &off, &on, &off};
        // Bus keys start at 20 + 15 = 35 and run 35, 49, 63, 77, so the last one ends at 91 = R.
        // On the lower row, OnOff active gives Lime and inactive gives SkyBlue.
        Sheet s;
        DrawBusUnit(args(s, 71, 50), kValid, kInvalid, keys);
        s.painter.end();
        const int L = 20, B = 80;
        EXPECT_TRUE(filled(s.image, ltrb(L, 44, L + 15, B), Lime)); // body left of the keys
        // The pixel (25, 35) above the body stays transparent while the loop table is not valid.
        EXPECT_EQ(s.image.pixelColor(L + 5, 35).alpha(), 0);        // loop band unpainted
        for (int i = 0; i < 4; ++i) {
            const int l = L + 15 + 14 * i;
            EXPECT_TRUE(filled(s.image, ltrb(l, B - 29, l + 14, B - 15), Lime)) << i;
            EXPECT_TRUE(filled(s.image, ltrb(l, B - 15, l + 14, B), i % 2 ? SkyBlue : Lime)) << i;
        }
        // x = 91 is one past R, so nothing is painted beyond the last key.
        EXPECT_EQ(s.image.pixelColor(L + 71, B - 5).alpha(), 0);
    }
    {
        // Input/output unit 56 wide: four 14-pixel keys from L to R; OnOff is sky blue here.
        const TStateView* keys[] = {&on, &off, &on, &off};
        Sheet s;
        DrawIOUnit(args(s, 56, 40), kValid, keys);
        s.painter.end();
        const int L = 20, B = 70;
        EXPECT_TRUE(filled(s.image, ltrb(L, 30, L + 56, B - 15), Lime));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(filled(s.image, ltrb(L + 14 * i, B - 15, L + 14 * i + 14, B),
                               i % 2 ? Lime : SkyBlue))
                << i;
    }
    {
        // Controller 127 wide: five 21-pixel failure boxes from L+22, eight 14-pixel signal
        // boxes from L+15, both ending at R.
        const TStateView* failures[] = {&on, &off, &on, &off, &on};
        const TStateView* signalTables[] = {&on, &off, &on, &off, &on, &off, &on, &off};
        Sheet s;
        DrawController(args(s, 127, 60), kValid, failures, signalTables);
        s.painter.end();
        const int L = 20, B = 90;
        for (int i = 0; i < 5; ++i) {
            // Failure boxes start at 42 and run 42, 63, 84, 105, 126, so the last one ends at 147
            // = R. An active OnOff is Yellow here and an inactive one SkyBlue.
            const int l = L + 22 + 21 * i;
            EXPECT_TRUE(filled(s.image, ltrb(l, B - 29, l + 21, B - 15), i % 2 ? SkyBlue : Yellow))
                << i;
        }
        for (int j = 0; j < 8; ++j) {
            // Signal boxes run from 35 in 14-pixel steps to 35 + 112 = 147; OnOff active is Lime.
            const int l = L + 15 + 14 * j;
            EXPECT_TRUE(filled(s.image, ltrb(l, B - 15, l + 14, B), j % 2 ? SkyBlue : Lime)) << j;
        }
        EXPECT_TRUE(filled(s.image, ltrb(L, B - 29, L + 22, B - 15), Lime)); // unit colour
    }
    {
        // A bus unit picture 57 wide gives key boxes of no width: nothing is painted for them.
        const TStateView* keys[] = {&on, &on, &on, &on};
        // The unit colour fills the whole area up to R = 77, from y = 44 down to B.
        Sheet s;
        DrawBusUnit(args(s, 57, 50), kValid, kInvalid, keys);
        s.painter.end();
        EXPECT_TRUE(filled(s.image, ltrb(20, 44, 77, 80), Lime));
    }
}

// A unit that does not answer colours its own body and every key box, including the key whose
// table is not valid, instead of each key's own state.
TEST(NodeDrawing, NotAnsweringUnitFlashesItsBoxes)
{
    const FakeTable u(QString(), true, {"NotResponse"});
    const FakeTable k(QStringLiteral("k"), true, {});
    const TStateView* keys[] = {&k, &kInvalid, &k, &k};
    for (bool flash : {true, false}) {
        Sheet s;
        DrawBusUnit(args(s, 71, 50, true, flash), u, kInvalid, keys);
        s.painter.end();
        // Silver while the flash is on and white while it is off.
        const QColor silver = flash ? Silver : White;
        EXPECT_TRUE(filled(s.image, ltrb(35, 51, 49, 80), silver)); // key 0
        EXPECT_TRUE(filled(s.image, ltrb(49, 51, 63, 80), silver)); // key 1, not valid
        EXPECT_TRUE(filled(s.image, ltrb(20, 44, 35, 80), silver)); // body
    }
}

// Test, Addressing and Disconnect map to icons 0, 1 and 2. The "+ 5" offsets sample the centre of
// each 10 x 10 icon.
TEST(NodeDrawing, StateIconsAndCross)
{
    const ImageList list = stateIcons();
    const QList<QImage>* icons = &list.images();
    const FakeTable loop(QStringLiteral("Шлейф"), true, {"Test", "Addressing", "Disconnect"});
    const FakeTable unit(QString(), true, {"Absent"}, {{"Absent", "Lost"}});
    const TStateView* keys[] = {&kInvalid, &kInvalid, &kInvalid, &kInvalid};
    {
        Sheet s;
        DrawBusUnit(args(s, 71, 50, true, true, icons), unit, loop, keys);
        s.painter.end();
        const int L = 20, T = 30, R = 91;
        // Icons go to the right of R at x = R + 1 and to the left of L at x = L - 11, which is one
        // pixel clear for a 10-wide icon.
        EXPECT_EQ(s.image.pixelColor(R + 1 + 5, T + 15 + 5), QColor(Qt::blue)); // Test
        EXPECT_EQ(s.image.pixelColor(R + 1 + 5, T + 5), QColor(Qt::magenta));   // Addressing
        EXPECT_EQ(s.image.pixelColor(L - 11 + 5, T + 5), QColor(Qt::darkCyan)); // Disconnect
        EXPECT_TRUE(filled(s.image, ltrb(L + 20, T + 2, L + 35, T + 8), Lime)); // loop band
        // The cross, from (L-1, T-1) to (R+1, B+1) and from (R+1, T-1) to (L-1, B+1): class
        // Lost active through "Absent".
        const int B = 80;
        EXPECT_TRUE(near(s.image, L - 1, T - 1, Maroon));
        EXPECT_TRUE(near(s.image, R + 1, T - 1, Maroon));
        // (55, 55) is where the two diagonals meet.
        EXPECT_TRUE(near(s.image, (L + R) / 2, (T + B) / 2, Maroon));
        EXPECT_TRUE(near(s.image, L - 1, B + 1, Maroon));
    }
    {
        // Without state icons nothing is drawn beside the node; a table not valid gets no cross.
        Sheet s;
        // Passing no icon list leaves the spots for the right and left icons transparent, and a
        // unit table that is not valid means no cross.
        DrawBusUnit(args(s, 71, 50), kInvalid, loop, keys);
        s.painter.end();
        EXPECT_EQ(s.image.pixelColor(97, 50).alpha(), 0);
        EXPECT_EQ(s.image.pixelColor(14, 35).alpha(), 0);
        EXPECT_FALSE(near(s.image, 55, 55, Maroon));
    }
}

// Drawing puts back the painter's pen, brush and font and the Canvas pen position it found. The
// picture is drawn over the state colour, and its transparent pixels let that colour through.
TEST(NodeDrawing, PictureOverStatesAndCanvasKeptAsItWas)
{
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(3, 12, Qt::black);
    Sheet s;
    const QPen pen(QBrush(Qt::green), 5, Qt::DotLine);
    const QBrush brush(Qt::blue, Qt::Dense2Pattern);
    QFont font = s.painter.font();
    font.setPointSize(19);
    s.painter.setPen(pen);
    s.painter.setBrush(brush);
    s.painter.setFont(font);
    // A pen position that is not the origin shows that drawing restores the Canvas position too.
    s.canvas.moveTo(3, 4);
    const FakeTable lost(QString(), true, {"Lost"});
    DrawDetector(args(s, 24, 24, true, true, nullptr, &picture), lost);
    EXPECT_EQ(s.painter.pen(), pen);
    EXPECT_EQ(s.painter.brush(), brush);
    EXPECT_EQ(s.painter.font(), font);
    EXPECT_EQ(s.canvas.penPos(), QPoint(3, 4));
    s.painter.end();
    EXPECT_EQ(s.image.pixelColor(23, 42), QColor(Qt::black)); // picture
    // Lost adds the cross but leaves the fill colour Lime.
    EXPECT_EQ(s.image.pixelColor(30, 36), Lime);              // state colour shows through
    EXPECT_EQ(s.image.pixelColor(19, 29), Maroon);            // cross starts at (L-1, T-1)

    // No picture at all: the state colours alone.
    Sheet t;
    DrawDetector(args(t, 24, 24), kValid);
    t.painter.end();
    EXPECT_TRUE(filled(t.image, ltrb(20, 30, 44, 54), Lime));
}

// The first two fixed texts stand for a table that is not valid and for a valid table with nothing
// active. Otherwise the active texts are joined with ", ".
TEST(NodeStateTexts, PartsAndEntries)
{
    const FakeTable fire(QString(), true, {"Fire", "Failure"});
    EXPECT_EQ(DetectorStateText(kInvalid), QStringLiteral("Не определено"));
    EXPECT_EQ(DetectorStateText(kValid), QStringLiteral("Норма"));
    // The texts appear in FakeTable order, so T_Failure comes before T_Fire.
    EXPECT_EQ(DetectorStateText(fire), QStringLiteral("T_Failure, T_Fire"));

    const FakeTable loop(QStringLiteral("Шлейф"), false, {"Fire"});
    const FakeTable key2(QStringLiteral("Ключ 2"), false, {"OnOff"});
    const FakeTable quiet(QStringLiteral("Ключ 1"), true, {});
    const TStateView* none[] = {&quiet, &quiet};
    // The unit part always ends with ";<br>". Channels with no active texts add nothing.
    EXPECT_EQ(CompositeStateText(kInvalid, none), QStringLiteral("Не определено;<br>"));
    const TStateView* channels[] = {&loop, &quiet, &key2};
    // Each channel with active texts adds "<u>name:</u> texts;" followed by three spaces, even
    // when that channel's table is not valid, as the loop and key 2 are here.
    EXPECT_EQ(CompositeStateText(kValid, channels),
              QStringLiteral("Норма;<br><u>Шлейф:</u> T_Fire;   <u>Ключ 2:</u> T_OnOff;   "));
}
