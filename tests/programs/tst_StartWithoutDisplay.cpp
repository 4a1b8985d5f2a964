// The three programs started where the display named cannot be opened: no X server behind it, or
// one that takes the connection and never answers (a broken "ssh -X" session). Qt's application
// object would print lines of its own and abort; each program says so in one line and ends with
// 1 instead, before it writes anything. tools/run-main's display check decides the same way.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace {

class StartWithoutDisplayTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The designer writes its companions and working folder beside itself: a program folder
        // of its own, so that nothing of the build's can change.
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiplan"), path("Nodiplan")));
        QFile::setPermissions(path("Nodiplan"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<QProcess> start(const QString& program, const QStringList& args,
                                    const QString& display) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, args);
        return p;
    }
};

TEST_F(StartWithoutDisplayTest, EachProgramSaysSoInOneLineAndEndsWithOne)
{
    const testsupport::SilentXDisplay silent;
    ASSERT_FALSE(silent.display().isEmpty()) << "no free port for a silent display";
    const QString none = testsupport::unusedXDisplay();
    ASSERT_FALSE(none.isEmpty());
    const struct
    {
        const char* name; // the program as its line names it
        QString program;
    } programs[] = {
        {"Nodiplan", path("Nodiplan")},
        {"Nodilog", QStringLiteral(NODI_PROGRAM_DIR "/Nodilog")},
        {"Nodiconf", QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf")},
        // tools/run-main's check, before it starts anything: the designer's line.
        {"Nodiplan", QStringLiteral(NODI_PROGRAM_DIR "/display-check")},
    };
    for (const QString& display : {none, silent.display()}) {
        SCOPED_TRACE(display.toStdString());
        // All at once: each waits as long as a silent display is given to answer.
        std::vector<std::unique_ptr<QProcess>> running;
        for (const auto& p : programs)
            running.push_back(start(p.program, {}, display));
        QStringList lines;
        for (size_t i = 0; i < running.size(); ++i) {
            SCOPED_TRACE(programs[i].name);
            QProcess& p = *running[i];
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(p.readAll());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
            EXPECT_EQ(p.exitCode(), 1) << output.toStdString();
            EXPECT_EQ(output.count(QLatin1Char('\n')), 1) << output.toStdString();
            EXPECT_TRUE(output.startsWith(QLatin1String(programs[i].name) +
                                          QStringLiteral(": нет дисплея (DISPLAY=") + display))
                << output.toStdString();
            lines << output;
        }
        // The check that tools/run-main makes is the designer's own.
        EXPECT_EQ(lines.value(3), lines.value(0));
        // The designer wrote nothing into its program folder.
        EXPECT_EQ(QDir(dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"Nodiplan"});
    }
}

} // namespace
