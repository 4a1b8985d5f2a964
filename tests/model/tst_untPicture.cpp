#include "untPicture.h"

#include "TestSupport.h"

#include <QColor>
#include <QPainter>
#include <QtEndian>

using namespace nodiplan;

using testsupport::TempDirTest;

namespace {

// Little-endian record writer for the metafile fixtures below.
class Bytes
{
public:
    Bytes& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes& i32(qint32 v) { return u32(quint32(v)); }
    Bytes& i16(qint16 v) { return u16(quint16(v)); }
    Bytes& append(const char* bytes)
    {
        data.append(bytes);
        return *this;
    }
    QByteArray data;
};

constexpr quint32 Red = 0x000000FF; // COLORREF 0x00BBGGRR

// An enhanced metafile of one inch by half an inch (96 x 48 pixels) with a red rectangle that
// leaves a white margin.
QByteArray makeEmf()
{
    Bytes body;
    // EMR_CREATEBRUSHINDIRECT: handle 1, solid red.
    body.u32(39).u32(24).u32(1).u32(0).u32(Red).u32(0);
    // EMR_SELECTOBJECT
    body.u32(37).u32(12).u32(1);
    // EMR_RECTANGLE
    body.u32(43).u32(24).i32(16).i32(12).i32(80).i32(36);
    // EMR_EOF
    body.u32(14).u32(20).u32(0).u32(16).u32(20);

    const quint32 total = 88 + quint32(body.data.size());
    Bytes h;
    h.u32(1).u32(88);                    // EMR_HEADER
    h.i32(0).i32(0).i32(95).i32(47);     // bounds, pixels
    h.i32(0).i32(0).i32(2540).i32(1270); // frame, 0.01 mm
    h.u32(0x464D4520).u32(0x10000).u32(total).u32(5);
    h.u16(2).u16(0).u32(0).u32(0).u32(0);
    h.i32(1024).i32(768).i32(271).i32(203); // reference device: pixels, millimetres
    return h.data + body.data;
}

// A Windows metafile with a red rectangle that leaves a white margin, 96 x 48 pixels. With the
// placeable header it is one inch by half an inch in twips (1440 to the inch) and draws without an
// outline; without it, the window is 96 x 48 logical units, a unit a pixel, and the rectangle has
// the default outline.
QByteArray makeWmf(bool placeable, bool withText = false)
{
    const qint16 k = placeable ? 15 : 1;
    Bytes records;
    records.u32(5).u16(0x020B).i16(0).i16(0);           // SETWINDOWORG y, x
    records.u32(5).u16(0x020C).i16(48 * k).i16(96 * k); // SETWINDOWEXT y, x
    records.u32(7).u16(0x02FC).u16(0).u32(Red).u16(0);  // CREATEBRUSHINDIRECT, object 0
    records.u32(4).u16(0x012D).u16(0);                  // SELECTOBJECT 0
    if (placeable) {
        records.u32(8).u16(0x02FA).u16(5).i16(0).i16(0).u32(0); // CREATEPENINDIRECT PS_NULL, 1
        records.u32(4).u16(0x012D).u16(1);                      // SELECTOBJECT 1
    }
    records.u32(7).u16(0x041B).i16(36 * k).i16(80 * k).i16(12 * k).i16(16 * k); // RECTANGLE b r t l
    if (withText) // TEXTOUT "Зона" (code page 1251) at the top left: needs the metafile fonts
        records.u32(8).u16(0x0521).u16(4).append("\xC7\xEE\xED\xE0").i16(0).i16(0);
    records.u32(3).u16(0x0000); // EOF

    Bytes header;
    const quint32 words = quint32(18 + records.data.size()) / 2;
    header.u16(1).u16(9).u16(0x0300).u32(words).u16(placeable ? 2 : 1).u32(8).u16(0);
    QByteArray file = header.data + records.data;
    if (!placeable)
        return file;

    Bytes p;
    p.u32(0x9AC6CDD7).u16(0).i16(0).i16(0).i16(1440).i16(720).u16(1440).u32(0);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(p.data.constData() + 2 * i);
    p.u16(sum);
    return p.data + file;
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

class Pictures : public TempDirTest
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(testsupport::writeFile(path(name), bytes));
        return path(name);
    }
};

} // namespace

