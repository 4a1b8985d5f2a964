#pragma once

// The journal reader's command line, read without any window: what each option asks for, ready
// for the main window to apply.
//
// Every word is lower-cased before it is compared and the first option that matches is taken:
//   -debug, -autoread, -fullcaption ... /fullcaption, -device ... /device (only while no caption
//   was given), -type N, -bus N, -node N, -ctrlr N, -dir ... /dir, -port P, -baudrate R,
//   -hideport, -usereturncode; anything else is skipped (the designer's "-dialog" among them).
// A word group keeps its words in their own case, joined by one blank. A value option at the end
// of the line is not taken. A number option whose value is no number is taken as not given; the
// value word is used up all the same and a message names the option.

#include <QString>
#include <QStringList>
#include <optional>

namespace nodilog {

class TLogCommandLine
{
public:
    // The program's title, the caption of its window until a caption is given.
    static QString Title();
    // The items of the rate menus, in menu order.
    static QStringList BaudRates();

    // Reads the words after the program's name; the port menu's captions decide what "-port"
    // matches.
    static TLogCommandLine Parse(const QStringList& words, const QStringList& portNames);

    bool Debug = false;
    bool AutoRead = false;
    bool HidePort = false;
    bool UseReturnCode = false;

    // "-fullcaption" or "-device": the window caption; "-device": the device's name as well.
    bool CaptionGiven = false;
    QString Caption;
    QString DeviceName;

    // "-type": the reader type as written (the window refuses a type it has no reader for).
    std::optional<int> LogType;
    // "-bus", "-node", "-ctrlr": the address's low 8 bits.
    std::optional<quint8> Bus;
    std::optional<quint8> Node;
    std::optional<quint8> Ctrlr;
    // "-dir": the data folder as written.
    std::optional<QString> DataFolder;

    // "-port", "-baudrate": the caption of the menu item matched; empty when none matched.
    QString Port;
    QString Baudrate;
    // The value of the last "-port" when it matched no menu item; none when that one matched or
    // none was given. The automatic read does not go on to another port than the one named.
    std::optional<QString> PortNotListed;

    // One error message per number option whose value was no number, in the order met.
    QStringList Errors;
};

} // namespace nodilog
