#pragma once

// Loading of a floor plan's picture file into a bitmap, chosen by the file's extension.

#include <QImage>
#include <QString>

namespace nodiplan {

// Loads the picture by the file's extension, compared without regard to case: ".jpg" and ".jpeg"
// as JPEG, ".bmp" as a bitmap, ".emf" and ".wmf" as a metafile drawn at (0, 0) on a white bitmap
// of the metafile's size. Any other extension: false with the bitmap untouched. A file that cannot
// be loaded or drawn: false with an error text, and the bitmap dropped (null).
bool LoadPictureByExtension(const QString& file, QImage& bitmap, QString* error = nullptr);

} // namespace nodiplan
