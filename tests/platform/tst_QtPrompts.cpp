// The Qt prompt service: its boxes and dialogs as a user sees them, offscreen.

#include "Prompts.h"
#include "QtPrompts.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

// Each box the Qt service shows, found by its object name: its title, text, icon and buttons,
// and what the button pressed answers.
TEST(Prompts, QtBoxesShowTheirTextsAndAnswerByTheButtonPressed)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Проба"));
    QtPrompts prompts;
    struct Shown
    {
        bool found = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        Qt::TextFormat format = Qt::AutoText;
    };
    // Presses the button in the box of that name once it shows, and keeps what it showed.
    auto press = [](const char* name, QMessageBox::StandardButton button, Shown& shown) {
        QTimer::singleShot(0, [name, button, &shown] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->objectName() != QLatin1String(name))
                    continue;
                shown.found = true;
                shown.title = box->windowTitle();
                shown.text = box->text();
                shown.icon = box->icon();
                shown.buttons = box->standardButtons();
                shown.defaultButton = box->standardButton(box->defaultButton());
                shown.format = box->textFormat();
                box->button(button)->click();
            }
        });
    };
    const QString title = QStringLiteral("Заголовок");
    const QString text = QStringLiteral("Сохранить изменения?");
    using B = QMessageBox;
    const struct
    {
        const char* name;
        B::StandardButton pressed;
        std::function<int()> show;
        int answer;
        QString title, text;
        B::Icon icon;
        B::StandardButtons buttons;
        B::StandardButton defaultButton;
    } cases[] = {
        {"boxInformation", B::Ok,
         [&] {
             prompts.information(nullptr, title, text);
             return 0;
         },
         0, title, text, B::Information, B::Ok, B::Ok},
        {"boxConfirm", B::Yes, [&] { return int(prompts.confirm(nullptr, title, text)); }, 1, title,
         text, B::Question, B::Yes | B::No, B::No},
        {"boxConfirm", B::No, [&] { return int(prompts.confirm(nullptr, title, text)); }, 0, title,
         text, B::Question, B::Yes | B::No, B::No},
        // The question whose No throws work away has Yes for its default.
        {"boxConfirm", B::Yes, [&] { return int(prompts.confirmDefaultYes(nullptr, title, text)); },
         1, title, text, B::Question, B::Yes | B::No, B::Yes},
        {"boxConfirm", B::No, [&] { return int(prompts.confirmDefaultYes(nullptr, title, text)); },
         0, title, text, B::Question, B::Yes | B::No, B::Yes},
        {"boxAsk", B::Yes, [&] { return int(prompts.ask(nullptr, title, text)); },
         int(Prompts::Answer::Yes), title, text, B::Question, B::Yes | B::No | B::Cancel,
         B::Cancel},
        {"boxAsk", B::No, [&] { return int(prompts.ask(nullptr, title, text)); },
         int(Prompts::Answer::No), title, text, B::Question, B::Yes | B::No | B::Cancel, B::Cancel},
        {"boxAsk", B::Cancel, [&] { return int(prompts.ask(nullptr, title, text)); },
         int(Prompts::Answer::Cancel), title, text, B::Question, B::Yes | B::No | B::Cancel,
         B::Cancel},
        // The error box: the application's title, the stop icon, the text with its full stop.
        {"boxError", B::Ok,
         [&] {
             prompts.error(nullptr, QStringLiteral("Ошибка чтения базы данных"));
             return 0;
         },
         0, QStringLiteral("Проба"), QStringLiteral("Ошибка чтения базы данных."), B::Critical,
         B::Ok, B::Ok},
        // A program's own title, which is not appended to its windows' captions as the display
        // name is, takes its place.
        {"boxError", B::Ok,
         [&] {
             Prompts::setApplicationTitle(QStringLiteral("Программа : узел 5"));
             prompts.error(nullptr, QStringLiteral("Порт недоступен"));
             Prompts::setApplicationTitle(QString());
             return 0;
         },
         0, QStringLiteral("Программа : узел 5"), QStringLiteral("Порт недоступен."), B::Critical,
         B::Ok, B::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.pressed)));
        Shown shown;
        press(c.name, c.pressed, shown);
        EXPECT_EQ(c.show(), c.answer);
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        // A node's name that looks like markup ("<b>") is shown as it is.
        EXPECT_EQ(shown.format, Qt::PlainText);
    }
}

