#include "Prompts.h"
#include "QtPrompts.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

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

TEST(Prompts, QtErrorBoxShowsTheApplicationTitleAndStopIcon)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Проба"));
    QtPrompts prompts;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->accept();
            }
    });
    prompts.error(nullptr, QStringLiteral("Ошибка чтения базы данных"));
    EXPECT_EQ(title, QStringLiteral("Проба"));
    EXPECT_EQ(text, QStringLiteral("Ошибка чтения базы данных."));
    EXPECT_EQ(icon, QMessageBox::Critical);

    // A program's own title, which is not appended to its windows' captions as the display
    // name is, takes its place.
    Prompts::setApplicationTitle(QStringLiteral("Программа : узел 5"));
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                title = box->windowTitle();
                box->accept();
            }
    });
    prompts.error(nullptr, QStringLiteral("Порт недоступен"));
    Prompts::setApplicationTitle(QString());
    EXPECT_EQ(title, QStringLiteral("Программа : узел 5"));
}

TEST(Prompts, AlertIsRecordedAndIsSafeWithOrWithoutAWindow)
{
    ScriptedPrompts s;
    s.alert(nullptr);
    EXPECT_EQ(s.records.size(), 1);
    EXPECT_EQ(s.records.front().kind, QStringLiteral("alert"));
    SilentPrompts().alert(nullptr);

    QtPrompts prompts;
    prompts.alert(nullptr); // no window at all: nothing to flash
    QWidget w;
    w.show();
    prompts.alert(nullptr);
    prompts.alert(&w);
}

class QtSaveDialog : public testsupport::TempDirTest
{
protected:
    // Types a name into the save dialog and accepts it; answers a replace question with Yes and
    // keeps its text.
    QString save(const QString& typed, QStringList* questions)
    {
        QTimer timer;
        bool typedIn = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    *questions << box->text();
                    box->button(QMessageBox::Yes)->click();
                    return;
                }
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && !typedIn) {
                    typedIn = true;
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                    return;
                }
            }
        });
        timer.start(20);
        return QtPrompts().saveFileWithExtension(nullptr, QStringLiteral("Экспорт"), dir(),
                                                 QStringLiteral("Веб-страница (*.html)"),
                                                 QStringLiteral("html"));
    }
};

TEST_F(QtSaveDialog, ANameWithoutExtensionGetsItBeforeTheDialogAsksAboutReplacing)
{
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("журнал.html")), "old"));
    QStringList questions;
    EXPECT_EQ(save(QStringLiteral("новый"), &questions), path(QStringLiteral("новый.html")));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(save(QStringLiteral("журнал"), &questions), path(QStringLiteral("журнал.html")));
    ASSERT_EQ(questions.size(), 1) << "the existing page is not replaced without asking";
    EXPECT_TRUE(questions[0].contains(QStringLiteral("журнал.html")));
}
