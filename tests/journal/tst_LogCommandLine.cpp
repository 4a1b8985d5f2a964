// The journal reader's command line, as the designer and users write it.

#include "LogCommandLine.h"

#include <gtest/gtest.h>

using namespace nodilog;

using nodilog::TLogCommandLine;

namespace {

QStringList split(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QStringList ports{"COM1", "COM2", "/tmp/line"};

} // namespace

TEST(LogCommandLine, TheDesignersBusUnitLineGivesEveryValue)
{
    const TLogCommandLine cl = TLogCommandLine::Parse(
        split("-dialog -type 1 -device Контроллер (1)БУ (5) /device -dir C:\\Программа "
              "с  пробелами\\tmpprjct\\Templates\\Log\\ /dir -node 128 -bus 5 -ctrlr 1 -port "
              "com2 -baudrate 9600 -autoread"),
        ports);
    EXPECT_EQ(cl.LogType, 1);
    EXPECT_EQ(cl.DeviceName, QStringLiteral("Контроллер (1)БУ (5)"));
    EXPECT_EQ(cl.Caption, QStringLiteral("Ломей-Ziruv - Нодилог : Контроллер (1)БУ (5)"));
    EXPECT_TRUE(cl.CaptionGiven);
    // Blanks in a row come back as one.
    EXPECT_EQ(cl.DataFolder,
              QStringLiteral("C:\\Программа с пробелами\\tmpprjct\\Templates\\Log\\"));
    EXPECT_EQ(cl.Node, 128);
    EXPECT_EQ(cl.Bus, 5);
    EXPECT_EQ(cl.Ctrlr, 1);
    EXPECT_EQ(cl.Port, QStringLiteral("COM2"));
    EXPECT_FALSE(cl.PortNotListed);
    EXPECT_EQ(cl.Baudrate, QStringLiteral("9600"));
    EXPECT_TRUE(cl.AutoRead);
    EXPECT_TRUE(cl.Errors.isEmpty());
}

TEST(LogCommandLine, OptionsAreMatchedWithoutCaseAndOddValuesAreLeftAlone)
{
    struct Case
    {
        const char* line;
        std::function<void(const TLogCommandLine&)> check;
    };
    const Case cases[] = {
        {"-AutoRead -DEBUG -HidePort -UseReturnCode",
         [](const TLogCommandLine& cl) {
             EXPECT_TRUE(cl.AutoRead && cl.Debug && cl.HidePort && cl.UseReturnCode);
         }},
        // A value option at the end of the line is not taken.
        {"-bus 3 -type",
         [](const TLogCommandLine& cl) {
             EXPECT_FALSE(cl.LogType);
             EXPECT_EQ(cl.Bus, 3);
         }},
        // Addresses keep their low 8 bits; hex is a number too.
        {"-node 300 -ctrlr $10",
         [](const TLogCommandLine& cl) {
             EXPECT_EQ(cl.Node, 44);
             EXPECT_EQ(cl.Ctrlr, 16);
         }},
        {"-port COM9 -baudrate 1234",
         [](const TLogCommandLine& cl) {
             EXPECT_TRUE(cl.Port.isEmpty());
             EXPECT_EQ(cl.PortNotListed, QStringLiteral("COM9"));
             EXPECT_TRUE(cl.Baudrate.isEmpty());
         }},
        // The last port named decides whether the port named is listed; the menu keeps the last
        // port that matched.
        {"-port com2 -port /dev/ttyNOPE",
         [](const TLogCommandLine& cl) {
             EXPECT_EQ(cl.Port, QStringLiteral("COM2"));
             EXPECT_EQ(cl.PortNotListed, QStringLiteral("/dev/ttyNOPE"));
         }},
        {"-port /dev/ttyNOPE -port /TMP/LINE",
         [](const TLogCommandLine& cl) {
             EXPECT_EQ(cl.Port, QStringLiteral("/tmp/line"));
             EXPECT_FALSE(cl.PortNotListed);
         }},
        // After a full caption "-device" is no option: its words are read one by one.
        {"-fullcaption Мой  прибор /fullcaption -device Дверь -autoread /device",
         [](const TLogCommandLine& cl) {
             EXPECT_EQ(cl.Caption, QStringLiteral("Мой прибор"));
             EXPECT_TRUE(cl.DeviceName.isEmpty());
             EXPECT_TRUE(cl.AutoRead);
         }},
        // A full caption after "-device" replaces the caption; the device's name stays.
        {"-device БУ /device -fullcaption Своё /fullcaption",
         [](const TLogCommandLine& cl) {
             EXPECT_EQ(cl.Caption, QStringLiteral("Своё"));
             EXPECT_EQ(cl.DeviceName, QStringLiteral("БУ"));
         }},
        {"-dir /opt/nodi/Data /dir",
         [](const TLogCommandLine& cl) {
             EXPECT_EQ(cl.DataFolder, QStringLiteral("/opt/nodi/Data"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.check(TLogCommandLine::Parse(split(c.line), ports));
    }
}

TEST(LogCommandLine, ANumberOptionWithoutANumberIsNotGivenAndNamed)
{
    const TLogCommandLine cl = TLogCommandLine::Parse(
        split("-type два -bus пять -node -ctrlr 7 -autoread -ctrlr 12a"), ports);
    EXPECT_FALSE(cl.LogType);
    EXPECT_FALSE(cl.Bus);
    EXPECT_FALSE(cl.Node);
    // "-node" used "-ctrlr" as its value; the later valid value stands until the last bad one.
    EXPECT_FALSE(cl.Ctrlr);
    EXPECT_TRUE(cl.AutoRead);
    ASSERT_EQ(cl.Errors.size(), 4);
    const char* const options[] = {"-type", "-bus", "-node", "-ctrlr"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(cl.Errors[i].contains(QLatin1String(options[i]))) << cl.Errors[i].toStdString();
}
