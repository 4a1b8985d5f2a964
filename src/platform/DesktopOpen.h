#pragma once

#include <QString>

// Opens a file with the desktop's default program for its kind; false when the desktop has none
// for it or refused it (the file is left as it is).
bool OpenWithDesktop(const QString& path);