// Enter on each question, as a user who does not read it answers: the box's default button.
// Only the question that keeps work by Yes answers Yes; where no box is shown, that question is
// answered and recorded as any yes/no question.
TEST(Prompts, EnterOnAQuestionGivesItsDefaultAnswer)
{
    QtPrompts prompts;
    const QString title = QStringLiteral("Заголовок");
    const QString text = QStringLiteral("Попытаться восстановить последний проект?");
    const struct
    {
        const char* name;
        const char* box;
        std::function<int()> ask;
        int answer;
    } cases[] = {
        {"confirm", "boxConfirm", [&] { return int(prompts.confirm(nullptr, title, text)); }, 0},
        {"confirm, Yes by default", "boxConfirm",
         [&] { return int(prompts.confirmDefaultYes(nullptr, title, text)); }, 1},
        {"ask", "boxAsk", [&] { return int(prompts.ask(nullptr, title, text)); },
         int(Prompts::Answer::Cancel)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w);
                    box && box->isVisible() && box->objectName() == QLatin1String(c.box)) {
                    pressed = true;
                    QTest::keyClick(box, Qt::Key_Return);
                }
        });
        EXPECT_EQ(c.ask(), c.answer);
        EXPECT_TRUE(pressed);
    }

    ScriptedPrompts scripted;
    scripted.confirmAnswers = {true, false};
    EXPECT_TRUE(scripted.confirmDefaultYes(nullptr, title, text));
    EXPECT_FALSE(scripted.confirmDefaultYes(nullptr, title, text));
    EXPECT_EQ(scripted.texts(QStringLiteral("confirm")), QStringList({text, text}));
    EXPECT_FALSE(SilentPrompts().confirmDefaultYes(nullptr, title, text));
}

// A box never grows past the screen. A text of many lines (the names a group rename could not
// give, one line for each of a hundred nodes) keeps the lines there is room for and says how many
// more there are; the whole text is in the box's details, which scroll. Its button stays on the
// screen, also once the details are shown. A text that fits is shown whole, with no details.
TEST(Prompts, ABoxOfManyLinesStaysOnTheScreenWithTheWholeTextInItsDetails)
{
    QtPrompts prompts;
    const auto failures = [](int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QStringLiteral("Не удалось переименовать \"ИП-Д %1\": Имя узла содержит "
                                    "недопустимый символ \"é\"")
                         .arg(i);
        return lines.join(QLatin1Char('\n'));
    };
    struct Shown
    {
        bool found = false;
        QRect screen, frame, button, withDetails, buttonWithDetails;
        QString text, details;
    };
    // What the box shows, then its details shown, then OK.
    const auto look = [](Shown& shown) {
        QTimer::singleShot(0, [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                shown.found = true;
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                const auto onScreen = [](QWidget* widget) {
                    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
                };
                shown.screen = box->screen()->availableGeometry();
                shown.frame = box->frameGeometry();
                shown.button = onScreen(ok);
                shown.text = box->text();
                shown.details = box->detailedText();
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::ActionRole)
                        b->click();
                QApplication::processEvents();
                shown.withDetails = box->frameGeometry();
                shown.buttonWithDetails = onScreen(ok);
                ok->click();
            }
        });
    };
    const struct
    {
        const char* name;
        int lines;
        bool cut;
    } cases[] = {
        {"three lines", 3, false},
        {"a hundred and twenty lines", 120, true},
        {"a thousand lines", 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = failures(c.lines);
        Shown shown;
        look(shown);
        prompts.error(nullptr, text);
        ASSERT_TRUE(shown.found);
        EXPECT_TRUE(shown.screen.contains(shown.frame))
            << shown.frame.height() << " on " << shown.screen.height();
        EXPECT_TRUE(shown.screen.contains(shown.button));
        if (!c.cut) {
            EXPECT_EQ(shown.text, Prompts::errorText(text));
            EXPECT_TRUE(shown.details.isEmpty());
            continue;
        }
        EXPECT_TRUE(shown.screen.contains(shown.withDetails))
            << shown.withDetails.height() << " on " << shown.screen.height();
        EXPECT_TRUE(shown.screen.contains(shown.buttonWithDetails));
        EXPECT_TRUE(shown.details == Prompts::errorText(text))
            << shown.details.count(QLatin1Char('\n')) + 1 << " lines in the details";
        // Whole lines from the first, then the number of the others.
        const QStringList lines = shown.text.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        const int kept = int(lines.size()) - 1;
        EXPECT_EQ(lines.mid(0, kept), text.split(QLatin1Char('\n')).mid(0, kept));
        EXPECT_EQ(
            lines.back(),
            QStringLiteral("...и ещё строк: %1 (все строки — в подробностях)").arg(c.lines - kept));
    }
}

