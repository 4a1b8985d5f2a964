// The alarm message dialog and its preview window, offscreen, with Qt Multimedia's player on
// whatever output the machine has: what is checked is the dialog's state, not the sound.

#include "Paths.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "untEventMessageForm.h"
#include "untEventMessages.h"
#include "untSetMessagesForm.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>

#include <cmath>
#include <functional>

using namespace nodiplan;

using testsupport::findChild;

using windowtest::type;
using windowtest::whenShown;

namespace {

// A WAV file of a short tone: 16-bit mono PCM at 8,000 samples a second.
QByteArray toneWav(int milliseconds)
{
    const int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    return "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(data.size()) + data;
}

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(25, 25).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage imageOf(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The dialog over the six classes in a program folder of its own with a "Sounds" folder, two
// sound files to choose from and a beep that counts.
class AlarmMessageWindows : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Paths::setProgramFolder(dir());
        ASSERT_TRUE(QDir().mkpath(path("tmpprjct/Sounds")));
        ASSERT_TRUE(testsupport::writeFile(path("сирена.wav"), toneWav(300)));
        ASSERT_TRUE(testsupport::writeFile(path("гудок.WAV"), toneWav(200)));
        dialog = std::make_unique<TfrmSetMessages>(&messages, &preview);
        dialog->Beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        dialog.reset();
        Paths::setProgramFolder(QString());
    }

    template <typename T> T* child(const char* name)
    {
        return findChild<T>(dialog.get(), QString::fromLatin1(name));
    }
    QTreeWidget* list() { return child<QTreeWidget>("vtvMessagesList"); }
    QPlainTextEdit* memo() { return child<QPlainTextEdit>("memText"); }
    QToolButton* play() { return child<QToolButton>("btbPlay"); }
    void focus(int index) { list()->setCurrentItem(list()->topLevelItem(index)); }
    // The play button shows the glyph of that hidden picture.
    bool shows(const char* glyph)
    {
        return imageOf(play()->icon()) == imageOf(child<QLabel>(glyph));
    }

    TEventMessage* fire() { return messages.Item(0); }
    TEventMessage* attention() { return messages.Item(1); }

    TMessagesList messages;
    TfrmEventMessage preview;
    std::unique_ptr<TfrmSetMessages> dialog;
    int beeps = 0;
};

// The six classes in order, the first focused; the sound part follows the focused class.
TEST_F(AlarmMessageWindows, ListsTheClassesAndTellsTheirSounds)
{
    fire()->Text = QStringLiteral("Покиньте здание");
    ASSERT_TRUE(attention()->SetSoundFile(path("сирена.wav")));
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Сообщения");
    EXPECT_EQ(dialog->size(), QSize(593, 296));
    QStringList captions;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        captions << list()->topLevelItem(i)->text(0);
    EXPECT_EQ(captions, (QStringList{"Пожар", "Внимание", "Неисправность", "Узел утерян",
                                     "Потеря связи", "Восстановление связи"}));
    EXPECT_EQ(dialog->FocusedMessage(), fire());
    EXPECT_EQ(memo()->toPlainText(), "Покиньте здание");

    struct Case
    {
        int index;
        bool sound;
        const char* label;
        const char* glyph;
    };
    for (const Case& c :
         {Case{0, false, "Отсутствует", "imgPlayDis"}, Case{1, true, "Присутствует", "imgPlay"}}) {
        focus(c.index);
        EXPECT_EQ(child<QLabel>("lblSound")->text(), c.label);
        EXPECT_EQ(play()->isEnabled(), c.sound);
        EXPECT_EQ(child<QPushButton>("btnRemove")->isEnabled(), c.sound);
        EXPECT_TRUE(child<QPushButton>("btnBrowse")->isEnabled());
        EXPECT_EQ(child<QLabel>("imgSoundAvaible")->isVisible(), c.sound);
        EXPECT_EQ(child<QLabel>("imgNoSound")->isVisible(), !c.sound);
        EXPECT_TRUE(shows(c.glyph)) << c.glyph;
    }
}

