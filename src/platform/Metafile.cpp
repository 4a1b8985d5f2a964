#include "Metafile.h"

#include "IsolatedCall.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace Metafile {

namespace {

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmrEof = 14;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr int kEmfHeaderMinSize = 88;

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableSize = 22;
constexpr int kWmfHeaderSize = 18;
constexpr quint16 kMetaEof = 0x0000;
constexpr quint16 kMetaSetWindowOrg = 0x020B;
constexpr quint16 kMetaSetWindowExt = 0x020C;

constexpr quint16 kMetaBitBlt = 0x0922;
constexpr quint16 kMetaStretchBlt = 0x0B23;
constexpr quint16 kMetaDibBitBlt = 0x0940;
constexpr quint16 kMetaDibStretchBlt = 0x0B41;
constexpr quint16 kMetaStretchDib = 0x0F43;
constexpr quint16 kMetaSetDibToDev = 0x0D33;
constexpr quint16 kMetaDibCreatePatternBrush = 0x0142;
constexpr quint16 kMetaCreatePatternBrush = 0x01F9;

constexpr double kPixelsPerInch = 96.0;
// Larger pictures than these are refused rather than allocated: the limit of images that Qt's own
// image readers allocate (256 MB), and QImage's own limit of a side.
constexpr qint64 kMaxPixels = 256 * 1024 * 1024 / 4;
constexpr int kMaxSide = 32767;
// The SVG made of a metafile is taken up to this size: some dozens of bytes for each record.
constexpr qint64 kSvgBaseBytes = 16 * 1024 * 1024;
constexpr qint64 kSvgBytesPerByte = 32;

quint16 u16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
qint16 i16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<qint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qint32 i32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

int toPixels(double units, double unitsPerInch)
{
    return int(std::lround(std::fabs(units) * kPixelsPerInch / unitsPerInch));
}

bool isEnhanced(const QByteArray& b)
{
    return b.size() >= kEmfHeaderMinSize && u32(b, 0) == kEmrHeader && u32(b, 40) == kEmfSignature;
}

bool isPlaceable(const QByteArray& b)
{
    return b.size() >= kPlaceableSize && u32(b, 0) == kPlaceableKey;
}

// Offset of the standard WMF header, -1 when the bytes do not start with one.
qsizetype wmfHeaderAt(const QByteArray& b)
{
    const qsizetype at = isPlaceable(b) ? kPlaceableSize : 0;
    if (b.size() < at + kWmfHeaderSize)
        return -1;
    const quint16 type = u16(b, at);
    const quint16 headerWords = u16(b, at + 2);
    const quint16 version = u16(b, at + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return -1;
    return at;
}

// Device-independent bitmaps inside records. The players size their pixel buffers from the
// bitmap's header and read its colour table and pixels from where the header says they are, so
// every one of those must lie inside the record before a player sees it.
struct Area
{
    qsizetype at = 0;
    qsizetype size = 0;
};

constexpr quint32 kBiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5;

// `info`: the header and colour table; `bits`: the pixels, or nothing when they follow the colour
// table inside `info` (a packed bitmap). `paletteIndices`: the colour table holds 16-bit palette
// indices instead of colours.
bool checkDib(const QByteArray& b, Area info, std::optional<Area> bits, bool paletteIndices,
              QString* why)
{
    auto fail = [&](const QString& text) {
        *why = text;
        return false;
    };
    if (info.size < 12)
        return fail(QStringLiteral("в записи нет заголовка рисунка"));
    const quint32 headerSize = u32(b, info.at);
    qint64 width, height;
    quint16 bitCount;
    quint32 compression = kBiRgb, sizeImage = 0, coloursUsed = 0;
    qint64 entrySize = 4;
    if (headerSize == 12) { // the old core header
        width = u16(b, info.at + 4);
        height = u16(b, info.at + 6);
        bitCount = u16(b, info.at + 10);
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= quint32(info.size)) {
        width = i32(b, info.at + 4);
        height = i32(b, info.at + 8);
        bitCount = u16(b, info.at + 14);
        compression = u32(b, info.at + 16);
        sizeImage = u32(b, info.at + 20);
        coloursUsed = u32(b, info.at + 32);
    } else {
        return fail(QStringLiteral("повреждён заголовок рисунка"));
    }
    if (paletteIndices)
        entrySize = 2;
    height = std::abs(height);
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("у рисунка нет размера"));
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return fail(
            QStringLiteral("рисунок в записи слишком велик (%1 x %2)").arg(width).arg(height));
    const bool packedPixels = compression == kBiRgb || compression == BiBitfields;
    const bool validDepth =
        (compression == kBiRgb && (bitCount == 1 || bitCount == 4 || bitCount == 8 ||
                                   bitCount == 16 || bitCount == 24 || bitCount == 32)) ||
        (compression == BiRle8 && bitCount == 8) || (compression == BiRle4 && bitCount == 4) ||
        (compression == BiBitfields && (bitCount == 16 || bitCount == 32)) ||
        ((compression == BiJpeg || compression == BiPng) && headerSize >= 40);
    if (!validDepth)
        return fail(QStringLiteral("неизвестный вид рисунка (%1 бит, сжатие %2)")
                        .arg(bitCount)
                        .arg(compression));
    const qint64 masks = compression == BiBitfields && headerSize == 40 ? 12 : 0;
    const qint64 colours =
        coloursUsed != 0 ? qint64(coloursUsed) : (bitCount <= 8 ? qint64(1) << bitCount : 0);
    const qint64 tableEnd = qint64(headerSize) + masks + colours * entrySize;
    if (tableEnd > info.size)
        return fail(QStringLiteral("таблица цветов рисунка выходит за запись"));
    const Area pixels = bits ? *bits : Area{info.at + tableEnd, info.size - tableEnd};
    const qint64 needed =
        packedPixels ? (width * bitCount + 31) / 32 * 4 * height : std::max<qint64>(sizeImage, 1);
    if (needed > pixels.size)
        return fail(QStringLiteral("точки рисунка выходят за запись"));
    return true;
}

// A bitmap given in an EMF record by offsets and sizes (from the record's start) of its header
// and of its pixels; no bitmap when the header's size is 0.
bool checkEnhancedBitmap(const QByteArray& b, qsizetype record, quint32 recordSize,
                         qsizetype fieldsAt, bool paletteIndices, QString* why)
{
    if (fieldsAt + 16 > qsizetype(recordSize)) {
        *why = QStringLiteral("запись с рисунком короче своих полей");
        return false;
    }
    const quint32 offInfo = u32(b, record + fieldsAt), sizeInfo = u32(b, record + fieldsAt + 4);
    const quint32 offBits = u32(b, record + fieldsAt + 8),
                  sizeBits = u32(b, record + fieldsAt + 12);
    if (sizeInfo == 0)
        return true;
    auto inside = [&](quint32 off, quint32 size) {
        return off >= 8 && off <= recordSize && size <= recordSize - off;
    };
    if (!inside(offInfo, sizeInfo) || !inside(offBits, sizeBits)) {
        *why = QStringLiteral("рисунок выходит за запись");
        return false;
    }
    return checkDib(b, Area{record + offInfo, sizeInfo}, Area{record + offBits, sizeBits},
                    paletteIndices, why);
}

// EMR_HEADER: the description (16-bit characters, their count and offset in the header) must
// lie in the header record after its fixed part. The player is never given it (see
// enhancedToSvg()), but a header that points elsewhere is damaged.
bool checkEnhancedHeader(const QByteArray& b, quint32 headerSize, QString* why)
{
    const quint32 chars = u32(b, 60), off = u32(b, 64);
    if (off == 0 && chars == 0)
        return true;
    const bool ok = off >= quint32(kEmfHeaderMinSize) && off % 2 == 0 && chars > 0 &&
                    off <= headerSize && chars <= (headerSize - off) / 2;
    if (!ok)
        *why = QStringLiteral("описание рисунка выходит за заголовок");
    return ok;
}

// Where the records of an EMF that carry bitmaps keep the fields of their bitmaps (offset and
// size of header, offset and size of pixels), and where their colour usage is.
struct EnhancedBitmapRecord
{
    quint32 type;
    qsizetype fields;
    qsizetype usage;
    qsizetype maskFields; // 0: no mask bitmap
    qsizetype maskUsage;
};
constexpr EnhancedBitmapRecord kEnhancedBitmapRecords[] = {
    {76, 84, 80, 0, 0},     // EMR_BITBLT
    {77, 84, 80, 0, 0},     // EMR_STRETCHBLT
    {78, 84, 80, 112, 108}, // EMR_MASKBLT
    {79, 96, 92, 124, 120}, // EMR_PLGBLT
    {80, 48, 64, 0, 0},     // EMR_SETDIBITSTODEVICE
    {81, 48, 64, 0, 0},     // EMR_STRETCHDIBITS
    {93, 16, 12, 0, 0},     // EMR_CREATEMONOBRUSH
    {94, 16, 12, 0, 0},     // EMR_CREATEDIBPATTERNBRUSHPT
    {95, 12, 0, 0, 0},      // EMR_EXTCREATEPEN
    {114, 84, 80, 0, 0},    // EMR_ALPHABLEND
    {116, 84, 80, 0, 0},    // EMR_TRANSPARENTBLT
};

// The fixed part of each EMF record that the player draws: it reads those fields whatever the
// record's size says.
struct RecordSize
{
    quint32 type;
    quint32 size;
};
constexpr RecordSize kEnhancedFixedSizes[] = {
    {2, 28},   {3, 28},    {4, 28},   {5, 28},    {6, 28},   {7, 32},    {8, 32},   {9, 16},
    {10, 16},  {11, 16},   {12, 16},  {13, 16},   {14, 20},  {15, 20},   {16, 12},  {17, 12},
    {18, 12},  {19, 12},   {20, 12},  {21, 12},   {22, 12},  {23, 32},   {24, 12},  {25, 12},
    {26, 16},  {27, 16},   {29, 24},  {30, 24},   {31, 24},  {32, 24},   {34, 12},  {35, 32},
    {36, 36},  {37, 12},   {38, 28},  {39, 24},   {40, 12},  {41, 28},   {42, 24},  {43, 24},
    {44, 32},  {45, 40},   {46, 40},  {47, 40},   {48, 12},  {49, 16},   {50, 20},  {51, 16},
    {53, 24},  {54, 16},   {55, 40},  {56, 28},   {57, 12},  {58, 12},   {62, 24},  {63, 24},
    {64, 24},  {67, 12},   {70, 12},  {71, 32},   {72, 40},  {73, 28},   {74, 28},  {75, 16},
    {76, 100}, {77, 108},  {78, 128}, {79, 140},  {80, 76},  {81, 80},   {82, 104}, {83, 60},
    {84, 60},  {85, 28},   {86, 28},  {87, 28},   {88, 28},  {89, 28},   {90, 32},  {91, 32},
    {92, 28},  {93, 32},   {94, 32},  {95, 52},   {98, 12},  {99, 340},  {100, 12}, {101, 12},
    {108, 36}, {114, 108}, {115, 12}, {116, 108}, {118, 36}, {122, 600},
};

// Records that make a graphics object in the handle table (index at offset 8), and records that
// name one.
constexpr quint32 kEnhancedCreatingRecords[] = {38, 39, 49, 82, 93, 94, 95, 99, 122};
constexpr quint32 kEnhancedNamingRecords[] = {37, 40, 48, 50, 51};
constexpr quint32 kStockObject = 0x80000000;

// Text of EMR_EXTTEXTOUTA/W from its EMRTEXT at offset 36: the characters and their spacing
// must lie in the record.
bool checkEnhancedText(const QByteArray& b, qsizetype at, quint32 size, int charBytes)
{
    const quint64 chars = u32(b, at + 44), offString = u32(b, at + 48), options = u32(b, at + 52);
    const quint32 noRect = 0x100, spacingPairs = 0x2000;
    // The rectangle before the spacing offset is left out with ETO_NO_RECT.
    const qsizetype dxAt = (options & noRect) ? 56 : 72;
    if (size < quint32(dxAt + 4))
        return false;
    const quint64 offDx = u32(b, at + dxAt);
    if (chars == 0)
        return true;
    if (offString < 8 || offString + chars * quint64(charBytes) > size)
        return false;
    return offDx == 0 || offDx + chars * ((options & spacingPairs) ? 8 : 4) <= size;
}

// Region data (a 32-byte header, then rectangles of 16 bytes) of `bytes` bytes at `dataAt`.
bool checkRegionData(const QByteArray& b, qsizetype dataAt, quint64 bytes)
{
    if (bytes == 0)
        return true;
    return bytes >= 32 && 32 + quint64(u32(b, dataAt + 8)) * 16 <= bytes;
}

// EMF+ records inside a comment: each at least 12 bytes, a multiple of 4, inside the comment,
// its data inside the record.
bool checkEmfPlus(const QByteArray& b, qsizetype from, qsizetype end)
{
    for (qsizetype at = from; at < end;) {
        if (end - at < 12)
            return false;
        const quint32 size = u32(b, at + 4), dataSize = u32(b, at + 8);
        if (size < 12 || size % 4 != 0 || size > quint64(end - at) || dataSize > size - 12)
            return false;
        at += size;
    }
    return true;
}

// One record of an EMF against what the player reads of it: its fixed fields, the counts of its
// points, characters, palette entries, region rectangles and gradient vertices, the handles it
// makes or names (the player's table has `handles` + 1 places), EMF+ records in comments, and
// its bitmaps.
bool checkEnhancedRecord(const QByteArray& b, qsizetype at, quint32 type, quint32 size,
                         quint32 handles, QString* why)
{
    auto fail = [&](const QString& text) {
        *why = text;
        return false;
    };
    for (const RecordSize& r : kEnhancedFixedSizes)
        if (r.type == type && size < r.size)
            return fail(QStringLiteral("запись короче своих полей"));
    auto fits = [&](quint64 bytes) { return bytes <= size; };
    const QString countsBeyond = QStringLiteral("число точек выходит за запись");
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: // POLYBEZIER ... POLYLINETO
        if (!fits(28 + quint64(u32(b, at + 24)) * 8))
            return fail(countsBeyond);
        break;
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: // the same with 16-bit points
        if (!fits(28 + quint64(u32(b, at + 24)) * 4))
            return fail(countsBeyond);
        break;
    case 56: // POLYDRAW: points, then a type byte each
        if (!fits(28 + quint64(u32(b, at + 24)) * 9))
            return fail(countsBeyond);
        break;
    case 92: // POLYDRAW16
        if (!fits(28 + quint64(u32(b, at + 24)) * 5))
            return fail(countsBeyond);
        break;
    case 7:
    case 8:
    case 90:
    case 91: { // POLYPOLYLINE, POLYPOLYGON, and with 16-bit points
        const quint64 polys = u32(b, at + 24), points = u32(b, at + 28);
        const quint64 pointBytes = type < 90 ? 8 : 4;
        if (!fits(32 + polys * 4 + points * pointBytes))
            return fail(countsBeyond);
        quint64 sum = 0;
        for (quint64 i = 0; i < polys; ++i)
            sum += u32(b, at + 32 + qsizetype(i) * 4);
        if (sum > points)
            return fail(countsBeyond);
        break;
    }
    case 49: // CREATEPALETTE
        if (!fits(16 + quint64(u16(b, at + 14)) * 4))
            return fail(QStringLiteral("палитра выходит за запись"));
        break;
    case 50: // SETPALETTEENTRIES
        if (!fits(20 + quint64(u32(b, at + 16)) * 4))
            return fail(QStringLiteral("палитра выходит за запись"));
        break;
    case 70: { // COMMENT, EMF+ records in it
        const quint64 bytes = u32(b, at + 8);
        if (!fits(12 + bytes))
            return fail(QStringLiteral("комментарий выходит за запись"));
        if (bytes >= 4 && u32(b, at + 12) == 0x2B464D45 &&
            !checkEmfPlus(b, at + 16, at + 12 + qsizetype(bytes)))
            return fail(QStringLiteral("повреждена запись EMF+"));
        break;
    }
    case 71:
    case 72:
    case 73:
    case 74:
    case 75: { // FILLRGN ... EXTSELECTCLIPRGN
        const qsizetype sizeAt = type == 75 ? 8 : 24;
        const qsizetype dataAt = type == 75 ? 16 : type == 71 ? 32 : type == 72 ? 40 : 28;
        const quint64 bytes = u32(b, at + sizeAt);
        if (!fits(dataAt + bytes) || !checkRegionData(b, at + dataAt, bytes))
            return fail(QStringLiteral("область выходит за запись"));
        break;
    }
    case 83:
    case 84: // EXTTEXTOUTA, EXTTEXTOUTW
        if (!checkEnhancedText(b, at, size, type == 83 ? 1 : 2))
            return fail(QStringLiteral("текст выходит за запись"));
        break;
    case 108: { // SMALLTEXTOUT
        const quint64 chars = u32(b, at + 16), options = u32(b, at + 20);
        const quint32 noRect = 0x100, smallChars = 0x200;
        if (!fits(36 + ((options & noRect) ? 0 : 16) + chars * ((options & smallChars) ? 1 : 2)))
            return fail(QStringLiteral("текст выходит за запись"));
        break;
    }
    case 95: // EXTCREATEPEN: its style entries
        if (!fits(52 + quint64(u32(b, at + 48)) * 4))
            return fail(QStringLiteral("перо выходит за запись"));
        break;
    case 118: { // GRADIENTFILL: vertices, then rectangles or triangles of vertex indices
        const quint64 vertices = u32(b, at + 24), shapes = u32(b, at + 28);
        const quint32 mode = u32(b, at + 32);
        const quint64 indices = mode == 2 ? 3 : 2;
        if (!fits(36 + vertices * 16 + shapes * indices * 4))
            return fail(QStringLiteral("заливка выходит за запись"));
        const qsizetype first = at + 36 + qsizetype(vertices) * 16;
        for (quint64 i = 0; i < shapes * indices; ++i)
            if (u32(b, first + qsizetype(i) * 4) >= vertices)
                return fail(QStringLiteral("заливка ссылается на несуществующую вершину"));
        break;
    }
    default:
        break;
    }
    const quint32* created =
        std::find(std::begin(kEnhancedCreatingRecords), std::end(kEnhancedCreatingRecords), type);
    if (created != std::end(kEnhancedCreatingRecords)) {
        const quint32 handle = u32(b, at + 8);
        if (handle == 0 || handle > handles)
            return fail(QStringLiteral("объект %1 вне таблицы из %2").arg(handle).arg(handles));
    }
    const quint32* named =
        std::find(std::begin(kEnhancedNamingRecords), std::end(kEnhancedNamingRecords), type);
    // FILLRGN and FRAMERGN name their brush after the bounds and the region's size.
    const qsizetype nameAt = named != std::end(kEnhancedNamingRecords) ? 8
                             : type == 71 || type == 72                ? 28
                                                                       : 0;
    if (nameAt) {
        const quint32 handle = u32(b, at + nameAt);
        if (!(handle & kStockObject) && handle > handles)
            return fail(QStringLiteral("объект %1 вне таблицы из %2").arg(handle).arg(handles));
    }

