/*
 * Reads the words after the program's name in one pass. Each word goes first to the shared
 * options' Take, and only when Take declines is it checked against the journal reader's own
 * options; bad numbers are gathered in Errors and reading goes on.
 */
#include "LogCommandLine.h"

#include "CommandWords.h"
#include "NumberText.h"

namespace nodilog {

QString TLogCommandLine::Title()
{
    return QStringLiteral("Ломей-Ziruv - Нодилог");
}

TLogCommandLine TLogCommandLine::Parse(const QStringList& words, const QStringList& portNames)
{
    TLogCommandLine cl;
    const int count = int(words.size());
    const auto hasNext = [&](int i) { return i + 1 < count; };
    // A number option whose value is no number: a message naming the option.
    const auto notANumber = [&](const QString& option, const QString& value) {
        cl.Errors << QStringLiteral("Значение параметра %1 не является числом: \"%2\"")
                         .arg(option, value);
    };

    for (int i = 0; i < count; ++i) {
        const QString word = words.at(i).toLower();

        switch (cl.Take(words, i, portNames)) {
        case Taken::Yes:
            continue;
        case Taken::NotANumber:
            // Take has already used up the value word, so i is at the value and i - 1 is the
            // option that took it.
            notANumber(words.at(i - 1).toLower(), words.at(i));
            continue;
        case Taken::No:
            break;
        }
        if (word == QLatin1String("-autoread")) {
            cl.AutoRead = true;
            continue;
        }
        // This is taken only while no caption was given, so a second "-device" is skipped and the
        // words after it are then read one by one as ordinary words.
        if (word == QLatin1String("-device") && !cl.CaptionGiven) {
            cl.DeviceName = CommandWords::Group(words, i, QStringLiteral("/device"));
            cl.Caption = Title() + QStringLiteral(" : ") + cl.DeviceName;
            cl.CaptionGiven = true;
            continue;
        }
        if (word == QLatin1String("-type") && hasNext(i)) {
            const QString& value = words.at(++i);
            // For example, "-type x" adds a message naming "-type" and "x" and leaves LogType
            // unset.
            if (const std::optional<qint32> n = NumberText::toInt32(value))
                cl.LogType = *n;
            else
                notANumber(word, value);
            continue;
        }
        if (word == QLatin1String("-dir")) {
            cl.DataFolder = CommandWords::Group(words, i, QStringLiteral("/dir"));
            continue;
        }
    }
    return cl;
}

} // namespace nodilog
