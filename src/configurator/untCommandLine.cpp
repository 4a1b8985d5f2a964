/*
 * Reads the configurator's command line into a TCommandLine and hands its choices to the run
 * context, the request runner and the Qt platform setting. Parse walks the words once: each word
 * goes first to the shared options, then to the configurator's own tests in a fixed order, and a
 * bad number stops reading. Parse looks for files. RunModeOf does not, so it can run before the
 * program folder is known. Choose picks the platform value from the run mode and the display
 * found.
 */
#include "untCommandLine.h"

#include "CommandWords.h"
#include "NumberText.h"
#include "Paths.h"
#include "untDataTransfer.h"

#include <QFileInfo>

namespace nodiconf {

namespace {

// The file as found for "-open" and "-argsbase": as written, else under the program folder.
QString foundFile(const QString& word)
{
    const QString found = Paths::findAsGivenOrInProgramFolder(word);
    // Empty when the word names no file; otherwise an absolute path.
    return found.isEmpty() ? QString() : QFileInfo(found).absoluteFilePath();
}

} // namespace

QString TCommandLine::Title()
{
    return QStringLiteral("Ломей-Ziruv - Нодиконф");
}

QString TCommandLine::ArgumentsBase() const
{
    // Falls back to ArgDef.mdb beside the program when no "-argsbase" was taken.
    return ArgsBasePath.isEmpty() ? Paths::programFolder() + QStringLiteral("ArgDef.mdb")
                                  : ArgsBasePath;
}

void TCommandLine::ApplyTo(TProcessCtrl& processCtrl) const
{
    // These flags are only switched on, so a mode already set on the run context stays set.
    if (Debug)
        processCtrl.SetDebugMode(true);
    if (Dialog)
        processCtrl.SetDialogMode(true);
    processCtrl.RunMode = RunMode;
    processCtrl.UseReturnCode = UseReturnCode;
}

void TCommandLine::ApplyTo(TDataTransfer& transfer) const
{
    // Only the addresses given replace the transfer's own; the rest keep their current values.
    if (Bus)
        transfer.Bus = *Bus;
    if (Node)
        transfer.Node = *Node;
    if (Ctrlr)
        transfer.Controller = *Ctrlr;
}

TCommandLine TCommandLine::Parse(const QStringList& words, const QStringList& portNames)
{
    return parse(words, portNames, true);
}

quint8 TCommandLine::RunModeOf(const QStringList& words)
{
    return parse(words, {}, false).RunMode;
}

TCommandLine TCommandLine::parse(const QStringList& words, const QStringList& portNames,
                                 bool findFiles)
{
    // With findFiles false every lookup is empty. "-open" is then never taken and only records
    // OpenNotFound, "-argsbase" falls through, and the first-word file test is skipped.
    const auto foundFile = [findFiles](const QString& word) {
        return findFiles ? nodiconf::foundFile(word) : QString();
    };
    TCommandLine cl;
    const int count = int(words.size());
    const auto hasNext = [&](int i) { return i + 1 < count; };

    for (int i = 0; i < count; ++i) {
        // The lower-cased copy is used only for comparing; stored values keep the words as
        // written.
        const QString word = words.at(i).toLower();

        switch (cl.Take(words, i, portNames)) {
        case Taken::Yes:
            continue;
        case Taken::NotANumber:
            cl.Error = QStringLiteral("'%1' is not a valid integer value").arg(words.at(i));
            return cl;
        case Taken::No:
            break;
        }
        if (word == QLatin1String("-dialog")) {
            cl.Dialog = true;
            continue;
        }
        if (word == QLatin1String("-open")) {
            const QString found = hasNext(i) ? foundFile(words.at(i + 1)) : QString();
            if (!found.isEmpty()) {
                // The pre-increment consumes the file word so the loop does not test it again.
                cl.CommandLineFile = words.at(++i);
                cl.CommandLineFilePath = found;
                cl.OpenNotFound.reset();
                continue;
            }
            // There is no continue here. For example, with "-open missing.ini", OpenNotFound
            // becomes "missing.ini" and the next pass reads that word as a word of its own.
            cl.OpenNotFound = hasNext(i) ? words.at(i + 1) : QString();
        }
        if (word == QLatin1String("-caption")) {
            cl.Caption = Title() + QStringLiteral(" : ") +
                         CommandWords::Group(words, i, QStringLiteral("/caption"));
            cl.CaptionGiven = true;
            continue;
        }
        if (word == QLatin1String("-rootname") && hasNext(i)) {
            cl.RootName = CommandWords::Group(words, i, QStringLiteral("/rootname"));
            continue;
        }
        if (word == QLatin1String("-argsbase") && hasNext(i)) {
            const QString found = foundFile(words.at(i + 1));
            if (!found.isEmpty()) {
                cl.ArgsBase = words.at(++i);
                cl.ArgsBasePath = found;
                continue;
            }
        }
        if (word == QLatin1String("-read")) {
            cl.RunMode = TProcessCtrl::rmBatchRead;
            continue;
        }
        if (word == QLatin1String("-write")) {
            cl.RunMode = TProcessCtrl::rmBatchWrite;
            continue;
        }
        // Only a first word that matched no option is tried as a file.
        if (i == 0 && findFiles) {
            const QFileInfo info(Paths::toNative(words.at(i)));
            if (info.isFile()) {
                cl.CommandLineFile = words.at(i);
                cl.CommandLineFilePath = info.absoluteFilePath();
            }
        }
    }
    return cl;
}

TStartPlatform TStartPlatform::Choose(quint8 runMode, StartDisplay::Kind display)
{
    TStartPlatform start;
    // Every run mode other than interactive counts as batch.
    const bool batch = runMode != TProcessCtrl::rmInteractive;
    switch (display) {
    case StartDisplay::Kind::Named:
        // A named platform is left in the environment unchanged.
        break;
    case StartDisplay::Kind::X:
        if (batch)
            start.Platform = "xcb;offscreen";
        break;
    case StartDisplay::Kind::Wayland:
        if (batch)
            start.Platform = "wayland;offscreen";
        break;
    case StartDisplay::Kind::None:
        if (batch)
            start.Platform = "offscreen";
        else
            start.NoDisplay = true;
        break;
    }
    return start;
}

} // namespace nodiconf