    for (const EnhancedBitmapRecord& r : kEnhancedBitmapRecords) {
        if (r.type != type)
            continue;
        auto usage = [&](qsizetype field) {
            return field != 0 && field + 4 <= qsizetype(size) && u32(b, at + field) == 1;
        };
        if (!checkEnhancedBitmap(b, at, size, r.fields, usage(r.usage), why))
            return false;
        if (r.maskFields &&
            !checkEnhancedBitmap(b, at, size, r.maskFields, usage(r.maskUsage), why))
            return false;
    }
    return true;
}

// Walks the records of an EMF: each at least 8 bytes, a multiple of 4, inside the file; the
// first is the header and the walk ends at the end-of-file record. The header's description and
// the bitmaps of the records that carry them are checked too.
bool checkEnhancedRecords(const QByteArray& b, QString* why)
{
    qsizetype at = 0;
    bool first = true;
    while (at + 8 <= b.size()) {
        const quint32 type = u32(b, at);
        const quint32 size = u32(b, at + 4);
        if (size < 8 || size % 4 != 0 || size > quint32(b.size() - at)) {
            *why = QStringLiteral("повреждена запись по смещению %1").arg(at);
            return false;
        }
        if (first && (type != kEmrHeader || size < quint32(kEmfHeaderMinSize))) {
            *why = QStringLiteral("повреждён заголовок");
            return false;
        }
        if (first && !checkEnhancedHeader(b, size, why))
            return false;
        if (!first && type == kEmrHeader) {
            *why = QStringLiteral("второй заголовок по смещению %1").arg(at);
            return false;
        }
        QString recordWhy;
        if (!checkEnhancedRecord(b, at, type, size, u16(b, 56), &recordWhy)) {
            *why = QStringLiteral("запись по смещению %1: %2").arg(at).arg(recordWhy);
            return false;
        }
        first = false;
        if (type == kEmrEof)
            return true;
        at += size;
    }
    *why = QStringLiteral("файл оборван");
    return false;
}

