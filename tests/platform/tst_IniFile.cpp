#include "CodePage.h"
#include "IniFile.h"
#include "TestSupport.h"

#include <QFile>

#include <memory>

using testsupport::TempDirTest;

namespace {

// A code page 1251 file with LF line ends, mixed-case names, comments (one inside a section, with
// a "=" in it), a line before the first section, a line without "=", blanks around "=" and
// repeated keys and sections.
const char* const sampleText = "stray=before any section\n"
                               "; a comment\n"
                               "[FileInfo]\n"
                               "  FileName = узел.eds  \n"
                               "  ; Description=commented out\n"
                               "\n"
                               "Description=Извещатель\n"
                               "Empty=\n"
                               "dup=first\n"
                               "DUP=second\n"
                               "just a line\n"
                               "[Раздел]\n"
                               "Ключ=Значение\n"
                               "[fileinfo]\n"
                               "Description=repeated section\n";

class IniFileTest : public TempDirTest
{
protected:
    QString writeSample()
    {
        QByteArray bytes = CodePage::encode(QString::fromUtf8(sampleText));
        const QString p = path(QStringLiteral("узел.ini"));
        EXPECT_TRUE(testsupport::writeFile(p, bytes));
        return p;
    }
};

} // namespace

TEST_F(IniFileTest, ReadsByTheClassLibraryRules)
{
    IniFile ini(writeSample());
    // Names without regard to case, Cyrillic included.
    EXPECT_EQ(ini.readString(QStringLiteral("FILEINFO"), QStringLiteral("filename")),
              QStringLiteral("узел.eds"));
    EXPECT_EQ(ini.readString(QStringLiteral("раздел"), QStringLiteral("КЛЮЧ")),
              QStringLiteral("Значение"));
    // Missing and present-but-empty are told apart.
    EXPECT_EQ(
        ini.readString(QStringLiteral("FileInfo"), QStringLiteral("Empty"), QStringLiteral("d")),
        QString(""));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("FileInfo"), QStringLiteral("Empty")));
    EXPECT_EQ(
        ini.readString(QStringLiteral("FileInfo"), QStringLiteral("Nope"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FileInfo"), QStringLiteral("Nope")));
    // The first of repeated keys and sections is the one read.
    EXPECT_EQ(ini.readString(QStringLiteral("FileInfo"), QStringLiteral("dup")),
              QStringLiteral("first"));
    EXPECT_EQ(ini.readString(QStringLiteral("FileInfo"), QStringLiteral("Description")),
              QStringLiteral("Извещатель"));
    // Lines before the first section are dropped; a line without "=" is no key.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("FileInfo"), QStringLiteral("Раздел"),
                                           QStringLiteral("fileinfo")}));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FileInfo"), QStringLiteral("just a line")));
    EXPECT_EQ(ini.sectionKeys(QStringLiteral("FileInfo")),
              (QStringList{QStringLiteral("FileName"), QStringLiteral("Description"),
                           QStringLiteral("Empty"), QStringLiteral("dup"), QStringLiteral("DUP")}));
}