// The style of a desktop whose boxes have pictures on their buttons (offscreen has none).
class PicturedButtonsStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// On a desktop whose boxes have pictures on their buttons, the details button of a box of many
// lines has one too, as OK beside it, and room for it beside its whole text, shown and hidden.
TEST(Prompts, TheDetailsButtonOfABoxOfManyLinesHasAPictureAndRoomForItsText)
{
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new PicturedButtonsStyle);
    QtPrompts prompts;
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Строка %1").arg(i);
    struct Look
    {
        QString text;
        bool picture = false;
        int width = 0, wanted = 0;
    };
    bool okPicture = false;
    QList<Look> looks;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            okPicture = !box->button(QMessageBox::Ok)->icon().isNull();
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) != QMessageBox::ActionRole)
                    continue;
                // Before and after a click: the button shows, then hides the details.
                for (int i = 0; i < 2; ++i) {
                    QApplication::processEvents();
                    // What a button of this text and picture wants to show them whole.
                    QPushButton whole(b->icon(), b->text());
                    whole.setFont(b->font());
                    looks.append(
                        {b->text(), !b->icon().isNull(), b->width(), whole.sizeHint().width()});
                    b->click();
                }
            }
            box->button(QMessageBox::Ok)->click();
        }
    });
    prompts.error(nullptr, lines.join(QLatin1Char('\n')));
    QApplication::setStyle(styleName);
    EXPECT_TRUE(okPicture);
    ASSERT_EQ(looks.size(), 2);
    EXPECT_NE(looks.at(0).text, looks.at(1).text);
    for (const Look& l : looks) {
        SCOPED_TRACE(l.text.toStdString());
        EXPECT_TRUE(l.picture);
        EXPECT_GE(l.width, l.wanted);
    }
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
    // Types a name into the save dialog and accepts it; answers a replace question with `answer`
    // and keeps its text.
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
                    box->button(answer)->click();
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
    QMessageBox::StandardButton answer = QMessageBox::Yes;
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

    // A name with a dot at its end gets no suffix from the dialog, which asks about the name as
    // typed; the page it names is asked about all the same, and No saves nothing.
    for (const char* typed : {"журнал.", "журнал..", "журнал.html."}) {
        SCOPED_TRACE(typed);
        questions.clear();
        answer = QMessageBox::No;
        EXPECT_EQ(save(QString::fromUtf8(typed), &questions), QString());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(QStringLiteral("журнал.html")));
        questions.clear();
        answer = QMessageBox::Yes;
        EXPECT_EQ(save(QString::fromUtf8(typed), &questions), path(QStringLiteral("журнал.html")));
        EXPECT_EQ(questions.size(), 1);
    }
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("журнал.html"))), "old");
}

// The boxes' buttons speak Russian once Qt's own texts are installed (the package that carries
// them is one of the set-up's).
TEST(Prompts, QtTextsOfTheBoxesAreRussianOnceInstalled)
{
    ASSERT_TRUE(QtPrompts::InstallRussianTexts());
    QtPrompts prompts;
    QString yes, no;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            yes = box->button(QMessageBox::Yes)->text();
            no = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        }
    });
    EXPECT_FALSE(prompts.confirm(nullptr, QStringLiteral("Заголовок"), QStringLiteral("Удалить?")));
    EXPECT_EQ(yes.remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(no.remove(QLatin1Char('&')), QStringLiteral("Нет"));
}
