/*
 * Holds a list of images that are all converted to the list's m_size and to premultiplied ARGB32,
 * and fills that list from an icon library. loadIconLibrary gets one ".ico" per library icon from
 * IconLibrary, and IconImage::decode picks the frame that best fits m_size. An icon that cannot be
 * decoded still takes a transparent slot, so each index matches the library's icon order.
 */
#include "ImageList.h"

#include "IconLibrary.h"

#include <QBuffer>
#include <QImageReader>

QImage ImageList::image(int index) const
{
    // An index out of range gives a null image, not an error.
    if (index < 0 || index >= m_images.size())
        return {};
    return m_images[index];
}

int ImageList::add(const QImage& image)
{
    QImage scaled;
    // A null image is replaced by a transparent one of the list size, so the slot still counts.
    if (image.isNull()) {
        scaled = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
    } else if (image.size() == m_size) {
        scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        // The image is stretched to the list size without keeping its aspect ratio.
        scaled = image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    m_images.append(scaled);
    return int(m_images.size()) - 1;
}

bool ImageList::loadIconLibrary(const QString& path, QString* error, int* undecodable)
{
    QList<QByteArray> icons;
    if (!IconLibrary::readIconFile(path, &icons, error))
        return false;
    int bad = 0;
    // The list is cleared only after the file has been read, so a library that fails to load
    // leaves the old images in place.
    clear();
    for (const QByteArray& ico : icons) {
        const QImage img = IconImage::decode(ico, m_size);
        if (img.isNull())
            ++bad;
        // A failed decode still adds a slot (a transparent image), keeping indexes in library
        // order.
        add(img);
    }
    if (undecodable)
        *undecodable = bad;
    return true;
}

namespace IconImage {

QImage decode(const QByteArray& ico, const QSize& wanted)
{
    QBuffer buffer;
    buffer.setData(ico);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "ico");
    QImage best;
    bool bestExact = false;
    // At least one read is tried even when the reader reports no image count.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage img = reader.read();
        if (img.isNull())
            continue;
        const bool exact = img.size() == wanted;
        auto area = [](const QImage& m) { return qint64(m.width()) * m.height(); };
        // An exact size beats any other size. Between exact sizes the higher depth wins; otherwise
        // the larger area wins, then the higher depth. For example, with 32x32 wanted and frames
        // of 16x16 at depth 32 and 48x48 at depth 8, the 48x48 frame wins, and a 32x32 frame at
        // depth 4 would beat both.
        const bool better = best.isNull() || (exact && !bestExact) ||
                            (exact == bestExact &&
                             (exact ? img.depth() > best.depth()
                                    : area(img) > area(best) ||
                                          (area(img) == area(best) && img.depth() > best.depth())));
        if (better) {
            best = img;
            bestExact = exact;
        }
    }
    return best;
}

} // namespace IconImage
