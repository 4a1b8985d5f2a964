#pragma once

#include <QValidator>

// Refuses characters that have no code page 1251 form, so an edit never takes text that a file
// or a device could not hold.
class Cp1251Validator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
