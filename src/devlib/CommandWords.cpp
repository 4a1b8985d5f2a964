/*
 * Helpers for splitting command lines into word groups and matching menu captions without regard
 * to case.
 */
#include "CommandWords.h"

namespace CommandWords {

QString Group(const QStringList& words, int& i, const QString& closing)
{
    QString text;
    for (;;) {
        ++i;
        // Only the word is lower-cased; closing is compared as it is passed.
        if (i >= words.size() || words.at(i).toLower() == closing)
            break;
        text += words.at(i) + QLatin1Char(' ');
    }
    return text.trimmed();
}

QString MenuItem(const QStringList& captions, const QString& word)
{
    const QString wanted = word.toLower();
    for (const QString& caption : captions)
        if (caption.toLower() == wanted)
            return caption;
    return {};
}

} // namespace CommandWords
