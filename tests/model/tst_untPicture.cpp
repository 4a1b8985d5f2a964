#include "untPicture.h"

#include "TestSupport.h"
#include "untWorkFolder.h"

#include <QFile>

#include <QColor>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
// leaves a white margin. `description`: the header's description, in its own place at the end of
// the header record. `extra`: records drawn after the rectangle.
QByteArray makeEmf(const QString& description = QString(), const QByteArray& extra = QByteArray())
{
    Bytes body;
    // EMR_CREATEBRUSHINDIRECT: handle 1, solid red.
    body.u32(39).u32(24).u32(1).u32(0).u32(Red).u32(0);
    // EMR_SELECTOBJECT
    body.u32(37).u32(12).u32(1);
    // EMR_RECTANGLE
    body.u32(43).u32(24).i32(16).i32(12).i32(80).i32(36);
    body.data += extra;
    // EMR_EOF
    body.u32(14).u32(20).u32(0).u32(16).u32(20);

    Bytes text;
    for (QChar c : description)
        text.u16(c.unicode());
    if (!description.isEmpty())
        text.u16(0).u16(0);
    while (text.data.size() % 4)
        text.u16(0);
    const quint32 headerSize = 88 + quint32(text.data.size());
    const quint32 total = headerSize + quint32(body.data.size());
    Bytes h;
    h.u32(1).u32(headerSize);            // EMR_HEADER
    h.i32(0).i32(0).i32(95).i32(47);     // bounds, pixels
    h.i32(0).i32(0).i32(2540).i32(1270); // frame, 0.01 mm
    h.u32(0x464D4520).u32(0x10000).u32(total).u32(5);
    h.u16(2).u16(0);
    h.u32(description.isEmpty() ? 0 : quint32(description.size()) + 2); // description: characters
    h.u32(description.isEmpty() ? 0 : 88);                              // and offset
    h.u32(0);
    h.i32(1024).i32(768).i32(271).i32(203); // reference device: pixels, millimetres
    return h.data + text.data + body.data;
}

// A device-independent bitmap of 2 x 2 pixels, 24 bits, all blue: header and pixels.
QByteArray blueDibHeader(qint32 width = 2, qint32 height = 2, quint32 coloursUsed = 0)
{
    Bytes h;
    h.u32(40)
        .i32(width)
        .i32(height)
        .u16(1)
        .u16(24)
        .u32(0)
        .u32(0)
        .i32(0)
        .i32(0)
        .u32(coloursUsed)
        .u32(0);
    return h.data;
}
QByteArray blueDibPixels()
{
    const char line[8] = {'\xFF', 0, 0, '\xFF', 0, 0, 0, 0}; // blue, green, red; padded to 8
    return QByteArray(line, 8) + QByteArray(line, 8);
}

// EMR_STRETCHDIBITS drawing the blue bitmap over the frame's middle (16..80 x 12..36).
QByteArray stretchDibits(const QByteArray& info, const QByteArray& pixels, quint32 offInfo = 80)
{
    Bytes r;
    const quint32 size = 80 + quint32(info.size() + pixels.size());
    r.u32(81).u32(size).i32(16).i32(12).i32(80).i32(36); // type, size, bounds
    r.i32(16).i32(12).i32(0).i32(0).i32(2).i32(2);       // destination, source origin and size
    r.u32(offInfo).u32(quint32(info.size()));
    r.u32(80 + quint32(info.size())).u32(quint32(pixels.size()));
    r.u32(0).u32(0x00CC0020).i32(64).i32(24); // colours, SRCCOPY, destination size
    return r.data + info + pixels;
}

