#pragma once

// Drawing of Windows metafiles, the platform's vector picture files: enhanced metafiles (EMF) and
// Windows metafiles (WMF, with or without the placeable header). Linux has no metafile player, so
// each file is turned into SVG (libemf2svg for EMF, libwmf's SVG device layer for WMF) and the SVG
// is drawn with QtSvg. The kind is told by the file's content, not its name, as the platform's
// own metafile object does.
//
// Both libraries are C code that trusts its input. A file's structure is checked here before
// either of them sees it (records, header fields the libraries trust, every bitmap a record
// carries), so a damaged or hostile file is refused with an error text instead; and the
// conversion to SVG runs in a child process under limits of memory and time (IsolatedCall), so
// that a fault left in a library costs the picture, never the program.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace Metafile {

enum class Kind
{
    None,
    Enhanced,
    Windows
};

// The kind of metafile the bytes start with; None when they are neither.
Kind kindOf(const QByteArray& bytes);

// The size of the picture in pixels at 96 pixels per inch (the screen size a metafile is shown
// at); an empty size when the header does not give a usable one.
QSize pictureSize(const QByteArray& bytes);

// Whether the records and the header fields that the libraries trust lie within the bytes and
// are sound: what render() checks before a library sees the file. False with the reason.
bool check(const QByteArray& bytes, QString* why = nullptr);

// Draws the metafile at (0, 0) on a white image of the picture's size. False with an error text
// (the image untouched) when the bytes are no metafile, are damaged, or cannot be drawn.
bool render(const QByteArray& bytes, QImage& image, QString* error = nullptr);

} // namespace Metafile
