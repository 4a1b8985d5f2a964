#pragma once

#include "NumberText.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

// The layout of a node parameter file (an INI file in code page 1251), written out once for every
// reader and writer of such files: the data sheet, the designer's nodes and the configurator's
// messages that name an entry.
//
// An object's section is its index in upper-case hexadecimal without leading zeros or prefix
// ("2001"); a sub-entry's is the object's section, "sub" and the sub-index written the same way
// ("2001sub3"). A value is kept under ParameterValue. The object lists (MandatoryObjects,
// OptionalObjects, ManufacturerObjects) count their objects under SupportedObjects and name them
// under the keys "1", "2", ... as "0x" and four hex digits.
namespace NodeFile {

inline constexpr QLatin1String ParameterValue{"ParameterValue"};
inline constexpr QLatin1String SupportedObjects{"SupportedObjects"};
inline constexpr QLatin1String MandatoryObjects{"MandatoryObjects"};
inline constexpr QLatin1String OptionalObjects{"OptionalObjects"};
inline constexpr QLatin1String ManufacturerObjects{"ManufacturerObjects"};

inline QString ObjectSection(uint index)
{
    return QString::number(index, 16).toUpper();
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