// The text being edited goes into its class however the editing ends.
TEST_F(AlarmMessageWindows, EditedTextIsKeptHoweverTheEditEnds)
{
    struct Case
    {
        const char* how;
        std::function<void(TfrmSetMessages&)> end;
    };
    const Case cases[] = {
        {"OK", [](TfrmSetMessages& d) { findChild<QPushButton>(&d, "btnOk")->click(); }},
        {"Escape", [](TfrmSetMessages& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"the window closed", [](TfrmSetMessages& d) { d.close(); }},
        {"another class chosen",
         [](TfrmSetMessages& d) {
             auto* l = findChild<QTreeWidget>(&d, "vtvMessagesList");
             l->setCurrentItem(l->topLevelItem(2));
             d.accept();
         }},
    };
    for (const Case& c : cases) {
        attention()->Text = QStringLiteral("Было");
        whenShown(dialog.get(), [&] {
            focus(1);
            memo()->setFocus();
            memo()->moveCursor(QTextCursor::End);
            type(memo(), QStringLiteral(" и стало"));
            c.end(*dialog);
        });
        dialog->exec();
        EXPECT_FALSE(dialog->isVisible()) << c.how;
        EXPECT_EQ(attention()->Text, "Было и стало") << c.how;
        EXPECT_EQ(fire()->Text, "") << c.how;
    }
}

// The text is kept in code page 1251: a change that brings in a character it lacks, typed or
// pasted, is refused whole and said, naming the character; the text is never changed silently.
TEST_F(AlarmMessageWindows, TextRefusesCharactersWithoutCodePageFormAndSaysSo)
{
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    dialog->show();
    type(memo(), QStringLiteral("Пожар ✓"));
    memo()->insertPlainText(QStringLiteral(" в зале 😀№1"));
    memo()->insertPlainText(QStringLiteral(", Ölraum"));
    // The boxes come once the edit has finished its change.
    QCoreApplication::processEvents();
    const QString said = QStringLiteral("Текст сообщения содержит недопустимый символ \"%1\"");
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList({said.arg("✓"), said.arg("😀"), said.arg("Ö")}));
    EXPECT_EQ(memo()->toPlainText(), "Пожар ");
    EXPECT_EQ(memo()->textCursor().position(), memo()->toPlainText().size());
    memo()->insertPlainText(QStringLiteral("в зале №1"));
    dialog->accept();
    EXPECT_EQ(fire()->Text, "Пожар в зале №1");
    EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), 3);
}

// Play, stop, and the end of a playback; a copy that has gone only beeps.
TEST_F(AlarmMessageWindows, PlaysAndStops)
{
    ASSERT_TRUE(fire()->SetSoundFile(path("сирена.wav")));
    dialog->show();
    play()->click();
    EXPECT_TRUE(dialog->Playing());
    EXPECT_TRUE(shows("imgStop"));
    EXPECT_EQ(dialog->MediaPlayer()->source(), QUrl::fromLocalFile(fire()->SoundPath()));
    EXPECT_EQ(dialog->findChild<QMediaPlayer*>("MediaPlayer"), dialog->MediaPlayer());
    play()->click();
    EXPECT_FALSE(dialog->Playing());
    EXPECT_EQ(dialog->MediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(shows("imgPlay"));

    // A playback that ends (or that the machine cannot make) turns the button back to play.
    play()->click();
    EXPECT_TRUE(dialog->Playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Playing(); }, 10000));
    EXPECT_TRUE(shows("imgPlay"));
    EXPECT_EQ(beeps, 0);

    ASSERT_TRUE(QFile::remove(fire()->SoundPath()));
    play()->click();
    EXPECT_FALSE(dialog->Playing());
    EXPECT_EQ(beeps, 1);
}

