#pragma once

#include <QValidator>

class QPlainTextEdit;

// Refuses characters that have no code page 1251 form, so an edit never takes text that a file
// or a device could not hold.
class Cp1251Validator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The same for a multi-line edit, which takes no validator: characters without a code page 1251
// form are taken out again as soon as they are typed or pasted, and the cursor stays where the
// typing left it.
void RefuseUnencodable(QPlainTextEdit* edit);
