// The line edits' validator of the code page: a text it cannot store is refused as typed.

#include "Cp1251Validator.h"

#include <gtest/gtest.h>

TEST(CodePage, ValidatorRefusesCharactersWithoutAForm)
{
    Cp1251Validator v;
    int pos = 0;
    QString good = QStringLiteral("Зона 1");
    QString bad = QStringLiteral("Зона ☃");
    EXPECT_EQ(v.validate(good, pos), QValidator::Acceptable);
    EXPECT_EQ(v.validate(bad, pos), QValidator::Invalid);
}
