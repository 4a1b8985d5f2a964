#pragma once

// The options that the configurator's and the journal reader's command lines share, read the
// same way by both, and the words the designer writes for them when it starts either:
//   -debug, -fullcaption ... /fullcaption, -ctrlr N, -bus N, -node N, -port P, -baudrate R,
//   -hideport, -usereturncode.
// Each program reads its line word by word, offers each word to Take and reads its own options
// from the words Take leaves.
//
// Option words are matched lower-cased; a group's words keep their case, joined by one blank. A
// value option at the end of the line is not taken; "-fullcaption" at the end is taken with an
// empty text. "-port" takes the port menu's caption that, lower-cased, equals its value
// lower-cased, and records a value that no caption matches; "-baudrate" takes the rate menu's
// caption likewise and ignores a rate the menu does not have. An address keeps its low 8 bits.

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <optional>

namespace CommonOption {

inline constexpr QLatin1String Debug{"-debug"};
inline constexpr QLatin1String FullCaption{"-fullcaption"};
inline constexpr QLatin1String FullCaptionEnd{"/fullcaption"};
inline constexpr QLatin1String Ctrlr{"-ctrlr"};
inline constexpr QLatin1String Bus{"-bus"};
inline constexpr QLatin1String Node{"-node"};
inline constexpr QLatin1String Port{"-port"};
inline constexpr QLatin1String Baudrate{"-baudrate"};
inline constexpr QLatin1String HidePort{"-hideport"};
inline constexpr QLatin1String UseReturnCode{"-usereturncode"};

} // namespace CommonOption

class TCommonOptions
{
public:
    enum class Taken
    {
        // Not a shared option, or a value option at the end of the line: i is unchanged.
        No,
        // Taken; i is on the option's last word.
        Yes,
        // An address whose value is no number: i is on the value word (the option is the word
        // before it); the address is unchanged. What follows is the program's rule.
        NotANumber,
    };

    // Takes the shared option at word i. The port menu's captions decide what "-port" matches.
    Taken Take(const QStringList& words, int& i, const QStringList& portNames);

    // The words the designer writes: "-node", "-bus" and "-ctrlr" with their numbers in decimal;
    // "-port" with the port's name; "-baudrate" with the rate.
    static QStringList AddressWords(int node, int bus, int ctrlr);
    static QStringList PortWords(const QString& port);
    static QStringList BaudRateWords(int rate);

    bool Debug = false;
    bool HidePort = false;
    bool UseReturnCode = false;

    // "-fullcaption" (or a program's own caption option): the window caption it gives.
    bool CaptionGiven = false;
    QString Caption;

    // "-bus", "-node", "-ctrlr": the address's low 8 bits, when given.
    std::optional<quint8> Bus;
    std::optional<quint8> Node;
    std::optional<quint8> Ctrlr;

    // "-port", "-baudrate": the caption of the menu item matched; empty when none matched.
    QString Port;
    QString Baudrate;
    // The value of the last "-port" when it matched no menu item; none when that one matched or
    // none was given. A run the line starts by itself does not go on to another port than the
    // one named.
    std::optional<QString> PortNotListed;
};

// The line a batch run of the configurator ("-read", "-write") writes on its standard error for a
// failure that its exit code does not name by itself (the node file read was not saved: a full
// disk, a disk failing at the sync, a file another program wrote meanwhile), so that the
// designer, which starts it, can say what the run met rather than what the code stands for in
// general: "Nodiconf: ", the configurator's own text, a line end, in UTF-8. Whatever else the run
// writes there (Qt's own lines) is no message.
namespace BatchMessage {

QByteArray Line(const QString& text);
// The text of the last such line in what a batch run wrote on its standard error; empty when
// there is none.
QString Find(const QByteArray& errorOutput);

} // namespace BatchMessage
