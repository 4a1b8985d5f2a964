/*
 * Checks how TCommandLine::Parse turns the program's words into a run mode, flags, captions, bus
 * addresses, port and rate, and file paths, and how a start platform is chosen from what display
 * probing finds. A fixture builds a temporary folder holding a program folder with a node file and
 * an argument base, plus one file of its own. It makes that program folder the program folder and
 * the temporary folder the current one, so relative file words can resolve against either. Each
 * test walks a table of lines and compares every parsed field. The last test feeds scripted probes
 * to StartDisplay::Find and passes the result to TStartPlatform::Choose.
 */
#include "Paths.h"
#include "TestSupport.h"
#include "untCommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

using namespace nodiconf;

namespace {

// A "-caption" group is shown after this title and " : "; a "-fullcaption" group replaces the
// whole text.
const QString title = QStringLiteral("Ломей-Ziruv - Нодиконф");

// Runs in a folder with blanks and Cyrillic letters that holds a program folder "prog/" with a
// node file in the designer's working folder, and a file of the current folder.
class CommandLineTest : public testsupport::TempDirTest
{
protected:
    // The folders are created before any file is written into them. The current folder is saved
    // before the switch so that TearDown can restore it.
    void SetUp() override
    {
        TempDirTest::SetUp();
        QDir().mkpath(path("prog/tmpprjct/Узел1"));
        ASSERT_TRUE(testsupport::writeFile(path("prog/tmpprjct/Узел1/node.ini"), "[x]\r\n"));
        QDir().mkpath(path("prog/tmpprjct/Templates"));
        ASSERT_TRUE(testsupport::writeFile(path("prog/tmpprjct/Templates/Args.mdb"), "db"));
        ASSERT_TRUE(testsupport::writeFile(path("here.ini"), "[x]\r\n"));
        // Relative words such as "tmpprjct\\Узел1\\node.ini" are looked up under this folder.
        Paths::setProgramFolder(path("prog/"));
        m_oldCurrent = QDir::currentPath();
        // Files named relative to the current folder, such as "here.ini", resolve inside the
        // temporary folder from here on.
        QDir::setCurrent(dir());
    }
    // Both settings changed in SetUp affect the whole process, so they are undone here to keep
    // them out of later tests.
    void TearDown() override
    {
        QDir::setCurrent(m_oldCurrent);
        Paths::setProgramFolder(QString());
    }
    // Splits on single blanks and drops empty pieces, so an empty line gives no words at all and
    // no word can contain a blank. By default the port menu offers "ttyS0" and "COM3".
    static TCommandLine parse(const QString& line, const QStringList& ports = {"ttyS0", "COM3"})
    {
        return TCommandLine::Parse(line.split(QLatin1Char(' '), Qt::SkipEmptyParts), ports);
    }

private:
    QString m_oldCurrent;
};

// Flag names are compared without regard to case. A later "-read" or "-write" overrides an earlier
// one: "-read -write" gives 2 and "-write -read" gives 1. Unknown words, a "read" without a dash
// and "-readx" are ignored and still leave Ok() true.
TEST_F(CommandLineTest, FlagsAndRunModeAreMatchedWithoutRegardToCase)
{
    struct Case
    {
        QString line;
        quint8 runMode;
        bool debug, dialog, hidePort, useReturnCode;
    };
    const Case cases[] = {
        {"", 0, false, false, false, false},
        {"-READ", 1, false, false, false, false},
        {"-Write -UseReturnCode", 2, false, false, false, true},
        {"-read -write", 2, false, false, false, false},
        {"-write -read", 1, false, false, false, false},
        {"-DEBUG -Dialog -hidePort", 0, true, true, true, false},
        {"-unknown read -readx", 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TCommandLine cl = parse(c.line);
        EXPECT_TRUE(cl.Ok());
        EXPECT_EQ(cl.RunMode, c.runMode);
        EXPECT_EQ(cl.Debug, c.debug);
        EXPECT_EQ(cl.Dialog, c.dialog);
        EXPECT_EQ(cl.HidePort, c.hidePort);
        EXPECT_EQ(cl.UseReturnCode, c.useReturnCode);
    }
}

// A "-caption" group takes every word up to "/caption" or the end of the line, so a "-read" inside
// it is caption text and the run mode stays 0. A later group replaces an earlier one, as "b"
// shows. "-rootname" fills RootName without setting CaptionGiven. An empty "-caption" group still
// counts as given and yields the title followed by " : ".
TEST_F(CommandLineTest, WordGroupsGiveCaptionAndRootName)
{
    struct Case
    {
        QString line;
        bool captionGiven;
        QString caption, rootName;
        quint8 runMode;
    };
    const Case cases[] = {
        {"-Caption Узел 5 /CAPTION", true, title + " : Узел 5", "", 0},
        {"-caption", true, title + " : ", "", 0},
        {"-caption Узел 5 -read", true, title + " : Узел 5 -read", "", 0},
        {"-fullcaption Мой узел /fullcaption -read", true, "Мой узел", "", 1},
        {"-caption a /caption -fullcaption b /fullcaption", true, "b", "", 0},
        {"-fullcaption", true, "", "", 0},
        {"-rootname БУ (5) /rootname -write", false, "", "БУ (5)", 2},
        {"-rootname", false, "", "", 0},
        {"-caption БУ (5) /caption -rootname БУ (5) /rootname", true, title + " : БУ (5)", "БУ (5)",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TCommandLine cl = parse(c.line);
        EXPECT_EQ(cl.CaptionGiven, c.captionGiven);
        EXPECT_EQ(cl.Caption, c.caption);
        EXPECT_EQ(cl.RootName, c.rootName);
        EXPECT_EQ(cl.RunMode, c.runMode);
    }
}

// The parsed number is cut to its low eight bits: 300 is 0x12C and keeps 0x2C, which is 44, and -1
// becomes 0xFF. Both "$1F" and "0x10" are read as hex. A repeated flag keeps its last value, as 18
// shows. A flag with no word after it leaves its field unset and Ok() true, but a word that is no
// number, such as "12x", makes Ok() false.
TEST_F(CommandLineTest, AddressesKeepTheirLowEightBits)
{
    struct Case
    {
        QString line;
        std::optional<quint8> node, bus, ctrlr;
        bool ok;
        quint8 runMode;
    };
    // An empty brace means the optional must stay unset, not hold zero.
    const Case cases[] = {
        {"-node 300", 44, {}, {}, true, 0},
        {"-node 128 -bus 5 -ctrlr 1", 128, 5, 1, true, 0},
        {"-node 17 -node 18", 18, {}, {}, true, 0},
        {"-bus $1F -ctrlr 0x10", {}, 0x1F, 0x10, true, 0},
        {"-ctrlr -1", {}, {}, 0xFF, true, 0},
        {"-node", {}, {}, {}, true, 0},
        // No number: reading stops at that word.
        {"-read -node abc -write", {}, {}, {}, false, 1},
        {"-bus 12x", {}, {}, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TCommandLine cl = parse(c.line);
        EXPECT_EQ(cl.Node, c.node);
        EXPECT_EQ(cl.Bus, c.bus);
        EXPECT_EQ(cl.Ctrlr, c.ctrlr);
        EXPECT_EQ(cl.Ok(), c.ok);
        EXPECT_EQ(cl.RunMode, c.runMode);
    }
}

// A "-port" value is matched against the menu without regard to case and stored in the menu's
// spelling, so "com3" gives "COM3". The last "-baudrate" wins, as 115200 shows. "12345" is not
// taken while "9600" and "56000" are. "-baudrate -write" consumes "-write", so the run mode stays
// 0.
TEST_F(CommandLineTest, PortAndRateAreTakenFromTheMenus)
{
    const QStringList ports{"ttyS0", "COM3", "/tmp/nodi line"};
    // A menu whose only pseudo-terminal path holds Cyrillic letters, used by the fourth case.
    const QStringList pty{"ttyS0", "/tmp/Ломей/pty-7"};
    struct Case
    {
        QString line;
        QStringList ports;
        QString port, rate;
        quint8 runMode;
        // The last "-port" value that matched no item; nullptr: none.
        const char* notListed;
    };
    const Case cases[] = {
        {"-port com3 -baudrate 9600", ports, "COM3", "9600", 0, nullptr},
        {"-PORT TTYS0", ports, "ttyS0", "", 0, nullptr},
        {"-port COM9 -baudrate 12345", ports, "", "", 0, "COM9"},
        {"-port /tmp/Ломей/pty-7 -baudrate 56000", pty, "/tmp/Ломей/pty-7", "56000", 0, nullptr},
        // The value is consumed even when it matches nothing.
        {"-port -read", ports, "", "", 0, "-read"},
        {"-baudrate -write", ports, "", "", 0, nullptr},
        {"-port", ports, "", "", 0, nullptr},
        {"-baudrate 1200 -baudrate 115200", ports, "", "115200", 0, nullptr},
        // The last port named decides whether the port named is listed; the menu keeps the last
        // port that matched.
        {"-port com3 -port /dev/ttyNOPE -read", ports, "COM3", "", 1, "/dev/ttyNOPE"},
        {"-port /dev/ttyNOPE -port com3 -write", ports, "COM3", "", 2, nullptr},
        // No port at all: nothing named can be listed.
        {"-port ttyS0 -read", {}, "", "", 1, "ttyS0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TCommandLine cl = parse(c.line, c.ports);
        EXPECT_EQ(cl.Port, c.port);
        EXPECT_EQ(cl.Baudrate, c.rate);
        EXPECT_EQ(cl.RunMode, c.runMode);
        // A null notListed column means PortNotListed must be empty, and a later matching "-port"
        // clears an earlier unmatched one.
        EXPECT_EQ(cl.PortNotListed, c.notListed
                                        ? std::optional<QString>(QString::fromUtf8(c.notListed))
                                        : std::nullopt);
    }
}

// An "-open" word is resolved under the program folder first, with backslashes accepted, and
// otherwise against the current folder. CommandLineFile keeps the word as typed, while
// CommandLineFilePath holds the absolute path. A missing file leaves its word to be parsed again.
// A later "-open" that exists replaces the file and clears OpenNotFound. A bare first word naming
// an existing file is taken, but not one that follows another word. An "-argsbase" with no usable
// word behaves the same way, so "-write" still sets run mode 2.
TEST_F(CommandLineTest, FilesAreTakenOnlyWhenTheyExist)
{
    // absoluteFilePath resolves against the current folder, which SetUp made the temporary folder,
    // so these match the paths the parser gives.
    const QString node = QFileInfo(path("prog/tmpprjct/Узел1/node.ini")).absoluteFilePath();
    const QString base = QFileInfo(path("prog/tmpprjct/Templates/Args.mdb")).absoluteFilePath();
    const QString here = QFileInfo(path("here.ini")).absoluteFilePath();
    struct Case
    {
        QString line;
        QString file, filePath, argsBase, argsBasePath;
        quint8 runMode;
        // The word of an "-open" that was not taken.
        std::optional<QString> openNotFound = std::nullopt;
    };
    const Case cases[] = {
        // The designer's form: relative to the program folder, in Windows form.
        {"-open tmpprjct\\Узел1\\node.ini", "tmpprjct\\Узел1\\node.ini", node, "", "", 0},
        {"-argsbase tmpprjct\\Templates\\Args.mdb -open here.ini", "here.ini", here,
         "tmpprjct\\Templates\\Args.mdb", base, 0},
        {"-OPEN here.ini", "here.ini", here, "", "", 0},
        {"-open prog/tmpprjct/Узел1/node.ini", "prog/tmpprjct/Узел1/node.ini", node, "", "", 0},
        {"-open missing.ini -read", "", "", "", "", 1, "missing.ini"},
        // A missing file's word is read as a word of its own.
        {"-open -read", "", "", "", "", 1, "-read"},
        {"-read -open", "", "", "", "", 1, ""},
        // A folder is no file to open.
        {"-write -open prog", "", "", "", "", 2, "prog"},
        {"-open missing.ini -open here.ini", "here.ini", here, "", "", 0},
        {"-argsbase -write", "", "", "", "", 2},
        {"here.ini -read", "here.ini", here, "", "", 1},
        {"-read here.ini", "", "", "", "", 1},
        {"missing.ini", "", "", "", "", 0},
        {"-open here.ini -open tmpprjct\\Узел1\\node.ini", "tmpprjct\\Узел1\\node.ini", node, "",
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TCommandLine cl = parse(c.line);
        EXPECT_EQ(cl.CommandLineFile, c.file);
        EXPECT_EQ(cl.CommandLineFilePath, c.filePath);
        EXPECT_EQ(cl.ArgsBase, c.argsBase);
        EXPECT_EQ(cl.ArgsBasePath, c.argsBasePath);
        EXPECT_EQ(cl.RunMode, c.runMode);
        EXPECT_EQ(cl.OpenNotFound, c.openNotFound);
    }
}

// The words are passed as a list without splitting, as the designer passes them. "/tmp/pty-1" is
// in the port list handed to Parse, so it is taken.
TEST_F(CommandLineTest, DesignersBatchLineUnderTheProgramFolder)
{
    // The words as the designer passes them.
    const QStringList words{"-read",     "-usereturncode",
                            "-argsbase", "tmpprjct\\Templates\\Args.mdb",
                            "-open",     "tmpprjct\\Узел1\\node.ini",
                            "-node",     "128",
                            "-bus",      "5",
                            "-ctrlr",    "1",
                            "-port",     "/tmp/pty-1",
                            "-baudrate", "115200"};
    const TCommandLine cl = TCommandLine::Parse(words, {"ttyS0", "/tmp/pty-1"});
    EXPECT_TRUE(cl.Ok());
    EXPECT_EQ(cl.RunMode, 1);
    EXPECT_TRUE(cl.UseReturnCode);
    EXPECT_EQ(cl.CommandLineFile, "tmpprjct\\Узел1\\node.ini");
    EXPECT_EQ(cl.CommandLineFilePath,
              QFileInfo(path("prog/tmpprjct/Узел1/node.ini")).absoluteFilePath());
    EXPECT_EQ(cl.ArgsBasePath,
              QFileInfo(path("prog/tmpprjct/Templates/Args.mdb")).absoluteFilePath());
    EXPECT_EQ(cl.Node, 128);
    EXPECT_EQ(cl.Bus, 5);
    EXPECT_EQ(cl.Ctrlr, 1);
    EXPECT_EQ(cl.Port, "/tmp/pty-1");
    EXPECT_EQ(cl.Baudrate, "115200");
}

// RunModeOf finds the run mode from the words alone. "node.ini" names no file here, yet "-WRITE
// -open node.ini" still gives 2. Caption groups hide their words, including a "-fullcaption" group
// with no closing word.
TEST_F(CommandLineTest, TheRunModeIsKnownBeforeAnyFileIsLookedFor)
{
    const struct
    {
        QString line;
        quint8 runMode;
    } cases[] = {
        {"-read -usereturncode -argsbase tmpprjct\\Templates\\Args.mdb -open "
         "tmpprjct\\Узел1\\node.ini -node 0 -bus 0 -ctrlr 1 -port /tmp/line -baudrate 115200",
         1},
        {"-WRITE -open node.ini", 2},
        {"-read -write", 2},
        {"-open node.ini", 0},
        // Words inside a caption are the caption's.
        {"-caption -read /caption", 0},
        {"-fullcaption Узел -write", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // This split keeps empty pieces, unlike the fixture's parse.
        EXPECT_EQ(TCommandLine::RunModeOf(c.line.split(QLatin1Char(' '))), c.runMode);
    }
}

// Each case sets the values given to StartDisplay::Find through the qpa, display and wayland
// columns, and stubs the probes. Batch runs get "offscreen" when nothing usable is found. When a
// display is found, they get that platform followed by ";offscreen". Interactive runs leave the
// platform empty and set NoDisplay when nothing is usable. A platform named in qpa is left as it
// is when it can be used; a batch run falls back to "offscreen" when it cannot.
TEST(StartPlatform, ABatchRunNeedsNoDisplayAnInteractiveStartDoes)
{
    const struct
    {
        quint8 runMode;
        const char *qpa, *display, *wayland;
        bool xAnswers;        // the X display named answers a connection
        bool waylandUsable;   // Wayland's plugin is installed and its socket takes a connection
        const char* platform; // "" leaves QT_QPA_PLATFORM as it is
        bool noDisplay;
        bool xAsked; // the X display is tried: Qt comes to it
    } cases[] = {
        // No display at all.
        {TProcessCtrl::rmBatchRead, "", "", "", false, false, "offscreen", false, false},
        {TProcessCtrl::rmBatchWrite, "", "", "", false, false, "offscreen", false, false},
        {TProcessCtrl::rmInteractive, "", "", "", false, false, "", true, false},
        // A display that answered may still fail Qt: a batch run falls back to offscreen.
        {TProcessCtrl::rmBatchRead, "", ":0", "", true, false, "xcb;offscreen", false, true},
        {TProcessCtrl::rmBatchRead, "", "", "wayland-0", false, true, "wayland;offscreen", false,
         false},
        {TProcessCtrl::rmInteractive, "", ":0", "", true, false, "", false, true},
        {TProcessCtrl::rmInteractive, "", "", "wayland-0", false, true, "", false, false},
        // An X display that does not answer is no display; Wayland may still be there.
        {TProcessCtrl::rmBatchRead, "", ":191", "", false, false, "offscreen", false, true},
        {TProcessCtrl::rmBatchWrite, "", "localhost:10.0", "", false, false, "offscreen", false,
         true},
        {TProcessCtrl::rmInteractive, "", ":191", "", false, false, "", true, true},
        {TProcessCtrl::rmBatchRead, "", ":191", "wayland-0", false, true, "wayland;offscreen",
         false, false},
        {TProcessCtrl::rmInteractive, "", ":191", "wayland-0", false, true, "", false, false},
        // Wayland that Qt cannot use (no plugin, no socket) is no display either.
        {TProcessCtrl::rmInteractive, "", ":191", "wayland-9", false, false, "", true, true},
        {TProcessCtrl::rmInteractive, "", "", "wayland-9", false, false, "", true, false},
        {TProcessCtrl::rmBatchRead, "", ":191", "wayland-9", false, false, "offscreen", false,
         true},
        {TProcessCtrl::rmInteractive, "", ":0", "wayland-9", true, false, "", false, true},
        // A platform named by the user is taken as it is where it can be used.
        {TProcessCtrl::rmInteractive, "offscreen", "", "", false, false, "", false, false},
        {TProcessCtrl::rmBatchRead, "xcb", ":0", "", true, false, "", false, true},
        {TProcessCtrl::rmBatchRead, "xcb", "", "", false, false, "offscreen", false, false},
        {TProcessCtrl::rmInteractive, "xcb", ":191", "", false, false, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.runMode) + " [" + c.qpa + "] [" + c.display + "] [" +
                     c.wayland + "]");
        // Records every X display the probe is asked about. In the cases with a usable Wayland
        // socket, X is never asked.
        QList<QByteArray> tried;
        StartDisplay::Probes probes;
        probes.xAnswers = [&](const QByteArray& display) {
            tried << display;
            return c.xAnswers;
        };
        // Every platform plugin counts as installed except "wayland", which follows waylandUsable
        // just as the socket probe does.
        probes.pluginInstalled = [&](const QByteArray& platform) {
            return platform != "wayland" || c.waylandUsable;
        };
        probes.socketAnswers = [&](const QByteArray&) { return c.waylandUsable; };
        const StartDisplay::Finding found =
            StartDisplay::Find({c.qpa, c.display, c.wayland, "", "/run/user/1000"}, probes);
        // Choose sees only the run mode and the kind found, never the raw environment values.
        const TStartPlatform start = TStartPlatform::Choose(c.runMode, found.kind);
        EXPECT_EQ(start.Platform, QByteArray(c.platform));
        EXPECT_EQ(start.NoDisplay, c.noDisplay);
        // X is asked at most once, and only for the case's own display value.
        EXPECT_EQ(tried, c.xAsked ? QList<QByteArray>{c.display} : QList<QByteArray>());
    }
}

} // namespace