// Choosing another class stops the sound playing, and the new class shows its own state.
TEST_F(AlarmMessageWindows, ChoosingAnotherClassStopsThePlayback)
{
    ASSERT_TRUE(fire()->SetSoundFile(path("сирена.wav")));
    ASSERT_TRUE(attention()->SetSoundFile(path("гудок.WAV")));
    dialog->show();
    play()->click();
    ASSERT_TRUE(dialog->Playing());
    focus(1);
    EXPECT_FALSE(dialog->Playing());
    EXPECT_EQ(dialog->MediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(shows("imgPlay"));
    // The next click plays the new class's sound, not a stop of the old one.
    play()->click();
    EXPECT_TRUE(dialog->Playing());
    EXPECT_EQ(dialog->MediaPlayer()->source(), QUrl::fromLocalFile(attention()->SoundPath()));
}

// Choosing a sound copies it into "Sounds" (a playing sound stops first); choosing the present
// copy or cancelling changes nothing; removing deletes the copy.
TEST_F(AlarmMessageWindows, ChoosesAndRemovesSounds)
{
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    dialog->show();
    auto browse = [&](const QString& answer) {
        prompts.openAnswers.push_back(answer);
        child<QPushButton>("btnBrowse")->click();
    };
    browse(path("сирена.wav"));
    ASSERT_TRUE(fire()->HasSound());
    const QString first = fire()->SoundFile();
    EXPECT_TRUE(QFileInfo(fire()->SoundPath()).isFile());
    EXPECT_EQ(child<QLabel>("lblSound")->text(), "Присутствует");
    ASSERT_EQ(prompts.records.size(), 1);
    EXPECT_EQ(prompts.records[0].kind, "open");

    // The present copy itself, and a cancelled dialog.
    for (const QString& answer : {fire()->SoundPath(), QString()}) {
        browse(answer);
        EXPECT_EQ(fire()->SoundFile(), first);
        EXPECT_TRUE(QFileInfo(fire()->SoundPath()).isFile());
    }

    play()->click();
    ASSERT_TRUE(dialog->Playing());
    browse(path("гудок.WAV"));
    EXPECT_FALSE(dialog->Playing());
    EXPECT_EQ(dialog->MediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_NE(fire()->SoundFile(), first);
    EXPECT_TRUE(fire()->SoundFile().endsWith(".WAV"));
    // The old copy waits for the project's index to name the new one.
    EXPECT_EQ(QDir(path("tmpprjct/Sounds")).entryList(QDir::Files).size(), 2);
    messages.IndexWritten();
    EXPECT_EQ(QDir(path("tmpprjct/Sounds")).entryList(QDir::Files),
              QStringList{fire()->SoundFile()});

    play()->click();
    ASSERT_TRUE(dialog->Playing());
    child<QPushButton>("btnRemove")->click();
    EXPECT_FALSE(dialog->Playing());
    EXPECT_FALSE(fire()->HasSound());
    messages.IndexWritten();
    EXPECT_TRUE(QDir(path("tmpprjct/Sounds")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(child<QLabel>("lblSound")->text(), "Отсутствует");
    EXPECT_FALSE(play()->isEnabled());
    EXPECT_TRUE(prompts.texts("error").isEmpty());
}

// The preview: the class's colours, its caption in capitals, the text being edited; a class
// without a sound beeps once, one with a sound plays it while the preview is up.
TEST_F(AlarmMessageWindows, PreviewShowsTheClass)
{
    ASSERT_TRUE(fire()->SetSoundFile(path("сирена.wav")));
    dialog->show();
    focus(1);
    type(memo(), QStringLiteral("Проверьте датчик"));
    bool shown = false;
    whenShown(&preview, [&] {
        shown = true;
        EXPECT_EQ(preview.lblCaption()->text(), "ВНИМАНИЕ");
        EXPECT_EQ(preview.lblTarget()->text(), "Предварительный просмотр");
        // A caption or a node's name that looks like markup is shown as it is.
        EXPECT_EQ(preview.lblCaption()->textFormat(), Qt::PlainText);
        EXPECT_EQ(preview.lblTarget()->textFormat(), Qt::PlainText);
        EXPECT_EQ(preview.memMessageText()->toPlainText(), "Проверьте датчик");
        EXPECT_EQ(preview.lblCaption()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        EXPECT_EQ(findChild<QWidget>(&preview, "pnlEventInfo")->palette().color(QPalette::Window),
                  QColor(255, 255, 96));
        EXPECT_TRUE(preview.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(preview.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(preview.size(), QSize(580, 420));
        EXPECT_FALSE(dialog->Playing());
        findChild<QPushButton>(&preview, "btnOK")->click();
    });
    child<QPushButton>("btnPreview")->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(attention()->Text, "Проверьте датчик");

    focus(0);
    bool playedWhileShown = false;
    whenShown(&preview, [&] {
        playedWhileShown =
            dialog->MediaPlayer()->source() == QUrl::fromLocalFile(fire()->SoundPath());
        EXPECT_EQ(preview.lblCaption()->palette().color(QPalette::WindowText),
                  QColor(255, 255, 255));
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    child<QPushButton>("btnPreview")->click();
    EXPECT_TRUE(playedWhileShown);
    EXPECT_FALSE(dialog->Playing());
    EXPECT_EQ(dialog->MediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(beeps, 1);
}
