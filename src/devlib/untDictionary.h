#pragma once

#include "untArgTable.h"
#include "untIndex.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class FileStamp;

// One device data sheet in memory: the header texts and comment lines of the node parameter
// file, its objects with their sub-entries in file order, the device's argument table and
// whether the data sheet holds formulas. Reads and writes the node parameter file (an INI file
// in the form of an electronic data sheet, code page 1251) and copies itself deeply.
class TDictionary
{
public:
    TDictionary();
    ~TDictionary();

    TDictionary(const TDictionary&) = delete;
    TDictionary& operator=(const TDictionary&) = delete;

    // Deletes every object; header texts, comments, argument table and HasFormulas stay.
    void Clear();
    // Makes a new object and appends it (an index already present is added again).
    TIndex* AddIndex(quint16 index, quint8 objectList);
    // The object at a 0-based position; nullptr outside 0 to Count() - 1.
    TIndex* GetIndex(int position) const;
    int Count() const { return int(m_objects.size()); }
    // How many objects belong to that object list.
    int CountInList(quint8 objectList) const;
    // The first object with that index, or nullptr.
    TIndex* FindIndex(quint16 index) const;

    // Reads a node parameter file: the name as given, else the same name in the program folder.
    // All or nothing: on failure the data sheet stays exactly as it was and *error names the
    // file, and the section and key where reading stopped. *loadedFrom gets the path that was
    // read, so that a later save goes to the same file.
    bool LoadFromFile(const QString& fileName, QString* error = nullptr,
                      QString* loadedFrom = nullptr);
    // Writes this data sheet into the file, updating an existing file in place: what the writer
    // does not write keeps its value there. The file is replaced whole or not at all; false with
    // an error text when it could not be read or written. *replaced gets the number of
    // characters without a code page 1251 form that were written as '?', so the caller can say so;
    // *written the stamp of the bytes written.
    bool SaveToFile(const QString& fileName, QString* error = nullptr, int* replaced = nullptr,
                    FileStamp* written = nullptr) const;
    // Makes this data sheet a deep copy of another.
    void Assign(const TDictionary& source);
    // Takes over another data sheet's contents without copying them (its argument table is
    // copied); the other keeps this one's former objects, header texts and comments.
    void TakeOver(TDictionary& other) { takeOver(other); }

    // The data sheet holds an object of data type 0xF0; makes the writer declare the own types.
    bool HasFormulas = false;
    // The device's argument table; owned, lives as long as the data sheet.
    const std::unique_ptr<TArgTable> ArgTable;
    // The comment lines of [Comments].
    QStringList Comments;

    // [FileInfo]
    QString CreatedBy;
    QString ModifiedBy;
    QString CreationTime;
    QString CreationDate;
    QString ModificationTime;
    QString ModificationDate;
    QString Description;
    QString FileName;
    QString FileVersion;
    QString EDSVersion;
    // [DeviceInfo]
    QString VendorName;
    QString VendorNumber;
    QString ProductName;
    QString ProductNumber;
    QString RevisionNumber;
    QString OrderCode;
    // [DeviceComissioning]
    QString NodeID;
    QString NodeName;
    QString Baudrate;
    QString NetNumber;
    QString CANopenManager;
    QString LSS_SerialNumber;

private:
    void takeOver(TDictionary& other);

    std::vector<std::unique_ptr<TIndex>> m_objects;
};
