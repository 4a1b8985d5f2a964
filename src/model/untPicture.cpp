#include "untPicture.h"

#include "Metafile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace nodiplan {

namespace {

// A pipe or a device would hold the read, and the window with it, until something writes to it:
// only a regular file (or one that is not there, which the readers report) is read.
bool readable(const QString& file, QString* why)
{
    const QFileInfo info(file);
    if (!info.exists() || info.isFile())
        return true;
    *why = QStringLiteral("не является обычным файлом");
    return false;
}

bool loadRaster(const QString& file, const char* format, QImage& image, QString* why)
{
    if (!readable(file, why))
        return false;
    // The format is given, not guessed: a ".jpg" file is read as JPEG whatever its content.
    QImageReader reader(file, format);
    reader.setDecideFormatFromContent(false);
    QImage loaded;
    if (!reader.read(&loaded)) {
        *why = reader.errorString();
        return false;
    }
    // A bitmap is drawn on (nodes are placed on a plan); palette and one-bit images cannot be.
    if (loaded.format() == QImage::Format_Indexed8 || loaded.format() == QImage::Format_Mono ||
        loaded.format() == QImage::Format_MonoLSB)
        loaded.convertTo(loaded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image = loaded;
    return true;
}

bool loadMetafile(const QString& file, QImage& image, QString* why)
{
    if (!readable(file, why))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *why = f.errorString();
        return false;
    }
    return Metafile::render(bytes, image, why);
}

} // namespace

bool LoadPictureByExtension(const QString& file, QImage& bitmap, QString* error)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    QString why;
    bool ok;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        ok = loadRaster(file, "JPEG", bitmap, &why);
    else if (ext == QLatin1String("bmp"))
        ok = loadRaster(file, "BMP", bitmap, &why);
    else if (ext == QLatin1String("emf") || ext == QLatin1String("wmf"))
        ok = loadMetafile(file, bitmap, &why);
    else {
        if (error)
            *error = QStringLiteral("Неизвестный формат рисунка: \"%1\"").arg(file);
        return false;
    }
    if (!ok) {
        bitmap = QImage();
        if (error)
            *error = QStringLiteral("Не удалось загрузить рисунок \"%1\": %2").arg(file, why);
    }
    return ok;
}

} // namespace nodiplan
