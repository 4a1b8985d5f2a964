// The structure window's report commands: the save dialog, the boxes and the opening.

#include "NetworkFixture.h"
#include "Prompts.h"
#include "untReportCommand.h"

#include <QWidget>

using namespace nodiplan;

using testsupport::readFile;

class ReportCommand_ : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        window.setWindowTitle(QStringLiteral("Структура сети"));
        controller = add(Controllers, 1, nullptr, QStringLiteral("Пост"));
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(testsupport::writeFile(work() + QStringLiteral("Templates/report_head.html"),
                                           "<html><head></head>\r\n"));
    }

    bool run(const TAddrNode* node, const QString& answer)
    {
        prompts.saveAnswers.push_back(answer);
        return ReportCommand::Run(&window, node, TStructureReport::Installation,
                                  [this](const QString& path) {
                                      opened << path;
                                      return true;
                                  });
    }

    ScriptedPrompts prompts;
    ScopedPrompts installed{&prompts};
    QWidget window;
    TAddrNode* controller = nullptr;
    QStringList opened;
};

// The dialog's title and filter; a name without extension gets ".html"; the page is opened.
TEST_F(ReportCommand_, WritesTheChosenFileAndOpensIt)
{
    EXPECT_TRUE(run(controller, path("отчет")));
    ASSERT_EQ(prompts.records.size(), 1);
    EXPECT_EQ(prompts.records[0].kind, "save");
    EXPECT_EQ(prompts.records[0].caption, "Сохранить отчет как...");
    // The dialog itself adds it, so that it asks before replacing an existing "отчет.html".
    EXPECT_EQ(prompts.records[0].extension, "html");
    EXPECT_EQ(opened, QStringList{path("отчет.html")});
    EXPECT_TRUE(readFile(path("отчет.html")).startsWith("<html><head></head>\r\n<body>\r\n"));
}

// Cancelled: nothing; no controller: the information box in the window's caption; a report that
// cannot be made: the error display; in neither case is anything opened.
TEST_F(ReportCommand_, TellsWhyNoReportWasMade)
{
    struct Case
    {
        const char* what;
        bool withController;
        QString answer;
        QString kind, caption, text;
    };
    const Case cases[] = {
        {"cancelled", true, QString(), QString(), QString(), QString()},
        {"no controller", false, path("a.html"), "information", "Структура сети",
         "Устройство не выбрано"},
        {"a folder that does not exist", true, path("нет/a.html"), "error", QString(),
         Prompts::errorText("Не удается создать файл отчета")},
    };
    for (const Case& c : cases) {
        prompts.clear();
        EXPECT_FALSE(run(c.withController ? controller : nullptr, c.answer)) << c.what;
        ASSERT_EQ(prompts.records.size(), c.kind.isEmpty() ? 1 : 2) << c.what;
        if (!c.kind.isEmpty()) {
            EXPECT_EQ(prompts.records[1].kind, c.kind) << c.what;
            if (c.kind == "information") {
                EXPECT_EQ(prompts.records[1].caption, c.caption) << c.what;
            }
            EXPECT_EQ(prompts.records[1].text, c.text) << c.what;
        }
        EXPECT_TRUE(opened.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("a.html"))) << c.what;
    }
}
