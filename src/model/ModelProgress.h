#pragma once

// The long operations of the project model as its progress state (TProgressState) numbers them:
// the designer's inner progress window shows each with its caption and picture, by the number.

namespace nodiplan {

enum class TInnerOperation : int
{
    AddNodes = 0,
    MoveNodes = 1,
    DeleteNodes = 2,
    OpenProject = 3,
    SaveProject = 4,
    ShowNodes = 5,
    SetZone = 6,
    RenameNodes = 7,
    NewProject = 8,
    CopyNodes = 9,
    AddressNodes = 10,
};

} // namespace nodiplan
