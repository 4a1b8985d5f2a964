// The prompt service without a window: the text of an error box, the scripted service of the
// tests and the silent default. The Qt service's boxes: tst_QtPrompts.cpp.

#include "Prompts.h"
#include "TestSupport.h"

TEST(Prompts, ErrorTextGetsAFullStopWhenItsLastCharacterSortsAfterIt)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Прибор не отвечает", "Прибор не отвечает."},
        {"Готово.", "Готово."},
        {"Что?", "Что?."}, // '?' (0x3F) sorts after '.' (0x2E), so even it gets one
        {"a!", "a!"},      // '!' sorts before '.'
        {"Ошибка 1", "Ошибка 1."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prompts::errorText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Prompts, ScriptedServiceRecordsAndAnswers)
{
    ScriptedPrompts s;
    ScopedPrompts guard(&s);
    s.confirmAnswers = {true};
    s.passwords = {QStringLiteral("секрет"), QString()};
    EXPECT_TRUE(Prompts::instance().confirm(nullptr, QStringLiteral("C"), QStringLiteral("Да?")));
    EXPECT_FALSE(
        Prompts::instance().confirm(nullptr, QStringLiteral("C"), QStringLiteral("Снова?")));
    QString pw;
    EXPECT_TRUE(
        Prompts::instance().password(nullptr, QStringLiteral("P"), QStringLiteral("Пароль"), &pw));
    EXPECT_EQ(pw, QStringLiteral("секрет"));
    EXPECT_FALSE(
        Prompts::instance().password(nullptr, QStringLiteral("P"), QStringLiteral("Пароль"), &pw));
    Prompts::instance().error(nullptr, QStringLiteral("Порт COM1 недоступен"));
    EXPECT_EQ(s.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Порт COM1 недоступен.")});
    EXPECT_EQ(s.records.size(), 5);
}

TEST(Prompts, SilentServiceIsTheDefault)
{
    EXPECT_FALSE(Prompts::instance().confirm(nullptr, QString(), QString()));
    EXPECT_EQ(Prompts::instance().ask(nullptr, QString(), QString()), Prompts::Answer::Cancel);
}

// A failure the user did not watch for draws them first: the flash comes before the box, and the
// box gives the text as every error box does.
TEST(Prompts, AlertErrorFlashesFirstThenShowsTheBox)
{
    ScriptedPrompts s;
    s.alertError(nullptr, nullptr, QStringLiteral("Порт COM1 недоступен"));
    ASSERT_EQ(s.records.size(), 2);
    EXPECT_EQ(s.records.at(0).kind, QStringLiteral("alert"));
    EXPECT_EQ(s.records.at(1).kind, QStringLiteral("error"));
    EXPECT_EQ(s.records.at(1).text, QStringLiteral("Порт COM1 недоступен."));
}