// The old device-dependent bitmap of WMF records (BITMAP16): type, width, height, bytes per
// line, planes and bits per pixel (10 bytes), then `gap` bytes, then the lines.
bool checkOldBitmap(const QByteArray& b, qsizetype at, qsizetype end, qsizetype gap, QString* why)
{
    if (at + 10 > end) {
        *why = QStringLiteral("в записи нет заголовка рисунка");
        return false;
    }
    const qint64 width = i16(b, at + 2), height = i16(b, at + 4), lineBytes = i16(b, at + 6);
    const qint64 planes = quint8(b.at(at + 8)), bits = quint8(b.at(at + 9));
    if (width <= 0 || height <= 0 || planes == 0 || bits == 0 || lineBytes <= 0 ||
        lineBytes * 8 < width * bits) {
        *why = QStringLiteral("повреждён заголовок рисунка");
        return false;
    }
    if (lineBytes * height * planes > end - (at + 10 + gap)) {
        *why = QStringLiteral("точки рисунка выходят за запись");
        return false;
    }
    return true;
}

// The bitmap of a WMF record, by its function; records of the blit functions may come without
// one (their size then tells so).
bool checkWindowsRecord(const QByteArray& b, qsizetype at, quint32 words, quint16 function,
                        QString* why)
{
    const qsizetype end = at + qsizetype(words) * 2;
    auto dib = [&](qsizetype offset, bool paletteIndices) {
        if (at + offset > end) {
            *why = QStringLiteral("запись короче своих полей");
            return false;
        }
        return checkDib(b, Area{at + offset, end - (at + offset)}, std::nullopt, paletteIndices,
                        why);
    };
    auto usage = [&](qsizetype offset) {
        return at + offset + 2 <= end && u16(b, at + offset) == 1;
    };
    const quint32 withoutBitmap = quint32(function >> 8) + 3;
    switch (function) {
    case kMetaDibCreatePatternBrush:
        if (words <= 5) {
            *why = QStringLiteral("кисть без рисунка");
            return false;
        }
        return dib(10, usage(8));
    case kMetaCreatePatternBrush:
        return checkOldBitmap(b, at + 6, end, 4 + 18, why);
    case kMetaDibBitBlt:
        return words == withoutBitmap || dib(22, false);
    case kMetaDibStretchBlt:
        return words == withoutBitmap || dib(26, false);
    case kMetaStretchDib:
        return dib(28, usage(10));
    case kMetaSetDibToDev:
        return dib(24, usage(6));
    case kMetaBitBlt:
        return words == withoutBitmap || checkOldBitmap(b, at + 22, end, 4, why);
    case kMetaStretchBlt:
        return words == withoutBitmap || checkOldBitmap(b, at + 26, end, 4, why);
    default:
        return true;
    }
}

