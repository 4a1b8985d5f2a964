/*
 * Builds the command lines of the companion programs and starts them. The configurator is run in
 * dialog mode, and the journal reader for a controller or a bus unit. TCompanionNode::FromNode
 * copies from a model node what the commands need, and AddressTriple turns the node's level into
 * the three numbers passed by TCommonOptions::AddressWords. WriteOut and Remove place and delete a
 * program file in the program folder. Start launches a command from that folder, RunToEnd blocks
 * on it, and TakeErrorOutput and ExitCode collect what it left.
 */
#include "untCompanions.h"

#include "CommonOptions.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "untAddrNode.h"
#include "untWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace nodiplan {

namespace {

QString workFolderStored()
{
    // Paths are written with backslashes and relative to the program folder, which Start makes the
    // companion's working directory.
    return QLatin1String(WorkFolderName) + QLatin1Char('\\');
}

QString templatesStored()
{
    return workFolderStored() + QStringLiteral("Templates\\");
}

} // namespace

QString TCompanionCommand::Text() const
{
    // Words are joined with plain spaces and no quoting, so a word holding a space cannot be told
    // apart in the text. Start passes Program and Arguments separately and does not use this text.
    QStringList words{Program};
    words += Arguments;
    return words.join(QLatin1Char(' '));
}

TCompanionNode TCompanionNode::FromNode(const TAddrNode& node)
{
    TCompanionNode n;
    n.Name = node.Name();
    n.Address = node.Address();
    n.Level = node.Level();
    if (const TAddrNode* parent = node.Parent()) {
        n.ParentAddress = parent->Address();
        if (const TAddrNode* grandparent = parent->Parent())
            n.GrandparentAddress = grandparent->Address();
    }
    n.FolderName = node.FolderName();
    n.FileName = QFileInfo(node.NodeFilePath()).fileName();
    // Only the file name of the args base is kept; the commands look for it under the templates
    // folder.
    n.ArgsBaseFile = QFileInfo(Paths::toNative(node.ArgsBase())).fileName();
    return n;
}

QString TCompanionNode::Caption() const
{
    return Name + QStringLiteral(" (") + QString::number(Address) + QLatin1Char(')');
}

TCompanionNode::Triple TCompanionNode::AddressTriple() const
{
    // At level 2 the first value is 128, the second is the node's address and the third is the
    // parent's. At level 3 the values are the node's, the parent's and the grandparent's
    // addresses. Any other level gives 0, 0 and its own address. For example, a level-3 node 5
    // under 2 under 1 gives {5, 2, 1}.
    switch (Level) {
    case 2:
        return {128, Address, ParentAddress};
    case 3:
        return {Address, ParentAddress, GrandparentAddress};
    default:
        return {0, 0, Address};
    }
}

