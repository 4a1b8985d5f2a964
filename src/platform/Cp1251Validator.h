#pragma once

#include <QValidator>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

// Refuses characters that have no code page 1251 form, so an edit never takes text that a file
// or a device could not hold.
class Cp1251Validator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // The text last refused, as the edit would have held it; "" once taken. A line edit tells a
    // refusal (inputRejected) without the text.
    QString takeRefused() const;

private:
    mutable QString m_refused;
};

// Told a text that an edit refused, as the edit would have held it: the window says why.
using RefusedText = std::function<void(const QString& text)>;

// An edit whose text is never changed without a word: a change that would bring in a character
// without a code page 1251 form (typed, pasted or dropped) is refused whole, the text and the
// cursor staying as they were, and `said` is told the refused text once the edit has finished
// with the change (so it may show a box).
void RefuseUnencodableAndSay(QLineEdit* edit, RefusedText said);
void RefuseUnencodableAndSay(QPlainTextEdit* edit, RefusedText said);
