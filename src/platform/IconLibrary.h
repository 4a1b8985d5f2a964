#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Icon library files (".icl"): 16-bit NE resource files, and 32-bit PE files, whose group-icon
// resources are the icons of the library in resource-table order. Each icon is handed out as a
// whole ".ico" image in memory (header, directory and the images of its group), ready for Qt's
// ICO reader. Every offset and length read from a file is checked against the file: a damaged
// file gives false with an error text, never a read outside the data.
namespace IconLibrary {

// The icons of a library file's bytes, in index order. False with an error text when the bytes
// are no NE or PE file or a table or resource lies outside them.
bool readIcons(const QByteArray& file, QList<QByteArray>* icoImages, QString* error = nullptr);
// The same for a file on disk; the error text names the file.
bool readIconFile(const QString& path, QList<QByteArray>* icoImages, QString* error = nullptr);

// Writes a 16-bit NE resource file holding one group icon per given ".ico" image, in order
// (group i + 1 holds the images of icon i). False with an error text when an image is no valid
// ".ico" or the resources do not fit the format's 16-bit tables.
bool writeNeLibrary(const QList<QByteArray>& icoImages, QByteArray* file, QString* error = nullptr,
                    const QByteArray& moduleName = "ICONLIB");

} // namespace IconLibrary
