#pragma once

#include <QString>

// Paths. Files of the system store paths in Windows form ("tmpprjct\Templates\x.ini"); they are
// turned into native paths only when a file is opened. Names taken from installation files are
// resolved without regard to case inside their folder.
namespace Paths {

// "a\b\c.ini" -> "a/b/c.ini". Native separators are left as they are.
QString toNative(const QString& storedPath);
// "a/b/c.ini" -> "a\b\c.ini".
QString toStored(const QString& nativePath);

// The folder of the running executable, with a trailing '/'. Can be set once by a program entry
// or a test (an empty value goes back to the executable's folder).
QString programFolder();
void setProgramFolder(const QString& folder);

// Joins a folder and a stored (Windows-form or native) relative path into a native path.
QString join(const QString& folder, const QString& relative);

// The file as given when it exists there, else the same name relative to the program folder
// when it exists there; "" when neither exists. Windows-form names are made native first.
QString findAsGivenOrInProgramFolder(const QString& name);

// Resolves a relative (stored or native) path inside a folder, matching each component without
// regard to case. Components that match nothing are kept as given, so the result names where the
// file would be. Returns a native path.
QString resolveNoCase(const QString& folder, const QString& relative);

// True when the name is a single plain file or folder name: not empty, no separator of either
// kind, not "." or "..", no drive letter. Names read from files and joined onto paths must be.
bool isPlainName(const QString& name);

// A file name typed without extension gets the default one (without its dot: "html"):
// "journal" -> "journal.html", "journal." -> "journal.html"; "journal.htm" and "my.journal"
// keep theirs. Only the last component counts ("a.b/journal" has none).
QString withDefaultExtension(const QString& fileName, const QString& extension);

} // namespace Paths