// Records with counted parts, drawn in the frame's bottom right corner (86..95 x 38..47):
// EMR_POLYLINE16 of `points` points (two given), EMR_EXTTEXTOUTW of "Зона" claiming `chars`
// characters, EMR_GRADIENTFILL of one rectangle between vertices 0 and `lastVertex` (one given).
QByteArray polyline16(quint32 points = 2)
{
    Bytes r;
    r.u32(87).u32(36).i32(86).i32(38).i32(95).i32(47).u32(points);
    r.i16(88).i16(40).i16(94).i16(46);
    return r.data;
}
QByteArray textW(quint32 chars = 4)
{
    Bytes r;
    r.u32(84).u32(84).i32(86).i32(38).i32(95).i32(47).u32(1).u32(0).u32(0); // bounds, GM_COMPATIBLE
    r.i32(86).i32(38).u32(chars).u32(76).u32(0x100).u32(0); // reference, count, text at 76, no rect
    r.u32(0).u32(0).u32(0).u32(0);                          // unused rectangle, no spacing
    for (QChar c : QStringLiteral("Зона"))
        r.u16(c.unicode());
    return r.data;
}
QByteArray gradient(quint32 lastVertex = 0)
{
    Bytes r;
    r.u32(118).u32(60).i32(86).i32(38).i32(95).i32(47).u32(1).u32(1).u32(0); // 1 vertex, 1 rect
    r.i32(86).i32(38).u16(0).u16(0xFF00).u16(0).u16(0);                      // x, y, blue
    r.u32(0).u32(lastVertex);
    return r.data;
}
// A record of the given type whose first field is an object handle.
QByteArray handleRecord(quint32 type, quint32 handle)
{
    Bytes r;
    if (type == 39) // CREATEBRUSHINDIRECT: solid red
        r.u32(39).u32(24).u32(handle).u32(0).u32(Red).u32(0);
    else
        r.u32(type).u32(12).u32(handle);
    return r.data;
}

// A Windows metafile with a red rectangle that leaves a white margin, 96 x 48 pixels. With the
// placeable header it is one inch by half an inch in twips (1440 to the inch) and draws without an
// outline; without it, the window is 96 x 48 logical units, a unit a pixel, and the rectangle has
// the default outline. `extra`: records after the rectangle.
QByteArray makeWmf(bool placeable, bool withText = false, const QByteArray& extra = QByteArray())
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
    records.data += extra;
    records.u32(3).u16(0x0000); // EOF

    quint32 largest = 0;
    for (qsizetype at = 0; at + 4 <= records.data.size();) {
        const quint32 words = qFromLittleEndian<quint32>(records.data.constData() + at);
        largest = std::max(largest, words);
        at += std::max<qsizetype>(qsizetype(words) * 2, 2);
    }
    Bytes header;
    const quint32 words = quint32(18 + records.data.size()) / 2;
    header.u16(1).u16(9).u16(0x0300).u32(words).u16(placeable ? 3 : 2).u32(largest).u16(0);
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

