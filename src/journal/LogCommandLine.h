#pragma once

// The journal reader's command line, read without any window: what each option asks for, ready
// for the main window to apply.
//
// Every word is lower-cased before it is compared and the first option that matches is taken:
// the shared ones (TCommonOptions), then the journal reader's own: -autoread, -device ... /device
// (only while no caption was given), -type N, -dir ... /dir; anything else is skipped (the
// designer's "-dialog" among them). A word group keeps its words in their own case, joined by one
// blank. A value option at the end of the line is not taken. A number option whose value is no
// number is taken as not given; the value word is used up all the same, a message names the
// option, and reading goes on.

#include "CommonOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace nodilog {

class TLogCommandLine : public TCommonOptions
{
public:
    // The program's title, the caption of its window until a caption is given.
    static QString Title();

    // Reads the words after the program's name; the port menu's captions decide what "-port"
    // matches.
    static TLogCommandLine Parse(const QStringList& words, const QStringList& portNames);

    bool AutoRead = false;

    // "-device": the window caption (Caption, CaptionGiven), the title and " : " before the
    // device's name, and the device's name.
    QString DeviceName;

    // "-type": the reader type as written (the window refuses a type it has no reader for).
    std::optional<int> LogType;
    // "-dir": the data folder as written.
    std::optional<QString> DataFolder;

    // One error message per number option whose value was no number, in the order met.
    QStringList Errors;
};

} // namespace nodilog
