#pragma once

// The designer's pictures, drawn rather than stored: the 24x24 button pictures of its windows
// (one list shared by the main window, the structure and plan windows and the Window menu, by
// index), the pictures of the progress windows' operations and of the small dialogs. A picture's
// disabled form is made from it by the style.

#include <QIcon>
#include <QPixmap>
#include <QStyle>

namespace nodiplan {

namespace DesignerImages {

// Indexes of the button pictures.
enum Button
{
    New = 0,
    Open = 1,
    Save = 2,
    SaveAs = 3,
    Exit = 5,
    Port = 12,
    NoPort = 13,
    Help = 21,
    About = 22,
    Components = 24,
    StructureWindow = 25,
    PlanWindow = 26,
    AlarmMessages = 27,
    Password = 28,
    // The structure window's commands.
    OpenEditor = 6,
    Cut = 7,
    Copy = 8,
    Paste = 9,
    Rename = 10,
    ChangeAddress = 11,
    Zone = 14,
    Remove = 15,
    SelectAll = 16,
    Log = 17,
    Addressing = 18,
    ReadTopology = 19,
    Report = 20,
    FormulaReport = 23,
    ReadSelected = 29,
    ReadSystem = 30,
    WriteSelected = 31,
    WriteSystem = 32,
    View = 33,
    Baudrate = 34,
};

// The button picture of an index; an index without a picture gives an empty picture.
QPixmap ButtonPicture(int index);
// Its icon, drawn once and then shared by every window that shows it.
QIcon ButtonIcon(int index);
// The style's standard icon, read once for as long as the style stays the same and then shared:
// every window made asks for the same ones.
QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap icon);
// The inner progress window's picture of an operation (0 to 10).
QPixmap InnerOperationPicture(int operation);
// The device progress window's picture: 0 read all, 1 write all, 2 read selected, 3 write
// selected.
QPixmap DeviceOperationPicture(int operation);
// 32x32 key of the password windows; the program's emblem of the about window and its icon.
QPixmap KeyPicture();
// The structure window's information panel: 0 nothing selected, 1 several selected (32x32).
QPixmap InfoPicture(int index);
// The address state of the editing dialogs (16x16): free or taken.
QPixmap AddressStatePicture(bool free);
QPixmap Emblem(int size);
// The alarm message dialog's 25x25 glyphs of its play button (play, stop, play disabled), its
// 16x16 marks of a sound present and absent and its 32x32 loudspeaker.
QPixmap PlayGlyph();
QPixmap StopGlyph();
QPixmap PlayDisabledGlyph();
QPixmap SoundPresentMark();
QPixmap NoSoundMark();
QPixmap Loudspeaker();

} // namespace DesignerImages

} // namespace nodiplan
