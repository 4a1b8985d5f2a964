#include "CodePage.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "TimeFormat.h"
#include "untInnerProgress.h"
#include "untProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <vector>

using namespace nodiplan;

namespace {

TEST(TfrmInnerProgress, OperationsShowTheirCaptionAndPicture)
{
    TfrmInnerProgress w;
    const struct
    {
        TInnerOperation op;
        const char* caption;
    } cases[] = {
        {TInnerOperation::AddNodes, "Добавление элементов..."},
        {TInnerOperation::OpenProject, "Открытие проекта..."},
        {TInnerOperation::ShowNodes, "Визуализация элементов..."},
        {TInnerOperation::NewProject, "Создание проекта..."},
        {TInnerOperation::AddressNodes, "Адресация элементов..."},
    };
    for (const auto& c : cases) {
        w.SetOperation(c.op);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w.Operation(), int(c.op));
        EXPECT_FALSE(w.imgImage()->pixmap().isNull()) << c.caption;
        EXPECT_EQ(w.imgImage()->pixmap().size(), QSize(24, 24));
    }
    EXPECT_EQ(TfrmInnerProgress::Captions().size(), 11);
}

TEST(TfrmInnerProgress, HoldsTheOtherWindowsWhileShownAndStepsItsBar)
{
    QWidget mainWindow;
    mainWindow.show();
    TfrmInnerProgress w(&mainWindow);
    w.SetMaximum(3);
    w.Show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Tag, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), &w);
    EXPECT_EQ(w.lblPercent()->text(), "0%");
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        w.StepIt();
        shown << w.lblPercent()->text();
    }
    EXPECT_EQ(shown, QStringList({"33%", "66%", "100%"}));
    EXPECT_EQ(w.prbProgress()->value(), 3);
    // The user cannot close it; the operation does.
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.Close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Tag, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // An operation of no steps shows a full bar at its end, without a division by zero.
    w.SetMaximum(0);
    w.Show();
    EXPECT_EQ(w.lblPercent()->text(), "0%");
    w.StepIt();
    EXPECT_EQ(w.lblPercent()->text(), "100%");
    w.Close();
}

// The operation keeps the thread: as long as it tells that it goes on, or moves the bar, the
// other windows' waiting events come through now and then, however fast the bar moves.
TEST(TfrmInnerProgress, ALongOperationLetsTheOtherWindowsPaint)
{
    QWidget mainWindow;
    mainWindow.show();
    TfrmInnerProgress w(&mainWindow);
    const auto keepsTheThread = [] {
        // Longer than the window waits between two rounds of the event loop.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50) {
        }
    };
    w.SetMaximum(1000);
    w.Show();
    for (const auto& goOn : std::vector<std::function<void()>>{
             [&w] { w.State().Working(); }, [&w] { w.StepIt(); }, [&w] { w.SetPosition(500); }}) {
        bool delivered = false;
        QTimer::singleShot(0, &mainWindow, [&delivered] { delivered = true; });
        keepsTheThread();
        goOn();
        EXPECT_TRUE(delivered);
    }
    // Many steps in a row: each shows its percentage at once, and the bar paints as before.
    for (int i = 0; i < 300; ++i)
        w.StepIt();
    EXPECT_EQ(w.prbProgress()->value(), 800);
    EXPECT_EQ(w.lblPercent()->text(), "80%");
    EXPECT_TRUE(w.prbProgress()->updatesEnabled());
    w.Close();
}

TEST(TfrmProgress, PhasesSetTheCaptionByOperation)
{
    TfrmProgress w;
    struct Case
    {
        quint8 op;
        quint8 phase;
        const char* caption;
    };
    const Case cases[] = {
        {0, 0, "Подготовка данных"}, {1, 1, "Запись данных"}, {3, 1, "Запись данных"},
        {0, 1, "Чтение данных"},     {2, 1, "Чтение данных"}, {1, 2, "Декодирование данных"},
    };
    for (const Case& c : cases) {
        w.setWindowTitle("before");
        w.SetOperation(c.op);
        w.SetPhase(c.phase);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption)) << int(c.op) << int(c.phase);
    }
    // Phase 1 of an operation it does not know, and an unknown phase, leave the caption.
    for (auto [op, phase] : {std::pair{4, 1}, std::pair{7, 1}, std::pair{0, 5}}) {
        w.setWindowTitle("before");
        w.SetOperation(quint8(op));
        w.SetPhase(quint8(phase));
        EXPECT_EQ(w.windowTitle(), "before") << op << " " << phase;
    }
    // The decoding phase fills the bar.
    w.SetMaximum(10);
    w.SetPhase(2);
    EXPECT_EQ(w.lblPercent()->text(), "100%");
    EXPECT_EQ(w.prbProgress()->value(), 10);
}

TEST(TfrmProgress, CancelReachesOnlyTheRunningOperation)
{
    QWidget mainWindow;
    mainWindow.show();
    TfrmProgress w(&mainWindow);
    bool cancelled = false;
    w.SetMaximum(4);
    w.BeginRun(&cancelled);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &w);
    EXPECT_TRUE(w.btnCancel()->isVisible());
    EXPECT_FALSE(w.btnClose()->isVisible());
    EXPECT_FALSE(w.btnSaveLog()->isEnabled());
    w.StepIt();
    EXPECT_EQ(w.lblPercent()->text(), "25%");
    // A running operation keeps its window.
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.btnCancel()->click();
    EXPECT_TRUE(cancelled);

    cancelled = false;
    w.EndRun();
    EXPECT_EQ(w.CancelFlag(), nullptr);
    w.btnCancelClick();
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(w.btnClose()->isVisible());
    EXPECT_TRUE(w.btnSaveLog()->isEnabled());
    w.btnClose()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Tag, 0);
    EXPECT_EQ(w.lblPercent()->text(), "100%");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A failed request of a device operation: the main window's task-bar button flashes, and the box
