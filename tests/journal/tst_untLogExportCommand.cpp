#include "JournalSamples.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untLogExportCommand.h"

#include <QDir>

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

    bool run(const QString& typed)
    {
        prompts.saveAnswers.push_back(typed);
        return ExportLogCommand(nullptr, log, style, QStringLiteral("ППК №1"), nullptr,
                                [this](const QString& file) { opened << file; });
    }

    TLog log{QStringLiteral("Составной журнал")};
    TGridStyle style{dataFile(QStringLiteral("journal/ExportGridStyle.ini"))};
    ScriptedPrompts prompts;
    ScopedPrompts scoped{&prompts};
    QStringList opened;
};

} // namespace

TEST_F(ExportCommand, SavesUnderTheNameTypedWithItsExtensionAndOpensThePage)
{
    const std::pair<QString, QString> cases[] = {
        {path(QStringLiteral("журнал")), path(QStringLiteral("журнал.html"))},
        {path(QStringLiteral("отчёт.htm")), path(QStringLiteral("отчёт.htm"))},
    };
    for (const auto& [typed, saved] : cases) {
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
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("file")), "x"));
    EXPECT_FALSE(run(path(QStringLiteral("file/журнал"))));
    EXPECT_TRUE(opened.isEmpty());
    const QStringList errors = prompts.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удается экспортировать журнал событий\n")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("журнал.html"))) << errors[0].toStdString();
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}