// The object table of a WMF: the player keeps the header's number of places, and a record that
// makes an object takes the lowest free one.
class WindowsObjects
{
public:
    explicit WindowsObjects(int places) : m_used(std::size_t(places), false) {}

    // Checks the record's use of the table and its counts of points, characters and palette
    // entries against its size.
    bool check(const QByteArray& b, qsizetype at, quint32 words, quint16 function, QString* why)
    {
        auto fail = [&](const QString& text) {
            *why = text;
            return false;
        };
        const quint64 bytes = quint64(words) * 2;
        auto field = [&](qsizetype offset, quint16* value) {
            if (quint64(offset) + 2 > bytes)
                return false;
            *value = u16(b, at + offset);
            return true;
        };
        quint16 a = 0, c = 0;
        switch (function) {
        case 0x00F7: // CREATEPALETTE
        case 0x0037: // SETPALENTRIES
        case 0x0436: // ANIMATEPALETTE
            if (!field(8, &c) || 10 + quint64(c) * 4 > bytes)
                return fail(QStringLiteral("палитра выходит за запись"));
            break;
        case 0x0324: // POLYGON
        case 0x0325: // POLYLINE
            if (!field(6, &c) || 8 + quint64(c) * 4 > bytes)
                return fail(QStringLiteral("число точек выходит за запись"));
            break;
        case 0x0538: { // POLYPOLYGON
            if (!field(6, &c) || 8 + quint64(c) * 2 > bytes)
                return fail(QStringLiteral("число точек выходит за запись"));
            quint64 points = 0;
            for (quint16 i = 0; i < c; ++i)
                points += u16(b, at + 8 + 2 * i);
            if (8 + quint64(c) * 2 + points * 4 > bytes)
                return fail(QStringLiteral("число точек выходит за запись"));
            break;
        }
        case 0x0521: // TEXTOUT: length, text padded to a word, then y and x
            if (!field(6, &c) || 8 + (quint64(c) + 1) / 2 * 2 + 4 > bytes)
                return fail(QStringLiteral("текст выходит за запись"));
            break;
        case 0x0A32: { // EXTTEXTOUT: y, x, length, options, a rectangle when clipped or opaque
            if (!field(10, &c) || !field(12, &a))
                return fail(QStringLiteral("запись короче своих полей"));
            const quint64 rect = (a & 0x0006) ? 8 : 0;
            if (14 + rect + c > bytes)
                return fail(QStringLiteral("текст выходит за запись"));
            break;
        }
        default:
            break;
        }
        switch (function) {
        case 0x00F7:   // CREATEPALETTE
        case 0x01F9:   // CREATEPATTERNBRUSH
        case 0x02FA:   // CREATEPENINDIRECT
        case 0x02FB:   // CREATEFONTINDIRECT
        case 0x02FC:   // CREATEBRUSHINDIRECT
        case 0x0142:   // DIBCREATEPATTERNBRUSH
        case 0x06FF: { // CREATEREGION
            const auto free = std::find(m_used.begin(), m_used.end(), false);
            if (free == m_used.end())
                return fail(QStringLiteral("объектов больше, чем объявлено в заголовке (%1)")
                                .arg(m_used.size()));
            *free = true;
            break;
        }
        case 0x01F0: // DELETEOBJECT
            if (!field(6, &a) || a >= m_used.size())
                return fail(outside(a));
            m_used[a] = false;
            break;
        case 0x012D: // SELECTOBJECT
        case 0x0234: // SELECTPALETTE
        case 0x012C: // SELECTCLIPREGION
        case 0x012B: // PAINTREGION
        case 0x012A: // INVERTREGION
            if (!field(6, &a) || a >= m_used.size())
                return fail(outside(a));
            break;
        case 0x0228: // FILLREGION: region, brush
        case 0x0429: // FRAMEREGION: region, brush, height, width
            if (!field(6, &a) || !field(8, &c) || a >= m_used.size() || c >= m_used.size())
                return fail(outside(std::max(a, c)));
            break;
        default:
            break;
        }
        return true;
    }

private:
    QString outside(quint16 index) const
    {
        return QStringLiteral("объект %1 вне таблицы из %2").arg(index).arg(m_used.size());
    }
    std::vector<bool> m_used;
};