// shows over the device window.
TEST(TfrmProgress, AFailedRequestFlashesTheMainWindowAndShowsItsBoxOverTheWindow)
{
    // Which window each prompt was given.
    struct WindowPrompts : ScriptedPrompts
    {
        void alert(QWidget* window) override
        {
            alerted << window;
            ScriptedPrompts::alert(window);
        }
        void error(QWidget* parent, const QString& text) override
        {
            parents << parent;
            ScriptedPrompts::error(parent, text);
        }
        QList<QWidget*> alerted;
        QList<QWidget*> parents;
    } prompts;
    ScopedPrompts installed(&prompts);
    QWidget mainWindow;
    QWidget panel(&mainWindow);
    TfrmProgress w(&panel);
    w.ShowTransferError(QStringLiteral("Прибор не отвечает"));
    EXPECT_TRUE(testsupport::flashedThenShown(prompts, QStringLiteral("Прибор не отвечает")));
    EXPECT_EQ(prompts.alerted, QList<QWidget*>{&mainWindow});
    EXPECT_EQ(prompts.parents, QList<QWidget*>{&w});
}

TEST(TfrmProgress, ClosingAWindowNeverShownChangesNothing)
{
    TfrmProgress w;
    w.SetMaximum(4);
    w.StepIt();
    ASSERT_EQ(w.Tag, 0);
    w.close();
    EXPECT_EQ(w.lblPercent()->text(), "25%");
    EXPECT_EQ(w.Tag, 0);
}

class TfrmProgressLog : public testsupport::TempDirTest
{
};

TEST_F(TfrmProgressLog, LogLinesAreTimeStampedAndSavedAsCp1251TextWithCrLf)
{
    TimeFormat::resetLongTimeFormat();
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    TfrmProgress w;
    bool cancelled = false;
    w.BeginRun(&cancelled);
    w.AddLogLine(" - Чтение узла Датчик (3)");
    w.AddLogLine(" - Готово");
    w.EndRun();
    const QStringList lines = w.memLog()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d - Чтение узла Датчик \\(3\\)$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();

    // Without an extension the text file's own is added.
    prompts.saveAnswers.push_back(path("отчет"));
    w.btnSaveLog()->click();
    const QByteArray saved = testsupport::readFile(path("отчет.txt"));
    EXPECT_EQ(saved, CodePage::encode(lines.join("\r\n") + "\r\n"));
    ASSERT_FALSE(prompts.records.isEmpty());
    EXPECT_EQ(prompts.records.last().caption, "Сохранить отчет как...");
    // The dialog itself adds it, so that it asks before replacing an existing "отчет.txt".
    EXPECT_EQ(prompts.records.last().extension, "txt");

    // A log that cannot be saved is reported and stays in the window.
    prompts.saveAnswers.push_back(path("no folder/log.txt"));
    w.btnSaveLog()->click();
    ASSERT_EQ(prompts.texts("error").size(), 1);
    EXPECT_TRUE(prompts.texts("error")[0].contains("log.txt"));
    EXPECT_EQ(w.memLog()->toPlainText().split('\n').size(), 2);
    // Cancelled: nothing written, nothing said.
    prompts.saveAnswers.push_back(QString());
    w.btnSaveLog()->click();
    EXPECT_EQ(prompts.texts("error").size(), 1);
    w.close();
}

// The log is saved in code page 1251. A text it lacks (a system message in another language) is
// written as "?", and the user is told so; what the code page has is written as it stands.
TEST_F(TfrmProgressLog, ALetterTheCodePageLacksIsReplacedAndTheUserTold)
{
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    TfrmProgress w;
    bool cancelled = false;
    w.BeginRun(&cancelled);
    w.AddLogLine(" - Le périphérique ne répond pas");
    w.AddLogLine(" - Прибор не отвечает");
    w.EndRun();
    prompts.saveAnswers.push_back(path("отчет.txt"));
    w.btnSaveLog()->click();
    const QByteArray saved = testsupport::readFile(path("отчет.txt"));
    EXPECT_TRUE(saved.contains("Le p?riph?rique ne r?pond pas\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(CodePage::encode(" - Прибор не отвечает\r\n")));
    EXPECT_EQ(prompts.texts("information"),
              QStringList{"Символов без кодировки 1251 записано как \"?\": 3"});
    EXPECT_TRUE(prompts.texts("error").isEmpty());
    w.close();
}

// A line longer than the log is wide wraps: nothing of it is hidden beyond the window's right
// edge, and it stays one line of the log.
TEST(TfrmProgress, ALongLogLineWrapsAndStaysOneLine)
{
    TfrmProgress w;
    bool cancelled = false;
    w.BeginRun(&cancelled);
    w.AddLogLine(" - Программа конфигурации завершилась аварийно. Узел: Извещатель дымовой (127)");
    w.EndRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.memLog()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(w.memLog()->document()->blockCount(), 1);
    w.close();
}

} // namespace