// META_DIBCREATEPATTERNBRUSH with the given bitmap (header, colour table and pixels), selected,
// then a rectangle over the frame's middle filled with it.
QByteArray patternBrush(const QByteArray& dib)
{
    Bytes r;
    r.u32(quint32(10 + dib.size()) / 2).u16(0x0142).u16(5).u16(0); // BS_DIBPATTERN, RGB colours
    r.data += dib;
    r.u32(4).u16(0x012D).u16(2); // SELECTOBJECT 2
    return r.data;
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

// Records that carry bitmaps, and a header with its description, pass the checks made before the
// metafile players see a file, and are drawn.
TEST_F(Pictures, BitmapsAndDescriptionsInMetafilesAreDrawn)
{
    const QString description =
        QStringLiteral("Нодиплан") + QChar(0) + QStringLiteral("План этажа");
    const QByteArray dib = blueDibHeader() + blueDibPixels();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool blue; // the middle is the bitmap's blue, else the rectangle's red
    };
    const Case cases[] = {
        {"described.emf", makeEmf(description), false},
        {"bitmap.emf", makeEmf(QString(), stretchDibits(blueDibHeader(), blueDibPixels())), true},
        {"described bitmap.emf",
         makeEmf(description, stretchDibits(blueDibHeader(), blueDibPixels())), true},
        // The pattern brush is made and selected after the rectangle is drawn.
        {"pattern.wmf", makeWmf(true, false, patternBrush(dib)), false},
        {"lines, text and gradient.emf", makeEmf(QString(), polyline16() + textW() + gradient()),
         false},
    };
    for (const Case& c : cases) {
        QImage bitmap;
        QString error;
        ASSERT_TRUE(
            LoadPictureByExtension(write(QString::fromUtf8(c.name), c.bytes), bitmap, &error))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(bitmap.size(), QSize(96, 48)) << c.name;
        const QRgb middle = bitmap.pixel(48, 24);
        EXPECT_TRUE(c.blue ? qBlue(middle) > 200 && qRed(middle) < 60 : isRed(middle))
            << c.name << ": " << QColor(middle).name().toStdString();
        EXPECT_TRUE(isWhite(bitmap.pixel(4, 4))) << c.name;
    }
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

// A pipe named as a picture (or a picture's copy) is refused at once: opened, it would hold the
// window until something wrote to it.
TEST_F(Pictures, APipeIsNoPicture)
{
    for (const char* name : {"pipe.jpg", "pipe.bmp", "pipe.wmf"}) {
        const QString pipe = path(QString::fromLatin1(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << name;
        // Should a read block after all, a writer that comes and goes ends it (with end of file),
        // so that the test fails rather than hangs.
        std::atomic<bool> done = false;
        std::atomic<bool> released = false;
        std::thread release([&] {
            for (int i = 0; !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (i < 100 || done)
                    continue;
                released = true;
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        QImage bitmap(3, 3, QImage::Format_RGB32);
        QString error;
        const bool loaded = LoadPictureByExtension(pipe, bitmap, &error);
        QString copyError;
        const QString copy = copyToNewStampName(pipe, dir(), QStringLiteral(".jpg"), &copyError);
        done = true;
        release.join();
        EXPECT_FALSE(released) << name << ": the load waited for a writer";
        EXPECT_FALSE(loaded) << name;
        EXPECT_TRUE(bitmap.isNull()) << name;
        EXPECT_TRUE(error.contains(QStringLiteral("не является обычным файлом")))
            << error.toStdString();
        EXPECT_TRUE(copy.isEmpty()) << name;
        EXPECT_TRUE(copyError.contains(QStringLiteral("не является обычным файлом")))
            << copyError.toStdString();
        QFile::remove(pipe);
    }
}

// Files that made the metafile players read past their buffer or allocate gigabytes are refused by
// the checks made before a player sees them (the reason names the field at fault), the bitmap is
// dropped, and loading goes on with the next file.
TEST_F(Pictures, HostileMetafilesAreRefusedBeforeThePlayers)
{
    // The header names a description at the end of the file, with no characters.
    const QByteArray descriptionAtEnd = QByteArray::fromHex(
        "010000005800000000000000000000005f0000002f0000000000000000000000ec090000f604000020454d46"
        "00000100a8000000050000000200000000000000a80000000000000000040000000300000f010000cb000000"
        "27000000180000000100000000000000ff00000000000000250000000c000000010000002b00000018000000"
        "100000000c00000050000000240000000e00000014000000000000001000000014000000");
    // The header's largest record is 2^31 words.
    const QByteArray hugeLargestRecord =
        QByteArray::fromHex("010009000003110000000100ffffff7f0000050000000c0230006000030000000000");
    // A pattern brush record without its bitmap.
    const QByteArray brushWithoutBitmap = QByteArray::fromHex(
        "d7cdc69a00000000000060fa2ffd5b0500000000c1550100090000033c0000000200080000000000050000000b"
        "02000000000500000042010000a005030000000000");
    ASSERT_EQ(descriptionAtEnd.size(), 168);
    ASSERT_EQ(hugeLargestRecord.size(), 34);
    ASSERT_EQ(brushWithoutBitmap.size(), 66);

    const QString description = QStringLiteral("План");
    QByteArray descriptionTooLong = makeEmf(description);
    qToLittleEndian<quint32>(1000, descriptionTooLong.data() + 60);
    QByteArray smallLargestRecord = makeWmf(true);
    qToLittleEndian<quint32>(3, smallLargestRecord.data() + 22 + 12);

    const QByteArray header = blueDibHeader(), pixels = blueDibPixels();
    QByteArray bitsOutside = makeEmf(QString(), stretchDibits(header, pixels));
    // The pixels' offset, in the bitmap record after the header and three records of 60 bytes.
    qToLittleEndian<quint32>(4000, bitsOutside.data() + 88 + 60 + 56);
    Bytes polypolygon16; // one polygon of 5 points, 2 points given
    polypolygon16.u32(91).u32(44).i32(86).i32(38).i32(95).i32(47).u32(1).u32(2).u32(5);
    polypolygon16.i16(88).i16(40).i16(94).i16(46);
    Bytes shortRectangle;
    shortRectangle.u32(43).u32(16).i32(86).i32(38);
    Bytes clipRegion; // region data of 32 bytes that claims 10 rectangles
    clipRegion.u32(75).u32(48).u32(32).u32(5).u32(32).u32(1).u32(10).u32(160);
    clipRegion.i32(0).i32(0).i32(10).i32(10);
    Bytes emfPlusComment; // an EMF+ record of 1000 bytes in a comment of 16
    emfPlusComment.u32(70).u32(28).u32(16).u32(0x2B464D45).u16(0x4008).u16(0).u32(1000).u32(0);
    Bytes wmfSelect9, twoMoreBrushes, wmfPolygon500, wmfText300;
    wmfSelect9.u32(4).u16(0x012D).u16(9);
    for (int i = 0; i < 2; ++i)
        twoMoreBrushes.u32(7).u16(0x02FC).u16(0).u32(Red).u16(0);
    wmfPolygon500.u32(8).u16(0x0324).u16(500).i16(0).i16(0).i16(10).i16(10);
    wmfText300.u32(7).u16(0x0521).u16(300).append("ab").i16(0).i16(0);

    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"description at the end.emf", descriptionAtEnd, "описание"},
        {"description longer than the header.emf", descriptionTooLong, "описание"},
        {"largest record 2^31 words.wmf", hugeLargestRecord, "наибольшая запись"},
        {"largest record too small.wmf", smallLargestRecord, "наибольшая запись"},
        {"pattern brush without bitmap.wmf", brushWithoutBitmap, "0x0142"},
        {"pattern brush without pixels.wmf",
         makeWmf(true, false, patternBrush(header + pixels.left(10))), "точки рисунка"},
        {"pattern brush 30000 x 30000.wmf",
         makeWmf(true, false, patternBrush(blueDibHeader(30000, 30000) + pixels)), "велик"},
        {"pattern brush colour table beyond.wmf",
         makeWmf(true, false, patternBrush(blueDibHeader(2, 2, 1000) + pixels)), "таблица цветов"},
        {"pattern brush header cut.wmf", makeWmf(true, false, patternBrush(header.left(30))),
         "заголовок рисунка"},
        {"bitmap pixels short.emf", makeEmf(QString(), stretchDibits(header, pixels.left(12))),
         "точки рисунка"},
        {"bitmap pixels outside.emf", bitsOutside, "выходит за запись"},
        {"bitmap header outside.emf", makeEmf(QString(), stretchDibits(header, pixels, 400)),
         "выходит за запись"},
        {"bitmap 0 x 2.emf", makeEmf(QString(), stretchDibits(blueDibHeader(0, 2), pixels)),
         "нет размера"},
        {"polyline of 1000 points.emf", makeEmf(QString(), polyline16(1000)), "число точек"},
        {"polypolygon counts beyond.emf", makeEmf(QString(), polypolygon16.data), "число точек"},
        {"text of 100 characters.emf", makeEmf(QString(), textW(100)), "текст"},
        {"gradient vertex 3.emf", makeEmf(QString(), gradient(3)), "вершин"},
        {"rectangle of 16 bytes.emf", makeEmf(QString(), shortRectangle.data),
         "короче своих полей"},
        {"brush handle 5.emf", makeEmf(QString(), handleRecord(39, 5)), "вне таблицы"},
        {"select handle 7.emf", makeEmf(QString(), handleRecord(37, 7)), "вне таблицы"},
        {"clip region beyond.emf", makeEmf(QString(), clipRegion.data), "область"},
        {"emf plus record beyond.emf", makeEmf(QString(), emfPlusComment.data), "EMF+"},
        {"select object 9.wmf", makeWmf(true, false, wmfSelect9.data), "вне таблицы"},
        {"more objects than declared.wmf", makeWmf(true, false, twoMoreBrushes.data),
         "объектов больше"},
        {"polygon of 500 points.wmf", makeWmf(true, false, wmfPolygon500.data), "число точек"},
        {"text of 300 characters.wmf", makeWmf(true, false, wmfText300.data), "текст"},
    };
    for (const Case& c : cases) {
        QImage bitmap(3, 3, QImage::Format_RGB32);
        QString error;
        EXPECT_FALSE(
            LoadPictureByExtension(write(QString::fromUtf8(c.name), c.bytes), bitmap, &error))
            << c.name;
        EXPECT_TRUE(bitmap.isNull()) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.name)) &&
                    error.contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << error.toStdString();
    }
}
