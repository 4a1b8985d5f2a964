/*
 * Loads the icon lists and plan pictures that nodes pick by their type's icon index, and collects
 * what could not be decoded as problem lines. The constructor decides once whether a state icon
 * list exists, by whether its file is in the program folder. Load then refills the large list, the
 * small list, the state list if there is one, and the pictures, and stops at the first hard
 * failure. Problems are cleared at the start of each Load, so they describe only the latest one.
 */
#include "untResLib.h"

#include "Paths.h"
#include "untAddrNode.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QObject>

#include <algorithm>

namespace nodiplan {

namespace {
const char* const kStateIconsFile = "AddStIcons.icl";
}

TResLib::TResLib()
    : m_large(std::make_unique<ImageList>(32, 32)), m_small(std::make_unique<ImageList>(16, 16))
{
    // Checked only here: a state icon file that appears later is never loaded, and one that
    // disappears makes every later Load fail.
    const QString state =
        Paths::resolveNoCase(Paths::programFolder(), QString::fromLatin1(kStateIconsFile));
    if (QFileInfo(state).isFile())
        m_state = std::make_unique<ImageList>(10, 10);
}

TResLib::~TResLib() = default;

bool TResLib::Load(QString* error)
{
    m_problems.clear();
    const QString templates = TAddrNode::TemplatesFolder();
    if (!LoadIcons(m_large.get(), Paths::resolveNoCase(templates, QStringLiteral("LargeIcons.icl")),
                   error))
        return false;
    if (!LoadIcons(m_small.get(), Paths::resolveNoCase(templates, QStringLiteral("SmallIcons.icl")),
                   error))
        return false;
    if (m_state && !LoadIcons(m_state.get(),
                              Paths::resolveNoCase(Paths::programFolder(),
                                                   QString::fromLatin1(kStateIconsFile)),
                              error))
        return false;
    return LoadPictures(templates, error);
}

bool TResLib::LoadIcons(ImageList* list, const QString& file, QString* error)
{
    if (!list) {
        if (error)
            *error = QStringLiteral("Нет списка изображений для загрузки %1").arg(file);
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QStringLiteral("Библиотека значков %1 не найдена").arg(file);
        return false;
    }
    // Icons that cannot be decoded do not fail the load; their count becomes one problem line per
    // file.
    int undecodable = 0;
    if (!list->loadIconLibrary(file, error, &undecodable))
        return false;
    if (undecodable > 0)
        m_problems.append(
            QObject::tr("%1: %2 icon(s) could not be decoded.").arg(file).arg(undecodable));
    return true;
}

bool TResLib::LoadPictures(const QString& folder, QString* error)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        if (error)
            *error = QStringLiteral("Папка рисунков %1 не найдена").arg(folder);
        return false;
    }
    QStringList names = dir.entryList({QStringLiteral("*.bmp")},
                                      QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    // Name order fixes each picture's index, whatever order the file system lists them in.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names that are equal apart from case are then ordered by code units, so the order is
        // total: "A.bmp" comes before "a.bmp" because 'A' (65) is below 'a' (97).
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // The pictures are cleared only after the folder was found, so a missing folder leaves the old
    // pictures in place.
    ClearPictures();
    for (const QString& name : names) {
        QImageReader reader(dir.filePath(name), "bmp");
        const QImage img = reader.read();
        if (img.isNull()) {
            m_problems.append(QObject::tr("The picture %1 cannot be read: %2")
                                  .arg(dir.filePath(name), reader.errorString()));
            m_pictures.append(QImage());
            continue;
        }
        m_pictures.append(MakeTransparentBitmap(img));
    }
    return true;
}

void TResLib::ClearPictures()
{
    m_pictures.clear();
}

const QImage* TResLib::Picture(int index) const
{
    // Null both for an index out of range and for an unreadable picture's empty place, so callers
    // need only one check.
    if (index < 0 || index >= m_pictures.size() || m_pictures[index].isNull())
        return nullptr;
    return &m_pictures[index];
}

QImage MakeTransparentBitmap(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    // OR-ing in full alpha makes the match ignore the alpha channel. With a bottom-left pixel of
    // 0xFFFF00FF, every pixel of colour FF00FF becomes 0 (fully transparent), whatever its alpha.
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return out;
}

} // namespace nodiplan
