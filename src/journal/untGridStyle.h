#pragma once

// The colour styles of the journal grids and of the export: one colour pair per event type
// (TGridStyleItem), read from a grid style file of the installation (TGridStyle).

#include "untTmplVector.h"

#include <QString>
#include <array>

namespace nodilog {

// A colour as the style files hold it: 0x00BBGGRR, or a system colour (a negative value whose
// lowest byte is the system colour's index: the window colour, its text colour and their kin).
using TColor = qint32;

// An RGB colour as 0xFFRRGGBB (the value Qt's QRgb has).
using TRgb = quint32;
constexpr TRgb Rgb(int r, int g, int b)
{
    return 0xFF000000u | (quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) | quint32(b & 0xFF);
}

// The RGB of the system colours by index (0 scroll bar ... 30 menu bar).
using TSystemColors = std::array<TRgb, 31>;

// The system colours of a standard desktop, for code that has no window system to ask.
const TSystemColors& StandardSystemColors();

// A style colour as RGB: a system colour resolved through the table (an index the table does not
// have gives black), any other value read as 0x00BBGGRR.
TRgb ColorToRgb(TColor color, const TSystemColors& system = StandardSystemColors());

// One colour pair.
class TGridStyleItem
{
public:
    TGridStyleItem(TColor fontColor, TColor backColor) : FontColor(fontColor), BackColor(backColor)
    {
    }

    TColor FontColor;
    TColor BackColor;
};

// The styles of one grid style file, in the order read, keyed by style name.
//
// The file: sections "Type_1", "Type_2", ... up to the first missing number, each with "Type"
// (the style name, default empty), "Font" (default 0, black) and "Back" (default 0xFFFFFF,
// white); then always "Ok", "Error" and "Default" with "Font" and "Back", whether their sections
// exist or not. A "Type_n" section named "Default" comes first and so wins every look-up of it.
//
// The installation's files were made on a file system and by tools that ignore case: the file
// name, its sections and keys, and style names are all found without regard to case.
class TGridStyle
{
public:
    // Reads the file (code page 1251); a missing file gives only "Ok", "Error" and "Default",
    // black on white.
    explicit TGridStyle(const QString& fileName);

    TGridStyle(const TGridStyle&) = delete;
    TGridStyle& operator=(const TGridStyle&) = delete;

    // The first item of that name, else the "Default" item (which always exists).
    const TGridStyleItem* Find(const QString& name) const;
    bool Has(const QString& name) const;
    int Count() const { return m_items.Count(); }
    QString Name(int index) const { return m_items.Item(index)->Key; }
    const TGridStyleItem* Item(int index) const { return m_items.Item(index)->Value; }

    static const QString& StyleOk();
    static const QString& StyleError();
    static const QString& StyleDefault();

private:
    int indexOf(const QString& name) const;

    TmplMapVectorContainer<QString, TGridStyleItem> m_items;
};

} // namespace nodilog
