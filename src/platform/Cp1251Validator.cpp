#include "Cp1251Validator.h"

#include "CodePage.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    if (CodePage::canEncode(input))
        return Acceptable;
    m_refused = input;
    return Invalid;
}

QString Cp1251Validator::takeRefused() const
{
    return std::exchange(m_refused, QString());
}

namespace {

// The edit is in the middle of its change when it refuses: a box shown there would run the
// events of the edit that is still changing.
void sayLater(QObject* edit, const RefusedText& said, const QString& text)
{
    if (said)
        QTimer::singleShot(0, edit, [said, text] { said(text); });
}

} // namespace

void RefuseUnencodableAndSay(QLineEdit* edit, RefusedText said)
{
    auto* validator = new Cp1251Validator(edit);
    edit->setValidator(validator);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator, said] {
        // Also told of other refusals (a full edit): only the validator's are said here.
        const QString refused = validator->takeRefused();
        if (!refused.isEmpty())
            sayLater(edit, said, refused);
    });
}

void RefuseUnencodableAndSay(QPlainTextEdit* edit, RefusedText said)
{
    // The text before each change, to go back to.
    auto kept = std::make_shared<QString>(edit->toPlainText());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, kept, said] {
        const QString text = edit->toPlainText();
        if (CodePage::canEncode(text)) {
            *kept = text;
            return;
        }
        // The change ended at the cursor: where it began, in the text as it was.
        const qsizetype position = edit->textCursor().position() - (text.size() - kept->size());
        {
            const QSignalBlocker block(edit);
            edit->setPlainText(*kept);
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(int(std::clamp<qsizetype>(position, 0, kept->size())));
            edit->setTextCursor(cursor);
        }
        sayLater(edit, said, text);
    });
}
