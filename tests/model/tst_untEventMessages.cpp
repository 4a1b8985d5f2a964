#include "untEventMessages.h"

#include "Clock.h"
#include "CodePage.h"
#include "IniFile.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace nodiplan;

using testsupport::TempDirTest;

namespace {

// A program folder whose working folder has its "Sounds", with a clock for the stamps.
class EventMessages : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Paths::setProgramFolder(dir());
        ASSERT_TRUE(QDir().mkpath(sounds()));
        Clock::setInstance(&clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        Paths::setProgramFolder(QString());
    }

    QString sounds() const { return dir() + QStringLiteral("tmpprjct/Sounds/"); }
    // A sound file outside the working folder.
    QString source(const QString& name, const QByteArray& bytes = "RIFF....WAVE")
    {
        const QString p = path(name);
        EXPECT_TRUE(testsupport::writeFile(p, bytes));
        return p;
    }
    QStringList soundFiles() const
    {
        return QDir(sounds()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    FixedClock clock{QDateTime(QDate(2024, 12, 11), QTime(10, 30))};
    TMessagesList list;
};

} // namespace

TEST(MessagesList, TheSixFixedClassesStartWithoutTextOrSound)
{
    struct Case
    {
        const char* key;
        const char* caption;
        quint32 text;
        quint32 back;
    };
    // Colours in the class library's form: red in the lowest byte.
    const Case cases[] = {
        {"Fire", "Пожар", 0xFFFFFF, 0x4040FF},
        {"Attention", "Внимание", 0x000000, 0x60FFFF},
        {"Failure", "Неисправность", 0x000000, 0x60FFFF},
        {"Loss", "Узел утерян", 0x000000, 0xD0D0D0},
        {"ConnLoss", "Потеря связи", 0x000000, 0xD0D0D0},
        {"ConnRest", "Восстановление связи", 0xFFFFFF, 0x00B000},
    };
    TMessagesList list;
    ASSERT_EQ(list.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TEventMessage* m = list.Item(i);
        EXPECT_EQ(m->Key(), QString::fromLatin1(cases[i].key));
        EXPECT_EQ(m->Caption(), QString::fromUtf8(cases[i].caption));
        EXPECT_EQ(m->TextColor(), cases[i].text) << cases[i].key;
        EXPECT_EQ(m->BackColor(), cases[i].back) << cases[i].key;
        EXPECT_TRUE(m->Text.isEmpty());
        EXPECT_FALSE(m->HasSound());
        EXPECT_TRUE(m->SoundPath().isEmpty());
    }
}

TEST_F(EventMessages, ChoosingSoundsCopiesFirstAndDeletesTheOldCopyAfter)
{
    TEventMessage* fire = list.Item(0);
    const QString first = source(QStringLiteral("сирена 1.WAV"), "first");
    QString error;
    ASSERT_TRUE(fire->SetSoundFile(first, &error)) << error.toStdString();
    // A stamp name with the extension as written.
    EXPECT_EQ(fire->SoundFile(), QStringLiteral("20241211103000.WAV"));
    EXPECT_EQ(testsupport::readFile(fire->SoundPath()), QByteArray("first"));
    EXPECT_EQ(QFileInfo(fire->SoundPath()).path() + QLatin1Char('/'), sounds());

    // The same source again: a new copy under a new name. The old copy stays while the
    // project's index on disk may name it, and goes once the index has been written.
    const QString old = fire->SoundFile();
    ASSERT_TRUE(fire->SetSoundFile(first, &error));
    EXPECT_EQ(fire->SoundFile(), QStringLiteral("20241211103001.WAV"));
    EXPECT_EQ(soundFiles(), QStringList({old, fire->SoundFile()}));
    list.IndexWritten();
    EXPECT_EQ(soundFiles(), QStringList{fire->SoundFile()});

    // The present copy itself: nothing changes, the copy stays.
    const QString present = fire->SoundFile();
    ASSERT_TRUE(fire->SetSoundFile(fire->SoundPath(), &error));
    EXPECT_EQ(fire->SoundFile(), present);
    EXPECT_EQ(soundFiles(), QStringList{present});
    // Also when named in stored form.
    ASSERT_TRUE(fire->SetSoundFile(Paths::toStored(fire->SoundPath()), &error));
    EXPECT_EQ(soundFiles(), QStringList{present});

    // An empty path or a missing file: nothing changes.
    for (const QString& none : {QString(), path(QStringLiteral("нет.wav")), dir()}) {
        EXPECT_TRUE(fire->SetSoundFile(none, &error));
        EXPECT_EQ(fire->SoundFile(), present);
        EXPECT_EQ(soundFiles(), QStringList{present});
    }

    // Another class's sound is its own copy.
    TEventMessage* loss = list.Item(3);
    ASSERT_TRUE(loss->SetSoundFile(source(QStringLiteral("b.mp3"), "second"), &error));
    EXPECT_EQ(soundFiles().size(), 2);

    // Removing takes the name at once and the copy with the next index; removing again changes
    // nothing.
    fire->RemoveSound();
    EXPECT_FALSE(fire->HasSound());
    EXPECT_EQ(soundFiles().size(), 2);
    list.IndexWritten();
    EXPECT_EQ(soundFiles(), QStringList{loss->SoundFile()});
    fire->RemoveSound();
    list.IndexWritten();
    EXPECT_EQ(soundFiles(), QStringList{loss->SoundFile()});

    // A class on its own has no index to wait for: its old copy goes at once.
    TEventMessage alone(QStringLiteral("Fire"), QStringLiteral("Пожар"), 0, 0);
    ASSERT_TRUE(alone.SetSoundFile(source(QStringLiteral("c.wav"), "c"), &error));
    const QString aloneFirst = alone.SoundFile();
    ASSERT_TRUE(alone.SetSoundFile(source(QStringLiteral("d.wav"), "d"), &error));
    EXPECT_FALSE(QFileInfo::exists(sounds() + aloneFirst));
    alone.RemoveSound();
    EXPECT_EQ(soundFiles(), QStringList{loss->SoundFile()});
}

TEST_F(EventMessages, ASoundThatCannotBeCopiedIsReportedAndTheOldOneStays)
{
    TEventMessage* fire = list.Item(0);
    QString error;
    ASSERT_TRUE(fire->SetSoundFile(source(QStringLiteral("old.wav"), "old"), &error));
    const QString old = fire->SoundFile();

    // The copy fails part-way, as on a full disk.
    const QString big = source(QStringLiteral("big.wav"), QByteArray(8192, 'x'));
    {
        testsupport::ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(fire->SetSoundFile(big, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fire->SoundFile(), old);
    EXPECT_EQ(soundFiles(), QStringList{old});
    EXPECT_EQ(testsupport::readFile(fire->SoundPath()), QByteArray("old"));

    // A source that cannot be read (a folder named like a sound file).
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.wav"))));
    error.clear();
    EXPECT_TRUE(fire->SetSoundFile(path(QStringLiteral("folder.wav")), &error));
    EXPECT_EQ(fire->SoundFile(), old);

    // A file standing in the place of the "Sounds" folder: no copy can be made there.
    TEventMessage* attention = list.Item(1);
    ASSERT_TRUE(QDir(sounds()).removeRecursively());
    ASSERT_TRUE(testsupport::writeFile(dir() + QStringLiteral("tmpprjct/Sounds"), "file"));
    error.clear();
    EXPECT_FALSE(attention->SetSoundFile(big, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(attention->HasSound());
}

// The copy keeps the source's extension and its name goes into the project file, which is code
// page 1251: an extension with a character the file cannot hold would be written with "?" and
// name no copy when the project is opened again. Such a file is refused; the name is not.
TEST_F(EventMessages, ASoundWhoseExtensionTheProjectFileCannotHoldIsRefused)
{
    TEventMessage* fire = list.Item(0);
    QString error;
    ASSERT_TRUE(fire->SetSoundFile(source(QStringLiteral("old.wav"), "old"), &error));
    const QString old = fire->SoundFile();

    EXPECT_FALSE(fire->SetSoundFile(source(QStringLiteral("сирена.wav♪"), "new"), &error));
    EXPECT_EQ(error, QStringLiteral("Расширение файла звука содержит недопустимый символ \"♪\""));
    EXPECT_EQ(fire->SoundFile(), old);
    EXPECT_EQ(soundFiles(), QStringList{old});

    // A name the code page lacks is no matter: the copy takes a stamp name.
    ASSERT_TRUE(fire->SetSoundFile(source(QStringLiteral("Sirène ☃.wav"), "new"), &error))
        << error.toStdString();
    EXPECT_TRUE(CodePage::canEncode(fire->SoundFile()));
    EXPECT_EQ(testsupport::readFile(fire->SoundPath()), QByteArray("new"));
}

TEST_F(EventMessages, LinkSoundTakesOnlyPlainNamesOfPresentCopies)
{
    ASSERT_TRUE(testsupport::writeFile(sounds() + QStringLiteral("2024.wav"), "x"));
    ASSERT_TRUE(testsupport::writeFile(dir() + QStringLiteral("tmpprjct/outside.wav"), "x"));
    ASSERT_TRUE(QDir().mkpath(sounds() + QStringLiteral("sub")));
    ASSERT_TRUE(testsupport::writeFile(sounds() + QStringLiteral("sub/in.wav"), "x"));
    struct Case
    {
        const char* name;
        const char* expected; // the sound name after linking, starting from "before.wav"
    };
    const Case cases[] = {
        {"2024.wav", "2024.wav"},
        {"", "before.wav"},
        {"missing.wav", "before.wav"},
        {"..\\outside.wav", "before.wav"},
        {"../outside.wav", "before.wav"},
        {"sub\\in.wav", "before.wav"},
        {"sub/in.wav", "before.wav"},
        {"sub", "before.wav"},
        {"..", "before.wav"},
    };
    for (const Case& c : cases) {
        TEventMessage m(QStringLiteral("Fire"), QStringLiteral("Пожар"), 0, 0);
        ASSERT_TRUE(testsupport::writeFile(sounds() + QStringLiteral("before.wav"), "x"));
        m.LinkSound(QStringLiteral("before.wav"));
        m.LinkSound(QString::fromUtf8(c.name));
        EXPECT_EQ(m.SoundFile(), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Two classes never play one copy: removing the sound of one would delete the other's.
TEST_F(EventMessages, ASoundCopyNamedByTwoClassesIsNotShared)
{
    struct Case
    {
        const char* what;
        QList<int> readOrder; // the classes in the order the project reads them
    };
    const Case cases[] = {
        {"read in list order", {0, 1, 2, 3, 4, 5}},
        {"read backwards", {5, 4, 3, 2, 1, 0}},
    };
    const QByteArray bytes = "RIFF a WAVE";
    IniFile project;
    project.setText(QStringLiteral("[Sounds]\nFire=a.wav\nAttention=a.wav\nFailure=b.wav\n"
                                   "Loss=a.wav\nConnLoss=\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(sounds()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(sounds()));
        ASSERT_TRUE(testsupport::writeFile(sounds() + "a.wav", bytes));
        ASSERT_TRUE(testsupport::writeFile(sounds() + "b.wav", "b"));
        TMessagesList messages;
        for (int i : c.readOrder) {
            QString error;
            EXPECT_TRUE(messages.Item(i)->ReadProjectValues(project, &error)) << i;
            EXPECT_TRUE(error.isEmpty());
        }
        TEventMessage* fire = messages.Item(0);
        TEventMessage* attention = messages.Item(1);
        TEventMessage* loss = messages.Item(3);
        // The first class of the list keeps the copy, the others get copies of their own.
        EXPECT_EQ(fire->SoundFile(), QStringLiteral("a.wav"));
        EXPECT_EQ(messages.Item(2)->SoundFile(), QStringLiteral("b.wav"));
        EXPECT_FALSE(messages.Item(4)->HasSound());
        const QStringList names = {fire->SoundFile(), attention->SoundFile(), loss->SoundFile()};
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 3);
        for (const TEventMessage* m : {attention, loss}) {
            EXPECT_TRUE(m->SoundFile().endsWith(QStringLiteral(".wav")));
            EXPECT_EQ(testsupport::readFile(m->SoundPath()), bytes);
        }
        // Removing one sound leaves the others playing.
        fire->RemoveSound();
        messages.IndexWritten();
        EXPECT_FALSE(QFileInfo::exists(sounds() + "a.wav"));
        EXPECT_EQ(testsupport::readFile(attention->SoundPath()), bytes);
        attention->RemoveSound();
        EXPECT_EQ(testsupport::readFile(loss->SoundPath()), bytes);
    }

    // Linking a copy that another class plays now gives a copy as well.
    TEventMessage* fire = list.Item(0);
    TEventMessage* failure = list.Item(2);
    ASSERT_TRUE(fire->LinkSound(QStringLiteral("b.wav")));
    ASSERT_TRUE(failure->LinkSound(QStringLiteral("b.wav")));
    EXPECT_NE(failure->SoundFile(), QStringLiteral("b.wav"));
    failure->RemoveSound();
    EXPECT_TRUE(QFileInfo::exists(fire->SoundPath()));

    // No copy can be made: the later class is left without a sound, and says so.
    ASSERT_TRUE(testsupport::writeFile(sounds() + "a.wav", QByteArray(4096, 'x')));
    const QStringList before = soundFiles();
    {
        TMessagesList messages;
        testsupport::ScopedFileSizeLimit limit(64);
        QString error;
        EXPECT_TRUE(messages.Item(0)->ReadProjectValues(project, &error));
        EXPECT_FALSE(messages.Item(1)->ReadProjectValues(project, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("Внимание"))) << error.toStdString();
        EXPECT_FALSE(messages.Item(1)->HasSound());
        EXPECT_EQ(messages.Item(0)->SoundFile(), QStringLiteral("a.wav"));
    }
    EXPECT_EQ(soundFiles(), before); // no half-made copy is left
}

TEST(EventMessageText, OnlyLineBreaksAndBackslashesThatWouldReadBackWronglyAreEscaped)
{
    struct Case
    {
        const char* text;
        const char* stored;
        const char* readBack; // "" when the same as the text
    };
    const Case cases[] = {
        {"Пожар в здании", "Пожар в здании", ""},
        {"Строка 1\nСтрока 2", "Строка 1\\nСтрока 2", ""},
        {"a\r\nb\rc", "a\\nb\\nc", "a\nb\nc"},
        {"\n\n", "\\n\\n", ""},
        {"\n[Plans]\nPlan_1=x.ini", "\\n[Plans]\\nPlan_1=x.ini", ""},
        // A backslash the reader would not pair with what follows is written as it stands.
        {"C:\\Temp\\log", "C:\\Temp\\log", ""},
        {"конец\\", "конец\\", ""},
        {"\\", "\\", ""},
        {"50\\50 \\r \\t", "50\\50 \\r \\t", ""},
        // Before "n", another backslash or a line break it is doubled.
        {"C:\\Путь\\new", "C:\\Путь\\\\new", ""},
        {"C:\\Путь\\n", "C:\\Путь\\\\n", ""},
        {"\\\\server\\share", "\\\\\\server\\share", ""},
        {"\\\\\\", "\\\\\\\\\\", ""},
        {"a\\\nb", "a\\\\\\nb", ""},
        {"\\n", "\\\\n", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString stored = TEventMessage::EncodeText(text);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.text;
        const QString back = *c.readBack ? QString::fromUtf8(c.readBack) : text;
        EXPECT_EQ(TEventMessage::DecodeText(stored), back) << c.text;
    }

    // Values written before escaping existed: only the two escape sequences read differently.
    const std::pair<QString, QString> old[] = {
        {QStringLiteral("C:\\Sounds\\a.wav\\"), QStringLiteral("C:\\Sounds\\a.wav\\")},
        {QStringLiteral("C:\\Temp"), QStringLiteral("C:\\Temp")},
        {QStringLiteral("C:\\new"), QStringLiteral("C:\new")},
        {QStringLiteral("\\\\server\\share"), QStringLiteral("\\server\\share")},
    };
    for (const auto& [stored, read] : old)
        EXPECT_EQ(TEventMessage::DecodeText(stored), read) << stored.toStdString();

    // Every text of backslashes, "n", another letter and line feeds up to seven characters reads
    // back as it was; one without a line feed and without a backslash before "n" or a backslash
    // is written as it stands; no value holds a line break.
    const QChar alphabet[] = {QLatin1Char('\\'), QLatin1Char('n'), QLatin1Char('a'),
                              QLatin1Char('\n')};
    for (int length = 0; length <= 7; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 4;
        for (int k = 0; k < combinations; ++k) {
            QString text;
            for (int i = 0, rest = k; i < length; ++i, rest /= 4)
                text += alphabet[rest % 4];
            const QString stored = TEventMessage::EncodeText(text);
            ASSERT_EQ(TEventMessage::DecodeText(stored), text) << text.toStdString();
            ASSERT_FALSE(stored.contains(QLatin1Char('\n'))) << text.toStdString();
            const bool plain = !text.contains(QLatin1Char('\n')) &&
                               !text.contains(QLatin1String("\\n")) &&
                               !text.contains(QLatin1String("\\\\"));
            if (plain) {
                ASSERT_EQ(stored, text) << text.toStdString();
            }
        }
    }
}

// A project file's [Messages] values are written back byte for byte, whoever wrote them, unless
// they hold one of the two escape sequences in a longer form than needed.
TEST(EventMessageText, ValuesOfProjectFilesAreWrittenBackAsTheyWereRead)
{
    struct Case
    {
        const char* value;   // in the file
        const char* text;    // as read
        const char* written; // "" when the same as the value
    };
    const Case cases[] = {
        {"C:\\Temp\\log", "C:\\Temp\\log", ""},
        {"Пожар!\\nПокиньте здание", "Пожар!\nПокиньте здание", ""},
        {"Путь C:\\Путь\\\\new", "Путь C:\\Путь\\new", ""},
        {"\\\\\\server\\share", "\\\\server\\share", ""},
        {"конец\\", "конец\\", ""},
        {"Внимание; 100% = \"все\"", "Внимание; 100% = \"все\"", ""},
        // Written before the short form: every backslash doubled.
        {"C:\\\\Temp\\\\log", "C:\\Temp\\log", "C:\\Temp\\log"},
        {"C:\\\\Temp\\\\new", "C:\\Temp\\new", "C:\\Temp\\\\new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromUtf8(c.value);
        IniFile file;
        file.setBytes(CodePage::encode(
            QStringLiteral("[Messages]\r\nFire=%1\r\n[Sounds]\r\nFire=\r\n").arg(value)));
        TEventMessage fire(QStringLiteral("Fire"), QStringLiteral("Пожар"), 0, 0);
        fire.ReadProjectValues(file);
        EXPECT_EQ(fire.Text, QString::fromUtf8(c.text));
        IniFile out;
        fire.WriteProjectValues(out);
        const QByteArray expected = CodePage::encode(
            QStringLiteral("[Messages]\r\nFire=%1\r\n\r\n[Sounds]\r\nFire=\r\n\r\n")
                .arg(*c.written ? QString::fromUtf8(c.written) : value));
        EXPECT_EQ(out.toBytes(), expected);
    }
}

TEST_F(EventMessages, TextsRoundTripThroughTheProjectFileWithoutAddingSections)
{
    const QString texts[] = {
        QStringLiteral("Пожар!\nПокиньте здание\nпо лестнице Б"),
        QStringLiteral("[Plans]\nPlan_1=..\\..\\etc\\passwd"),
        QStringLiteral("\\\\server\\share\\n"),
        QStringLiteral("[Sounds]\r\nFire=x.wav\r\n"),
        QString(),
        QStringLiteral("Связь восстановлена"),
    };
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->Text = texts[i];

    const QString file = dir() + QStringLiteral("tmpprjct/project.ini");
    IniFile out;
    out.writeString(QStringLiteral("Network"), QStringLiteral("Name"), QStringLiteral("Сеть"));
    out.rename(file, false);
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->WriteProjectValues(out);
    QString error;
    ASSERT_TRUE(out.updateFile(&error)) << error.toStdString();

    IniFile in(file);
    EXPECT_EQ(in.sections(), (QStringList{QStringLiteral("Network"), QStringLiteral("Messages"),
                                          QStringLiteral("Sounds")}));
    EXPECT_EQ(in.sectionKeys(QStringLiteral("Messages")),
              (QStringList{"Fire", "Attention", "Failure", "Loss", "ConnLoss", "ConnRest"}));
    EXPECT_FALSE(in.valueExists(QStringLiteral("Plans"), QStringLiteral("Plan_1")));

    TMessagesList other;
    for (int i = 0; i < other.Count(); ++i)
        other.Item(i)->ReadProjectValues(in);
    for (int i = 0; i < other.Count(); ++i)
        EXPECT_EQ(other.Item(i)->Text,
                  texts[i].isEmpty()
                      ? QString()
                      : QString(texts[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << i;
}

TEST_F(EventMessages, SoundNamesDoNotOutliveTheirProject)
{
    QString error;
    TEventMessage* fire = list.Item(0);
    TEventMessage* failure = list.Item(2);
    ASSERT_TRUE(fire->SetSoundFile(source(QStringLiteral("a.wav")), &error));
    ASSERT_TRUE(failure->SetSoundFile(source(QStringLiteral("b.wav")), &error));
    fire->Text = QStringLiteral("Пожар");

    // Closing the project: its working folder goes, and so do the sound names; texts stay.
    ASSERT_TRUE(QDir(dir() + QStringLiteral("tmpprjct")).removeRecursively());
    list.ProjectClosed();
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list.Item(i)->HasSound()) << i;
    EXPECT_EQ(fire->Text, QStringLiteral("Пожар"));

    // Opening another project sets each class from its file.
    ASSERT_TRUE(QDir().mkpath(sounds()));
    ASSERT_TRUE(testsupport::writeFile(sounds() + QStringLiteral("2023.wav"), "x"));
    IniFile project;
    project.setText(QStringLiteral("[Messages]\n"
                                   "Attention=Внимание\n"
                                   "[Sounds]\n"
                                   "Fire=\n"
                                   "Attention=2023.wav\n"
                                   "Failure=missing.wav\n"
                                   "Loss=..\\2023.wav\n"));
    // A sound of the project before, not yet forgotten, is not kept either.
    list.Item(3)->LinkSound(QStringLiteral("2023.wav"));
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->ReadProjectValues(project);
    EXPECT_FALSE(fire->HasSound());
    EXPECT_EQ(list.Item(1)->SoundFile(), QStringLiteral("2023.wav"));
    EXPECT_FALSE(failure->HasSound());
    EXPECT_FALSE(list.Item(3)->HasSound());
    // A missing [Messages] key empties the text.
    EXPECT_TRUE(fire->Text.isEmpty());
    EXPECT_EQ(list.Item(1)->Text, QStringLiteral("Внимание"));
    // The sound name written back is the one read.
    IniFile written;
    list.Item(1)->WriteProjectValues(written);
    EXPECT_EQ(written.readString(QStringLiteral("Sounds"), QStringLiteral("Attention")),
              QStringLiteral("2023.wav"));
}