TEST_F(Pictures, LoadsByExtension)
{
    const QByteArray bmp = testsupport::readFile(testsupport::dataFile("pictures/plan.bmp"));
    const QByteArray jpg = testsupport::readFile(testsupport::dataFile("pictures/plan.jpg"));
    ASSERT_FALSE(bmp.isEmpty());
    ASSERT_FALSE(jpg.isEmpty());
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QSize size;
        QPoint redAt;   // (-1, -1): no red expected
        QPoint whiteAt; // (-1, -1): no white expected
    };
    const Case cases[] = {
        {"План.bmp", bmp, QSize(6, 4), QPoint(3, 2), QPoint(-1, -1)},
        {"Plan.BMP", bmp, QSize(6, 4), QPoint(5, 3), QPoint(-1, -1)},
        {"plan.jpg", jpg, QSize(16, 8), QPoint(-1, -1), QPoint(-1, -1)},
        {"plan.JPG", jpg, QSize(16, 8), QPoint(-1, -1), QPoint(-1, -1)},
        {"plan.jpeg", jpg, QSize(16, 8), QPoint(-1, -1), QPoint(-1, -1)},
        {"plan.emf", makeEmf(), QSize(96, 48), QPoint(48, 24), QPoint(3, 3)},
        {"plan.EMF", makeEmf(), QSize(96, 48), QPoint(20, 15), QPoint(92, 44)},
        {"plan.wmf", makeWmf(true), QSize(96, 48), QPoint(48, 24), QPoint(3, 3)},
        {"plain.wmf", makeWmf(false), QSize(96, 48), QPoint(48, 24), QPoint(92, 44)},
        {"text.wmf", makeWmf(true, true), QSize(96, 48), QPoint(48, 24), QPoint(92, 44)},
        // The kind of metafile is told by the content, as on the original platform.
        {"wmf inside.emf", makeWmf(true), QSize(96, 48), QPoint(48, 24), QPoint(3, 3)},
    };
    for (const Case& c : cases) {
        const QString file = write(QString::fromUtf8(c.name), c.bytes);
        QImage bitmap;
        QString error;
        ASSERT_TRUE(LoadPictureByExtension(file, bitmap, &error))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(bitmap.size(), c.size) << c.name;
        if (QString::fromUtf8(c.name).toLower().endsWith(QLatin1String("mf"))) {
            // Drawn where the records put it: the rectangle 16..80 x 12..36 of the frame.
            for (QPoint p : {QPoint(20, 16), QPoint(76, 32)})
                EXPECT_TRUE(isRed(bitmap.pixel(p))) << c.name << " at " << p.x() << "," << p.y();
            for (QPoint p : {QPoint(12, 24), QPoint(84, 24), QPoint(48, 8), QPoint(48, 40)})
                EXPECT_TRUE(isWhite(bitmap.pixel(p))) << c.name << " at " << p.x() << "," << p.y();
        }
        if (c.redAt.x() >= 0) {
            EXPECT_TRUE(isRed(bitmap.pixel(c.redAt)))
                << c.name << ": " << QColor(bitmap.pixel(c.redAt)).name().toStdString();
        }
        if (c.whiteAt.x() >= 0) {
            EXPECT_TRUE(isWhite(bitmap.pixel(c.whiteAt)))
                << c.name << ": " << QColor(bitmap.pixel(c.whiteAt)).name().toStdString();
        }
    }
    QImage bitmap;
    ASSERT_TRUE(LoadPictureByExtension(write("g.jpg", jpg), bitmap));
    const QRgb green = bitmap.pixel(8, 4);
    EXPECT_TRUE(qGreen(green) > 150 && qRed(green) < 60 && qBlue(green) < 60);
}

