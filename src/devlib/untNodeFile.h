#pragma once

#include "NumberText.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

// The layout of a node parameter file (an INI file in code page 1251), written out once for every
// reader and writer of such files: the data sheet, the designer's nodes and the configurator's
// messages that name an entry. Its section and key names are spelt here and nowhere else.
//
// An object's section is its index in upper-case hexadecimal without leading zeros or prefix
// ("2001"); a sub-entry's is the object's section, "sub" and the sub-index written the same way
// ("2001sub3"). A value is kept under ParameterValue. The object lists (MandatoryObjects,
// OptionalObjects, ManufacturerObjects) count their objects under SupportedObjects and name them
// under the keys "1", "2", ... as "0x" and the object's section name ("0x2001").
namespace NodeFile {

// The header's sections and their keys.
inline constexpr QLatin1String FileInfo{"FileInfo"};
inline constexpr QLatin1String Description{"Description"};
inline constexpr QLatin1String CreatedBy{"CreatedBy"};
inline constexpr QLatin1String ModifiedBy{"ModifiedBy"};
inline constexpr QLatin1String CreationTime{"CreationTime"};
inline constexpr QLatin1String CreationDate{"CreationDate"};
inline constexpr QLatin1String ModificationTime{"ModificationTime"};
inline constexpr QLatin1String ModificationDate{"ModificationDate"};
inline constexpr QLatin1String FileName{"FileName"};
inline constexpr QLatin1String FileVersion{"FileVersion"};
inline constexpr QLatin1String EDSVersion{"EDSVersion"};

inline constexpr QLatin1String DeviceInfo{"DeviceInfo"};
inline constexpr QLatin1String VendorName{"VendorName"};
inline constexpr QLatin1String VendorNumber{"VendorNumber"};
inline constexpr QLatin1String ProductName{"ProductName"};
inline constexpr QLatin1String ProductNumber{"ProductNumber"};
inline constexpr QLatin1String RevisionNumber{"RevisionNumber"};
inline constexpr QLatin1String OrderCode{"OrderCode"};

// Misspelt as the files have always spelt it.
inline constexpr QLatin1String DeviceComissioning{"DeviceComissioning"};
inline constexpr QLatin1String NodeID{"NodeID"};
inline constexpr QLatin1String NodeName{"NodeName"};
inline constexpr QLatin1String Baudrate{"Baudrate"};
inline constexpr QLatin1String NetNumber{"NetNumber"};
inline constexpr QLatin1String CANopenManager{"CANopenManager"};
inline constexpr QLatin1String LSS_SerialNumber{"LSS_SerialNumber"};

// The comment lines: their number under Lines, each under "Line1", "Line2", ...
inline constexpr QLatin1String Comments{"Comments"};
inline constexpr QLatin1String CommentLines{"Lines"};
inline QString CommentLine(int number)
{
    return QLatin1String("Line") + QString::number(number);
}

// The object lists and the declaration of the system's own data types.
inline constexpr QLatin1String SupportedObjects{"SupportedObjects"};
inline constexpr QLatin1String MandatoryObjects{"MandatoryObjects"};
inline constexpr QLatin1String OptionalObjects{"OptionalObjects"};
inline constexpr QLatin1String ManufacturerObjects{"ManufacturerObjects"};
inline constexpr QLatin1String TypeDefinitions{"TypeDefinitions"};

// The keys of an object's or a sub-entry's section.
inline constexpr QLatin1String ParameterName{"ParameterName"};
inline constexpr QLatin1String UserText{"UserText"};
inline constexpr QLatin1String ObjectType{"ObjectType"};
inline constexpr QLatin1String DataType{"DataType"};
inline constexpr QLatin1String AccessType{"AccessType"};
inline constexpr QLatin1String DefaultValue{"DefaultValue"};
inline constexpr QLatin1String PDOMapping{"PDOMapping"};
inline constexpr QLatin1String LowLimit{"LowLimit"};
inline constexpr QLatin1String HighLimit{"HighLimit"};
inline constexpr QLatin1String ParameterValue{"ParameterValue"};
inline constexpr QLatin1String Denotation{"Denotation"};
inline constexpr QLatin1String Hidden{"Hidden"};
inline constexpr QLatin1String SubNumber{"SubNumber"};

// The objects the designer keeps in every node's file: the node information (a record whose
// sub-entries follow), the node's name and the zones of the template.
inline constexpr uint NodeInfoObject = 0x3000;
inline constexpr uint NodeNameObject = 0x3001;
inline constexpr uint ZoneObject = 0x3003;
// The node information's sub-entries (0 holds their number).
enum NodeInfo : uint
{
    InfoTypeIdentifier = 0x1,
    InfoTypeNumber = 0x2,
    InfoArgsBase = 0x3,
    InfoNodeClass = 0x4,
    InfoIconIndex = 0x5,
    InfoMinAddress = 0x6,
    InfoMaxAddress = 0x7,
    InfoAddress = 0x8,
    InfoAutoAddress = 0x9,
    InfoMonitoring = 0xA,
};

inline QString ObjectSection(uint index)
{
    return QString::number(index, 16).toUpper();
}

// How an object list names the object.
inline QString ListedObject(uint index)
{
    return QLatin1String("0x") + ObjectSection(index);
}

// The section of one of the node information's sub-entries ("3000sub8").
inline QString SubSection(uint index, uint subIndex);
inline QString NodeInfoSection(NodeInfo entry)
{
    return SubSection(NodeInfoObject, entry);
}

inline QString SubSection(const QString& objectSection, uint subIndex)
{
    return objectSection + QLatin1String("sub") + QString::number(subIndex, 16).toUpper();
}

inline QString SubSection(uint index, uint subIndex)
{
    return SubSection(ObjectSection(index), subIndex);
}

// An object's or a sub-entry's section name, in any letter case: "2001", "2001sub1A", and "A0"
// and "F0" of the own types.
inline bool IsEntrySection(QStringView name)
{
    const qsizetype sub = name.indexOf(QLatin1String("sub"), 0, Qt::CaseInsensitive);
    const QStringView object = sub < 0 ? name : name.left(sub);
    if (object.isEmpty() || object.size() > 4 || !NumberText::isHexDigits(object))
        return false;
    if (sub < 0)
        return true;
    const QStringView subIndex = name.mid(sub + 3);
    return !subIndex.isEmpty() && subIndex.size() <= 2 && NumberText::isHexDigits(subIndex);
}

} // namespace NodeFile
