#pragma once

// The only windows the project model calls: the small progress window of long model operations
// and the project password question. The model sees them through these interfaces, so it needs
// no window library and runs headless in tests; the designer's windows implement them.

#include <QString>

namespace nodiplan {

// The operations the inner progress window can show, by their index in its caption list.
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

class IInnerProgress
{
public:
    virtual ~IInnerProgress() = default;
    // Keeps the operation and shows its caption and picture.
    virtual void SetOperation(TInnerOperation operation) = 0;
    // The number of steps of the bar.
    virtual void SetMaximum(int steps) = 0;
    // Shows the window (the bar starts at its minimum) and holds the other windows' input.
    virtual void Show() = 0;
    // Steps the bar once; the percentage follows (position x 100 / maximum, truncated).
    virtual void StepIt() = 0;
    // Bar to its minimum, percentage "0%".
    virtual void Reset() = 0;
    // Puts the bar at a position; the percentage follows.
    virtual void SetPosition(int position) = 0;
    // Closes the window and gives the other windows their input back.
    virtual void Close() = 0;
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