// Walks the records of a WMF: sizes in 16-bit words, at least 3, inside the file; the walk ends
// at the end-of-file record. The player allocates the header's largest record size for every
// record it reads, so that field must be no smaller than the largest record and fit in the file;
// the bitmaps of the records that carry them are checked too.
bool checkWindowsRecords(const QByteArray& b, qsizetype headerAt, QString* why)
{
    const quint32 maxRecord = u32(b, headerAt + 12);
    WindowsObjects objects(u16(b, headerAt + 10));
    quint32 largest = 0;
    qsizetype at = headerAt + kWmfHeaderSize;
    while (at + 6 <= b.size()) {
        const quint32 words = u32(b, at);
        const quint16 function = u16(b, at + 4);
        if (words < 3 || words > quint32((b.size() - at) / 2)) {
            *why = QStringLiteral("повреждена запись по смещению %1").arg(at);
            return false;
        }
        QString recordWhy;
        if (!checkWindowsRecord(b, at, words, function, &recordWhy) ||
            !objects.check(b, at, words, function, &recordWhy)) {
            *why = QStringLiteral("запись 0x%1 по смещению %2: %3")
                       .arg(function, 4, 16, QLatin1Char('0'))
                       .arg(at)
                       .arg(recordWhy);
            return false;
        }
        largest = std::max(largest, words);
        if (function == kMetaEof) {
            if (maxRecord < largest || maxRecord > quint32((b.size() - headerAt) / 2)) {
                *why = QStringLiteral("в заголовке наибольшая запись %1 слов, а в файле %2")
                           .arg(maxRecord)
                           .arg(largest);
                return false;
            }
            return true;
        }
        at += qsizetype(words) * 2;
    }
    *why = QStringLiteral("файл оборван");
    return false;
}

