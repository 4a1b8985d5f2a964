// The options the companions' command lines share: what the designer writes is what both
// companions read back, and each program can tell where a shared option ends.

#include "CommonOptions.h"
#include "PortChoice.h"

#include <gtest/gtest.h>

namespace {

// Every word offered to Take in turn, as the programs read their lines; the words Take leaves.
QStringList takeAll(TCommonOptions& options, const QStringList& words, const QStringList& ports)
{
    QStringList left;
    for (int i = 0; i < words.size(); ++i)
        if (options.Take(words, i, ports) == TCommonOptions::Taken::No)
            left << words.at(i);
    return left;
}

} // namespace

TEST(CommonOptions, WhatTheDesignerWritesIsReadBack)
{
    struct Case
    {
        QString port;
        int rate;
        QString rateRead; // empty: a rate the menus do not offer is not taken
    };
    const Case cases[] = {
        {"/dev/pts/3", 57600, "57600"},
        // A port whose name looks like an option is the port all the same.
        {"-debug", 9600, "9600"},
        {"Порт с пробелом", 56000, "56000"},
        {"/dev/ttyUSB0", 12345, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const QStringList words = TCommonOptions::AddressWords(128, 5, 1) +
                                  TCommonOptions::PortWords(c.port) +
                                  TCommonOptions::BaudRateWords(c.rate);
        TCommonOptions options;
        EXPECT_TRUE(takeAll(options, words, {"COM1", c.port}).isEmpty());
        EXPECT_EQ(options.Node, 128);
        EXPECT_EQ(options.Bus, 5);
        EXPECT_EQ(options.Ctrlr, 1);
        EXPECT_EQ(options.Port, c.port);
        EXPECT_FALSE(options.PortNotListed);
        EXPECT_EQ(options.Baudrate, c.rateRead);
        EXPECT_FALSE(options.Debug);
    }
    // Every rate the menus offer goes through.
    for (const QString& rate : PortChoice::BaudRates()) {
        TCommonOptions options;
        takeAll(options, TCommonOptions::BaudRateWords(rate.toInt()), {});
        EXPECT_EQ(options.Baudrate, rate);
    }
}

TEST(CommonOptions, EachOptionSaysWhereItEnds)
{
    using T = TCommonOptions::Taken;
    struct Case
    {
        const char* line;
        T taken;
        int last; // the word Take leaves i on
    };
    const Case cases[] = {
        {"-DEBUG -dialog", T::Yes, 0},
        {"-dialog -debug", T::No, 0},
        {"-Bus 7 -node 1", T::Yes, 1},
        // A value option at the end of the line is not taken and uses nothing up.
        {"-ctrlr", T::No, 0},
        {"-port", T::No, 0},
        {"-baudrate", T::No, 0},
        // An address that is no number uses its value up and leaves the rest to the program.
        {"-node пять -bus 3", T::NotANumber, 1},
        {"-fullcaption Мой прибор /FULLCAPTION -hideport", T::Yes, 3},
        // At the end of the line a caption is taken, with an empty text.
        {"-fullcaption", T::Yes, 1},
        {"-usereturncode", T::Yes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList words = QString::fromUtf8(c.line).split(QLatin1Char(' '));
        TCommonOptions options;
        int i = 0;
        EXPECT_EQ(options.Take(words, i, {}), c.taken);
        EXPECT_EQ(i, c.last);
    }
}
