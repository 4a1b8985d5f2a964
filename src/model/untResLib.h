#pragma once

#include "ImageList.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace nodiplan {

// The icon library: the 32x32 and 16x16 icon lists of the tree, list and palette views, the
// optional 10x10 state icons that node drawing puts beside a node, and the plan pictures. A node
// picks icon i of each list and picture i by its type's icon index.
//
// The icons and pictures come with the project's templates ("tmpprjct/Templates/" in the program
// folder) and are reloaded with every project; the state icons come from "AddStIcons.icl" in the
// program folder, and only when that file was there when the library was made.
class TResLib
{
public:
    TResLib();
    ~TResLib();
    TResLib(const TResLib&) = delete;
    TResLib& operator=(const TResLib&) = delete;

    ImageList* LargeIcons() const { return m_large.get(); }
    ImageList* SmallIcons() const { return m_small.get(); }
    // None when "AddStIcons.icl" was missing at construction, for the whole run.
    ImageList* StateIcons() const { return m_state.get(); }

    // Reloads the icon lists and the pictures. False with an error text when an icon file or
    // the picture folder is missing or an icon file is damaged; a step that fails leaves the later
    // lists as they were. Problems that do not fail the load (a picture or an icon that cannot be
    // decoded, which keeps its place empty) are listed in Problems().
    bool Load(QString* error = nullptr);

    // Empties the list and fills it with every icon of the file, in index order. False, list
    // untouched, when the list is none or the file is missing or damaged.
    bool LoadIcons(ImageList* list, const QString& file, QString* error = nullptr);

    // Replaces the pictures with every ".bmp" of the folder (the extension in any case), in the
    // order of their names. Each picture is marked transparent: its bottom-left pixel's colour
    // shows what lies beneath. A file that cannot be read keeps its place as an empty picture, so
    // the later pictures keep their indexes, and is listed in Problems(). False, pictures
    // untouched, when the folder does not exist.
    bool LoadPictures(const QString& folder, QString* error = nullptr);

    void ClearPictures();

    int PictureCount() const { return int(m_pictures.size()); }
    // The picture at that index; none for an index outside the list or an empty place.
    const QImage* Picture(int index) const;

    // What the last load could not read, one line each (empty when all was read).
    QStringList Problems() const { return m_problems; }

private:
    std::unique_ptr<ImageList> m_large;
    std::unique_ptr<ImageList> m_small;
    std::unique_ptr<ImageList> m_state;
    QList<QImage> m_pictures;
    QStringList m_problems;
};

// A bitmap marked transparent the way the class library does it: every pixel of the colour of
// the bottom-left pixel becomes transparent.
QImage MakeTransparentBitmap(const QImage& bitmap);

} // namespace nodiplan