// The picture frame of a WMF. With the placeable header it is the header's box, in units of
// which `inch` make an inch; without it, the window (origin and extent), a unit a pixel.
// libwmf plays the records in its own device units (points from the window origin with the
// placeable header, logical units from it without) and maps the box it is given onto the SVG;
// `device` is the frame in those units, so that the whole frame, not only what is drawn in it,
// becomes the picture.
struct WindowsFrame
{
    bool valid = false;
    QSize pixels;
    wmfD_Rect device{};
};

WindowsFrame windowsFrame(const QByteArray& b)
{
    WindowsFrame frame;
    const qsizetype headerAt = wmfHeaderAt(b);
    if (headerAt < 0)
        return frame;
    // The window as the records first set it.
    double orgX = 0, orgY = 0, extX = 0, extY = 0;
    bool haveOrg = false, haveExt = false;
    qsizetype at = headerAt + kWmfHeaderSize;
    while (at + 6 <= b.size() && !(haveOrg && haveExt)) {
        const quint32 words = u32(b, at);
        const quint16 function = u16(b, at + 4);
        if (words < 3 || words > quint32((b.size() - at) / 2) || function == kMetaEof)
            break;
        if (words >= 5 && function == kMetaSetWindowOrg && !haveOrg) {
            orgY = i16(b, at + 6);
            orgX = i16(b, at + 8);
            haveOrg = true;
        } else if (words >= 5 && function == kMetaSetWindowExt && !haveExt) {
            extY = i16(b, at + 6);
            extX = i16(b, at + 8);
            haveExt = true;
        }
        at += qsizetype(words) * 2;
    }
    if (isPlaceable(b)) {
        const double inch = u16(b, 14);
        const double left = i16(b, 6), top = i16(b, 8), right = i16(b, 10), bottom = i16(b, 12);
        if (inch <= 0 || right == left || bottom == top)
            return frame;
        const double k = 72.0 / inch;
        frame.pixels = QSize(toPixels(right - left, inch), toPixels(bottom - top, inch));
        frame.device.TL = {float((std::min(left, right) - orgX) * k),
                           float((std::min(top, bottom) - orgY) * k)};
        frame.device.BR = {float((std::max(left, right) - orgX) * k),
                           float((std::max(top, bottom) - orgY) * k)};
    } else {
        if (!haveExt || extX == 0 || extY == 0)
            return frame;
        frame.pixels = QSize(int(std::fabs(extX)), int(std::fabs(extY)));
        frame.device.TL = {float(std::min(0.0, extX)), float(std::min(0.0, extY))};
        frame.device.BR = {float(std::max(0.0, extX)), float(std::max(0.0, extY))};
    }
    frame.valid = true;
    return frame;
}