TEST_F(IniFileTest, UpdatesInPlaceAndKeepsUntouchedLinesInOrder)
{
    const QString p = writeSample();
    IniFile ini(p);
    ini.writeString(QStringLiteral("fileinfo"), QStringLiteral("Description"),
                    QStringLiteral("Новый"));
    ini.writeString(QStringLiteral("FileInfo"), QStringLiteral("Added"), QStringLiteral("1"));
    ini.writeInteger(QStringLiteral("Новый раздел"), QStringLiteral("N"), -5);
    ASSERT_TRUE(ini.updateFile());

    const QByteArray expected =
        CodePage::encode(QString::fromUtf8("[FileInfo]\r\n"
                                           "FileName=узел.eds\r\n"
                                           "Description=Новый\r\n"
                                           "Empty=\r\n"
                                           "dup=first\r\n"
                                           "DUP=second\r\n"
                                           "just a line\r\n"
                                           "Added=1\r\n"
                                           "\r\n"
                                           "[Раздел]\r\n"
                                           "Ключ=Значение\r\n"
                                           "\r\n"
                                           "[fileinfo]\r\n"
                                           "Description=repeated section\r\n"
                                           "\r\n"
                                           "[Новый раздел]\r\n"
                                           "N=-5\r\n"
                                           "\r\n"));
    EXPECT_EQ(testsupport::readFile(p), expected);

    // What was written reads back the same.
    IniFile again(p);
    EXPECT_EQ(again.readString(QStringLiteral("FILEINFO"), QStringLiteral("description")),
              QStringLiteral("Новый"));
    EXPECT_EQ(again.readInteger(QStringLiteral("новый РАЗДЕЛ"), QStringLiteral("n"), 0), -5);
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    IniFile ini;
    ini.setText(QStringLiteral("[S]\nd=-12\nh1=$1F\nh2=x1F\nh3=X1f\nh4=0x1F\nh5=0X1f\n"
                               "bad=12abc\nbig=$FFFFFFFF\nb1=1\nb0=0\nbx=yes\n"));
    const QString s = QStringLiteral("S");
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("d"), 0), -12);
    // Every integer read takes every hexadecimal prefix, "x" alone too.
    for (const char* k : {"h1", "h2", "h3", "h4", "h5"}) {
        EXPECT_EQ(ini.readInteger(s, QString::fromLatin1(k), 0), 31) << k;
        EXPECT_EQ(ini.readInt64(s, QString::fromLatin1(k), 0), 31) << k;
    }
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("bad"), 77), 77);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("big"), 0), -1);
    EXPECT_EQ(ini.readInt64(s, QStringLiteral("big"), 0), 0xFFFFFFFFLL);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("missing"), 9), 9);
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("b1"), false));
    EXPECT_FALSE(ini.readBool(s, QStringLiteral("b0"), true));
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("bx"), true)); // not a number: the default
    ini.writeBool(s, QStringLiteral("w"), true);
    EXPECT_EQ(ini.readString(s, QStringLiteral("w")), QStringLiteral("1"));
}

TEST_F(IniFileTest, ReadsCrlfAndLfAlike)
{
    IniFile a, b;
    a.setBytes(QByteArray("[A]\r\nk = v \r\nx=1\r\n"));
    b.setBytes(QByteArray("[A]\nk = v \nx=1\n"));
    EXPECT_EQ(a.toBytes(), b.toBytes());
    EXPECT_EQ(a.readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(IniFileTest, RenameWithAndWithoutReload)
{
    const QString p = writeSample();
    IniFile ini(p);
    const QString other = path(QStringLiteral("другой.ini"));
    ini.rename(other, false); // contents stay
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("Раздел")));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(IniFile(other).readString(QStringLiteral("Раздел"), QStringLiteral("Ключ")),
              QStringLiteral("Значение"));

    ini.rename(path(QStringLiteral("missing.ini")), true); // a missing file gives an empty object
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.rename(p, true);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("FileInfo")));
}

TEST_F(IniFileTest, ClearAndWriteFromEmpty)
{
    const QString p = writeSample();
    IniFile ini(p);
    ini.clear();
    ini.writeString(QStringLiteral("Only"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(testsupport::readFile(p), QByteArray("[Only]\r\nk=v\r\n\r\n"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    IniFile ini;
    ini.setText(QStringLiteral("[A]\nk=1\nk=2\nm=3\n[B]\nx=1\n[a]\ny=2\n"));
    ini.deleteKey(QStringLiteral("A"), QStringLiteral("K"));
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("2"));
    ini.eraseSection(QStringLiteral("a"));
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("B")});
}

TEST_F(IniFileTest, ReportsReplacedCharactersOnWrite)
{
    IniFile ini;
    ini.rename(path(QStringLiteral("r.ini")), false);
    ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("снег ☃"));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(ini.lastReplaced(), 1);
}

