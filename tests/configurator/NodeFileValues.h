#pragma once

// The value of object 0x2000 in a node parameter file, which the tests of batch runs read and set
// around a run.

#include "IniFile.h"

#include <QString>
#include <gtest/gtest.h>

namespace nodefilevalues {

// Its "ParameterValue" as the file holds it.
inline QString value2000(const QString& file)
{
    IniFile ini;
    ini.load(file);
    return ini.readString(QStringLiteral("2000"), QStringLiteral("ParameterValue"), QString());
}

inline void setValue2000(const QString& file, const QString& value)
{
    IniFile ini;
    ini.load(file);
    ini.writeString(QStringLiteral("2000"), QStringLiteral("ParameterValue"), value);
    ASSERT_TRUE(ini.updateFile());
}

} // namespace nodefilevalues
