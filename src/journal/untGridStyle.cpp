#include "untGridStyle.h"

#include "IniFile.h"
#include "Paths.h"

#include <QFileInfo>
#include <memory>

namespace nodilog {

const TSystemColors& StandardSystemColors()
{
    // As RGB (0xRRGGBB), by system colour index.
    static const TSystemColors colors{
        Rgb(0xC8, 0xC8, 0xC8), // scroll bar
        Rgb(0x00, 0x00, 0x00), // desktop
        Rgb(0x99, 0xB4, 0xD1), // active caption
        Rgb(0xBF, 0xCD, 0xDB), // inactive caption
        Rgb(0xF0, 0xF0, 0xF0), // menu
        Rgb(0xFF, 0xFF, 0xFF), // window
        Rgb(0x64, 0x64, 0x64), // window frame
        Rgb(0x00, 0x00, 0x00), // menu text
        Rgb(0x00, 0x00, 0x00), // window text
        Rgb(0x00, 0x00, 0x00), // caption text
        Rgb(0xB4, 0xB4, 0xB4), // active border
        Rgb(0xF4, 0xF7, 0xFC), // inactive border
        Rgb(0xAB, 0xAB, 0xAB), // application workspace
        Rgb(0x00, 0x78, 0xD7), // highlight
        Rgb(0xFF, 0xFF, 0xFF), // highlight text
        Rgb(0xF0, 0xF0, 0xF0), // button face
        Rgb(0xA0, 0xA0, 0xA0), // button shadow
        Rgb(0x6D, 0x6D, 0x6D), // grey text
        Rgb(0x00, 0x00, 0x00), // button text
        Rgb(0x00, 0x00, 0x00), // inactive caption text
        Rgb(0xFF, 0xFF, 0xFF), // button highlight
        Rgb(0x69, 0x69, 0x69), // 3D dark shadow
        Rgb(0xE3, 0xE3, 0xE3), // 3D light
        Rgb(0x00, 0x00, 0x00), // tool tip text
        Rgb(0xFF, 0xFF, 0xE1), // tool tip background
        Rgb(0x00, 0x00, 0x00), // (unused)
        Rgb(0x00, 0x66, 0xCC), // hot-tracked item
        Rgb(0xB9, 0xD1, 0xEA), // active caption gradient
        Rgb(0xD7, 0xE4, 0xF2), // inactive caption gradient
        Rgb(0x33, 0x99, 0xFF), // menu highlight
        Rgb(0xF0, 0xF0, 0xF0), // menu bar
    };
    return colors;
}

TRgb ColorToRgb(TColor color, const TSystemColors& system)
{
    if (color < 0) {
        const size_t index = size_t(color & 0xFF);
        return index < system.size() ? system[index] : Rgb(0, 0, 0);
    }
    const quint32 v = quint32(color);
    return Rgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

const QString& TGridStyle::StyleOk()
{
    static const QString name = QStringLiteral("Ok");
    return name;
}

const QString& TGridStyle::StyleError()
{
    static const QString name = QStringLiteral("Error");
    return name;
}

const QString& TGridStyle::StyleDefault()
{
    static const QString name = QStringLiteral("Default");
    return name;
}

TGridStyle::TGridStyle(const QString& fileName)
{
    const QFileInfo given(Paths::toNative(fileName));
    IniFile ini;
    if (!given.fileName().isEmpty())
        ini.load(Paths::resolveNoCase(given.path(), given.fileName()));

    const QString font = QStringLiteral("Font");
    const QString back = QStringLiteral("Back");
    constexpr TColor white = 0xFFFFFF;
    constexpr TColor black = 0;
    for (int n = 1;; ++n) {
        const QString section = QStringLiteral("Type_") + QString::number(n);
        if (!ini.sectionExists(section))
            break;
        m_items.Add(ini.readString(section, QStringLiteral("Type")),
                    std::make_unique<TGridStyleItem>(ini.readInteger(section, font, black),
                                                     ini.readInteger(section, back, white)));
    }
    for (const QString* section : {&StyleOk(), &StyleError(), &StyleDefault()})
        m_items.Add(*section,
                    std::make_unique<TGridStyleItem>(ini.readInteger(*section, font, black),
                                                     ini.readInteger(*section, back, white)));
}

int TGridStyle::indexOf(const QString& name) const
{
    for (int i = 0; i < m_items.Count(); ++i)
        if (m_items.Item(i)->Key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TGridStyleItem* TGridStyle::Find(const QString& name) const
{
    int at = indexOf(name);
    if (at < 0)
        at = indexOf(StyleDefault());
    return m_items.Item(at)->Value;
}

bool TGridStyle::Has(const QString& name) const
{
    return indexOf(name) >= 0;
}

} // namespace nodilog
