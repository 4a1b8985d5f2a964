#pragma once

// Time-stamp names and the file and folder functions of the project's working folder
// ("tmpprjct" in the program folder, Paths::programFolder()). Every new file and folder of a
// project is named by a time stamp. Stamps are not unique (10:05:01.234 and 10:05:12.034 give the
// same digits), so everything that creates a stamp-named file or folder does it exclusively and
// takes a new stamp when the name exists, a bounded number of times.
//
// Path arguments are full paths, in native or stored (backslash) form.

#include <QString>

class PendingSyncs;

namespace nodiplan {

// The working folder's name inside the program folder.
inline constexpr const char* WorkFolderName = "tmpprjct";

// The folder beside it into which a new or an opened project is unpacked; it takes the working
// folder's name only once the unpack is done, so the working folder is never seen half made.
inline constexpr const char* StagingFolderName = "tmpunpck";

// The mark of a protected project in its working folder: an empty file, there while the project
// has a password. The password itself is never written into the folder, so a project taken up
// after a crash knows from the mark alone that its next save needs one again. Never packed.
inline constexpr const char* ProtectedMarkName = "protected.mark";

// The files the running designer keeps for itself beside its working folder and removes when it
// ends: its lock against a second copy (also in the folder it was started from) and its two
// companions, the configurator and the journal reader.
inline constexpr const char* RunLockFileName = "run.tmp";
inline constexpr const char* ConfiguratorFileName = "NK.exe";
inline constexpr const char* JournalReaderFileName = "NL.exe";

// How many stamps a stamp-named creation tries before it gives up.
inline constexpr int StampAttempts = 100;

// The local time of a new stamp on the program's clock (Clock::nextStampTime: later than every
// stamp taken before in this run, so two stamps taken one after another never repeat) as the
// digits of year, month, day, hour, minute, second and millisecond, without leading zeros or
// separators.
QString NewTimeStamp();

// Creates a new branch folder "System_" + stamp in the working folder and gives its stored name
// "System_<stamp>\" relative to the working folder. "" with an error text when the working folder
// is missing or cannot take the folder, or when no free name was found.
QString CreateBranchFolder(QString* error = nullptr);

// True when the folder exists or one level of it could be created.
bool EnsureFolder(const QString& folder);

// Deletes everything in the folder and the folder itself. A symbolic link is deleted as a link and
// never followed. False when the folder does not exist or could not be removed.
bool DeleteFolderTree(const QString& folder);

// Copies a file to a target that must not exist yet: the copy is written in full under a
// temporary name and then takes the target's name only where there is none, so no file is ever
// overwritten and none is left half written. The copy is synced before it takes its name, or,
// with pending syncs given, left to them (the command that makes many copies syncs them together
// before it ends).
// False with an error text; `targetExisted` tells whether the failure was a target that was
// already there.
bool copyFileExclusive(const QString& source, const QString& target, QString* error = nullptr,
                       bool* targetExisted = nullptr, PendingSyncs* syncs = nullptr);

// Copies a file into the folder under a new stamp name (stamp + suffix, e.g. ".bmp"), with a copy
// that fails when the target exists, taking a new stamp for each attempt; synced as
// copyFileExclusive syncs. Gives the new file's name (without folder), or "" with an error text.
QString copyToNewStampName(const QString& source, const QString& folder, const QString& suffix,
                           QString* error = nullptr, PendingSyncs* syncs = nullptr);

// Creates a new empty file in the folder named by a stamp and the suffix (e.g. ".ini"), taking a
// new stamp while the name exists, so that no existing file is ever overwritten. Gives the new
// file's name (without folder), or "" with an error text.
QString createNewStampFile(const QString& folder, const QString& suffix, QString* error = nullptr);

// The extension of a file name as written, dot included ("plan.JPG" gives ".JPG"); "" without a
// dot in the name.
QString FileExtension(const QString& path);

// Replaces the stamp-named copy `present` (a plain file name in the folder, or "" for none) with a
// new copy of the source, named by a new stamp and the source's extension. The new copy is made
// first; the old one is deleted only once the new one is complete, so a failed copy leaves the
// present one in place. Choosing the present copy itself as the source changes nothing. Gives the
// name of the copy now in use (the present one when nothing changed), or "" with an error text.
// With `keepPresent` the present copy stays: the caller deletes it once nothing names it.
QString replaceStampCopy(const QString& source, const QString& folder, const QString& present,
                         QString* error = nullptr, bool keepPresent = false);

// Deletes a copy kept in the folder under a plain file name; a name that is empty or not plain
// deletes nothing. True when the file is gone.
bool deleteFolderCopy(const QString& folder, const QString& name);

} // namespace nodiplan
