/*
 * Reads the command-line options that both programs share into one TCommonOptions, one word at a
 * time, and builds the address, port and rate words that start a program. It also frames and finds
 * the marked error line that a batch run leaves on its standard error. Take reports through Taken
 * whether it used the word at i. When it did, i rests on the last word that option used, so the
 * caller goes on from i + 1.
 */
#include "CommonOptions.h"

#include "CommandWords.h"
#include "NumberText.h"
#include "PortChoice.h"

TCommonOptions::Taken TCommonOptions::Take(const QStringList& words, int& i,
                                           const QStringList& portNames)
{
    // Only the option word is lower-cased. Value words are read from words as given.
    const QString word = words.at(i).toLower();
    // A value option with no word after it falls through every branch to Taken::No, so i stays
    // where it was.
    const bool hasNext = i + 1 < words.size();

    if (word == CommonOption::Debug) {
        Debug = true;
        return Taken::Yes;
    }
    if (word == CommonOption::FullCaption) {
        Caption = CommandWords::Group(words, i, CommonOption::FullCaptionEnd);
        // CaptionGiven is set even when the group text is empty, so an empty caption still counts
        // as given.
        CaptionGiven = true;
        return Taken::Yes;
    }
    // One pointer lets "-bus", "-node" and "-ctrlr" share the number reading below. It stays null
    // for any other word.
    std::optional<quint8>* address = nullptr;
    if (word == CommonOption::Bus)
        address = &Bus;
    else if (word == CommonOption::Node)
        address = &Node;
    else if (word == CommonOption::Ctrlr)
        address = &Ctrlr;
    if (address && hasNext) {
        // i moves onto the value before the conversion, so on NotANumber i points at the bad word
        // and the address keeps its old value. A number keeps only its low byte, so 300 becomes 44
        // and -1 becomes 255.
        const std::optional<qint32> number = NumberText::toInt32(words.at(++i));
        if (!number)
            return Taken::NotANumber;
        *address = quint8(*number & 0xFF);
        return Taken::Yes;
    }
    if (word == CommonOption::Port && hasNext) {
        const QString& value = words.at(++i);
        // An empty result means no caption matched. The raw value then goes to PortNotListed, and
        // Port keeps whatever an earlier match left.
        const QString item = CommandWords::MenuItem(portNames, value);
        if (!item.isEmpty()) {
            Port = item;
            // A later "-port" that matches clears an earlier unmatched one.
            PortNotListed.reset();
        } else {
            PortNotListed = value;
        }
        return Taken::Yes;
    }
    if (word == CommonOption::Baudrate && hasNext) {
        // A rate that is not in the menu still uses up its value word and returns Yes, leaving
        // Baudrate unchanged.
        const QString item = CommandWords::MenuItem(PortChoice::BaudRates(), words.at(++i));
        if (!item.isEmpty())
            Baudrate = item;
        return Taken::Yes;
    }
    if (word == CommonOption::HidePort) {
        HidePort = true;
        return Taken::Yes;
    }
    if (word == CommonOption::UseReturnCode) {
        UseReturnCode = true;
        return Taken::Yes;
    }
    return Taken::No;
}

QStringList TCommonOptions::AddressWords(int node, int bus, int ctrlr)
{
    // For example, (3, 1, 0) gives "-node 3 -bus 1 -ctrlr 0".
    return {CommonOption::Node,   QString::number(node), CommonOption::Bus,
            QString::number(bus), CommonOption::Ctrlr,   QString::number(ctrlr)};
}

QStringList TCommonOptions::PortWords(const QString& port)
{
    return {CommonOption::Port, port};
}

QStringList TCommonOptions::BaudRateWords(int rate)
{
    return {CommonOption::Baudrate, QString::number(rate)};
}

namespace BatchMessage {

namespace {
// sizeof Mark counts the closing NUL, so Find below subtracts 1 to skip exactly the 10 marker
// characters.
constexpr char Mark[] = "Nodiconf: ";
}

QByteArray Line(const QString& text)
{
    // One line: a line end within the text would end the message there.
    QString flat = text;
    // Both "\r" and "\n" become blanks, so a CRLF pair in the text turns into two blanks and the
    // output holds a single line.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QByteArray(Mark) + flat.toUtf8() + '\n';
}

QString Find(const QByteArray& errorOutput)
{
    QString found;
    // Every line is scanned and each later match overwrites the one before, so the last marked
    // line wins.
    for (const QByteArray& line : errorOutput.split('\n'))
        if (line.startsWith(Mark))
            found = QString::fromUtf8(line.mid(qsizetype(sizeof Mark) - 1)).trimmed();
    return found;
}

} // namespace BatchMessage
