#pragma once

// What the project model shows through windows: the progress of its long operations, which it
// drives on a progress state (TProgressState, numbered by TInnerOperation) that the designer's
// inner progress window shows, and the project password question, an interface the designer's
// window implements. So the model needs no window library and runs headless in tests.

#include <QString>

namespace nodiplan {

// The operations of the inner progress, by their index in the window's caption list.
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

class IProjectPassword
{
public:
    virtual ~IProjectPassword() = default;
    // Asks for the password of a protected project archive. True with the password given when
    // the user confirmed, false when the question was cancelled.
    virtual bool Execute(QString& password) = 0;
};

} // namespace nodiplan
