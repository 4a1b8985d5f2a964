#include "Metafile.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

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

constexpr double kPixelsPerInch = 96.0;
// Larger pictures than these are refused rather than allocated: the limit of images that Qt's own
// image readers allocate (256 MB), and QImage's own limit of a side.
constexpr qint64 kMaxPixels = 256 * 1024 * 1024 / 4;
constexpr int kMaxSide = 32767;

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

// Walks the records of an EMF: each at least 8 bytes, a multiple of 4, inside the file; the
// first is the header and the walk ends at the end-of-file record.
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
        first = false;
        if (type == kEmrEof)
            return true;
        at += size;
    }
    *why = QStringLiteral("файл оборван");
    return false;
}

// Walks the records of a WMF: sizes in 16-bit words, at least 3, inside the file; the walk ends
// at the end-of-file record.
bool checkWindowsRecords(const QByteArray& b, qsizetype headerAt, QString* why)
{
    qsizetype at = headerAt + kWmfHeaderSize;
    while (at + 6 <= b.size()) {
        const quint32 words = u32(b, at);
        const quint16 function = u16(b, at + 4);
        if (words < 3 || words > quint32((b.size() - at) / 2)) {
            *why = QStringLiteral("повреждена запись по смещению %1").arg(at);
            return false;
        }
        if (function == kMetaEof)
            return true;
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

QByteArray enhancedToSvg(const QByteArray& bytes, QSize size, QString* why)
{
    QByteArray contents = bytes; // the library wants a writable buffer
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
    if (!ok || svg.isEmpty()) {
        *why = QStringLiteral("не удалось разобрать записи");
        return QByteArray();
    }
    return svg;
}

QByteArray windowsToSvg(const QByteArray& bytes, QSize size, QString* why)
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
        *why = QStringLiteral("не удалось запустить чтение метафайлов");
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
    if (!ok || svg.isEmpty())
        *why = QStringLiteral("не удалось разобрать записи");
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

bool render(const QByteArray& bytes, QImage& image, QString* error)
{
    QString why;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Не удалось нарисовать метафайл: %1").arg(reason);
        return false;
    };
    const Kind kind = kindOf(bytes);
    if (kind == Kind::None)
        return fail(QStringLiteral("это не метафайл"));
    const bool recordsOk = kind == Kind::Enhanced
                               ? checkEnhancedRecords(bytes, &why)
                               : checkWindowsRecords(bytes, wmfHeaderAt(bytes), &why);
    if (!recordsOk)
        return fail(why);
    const QSize size = pictureSize(bytes);
    if (size.isEmpty())
        return fail(QStringLiteral("в заголовке нет размера рисунка"));
    if (size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return fail(
            QStringLiteral("рисунок слишком велик (%1 x %2)").arg(size.width()).arg(size.height()));

    const QByteArray svg =
        kind == Kind::Enhanced ? enhancedToSvg(bytes, size, &why) : windowsToSvg(bytes, size, &why);
    if (svg.isEmpty())
        return fail(why);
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