// A writer that cannot tell the user of a replaced character refuses the write instead: the
// error names the character and where it stands, and the old file stays as it was.
TEST_F(IniFileTest, ARefusingWriteNamesTheCharacterAndWritesNothing)
{
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
        const char* named;
    } cases[] = {
        {"Network", "Name", "Сеть ☃", "символ \"☃\" в разделе [Network], ключ \"Name\""},
        {"Sounds", "Пожар.wav♪", "1", "символ \"♪\" в разделе [Sounds], ключ \"Пожар.wav♪\""},
        {"Этаж 😀", "k", "v", "символ \"😀\" в имени раздела [Этаж 😀]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const QString p = writeSample();
        const QByteArray before = testsupport::readFile(p);
        IniFile ini(p);
        ini.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                        QString::fromUtf8(c.value));
        QString error;
        EXPECT_FALSE(ini.updateFile(&error, IniFile::Unencodable::Refuse));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("узел.ini"))) << error.toStdString();
        EXPECT_EQ(testsupport::readFile(p), before);
        EXPECT_EQ(ini.lastReplaced(), 0);
    }
    // Text that the code page holds is written as ever.
    const QString p = writeSample();
    IniFile ini(p);
    ini.writeString(QStringLiteral("Network"), QStringLiteral("Name"), QStringLiteral("Сеть №1"));
    ASSERT_TRUE(ini.updateFile(nullptr, IniFile::Unencodable::Refuse));
    EXPECT_EQ(IniFile(p).readString(QStringLiteral("Network"), QStringLiteral("Name")),
              QStringLiteral("Сеть №1"));
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    const QString p = writeSample();
    const QByteArray before = testsupport::readFile(p);
    IniFile ini(p);
    ini.writeString(QStringLiteral("FileInfo"), QStringLiteral("k"),
                    QString(200, QLatin1Char('x')));
    QString error;
    {
        // The write fails part-way, as on a full disk.
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(ini.updateFile(&error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readFile(p), before);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
}

// Short sections are searched line by line and long ones through an index; both must keep the
// same rules, also while a section grows past the limit or shrinks below it.
TEST_F(IniFileTest, ShortAndLongSectionsFollowTheSameRules)
{
    for (int keys : {1, 5, 24, 25, 26, 60, 400}) {
        SCOPED_TRACE(keys);
        QString text = QStringLiteral("[Раздел]\n");
        for (int i = 0; i < keys; ++i)
            text += QStringLiteral("Ключ%1=v%1\n").arg(i);
        // A repeated key (in another case) after all the others: the first one is read.
        text += QStringLiteral("КЛЮЧ0=repeat\n");
        IniFile ini;
        ini.setText(text);
        const QString s = QStringLiteral("раздел");
        for (int i = 0; i < keys; ++i)
            ASSERT_EQ(ini.readString(s, QStringLiteral("ключ%1").arg(i)),
                      QStringLiteral("v%1").arg(i));
        EXPECT_EQ(ini.readString(s, QStringLiteral("ключ0")), QStringLiteral("v0"));
        EXPECT_FALSE(ini.valueExists(s, QStringLiteral("ключ")));

        // Written keys: existing ones in place, new ones at the end, found at once.
        ini.writeString(s, QStringLiteral("КЛЮЧ%1").arg(keys - 1), QStringLiteral("new"));
        for (int i = 0; i < 30; ++i)
            ini.writeString(s, QStringLiteral("Добавлен%1").arg(i), QString::number(i));
        EXPECT_EQ(ini.readString(s, QStringLiteral("ключ%1").arg(keys - 1)), QStringLiteral("new"));
        EXPECT_EQ(ini.readString(s, QStringLiteral("добавлен29")), QStringLiteral("29"));
        EXPECT_EQ(ini.sectionKeys(s).size(), keys + 1 + 30);

        // Deleting the first key makes the repeated one the key that is read.
        ini.deleteKey(s, QStringLiteral("Ключ0"));
        EXPECT_EQ(ini.readString(s, QStringLiteral("ключ0")), QStringLiteral("repeat"));
        for (int i = 0; i < 30; ++i)
            ini.deleteKey(s, QStringLiteral("Добавлен%1").arg(i));
        EXPECT_FALSE(ini.valueExists(s, QStringLiteral("добавлен0")));
        EXPECT_EQ(ini.readString(s, QStringLiteral("ключ%1").arg(keys - 1)),
                  keys == 1 ? QStringLiteral("repeat") : QStringLiteral("new"));
    }
}

// A partial read keeps the sections named by the prefixes with the same rules as a whole read,
// and can never be written back over the whole file.
TEST_F(IniFileTest, PartialReadKeepsTheNamedSectionsAndIsNeverWritten)
{
    const QString p = writeSample();
    const QByteArray before = testsupport::readFile(p);
    const IniFile whole(p);
    IniFile part;
    ASSERT_TRUE(part.loadSections(p, {QStringLiteral("FILE"), QStringLiteral("нет")}));
    EXPECT_TRUE(part.isPartial());
    // Both sections named FileInfo (in any case), nothing of the others.
    EXPECT_EQ(part.sections(),
              (QStringList{QStringLiteral("FileInfo"), QStringLiteral("fileinfo")}));
    for (const char* key : {"FileName", "Description", "Empty", "dup", "Nope"})
        EXPECT_EQ(part.readString(QStringLiteral("fileinfo"), QLatin1String(key), "<none>"),
                  whole.readString(QStringLiteral("fileinfo"), QLatin1String(key), "<none>"))
            << key;
    EXPECT_EQ(part.sectionLines(QStringLiteral("FileInfo")),
              whole.sectionLines(QStringLiteral("FileInfo")));
    EXPECT_FALSE(part.sectionExists(QStringLiteral("Раздел")));

    // Not written, also after a change or under another name.
    part.writeString(QStringLiteral("FileInfo"), QStringLiteral("k"), QStringLiteral("v"));
    QString error;
    EXPECT_FALSE(part.updateFile(&error));
    EXPECT_FALSE(error.isEmpty());
    part.rename(path(QStringLiteral("other.ini")), false);
    EXPECT_FALSE(part.updateFile());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.ini"))));
    EXPECT_EQ(testsupport::readFile(p), before);

    // A whole read makes it whole again; a missing file reads as empty and partial.
    ASSERT_TRUE(part.load(p));
    EXPECT_FALSE(part.isPartial());
    EXPECT_EQ(part.sections(), whole.sections());
    ASSERT_TRUE(part.loadSections(path(QStringLiteral("none.ini")), {QStringLiteral("F")}));
    EXPECT_TRUE(part.sections().isEmpty());
    EXPECT_TRUE(part.isPartial());
}

// The lines of a file read refer into its text: a copy must keep reading its own values when the
// original is changed, reloaded or gone, and reading an object's own text back must work.
TEST_F(IniFileTest, CopiesKeepTheirValuesWhateverHappensToTheOriginal)
{
    auto original = std::make_unique<IniFile>(writeSample());
    original->writeString(QStringLiteral("Раздел"), QStringLiteral("Новый"), QStringLiteral("н"));
    IniFile copy(*original);
    IniFile assigned;
    assigned = *original;
    const QByteArray before = copy.toBytes();

    original->writeString(QStringLiteral("FileInfo"), QStringLiteral("FileName"),
                          QStringLiteral("x"));
    original->writeString(QStringLiteral("Раздел"), QStringLiteral("Новый"), QStringLiteral("y"));
    original->deleteKey(QStringLiteral("FileInfo"), QStringLiteral("Description"));
    original->setText(QStringLiteral("[Другой]\nA=1\n"));
    original.reset();

    for (const IniFile* ini : {&copy, &assigned}) {
        EXPECT_EQ(ini->toBytes(), before);
        EXPECT_EQ(ini->readString(QStringLiteral("fileinfo"), QStringLiteral("FILENAME")),
                  QStringLiteral("узел.eds"));
        EXPECT_EQ(ini->readString(QStringLiteral("Раздел"), QStringLiteral("новый")),
                  QStringLiteral("н"));
    }
    // An object read from its own text reads the same.
    copy.setText(copy.toText());
    EXPECT_EQ(copy.toBytes(), before);
    copy.setText(copy.sectionLines(QStringLiteral("Раздел")).join('\n').prepend("[Р]\n"));
    EXPECT_EQ(copy.readString(QStringLiteral("р"), QStringLiteral("Ключ")),
              QStringLiteral("Значение"));
}