namespace Companions {

QString ProgramPath(const char* file)
{
    return Paths::programFolder() + QLatin1String(file);
}

TCompanionCommand EditorCommand(const TCompanionNode& node, const QString& portName, int baudRate)
{
    TCompanionCommand c;
    c.Program = ProgramPath(ConfiguratorFile);
    const TCompanionNode::Triple t = node.AddressTriple();
    c.Arguments << QStringLiteral("-dialog") << QStringLiteral("-argsbase")
                << templatesStored() + node.ArgsBaseFile << QStringLiteral("-caption")
                << node.Caption() << QStringLiteral("/caption") << QStringLiteral("-rootname")
                << node.Caption() << QStringLiteral("/rootname") << QStringLiteral("-open")
                << workFolderStored() + node.FolderName + node.FileName
                << TCommonOptions::AddressWords(t.Node, t.Bus, t.Ctrlr);
    // Without a port name neither the port nor the rate is passed, unlike the journal commands,
    // which always pass the rate.
    if (!portName.isEmpty())
        c.Arguments << TCommonOptions::PortWords(portName)
                    << TCommonOptions::BaudRateWords(baudRate);
    return c;
}

namespace {

TCompanionCommand journalCommand(const QString& type, const QString& device, int node, int bus,
                                 int ctrlr, const QString& portName, bool autoRead, int baudRate)
{
    TCompanionCommand c;
    c.Program = ProgramPath(JournalReaderFile);
    // The journal folder is an absolute path under the program folder, unlike the relative paths
    // of the configurator commands.
    c.Arguments << QStringLiteral("-dialog") << QStringLiteral("-type") << type
                << QStringLiteral("-device") << device << QStringLiteral("/device")
                << QStringLiteral("-dir")
                << Paths::programFolder() + templatesStored() + QStringLiteral("Log\\")
                << QStringLiteral("/dir") << TCommonOptions::AddressWords(node, bus, ctrlr);
    if (!portName.isEmpty())
        c.Arguments << TCommonOptions::PortWords(portName);
    c.Arguments << TCommonOptions::BaudRateWords(baudRate);
    if (autoRead)
        c.Arguments << QStringLiteral("-autoread");
    return c;
}

} // namespace

TCompanionCommand ControllerJournalCommand(const TCompanionNode& controller,
                                           const QString& portName, bool autoRead, int baudRate)
{
    return journalCommand(QStringLiteral("2"), controller.Caption(), 0, 0, controller.Address,
                          portName, autoRead, baudRate);
}

TCompanionCommand BusUnitJournalCommand(const TCompanionNode& controller,
                                        const TCompanionNode& busUnit, bool autoRead, int baudRate,
                                        const QString& portName)
{
    // The two captions follow one another without a separator.
    return journalCommand(QStringLiteral("1"), controller.Caption() + busUnit.Caption(), 128,
                          busUnit.Address, controller.Address, portName, autoRead, baudRate);
}

bool WriteOut(const QString& resource, const char* file, bool* carried, QString* error)
{
    QFile source(resource);
    // A missing resource sets carried to false yet still returns true: having nothing to write is
    // not a failure.
    if (carried)
        *carried = source.exists();
    if (!source.exists())
        return true;
    const QString target = ProgramPath(file);
    // A file already there is left as it is, whatever its contents.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return true;
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2")
                         .arg(QDir::toNativeSeparators(target), why);
        return false;
    };
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    // Executable before it gets its name: the program under its name is always whole and ready.
    return writeFileAtomic(target, source, error,
                           QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::ExeOther);
}

bool Remove(const char* file)
{
    const QString target = ProgramPath(file);
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return true;
    // The owner is given write permission first, so that a file left read-only can still be
    // removed on a platform that refuses to delete one. The result is that of QFile::remove.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(target);
}

bool Start(const TCompanionCommand& command, QProcess& process, QString* error,
           QByteArray* errorOutput)
{
    process.setProgram(command.Program);
    process.setArguments(command.Arguments);
    process.setWorkingDirectory(Paths::programFolder());
    // The companion has windows of its own; its output is not the designer's, but for the
    // message a batch run leaves on its standard error, which is kept and passed on.
    process.setProcessChannelMode(errorOutput ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);
    if (errorOutput)
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [&process, errorOutput] { TakeErrorOutput(process, errorOutput); });
    process.start();
    // -1 waits without a time bound. When the program cannot start, QProcess's reason is put in
    // error.
    if (!process.waitForStarted(-1)) {
        if (error)
            *error = process.errorString();
        return false;
    }
    return true;
}

void TakeErrorOutput(QProcess& process, QByteArray* errorOutput)
{
    if (!errorOutput)
        return;
    const QByteArray bytes = process.readAllStandardError();
    if (bytes.isEmpty())
        return;
    errorOutput->append(bytes);
    // The bytes are both kept for the caller and echoed to the designer's own standard error, so
    // the message still reaches the console.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

quint32 ExitCode(const QProcess& process)
{
    // An abnormal end maps to 0xFFFFFFFF, the value BatchNodes::CrashCode names, whatever exit
    // code QProcess reports for it.
    return process.exitStatus() == QProcess::NormalExit ? quint32(process.exitCode()) : quint32(-1);
}

bool RunToEnd(const TCompanionCommand& command, quint32* exitCode, QString* error,
              QByteArray* errorOutput)
{
    QProcess process;
    if (!Start(command, process, error, errorOutput))
        return false;
    process.waitForFinished(-1);
    // Takes whatever standard error output is still buffered once the process has ended.
    TakeErrorOutput(process, errorOutput);
    if (exitCode)
        *exitCode = ExitCode(process);
    return true;
}

} // namespace Companions

} // namespace nodiplan
