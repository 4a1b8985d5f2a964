#pragma once

// The designer's two companion programs and the command lines it starts them with. The
// configurator "NK.exe" edits one node's parameter file; the journal reader "NL.exe" reads a
// controller's or a bus unit's journals. Both are carried inside the designer and written out
// beside it for the time it runs.
//
// A command line is a program and its arguments. Each option word is one argument, and each
// value between an option word and its closing word ("-caption" ... "/caption", "-rootname" ...
// "/rootname", "-device" ... "/device", "-dir" ... "/dir") is one argument of its own, passed
// whole: a name can neither end its group early (a node named "X /caption -write" stays a
// caption) nor lose its inner blanks. Paths relative to the program folder (which is also the
// companion's current folder) keep the stored form with backslashes.

#include "untWorkFolder.h"

#include <QString>
#include <QStringList>

class QProcess;

namespace nodiplan {

class TAddrNode;

// One companion start.
struct TCompanionCommand
{
    // The companion's absolute path.
    QString Program;
    QStringList Arguments;
    // The line as one text, the words joined by blanks, for messages and logs.
    QString Text() const;
};

// What a command line takes from a node.
struct TCompanionNode
{
    QString Name;
    quint8 Address = 0;
    // 1 controller, 2 bus unit, 3 detector or input/output unit.
    quint8 Level = 0;
    // The parent's and the grandparent's addresses (0 when there is none).
    quint8 ParentAddress = 0;
    quint8 GrandparentAddress = 0;
    // The folder of the node file relative to the working folder, with its trailing backslash
    // ("System_<stamp>\"), and the file's name.
    QString FolderName;
    QString FileName;
    // The file name (without folder) of the node's argument database.
    QString ArgsBaseFile;

    static TCompanionNode FromNode(const TAddrNode& node);

    // The name, " (", the address in decimal and ")".
    QString Caption() const;
    // The address triple written as "-node", "-bus" and "-ctrlr".
    struct Triple
    {
        int Node, Bus, Ctrlr;
        bool operator==(const Triple&) const = default;
    };
    Triple AddressTriple() const;
};

namespace Companions {

inline constexpr const char* ConfiguratorFile = ConfiguratorFileName;
inline constexpr const char* JournalReaderFile = JournalReaderFileName;
// The resources the designer carries them in.
inline constexpr const char* ConfiguratorResource = ":/companions/NODICONF";
inline constexpr const char* JournalReaderResource = ":/companions/NODILOG";

// The companion's path in the program folder.
QString ProgramPath(const char* file);

// The configurator in dialog mode on the node's parameter file. An empty port name writes
// neither the port nor the rate.
TCompanionCommand EditorCommand(const TCompanionNode& node, const QString& portName, int baudRate);
// The journal reader on a controller. An empty port name writes no port; the rate is always
// written.
TCompanionCommand ControllerJournalCommand(const TCompanionNode& controller,
                                           const QString& portName, bool autoRead, int baudRate);
// The journal reader on a bus unit of the controller.
TCompanionCommand BusUnitJournalCommand(const TCompanionNode& controller,
                                        const TCompanionNode& busUnit, bool autoRead, int baudRate,
                                        const QString& portName);

// Writes a companion out of its resource into the program folder, unless a file of that name is
// already there (it is then left as it is). The bytes go to a temporary name that is renamed into
// place only when complete, with the executable bit set, so an interrupted start never leaves a
// cut-short program that every later start would keep. A resource that the designer does not
// carry writes nothing (`*carried` false) and is no failure. False with the error text when the
// file cannot be written.
bool WriteOut(const QString& resource, const char* file, bool* carried = nullptr,
              QString* error = nullptr);
// Deletes the companion file from the program folder; false when it is still there.
bool Remove(const char* file);

// Starts the command in the program folder (the companion's current folder) with the designer's
// environment, the companion's output going where the designer's goes. False, with the reason in
// `error`, when it could not be started. With `errorOutput` given, what the companion writes on
// its standard error is also kept there (a batch run's message, BatchMessage) as it comes; once
// the companion has ended, TakeErrorOutput takes the rest.
bool Start(const TCompanionCommand& command, QProcess& process, QString* error = nullptr,
           QByteArray* errorOutput = nullptr);
// Keeps what the companion wrote on its standard error and has not yet been taken, and passes it
// on to the designer's own. Nothing without `errorOutput`.
void TakeErrorOutput(QProcess& process, QByteArray* errorOutput);
// The exit code of a companion that has ended: its own, or 0xFFFFFFFF when it crashed.
quint32 ExitCode(const QProcess& process);
// Starts the command and waits, without a time bound, for it to end: a plain wait, for a caller
// without windows, which have nothing to show meanwhile (the designer's windows wait through
// RunAndWait, untCompanionRun.h). True when it was started, whatever its exit code, which is then
// in `exitCode`; false when it could not be started (the exit code is then not written), with
// the reason in `error`. `errorOutput` as for Start.
bool RunToEnd(const TCompanionCommand& command, quint32* exitCode, QString* error = nullptr,
              QByteArray* errorOutput = nullptr);

} // namespace Companions

} // namespace nodiplan
