// The test script's one language: how a script is cut into steps, and how the steps run.

#include "TestScript.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <chrono>

#include <cstdio>

namespace {

QStringList lines(const QList<TTestStep>& steps)
{
    QStringList out;
    for (const TTestStep& s : steps)
        out << s.Verb + QLatin1Char('|') + s.Text;
    return out;
}

TEST(TestScriptParse, StepsAreCutAtLineEndsAndSemicolonsAndKeepTheirTextAsWritten)
{
    const struct
    {
        const char* what;
        QString script;
        QStringList steps; // verb|text
    } cases[] = {
        {"semicolons", "count 2;close", {"count|2", "close|"}},
        {"line ends, CRLF too", "title\r\nlog a\nclose\n", {"title|", "log|a", "close|"}},
        {"both",
         "answer confirm yes\ndo mnuMain_Save;title",
         {"answer|confirm yes", "do|mnuMain_Save", "title|"}},
        {"blank steps and blanks around a step", " ;;\n\n  title  ; log x ", {"title|", "log|x"}},
        {"a comment line, with a semicolon in it", "# a note; not a step\ntitle", {"title|"}},
        {"a comment step", "title;# a note", {"title|"}},
        {"blanks inside the text stay",
         "answer save /tmp/Проект  1.ndp",
         {"answer|save /tmp/Проект  1.ndp"}},
        {"an empty script", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines(ParseTestScript(c.script)), c.steps);
    }
}

TEST(TestScriptParse, WordsAndTheTextAfterThem)
{
    const TTestStep step = ParseTestScript("set memText Покиньте  здание").value(0);
    EXPECT_EQ(step.Line(), "set memText Покиньте  здание");
    EXPECT_EQ(step.Word(0), "memText");
    EXPECT_EQ(step.After(0), "Покиньте  здание");
    EXPECT_EQ(step.Word(5), QString());
    EXPECT_EQ(ParseTestScript("close").value(0).Line(), "close");
}

class TestScriptRun : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        out = std::fopen(QFile::encodeName(path("report")).constData(), "w+");
        ASSERT_NE(out, nullptr);
    }
    void TearDown() override { std::fclose(out); }

    QStringList report() const
    {
        std::fflush(out);
        return QString::fromUtf8(testsupport::readFile(path("report")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Runs the commands to their end (a minute at most); false when they did not end.
    static bool runToEnd(TTestScript& script)
    {
        QEventLoop loop;
        QObject::connect(&script, &TTestScript::Finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        script.Start();
        loop.exec();
        return !script.Running();
    }

    std::FILE* out = nullptr;
};

// Settings are taken when the script is read, in its order; commands run afterwards, one after
// the other; a step of a verb the program does not know is left alone; a step that cannot be
// done is reported and the rest still run.
TEST_F(TestScriptRun, SettingsFirstThenCommandsInOrderUnknownVerbsLeftAloneFailuresReported)
{
    TTestScript script("answer a;do one;count 2;do fail;answer b;other x;do two", out);
    QStringList done;
    script.AddSetting("answer", [&](const TTestStep& s) {
        done << "setting " + s.Text;
        return true;
    });
    script.AddCommand("do", [&](const TTestStep& s) {
        done << "command " + s.Text;
        return s.Text != "fail";
    });
    script.TakeSettings();
    EXPECT_EQ(done, (QStringList{"setting a", "setting b"}));
    ASSERT_TRUE(runToEnd(script));
    EXPECT_EQ(done, (QStringList{"setting a", "setting b", "command one", "command fail",
                                 "command two"}));
    EXPECT_EQ(report(), QStringList{"failed\tdo fail"});
}

// A command that runs an operation to its end in a loop of its own (as the configurator's device
// commands do) has the next one wait for it: no command starts inside another.
TEST_F(TestScriptRun, ACommandRunsOnlyOnceTheOneBeforeItHasReturned)
{
    TTestScript script("slow;quick", out);
    bool slowRunning = false;
    bool quickInsideSlow = false;
    script.AddCommand("slow", [&](const TTestStep&) {
        slowRunning = true;
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        slowRunning = false;
        return true;
    });
    script.AddCommand("quick", [&](const TTestStep&) {
        quickInsideSlow = slowRunning;
        return true;
    });
    ASSERT_TRUE(runToEnd(script));
    EXPECT_FALSE(quickInsideSlow);
    EXPECT_TRUE(report().isEmpty());
}

// A command waits until it is ready (its window has shown); the script's own readiness holds for
// the commands without one; "wait" waits for its file; "log" reports its text.
TEST_F(TestScriptRun, CommandsWaitUntilTheyAreReady)
{
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(5);
    const QString file = path("made later");
    QTimer::singleShot(150, [&] { testsupport::writeFile(file, ""); });

    TTestScript script("own;plain;wait " + file + ";there;log file there", out);
    QStringList done;
    script.AddCommand(
        "own",
        [&](const TTestStep&) {
            done << QStringLiteral("own at %1").arg(ticks >= 10);
            return true;
        },
        [&](const TTestStep&) { return ticks >= 10; });
    script.SetReady([&](const TTestStep&) { return ticks >= 20; });
    script.AddCommand("plain", [&](const TTestStep&) {
        done << QStringLiteral("plain at %1").arg(ticks >= 20);
        return true;
    });
    script.AddCommand("there", [&](const TTestStep&) {
        done << QStringLiteral("file there %1").arg(QFileInfo::exists(file));
        return true;
    });
    ASSERT_TRUE(runToEnd(script));
    EXPECT_EQ(done, (QStringList{"own at 1", "plain at 1", "file there 1"}));
    EXPECT_EQ(report(), QStringList{"log\tfile there"});
}

// "clock" reports the monotonic clock's nanoseconds when it runs: two clocks bracket the steps
// between them, each after the pause that follows the command before it.
TEST_F(TestScriptRun, ClocksTellWhenTheyRan)
{
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const qint64 before = now();
    TTestScript script("clock a;log between;clock b", out);
    ASSERT_TRUE(runToEnd(script));
    const qint64 after = now();
    const QStringList lines = report();
    ASSERT_EQ(lines.size(), 3);
    const QStringList a = lines[0].split('\t');
    const QStringList b = lines[2].split('\t');
    ASSERT_EQ(a.size(), 3);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(a.mid(0, 2), (QStringList{"clock", "a"}));
    EXPECT_EQ(b.mid(0, 2), (QStringList{"clock", "b"}));
    const qint64 ta = a[2].toLongLong();
    const qint64 tb = b[2].toLongLong();
    EXPECT_LE(before, ta);
    EXPECT_LE(tb, after);
    // Two pauses of the script stand between them: after "clock a" and after "log".
    EXPECT_GE(tb - ta, 2 * 20 * 1000000LL * 9 / 10);
}

// One line per report, fields after tabs: a line end inside a field would cut the line in two.
TEST_F(TestScriptRun, AReportLineKeepsALineEndOfItsFieldsAsText)
{
    TTestScript script(QString(), out);
    script.Report({"box", "первая строка\nвторая"});
    script.Report({"done"});
    EXPECT_EQ(report(), (QStringList{"box\tпервая строка\\nвторая", "done"}));
}

// A program that starts others takes its script out of the environment, so that they are not
// driven by it; the others read theirs and leave it.
TEST(TestScriptEnvironment, TakenOutOfTheEnvironmentOnlyWhenAsked)
{
    qputenv("NODI_TEST_SCRIPT", "count 2;close");
    EXPECT_EQ(TTestScript::FromEnvironment(), "count 2;close");
    EXPECT_EQ(TTestScript::FromEnvironment(true), "count 2;close");
    EXPECT_FALSE(qEnvironmentVariableIsSet("NODI_TEST_SCRIPT"));
    EXPECT_EQ(TTestScript::FromEnvironment(), QString());
}

} // namespace
