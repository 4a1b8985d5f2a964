#include "Cp1251Validator.h"

#include "CodePage.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return CodePage::canEncode(input) ? Acceptable : Invalid;
}

void RefuseUnencodable(QPlainTextEdit* edit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        const QString text = edit->toPlainText();
        if (CodePage::canEncode(text))
            return;
        QTextCursor cursor = edit->textCursor();
        int position = cursor.position();
        QString kept;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (CodePage::canEncode(text.at(i)))
                kept += text.at(i);
            else if (i < cursor.position())
                --position;
        }
        const QSignalBlocker block(edit);
        edit->setPlainText(kept);
        cursor = edit->textCursor();
        cursor.setPosition(std::max(0, position));
        edit->setTextCursor(cursor);
    });
}
