#include "LogCommandLine.h"

#include "CommandWords.h"
#include "NumberText.h"

namespace nodilog {

QString TLogCommandLine::Title()
{
    return QStringLiteral("Ломей-Ziruv - Нодилог");
}

QStringList TLogCommandLine::BaudRates()
{
    return {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "57600", "115200"};
}

TLogCommandLine TLogCommandLine::Parse(const QStringList& words, const QStringList& portNames)
{
    TLogCommandLine cl;
    const int count = int(words.size());
    const auto hasNext = [&](int i) { return i + 1 < count; };
    // A number option's value; none, with a message naming the option, when it is no number.
    const auto number = [&](const QString& option, const QString& value) -> std::optional<int> {
        const std::optional<qint32> n = NumberText::toInt32(value);
        if (!n)
            cl.Errors << QStringLiteral("Значение параметра %1 не является числом: \"%2\"")
                             .arg(option, value);
        return n;
    };

    for (int i = 0; i < count; ++i) {
        const QString word = words.at(i).toLower();

        if (word == QLatin1String("-debug")) {
            cl.Debug = true;
            continue;
        }
        if (word == QLatin1String("-autoread")) {
            cl.AutoRead = true;
            continue;
        }
        if (word == QLatin1String("-fullcaption")) {
            cl.Caption = CommandWords::Group(words, i, QStringLiteral("/fullcaption"));
            cl.CaptionGiven = true;
            continue;
        }
        if (word == QLatin1String("-device") && !cl.CaptionGiven) {
            cl.DeviceName = CommandWords::Group(words, i, QStringLiteral("/device"));
            cl.Caption = Title() + QStringLiteral(" : ") + cl.DeviceName;
            cl.CaptionGiven = true;
            continue;
        }
        if (word == QLatin1String("-type") && hasNext(i)) {
            if (const auto n = number(word, words.at(++i)))
                cl.LogType = *n;
            continue;
        }
        std::optional<quint8>* address = nullptr;
        if (word == QLatin1String("-bus"))
            address = &cl.Bus;
        else if (word == QLatin1String("-node"))
            address = &cl.Node;
        else if (word == QLatin1String("-ctrlr"))
            address = &cl.Ctrlr;
        if (address && hasNext(i)) {
            if (const auto n = number(word, words.at(++i)))
                *address = quint8(*n & 0xFF);
            continue;
        }
        if (word == QLatin1String("-dir")) {
            cl.DataFolder = CommandWords::Group(words, i, QStringLiteral("/dir"));
            continue;
        }
        if (word == QLatin1String("-port") && hasNext(i)) {
            const QString& value = words.at(++i);
            const QString item = CommandWords::MenuItem(portNames, value);
            if (!item.isEmpty()) {
                cl.Port = item;
                cl.PortNotListed.reset();
            } else {
                cl.PortNotListed = value;
            }
            continue;
        }
        if (word == QLatin1String("-baudrate") && hasNext(i)) {
            const QString item = CommandWords::MenuItem(BaudRates(), words.at(++i));
            if (!item.isEmpty())
                cl.Baudrate = item;
            continue;
        }
        if (word == QLatin1String("-hideport")) {
            cl.HidePort = true;
            continue;
        }
        if (word == QLatin1String("-usereturncode")) {
            cl.UseReturnCode = true;
            continue;
        }
    }
    return cl;
}

} // namespace nodilog
