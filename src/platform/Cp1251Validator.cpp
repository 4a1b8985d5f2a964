#include "Cp1251Validator.h"

#include "CodePage.h"

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return CodePage::canEncode(input) ? Acceptable : Invalid;
}
