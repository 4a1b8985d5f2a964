/*
 * Tests the command that asks for a file name, exports the journal to it as a web page and opens
 * the page. The fixture fills a journal with samples of every kind, queues typed names as answers
 * to scripted save dialogs, and records which files the open callback is given. Each test runs
 * ExportLogCommand with an export callback that calls ExportLog with the fixture's journal and
 * style. It then checks the file written and the prompts shown; the last test also checks the
 * progress window's state while each record is written.
 */
#include "InstalledLog.h"
#include "JournalSamples.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untJournalGrid.h"
#include "untLogExportCommand.h"
#include "untProgress.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <QDir>

using namespace nodilog;

using namespace journalsamples;
using testsupport::dataFile;
using testsupport::readFile;

namespace {

class ExportCommand : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fill(log, everyKind());
    }

    // The export the main window has its document do: the journal under the device's name, with
    // the program's system colours.
    TExportTo exportTo(const QString& deviceName, TExportProgress* progress)
    {
        // The lambda captures this, so the fixture's log and style are read when the command calls
        // it, not when exportTo is called; the system colours also come from the application
        // palette at that moment.
        return [this, deviceName, progress](const QString& fileName, QString* error) {
            TLogPageInfo info;
            info.DeviceName = deviceName;
            info.SystemColors = SystemColorsOf(QApplication::palette());
            return ExportLog(fileName, log, style, info, progress, error);
        };
    }
    // Queues typed as the next save dialog's answer, so run(QString()) is how a test cancels the
    // dialog. The open callback always reports success, so the result depends only on the dialog
    // and the export.
    bool run(const QString& typed)
    {
        prompts.saveAnswers.push_back(typed);
        return ExportLogCommand(nullptr, exportTo(QStringLiteral("ППК №1"), nullptr),
                                [this](const QString& file) {
                                    opened << file;
                                    return true;
                                });
    }

    TLog log{QStringLiteral("Составной журнал")};
    TGridStyle style{installedLogFile("ExportGridStyle.ini")};
    ScriptedPrompts prompts;
    // Declared after prompts, so it is destroyed before the prompts it points to.
    ScopedPrompts scoped{&prompts};
    QStringList opened;
};

} // namespace

TEST_F(ExportCommand, SavesUnderTheNameTypedWithItsExtensionAndOpensThePage)
{
    // A name without an extension gets ".html" added; one ending in ".htm" is saved as typed.
    const std::pair<QString, QString> cases[] = {
        {path(QStringLiteral("журнал")), path(QStringLiteral("журнал.html"))},
        {path(QStringLiteral("отчёт.htm")), path(QStringLiteral("отчёт.htm"))},
    };
    for (const auto& [typed, saved] : cases) {
        // Both are cleared each round, so the checks below see only this run's prompt and opened
        // file.
        opened.clear();
        prompts.clear();
        EXPECT_TRUE(run(typed));
        EXPECT_EQ(opened, QStringList{saved});
        EXPECT_TRUE(readFile(saved).startsWith("<?xml"));
        ASSERT_EQ(prompts.records.size(), 1);
        EXPECT_EQ(prompts.records[0].kind, QStringLiteral("save"));
        EXPECT_EQ(prompts.records[0].caption, QStringLiteral("Экспорт журнала событий"));
        EXPECT_TRUE(prompts.records[0].text.endsWith(QStringLiteral("Веб-страница (*.html)")));
    }
    // The first case's file is still there after the second run.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("журнал.html"))));
}

TEST_F(ExportCommand, ACancelledDialogWritesNothing)
{
    EXPECT_FALSE(run(QString()));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QDir(dir()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportCommand, AFailureShowsItsErrorAndOpensNothing)
{
    // A plain file named "file" makes "file/журнал" a path inside a file, so the export cannot
    // create it.
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("file")), "x"));
    EXPECT_FALSE(run(path(QStringLiteral("file/журнал"))));
    EXPECT_TRUE(opened.isEmpty());
    const QStringList errors = prompts.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удается экспортировать журнал событий\n")))
        << errors[0].toStdString();
    // The message names the file with the extension the command added.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("журнал.html"))) << errors[0].toStdString();
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}

TEST_F(ExportCommand, TheProgressWindowShowsTheExportWithItsOwnCancelFlag)
{
    QWidget mainWindow;
    mainWindow.show();
    TfrmProgress window(&mainWindow);
    // What an earlier read left: its flag is not the export's.
    bool readCancel = false;
    // Leaves the state holding the read's flag; each Step below checks that the export put a flag
    // of its own in its place.
    window.State().Begin(TJournalProgressState::opReadLogs, 10, &readCancel);
    window.show();
    window.close();

    struct Seen
    {
        bool visible, mainEnabled, cancelEnabled, flagRaised, ownFlag;
        QString caption;
        int position, maximum;
    };
    QList<Seen> seen;
    // The window's state is looked at as each record is written.
    class Watching : public TJournalExportProgress
    {
    public:
        Watching(TfrmProgress* w, QWidget* main, bool* readFlag, QList<Seen>& seen)
            : TJournalExportProgress(w->State()), m_w(w), m_main(main), m_readFlag(readFlag),
              m_seen(seen)
        {
        }
        // Takes its snapshot after the base Step has advanced the position, so entry i is taken at
        // position i + 1.
        void Step() override
        {
            TJournalExportProgress::Step();
            bool* flag = m_w->State().CancelFlag();
            m_seen.push_back({m_w->isVisible(), m_main->isEnabled(), m_w->btnCancel()->isEnabled(),
                              flag && *flag, flag && flag != m_readFlag, m_w->windowTitle(),
                              m_w->State().Position(), m_w->State().Maximum()});
        }

    private:
        TfrmProgress* m_w;
        QWidget* m_main;
        bool* m_readFlag;
        QList<Seen>& m_seen;
    } progress(&window, &mainWindow, &readCancel, seen);

    prompts.saveAnswers.push_back(path(QStringLiteral("журнал")));
    ASSERT_TRUE(ExportLogCommand(&mainWindow, exportTo(QString(), &progress),
                                 [](const QString&) { return true; }));
    // One Step for each record written.
    ASSERT_EQ(seen.size(), log.Count());
    for (int i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].visible);
        EXPECT_FALSE(seen[i].mainEnabled);
        EXPECT_FALSE(seen[i].cancelEnabled);
        EXPECT_FALSE(seen[i].flagRaised);
        EXPECT_TRUE(seen[i].ownFlag);
        EXPECT_EQ(seen[i].caption, QStringLiteral("Экспорт журнала событий"));
        EXPECT_EQ(seen[i].position, i + 1);
        EXPECT_EQ(seen[i].maximum, log.Count());
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(window.State().CancelFlag(), nullptr) << "the export's flag is let go with it";
}
