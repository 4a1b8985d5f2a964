#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file through QSaveFile (write, sync, rename): a failed or interrupted write
// leaves the old file whole. False with an error text that names the file.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
