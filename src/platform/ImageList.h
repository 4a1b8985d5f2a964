#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// A list of images of one fixed size, as the class library's image lists are: every image added
// is scaled to the list's size. Images live as QImage so the lists work without a window system.
class ImageList
{
public:
    ImageList(int width, int height) : m_size(width, height) {}

    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    QSize size() const { return m_size; }
    int count() const { return int(m_images.size()); }
    // Every image, in index order.
    const QList<QImage>& images() const { return m_images; }

    // The image at that index; a null image for an index outside the list.
    QImage image(int index) const;
    // Adds an image scaled to the list's size (a null image keeps its place as a transparent
    // one); returns its index.
    int add(const QImage& image);
    void clear() { m_images.clear(); }

    // Empties the list and fills it with every icon of an icon library file, in index order.
    // An icon that cannot be decoded keeps its place, transparent, so later indexes keep their
    // meaning; undecodable counts them. False with an error text, list untouched, when the file
    // cannot be read or is damaged.
    bool loadIconLibrary(const QString& path, QString* error = nullptr, int* undecodable = nullptr);

private:
    QSize m_size;
    QList<QImage> m_images;
};

namespace IconImage {
// Decodes an ".ico" image with Qt's ICO reader, choosing among its images the one of the wanted
// size with the most colours, else the largest. A null image when nothing can be decoded.
QImage decode(const QByteArray& ico, const QSize& wanted);
} // namespace IconImage