// The conversions run in the child process that render() starts; empty: the library refused.
QByteArray enhancedToSvg(const QByteArray& bytes, QSize size)
{
    QByteArray contents = bytes; // the library wants a writable buffer
    // The library reads the description's second string past the description's stated length
    // and draws nothing from it: it is hidden from the library (the count and the offset zeroed).
    std::fill(contents.begin() + 60, contents.begin() + 68, '\0');
    generatorOptions options{};
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char* out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(contents.data(), size_t(contents.size()), &out, &outLength, &options);
    QByteArray svg;
    if (out) {
        svg = QByteArray(out, qsizetype(outLength));
        free(out);
    }
    return ok ? svg : QByteArray();
}

QByteArray windowsToSvg(const QByteArray& bytes, QSize size)
{
    QByteArray contents = bytes; // the library wants a writable buffer
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return QByteArray();
    }
    QByteArray svg;
    wmfD_Rect drawn{};
    bool ok = wmf_mem_open(api, reinterpret_cast<unsigned char*>(contents.data()),
                           long(contents.size())) == wmf_E_None &&
              wmf_scan(api, 0, &drawn) == wmf_E_None;
    if (ok) {
        wmfD_Rect bbox = windowsFrame(bytes).device;
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = bbox;
        device->width = unsigned(size.width());
        device->height = unsigned(size.height());
        device->flags |= WMF_SVG_INLINE_IMAGES;
        ok = device->out && wmf_play(api, 0, &bbox) == wmf_E_None;
        char* out = nullptr;
        unsigned long outLength = 0;
        if (device->out)
            wmf_stream_destroy(api, device->out, &out, &outLength);
        // The stream's memory belongs to the library instance and goes with it.
        if (ok && out)
            svg = QByteArray(out, qsizetype(outLength));
    }
    // The device layer copies the records' text bytes as they are, in the code page of the
    // system that made the file, and declares no encoding; the system's code page is 1251.
    const QByteArray declaration("<?xml version=\"1.0\"");
    if (svg.startsWith(declaration))
        svg.insert(declaration.size(), " encoding=\"windows-1251\"");
    wmf_api_destroy(api);
    return ok ? svg : QByteArray();
}

} // namespace