TEST_F(Pictures, BitmapsCanBeDrawnOn)
{
    for (const char* name : {"palette.bmp", "mono.bmp"}) {
        QImage bitmap;
        ASSERT_TRUE(LoadPictureByExtension(
            testsupport::dataFile(QStringLiteral("pictures/") + QString::fromUtf8(name)), bitmap))
            << name;
        EXPECT_EQ(bitmap.size(), QSize(5, 3)) << name;
        QPainter painter(&bitmap);
        EXPECT_TRUE(painter.isActive()) << name;
        painter.fillRect(0, 0, 1, 1, Qt::blue);
        painter.end();
        EXPECT_EQ(bitmap.pixel(0, 0), QColor(Qt::blue).rgb()) << name;
        EXPECT_TRUE(isRed(bitmap.pixel(4, 2)) || isWhite(bitmap.pixel(4, 2))) << name;
    }
}

TEST_F(Pictures, UnknownExtensionLeavesTheBitmapAlone)
{
    QImage bitmap(3, 3, QImage::Format_RGB32);
    bitmap.fill(Qt::blue);
    const QByteArray bmp = testsupport::readFile(testsupport::dataFile("pictures/plan.bmp"));
    for (const char* name : {"plan.PNG", "plan.gif", "plan", "plan.bmp.txt"}) {
        QString error;
        EXPECT_FALSE(LoadPictureByExtension(write(QString::fromUtf8(name), bmp), bitmap, &error))
            << name;
        EXPECT_EQ(bitmap.size(), QSize(3, 3)) << name;
        EXPECT_EQ(bitmap.pixel(1, 1), QColor(Qt::blue).rgb()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST_F(Pictures, DamagedFilesAreRefusedAndDropTheBitmap)
{
    const QByteArray emf = makeEmf();
    const QByteArray wmf = makeWmf(true);
    const QByteArray jpg = testsupport::readFile(testsupport::dataFile("pictures/plan.jpg"));
    QByteArray emfBadRecord = emf;
    qToLittleEndian<quint32>(0x7FFFFFF0, emfBadRecord.data() + 88 + 4); // brush record size
    QByteArray emfOddRecord = emf;
    qToLittleEndian<quint32>(6, emfOddRecord.data() + 88 + 4);
    QByteArray wmfZeroRecord = wmf;
    qToLittleEndian<quint32>(0, wmfZeroRecord.data() + 22 + 18); // first record size
    QByteArray emfHuge = emf;
    qToLittleEndian<qint32>(2000000000, emfHuge.data() + 32); // frame right
    QByteArray emfLarge = emf;                                // 10000 x 10000 pixels
    qToLittleEndian<qint32>(264583, emfLarge.data() + 32);
    qToLittleEndian<qint32>(264583, emfLarge.data() + 36);
    QByteArray wmfNoInch = wmf;
    qToLittleEndian<quint16>(0, wmfNoInch.data() + 14);

    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.bmp", QByteArray()},
        {"garbage.bmp", QByteArray("BM this is no bitmap at all")},
        {"jpeg.bmp", jpg},
        {"garbage.jpg", QByteArray(64, 'x')},
        {"cut.jpg", jpg.left(20)},
        {"empty.emf", QByteArray()},
        {"garbage.emf", QByteArray(200, '\x01')},
        {"cut.emf", emf.left(emf.size() - 30)},
        {"bad record.emf", emfBadRecord},
        {"odd record.emf", emfOddRecord},
        {"huge.emf", emfHuge},
        {"large.emf", emfLarge},
        {"header only.emf", emf.left(88)},
        {"cut.wmf", wmf.left(wmf.size() - 10)},
        {"zero record.wmf", wmfZeroRecord},
        {"no inch.wmf", wmfNoInch},
        {"garbage.wmf", QByteArray(100, '\x02')},
    };
    for (const Case& c : cases) {
        QImage bitmap(3, 3, QImage::Format_RGB32);
        bitmap.fill(Qt::blue);
        QString error;
        EXPECT_FALSE(
            LoadPictureByExtension(write(QString::fromUtf8(c.name), c.bytes), bitmap, &error))
            << c.name;
        EXPECT_TRUE(bitmap.isNull()) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.name)))
            << c.name << ": " << error.toStdString();
    }
    QImage bitmap(3, 3, QImage::Format_RGB32);
    QString error;
    EXPECT_FALSE(LoadPictureByExtension(path(QStringLiteral("missing.bmp")), bitmap, &error));
    EXPECT_TRUE(bitmap.isNull());
}
