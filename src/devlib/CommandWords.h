#pragma once

// Pieces of the companion programs' command lines.

#include <QString>
#include <QStringList>

namespace CommandWords {

// The words after position i up to the closing word (matched without regard to case) or the end
// of the line, each followed by one blank, trimmed. Leaves i on the closing word or past the end.
QString Group(const QStringList& words, int& i, const QString& closing);

// The first caption that, lower-cased, equals the word lower-cased; empty when none does.
QString MenuItem(const QStringList& captions, const QString& word);

} // namespace CommandWords
