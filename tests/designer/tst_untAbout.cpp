/*
 * Checks the about window: its name and version labels, and that the web-site and e-mail clicks
 * hand their addresses to the OpenUrl hook, with an error box naming a missing browser or mail
 * client whenever that hook returns false.
 */
#include "Prompts.h"
#include "TestSupport.h"
#include "untAbout.h"

#include <QCoreApplication>
#include <QLabel>
#include <QUrl>

using namespace nodiplan;

namespace {

TEST(TfrmAbout, ShowsTheNameAndTheBuildsVersion)
{
    struct Case
    {
        QString version, shown;
    };
    // With no version the caption is the bare word, with no trailing blanks.
    const Case cases[] = {{"0.1", "Версия  0.1"}, {"", "Версия"}};
    for (const Case& c : cases) {
        QCoreApplication::setApplicationVersion(c.version);
        TfrmAbout w;
        EXPECT_EQ(w.lblName()->text(), "ЛОМЕЙ - ZIRUV\nНОДИПЛАН 2");
        EXPECT_EQ(w.lblVersionInfo()->text(), c.shown);
    }
    // The version is application-wide, so it is cleared for the tests that follow.
    QCoreApplication::setApplicationVersion(QString());
}

TEST(TfrmAbout, ALinkThatNoProgramOpensIsReported)
{
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    TfrmAbout w;
    QList<QUrl> asked;
    bool opens = true;
    w.OpenUrl = [&](const QUrl& url) {
        asked << url;
        return opens;
    };
    w.lblWebSiteClick();
    w.lblEmailClick();
    EXPECT_EQ(asked, QList<QUrl>({QUrl(TfrmAbout::WebAddress()),
                                  QUrl("mailto:" + TfrmAbout::EmailAddress())}));
    // Opening succeeded, so nothing was shown.
    EXPECT_TRUE(prompts.records.isEmpty());
    opens = false;
    w.lblWebSiteClick();
    w.lblEmailClick();
    EXPECT_EQ(prompts.texts("alert").size(), 2);
    EXPECT_EQ(
        prompts.texts("error"),
        QStringList({"Не возможно открыть ссылку. Возможно, не установлен веб-браузер.",
                     "Не возможно открыть ссылку. Возможно, не установлен почтовый клиент."}));
}

} // namespace