Kind kindOf(const QByteArray& bytes)
{
    if (isEnhanced(bytes))
        return Kind::Enhanced;
    if (wmfHeaderAt(bytes) >= 0)
        return Kind::Windows;
    return Kind::None;
}

QSize pictureSize(const QByteArray& b)
{
    switch (kindOf(b)) {
    case Kind::Enhanced: {
        // The frame, in hundredths of a millimetre.
        const double w = double(i32(b, 32)) - i32(b, 24);
        const double h = double(i32(b, 36)) - i32(b, 28);
        return QSize(toPixels(w, 2540.0), toPixels(h, 2540.0));
    }
    case Kind::Windows: {
        const WindowsFrame frame = windowsFrame(b);
        return frame.valid ? frame.pixels : QSize();
    }
    case Kind::None:
        break;
    }
    return QSize();
}

bool check(const QByteArray& bytes, QString* why)
{
    QString reason;
    bool ok = false;
    switch (kindOf(bytes)) {
    case Kind::None:
        reason = QStringLiteral("это не метафайл");
        break;
    case Kind::Enhanced:
        ok = checkEnhancedRecords(bytes, &reason);
        break;
    case Kind::Windows:
        ok = checkWindowsRecords(bytes, wmfHeaderAt(bytes), &reason);
        break;
    }
    if (why)
        *why = reason;
    return ok;
}

bool render(const QByteArray& bytes, QImage& image, QString* error)
{
    QString why;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Не удалось нарисовать метафайл: %1").arg(reason);
        return false;
    };
    const Kind kind = kindOf(bytes);
    if (!check(bytes, &why))
        return fail(why);
    const QSize size = pictureSize(bytes);
    if (size.isEmpty())
        return fail(QStringLiteral("в заголовке нет размера рисунка"));
    if (size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return fail(
            QStringLiteral("рисунок слишком велик (%1 x %2)").arg(size.width()).arg(size.height()));

    // The libraries run in a child process under limits: a fault left in them costs this
    // picture, never the program.
    IsolatedCall::Limits limits;
    limits.maxOutputBytes = kSvgBaseBytes + kSvgBytesPerByte * bytes.size();
    const IsolatedCall::Result converted = IsolatedCall::run(
        [&](QByteArray& svg) {
            svg = kind == Kind::Enhanced ? enhancedToSvg(bytes, size) : windowsToSvg(bytes, size);
            return !svg.isEmpty();
        },
        limits);
    if (converted.outcome != IsolatedCall::Outcome::Done)
        return fail(converted.outcome == IsolatedCall::Outcome::Refused
                        ? QStringLiteral("не удалось разобрать записи")
                        : IsolatedCall::describe(converted, limits));
    const QByteArray& svg = converted.output;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return fail(QStringLiteral("не удалось разобрать записи"));

    QImage drawn(size, QImage::Format_RGB32);
    if (drawn.isNull())
        return fail(QStringLiteral("не хватает памяти"));
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    image = drawn;
    return true;
}

} // namespace Metafile
