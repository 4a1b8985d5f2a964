#pragma once

#include "CommonOptions.h"
#include "StartDisplay.h"
#include "untProcessCtrl.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace nodiconf {

class TDataTransfer;

// The configurator's command line, read without any window: what each option asks for, ready for
// the main window to apply. The options it shares with the journal reader are TCommonOptions'.
//
// Every word is lower-cased before it is compared; a later option overrides an earlier one of the
// same kind. The shared ones, then the configurator's own:
//   -dialog, -open F, -caption ... /caption, -rootname ... /rootname, -argsbase F, -read,
//   -write, and a first word that names an existing file.
// "-open" and "-argsbase" are taken only when their file exists as written or under the program
// folder; otherwise the word goes on to the later tests and its file word is read as a word of
// its own. Stored (Windows-form) paths such as "tmpprjct\Node\node.ini" are made native before
// they are tested. A value-taking option at the end of the line is not taken; "-caption" and
// "-fullcaption" at the end are taken with an empty text.
class TCommandLine : public TCommonOptions
{
public:
    // The window title that "-caption" prefixes.
    static QString Title();
    // Reads the words after the program's name. The port menu's captions decide what "-port"
    // matches.
    static TCommandLine Parse(const QStringList& words, const QStringList& portNames);
    // The run mode the words ask for, read without looking for any file (so before the
    // application object exists, when the program folder is not known yet).
    static quint8 RunModeOf(const QStringList& words);

    bool Dialog = false;
    // The run mode, as the run context numbers it.
    quint8 RunMode = TProcessCtrl::rmInteractive;

    // The node parameter file named by "-open" or by the first word, as written; empty when
    // none was named (the open dialog then asks).
    QString CommandLineFile;
    // The same file as found: a native path, absolute, where the file is read and saved.
    QString CommandLineFilePath;
    // The word after the last "-open" when that option was not taken (no such file, a folder;
    // empty when "-open" ended the line); none when the last "-open" was taken or none was given.
    // A batch run ends on it instead of asking for a file.
    std::optional<QString> OpenNotFound;
    // "-argsbase" as written, and as found; empty when not given.
    QString ArgsBase;
    QString ArgsBasePath;
    // The argument catalogue the run opens: "-argsbase" as found, else ArgDef.mdb in the program
    // folder.
    QString ArgumentsBase() const;

    // "-caption" gives the window caption (Caption, CaptionGiven) as "-fullcaption" does, the
    // title and " : " before the group's text.
    // "-rootname": the tree root's text; empty: the data sheet's node name.
    QString RootName;

    // A number option whose value is no number: the text of the failure. Reading stops at that
    // word, so the options after it are not taken.
    QString Error;
    bool Ok() const { return Error.isEmpty(); }

    // Gives the run context what the line asks of the run: its run mode and return-code flag,
    // and debug and dialog mode when asked for (they are never switched off here).
    void ApplyTo(TProcessCtrl& processCtrl) const;
    // Gives the request runner the addresses given.
    void ApplyTo(TDataTransfer& transfer) const;

private:
    static TCommandLine parse(const QStringList& words, const QStringList& portNames,
                              bool findFiles);
};

// Where the windows of a start go, decided before the application object is made (which aborts
// the program when no platform it tries can be used). A platform named in QT_QPA_PLATFORM that
// can be used is taken as it is. A batch run, which needs no window, runs on the offscreen
// platform when no platform Qt would try can be used (no display, an X display that does not
// answer, Wayland without its plugin or socket, a named platform that cannot be used), and falls
// back to it when the display found cannot be used after all; an interactive start without a
// display it can use cannot show its window.
struct TStartPlatform
{
    // The value for QT_QPA_PLATFORM; empty: leave it as it is.
    QByteArray Platform;
    // An interactive start with no display to open: the program says so and ends.
    bool NoDisplay = false;

    static TStartPlatform Choose(quint8 runMode, StartDisplay::Kind display);
};

} // namespace nodiconf
