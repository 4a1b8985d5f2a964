#include "CodePage.h"
#include "IsolatedCall.h"
#include "TestSupport.h"
#include "ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <filesystem>
#include <fstream>

using testsupport::readFile;
using testsupport::TempDirTest;
using testsupport::writeFile;

namespace {

int run(const QString& program, const QStringList& args, const QString& workDir,
        QByteArray* output = nullptr)
{
    return testsupport::runProgram(program, args, workDir, output);
}

// Reads a file by its raw path: unzip may have named it with bytes that are not UTF-8.
QByteArray readRaw(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

// Every file and folder under a folder, one line each: relative name, then "<dir>" for folders,
// "<link>" for symbolic links, or the size and digest of the content. Names are read as raw bytes
// and decoded as the archive decodes entry names, so files that unzip created with code page 1251
// names compare too.
QStringList tree(const QString& folder)
{
    namespace fs = std::filesystem;
    QStringList result;
    const fs::path root(QFile::encodeName(folder).toStdString());
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        const QString name = ZipArchive::decodeEntryName(QByteArray::fromStdString(rel));
        QString what;
        if (it->is_symlink()) {
            what = QStringLiteral("<link>");
        } else if (it->is_directory()) {
            what = QStringLiteral("<dir>");
        } else {
            const QByteArray content = readRaw(it->path());
            what = QString::number(content.size()) + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
        }
        result << name + QStringLiteral(": ") + what;
    }
    result.sort();
    return result;
}

// A tree's lines with the names of non-ASCII entries left out: what survives any naming.
QStringList contents(const QStringList& tree)
{
    QStringList result;
    for (const QString& line : tree) {
        const qsizetype colon = line.lastIndexOf(QStringLiteral(": "));
        const QString name = line.left(colon);
        bool plain = true;
        for (QChar c : name)
            plain = plain && c.unicode() < 0x80;
        result << (plain ? line : line.mid(colon));
    }
    result.sort();
    return result;
}

QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

class ZipArchiveTest : public TempDirTest
{
protected:
    // A working folder as the designer keeps it: Cyrillic names with blanks, nested and empty
    // folders, a hidden-style name, code page 1251 INI text and a binary file.
    QString makeSource(const QString& name = QStringLiteral("src"))
    {
        const QString src = path(name) + QLatin1Char('/');
        QDir().mkpath(src + QStringLiteral("Папка с пробелом/Вложенная папка/глубже"));
        QDir().mkpath(src + QStringLiteral("пустая папка"));
        QDir().mkpath(src + QStringLiteral("Plans"));
        testsupport::writeCp1251(src + QStringLiteral("project.ini"),
                                 QStringLiteral("[Network]\nName=Объект №1\n"));
        testsupport::writeCp1251(src + QStringLiteral("Папка с пробелом/файл 1.ini"),
                                 QStringLiteral("[Узел]\nИмя=Датчик дыма\n"));
        writeFile(src + QStringLiteral("Папка с пробелом/Вложенная папка/глубже/данные.bin"),
                  randomBytes(300 * 1024));
        writeFile(src + QStringLiteral(".hidden"), "h");
        writeFile(src + QStringLiteral("Plans/empty.txt"), QByteArray());
        return src;
    }
    bool infoZip(const QString& src, const QString& zipPath, const QStringList& extra = {})
    {
        return run(QStringLiteral("zip"),
                   QStringList{QStringLiteral("-q"), QStringLiteral("-r")} + extra +
                       QStringList{zipPath, QStringLiteral(".")},
                   src) == 0;
    }
};

// Archives that Info-ZIP zip writes on Linux (UTF-8 names without the flag), with and without a
// password given beforehand or on request, unpack whole into a base folder.
TEST_F(ZipArchiveTest, UnpacksInfoZipArchives)
{
    const QString src = makeSource();
    const auto expected = tree(src);
    struct Case
    {
        const char* label;
        QStringList zipArgs;
        QString presetPassword;
        QString answer; // given by the password question; empty: no question expected
    };
    const Case cases[] = {
        {"plain", {}, {}, {}},
        {"password set before", {"-P", "secret"}, "secret", {}},
        {"password asked", {"-P", "secret"}, {}, "secret"},
        // zip takes the UTF-8 bytes typed on Linux; older Windows code the code page 1251 ones.
        {"Cyrillic password set before", {"-P", "пароль"}, "пароль", {}},
        {"Cyrillic password asked", {"-P", "пароль"}, {}, "пароль"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zipPath = path(QStringLiteral("in %1.zip").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n++));
        ASSERT_TRUE(infoZip(src, zipPath, c.zipArgs));
        ZipArchive zip;
        zip.setPassword(c.presetPassword);
        int asked = 0;
        zip.setPasswordHandler([&](QString* password) {
            ++asked;
            *password = c.answer;
            return true;
        });
        QList<int> percents;
        zip.setProgressHandler([&](int percent) {
            percents << percent;
            return true;
        });
        ASSERT_TRUE(zip.open(zipPath)) << zip.errorString().toStdString();
        EXPECT_EQ(zip.entryCount(), expected.size());
        zip.setBaseFolder(out);
        ASSERT_TRUE(zip.extractAll()) << zip.errorString().toStdString();
        EXPECT_EQ(tree(out), expected);
        EXPECT_EQ(asked, c.answer.isEmpty() ? 0 : 1);
        EXPECT_EQ(zip.password(), c.presetPassword + c.answer);
        ASSERT_EQ(percents.size(), expected.size());
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.last(), 100);
    }

    // The progress handler stops an extraction.
    ASSERT_TRUE(infoZip(src, path(QStringLiteral("stop.zip"))));
    ZipArchive zip;
    int calls = 0;
    zip.setProgressHandler([&](int) { return ++calls < 2; });
    ASSERT_TRUE(zip.open(path(QStringLiteral("stop.zip"))));
    zip.setBaseFolder(path(QStringLiteral("stopped")));
    EXPECT_FALSE(zip.extractAll());
    EXPECT_TRUE(zip.aborted());
    EXPECT_EQ(calls, 2);
}

// What we write unpacks with ourselves whole, and with Info-ZIP unzip byte for byte (unzip makes
// its own names from code page 1251 bytes, so only the contents and the plain names compare);
// names go in code page 1251 without the UTF-8 flag, except a name that code page 1251 cannot
// hold, which goes in UTF-8 with the flag.
TEST_F(ZipArchiveTest, PacksWhatUnzipAndWeRead)
{
    const QString src = makeSource();
    writeFile(src + QStringLiteral("Plans/漢字.txt"), "not in code page 1251");
    const auto expected = tree(src);
    for (const QString& password : {QString(), QStringLiteral("secret")}) {
        SCOPED_TRACE(password.toStdString());
        const QString zipPath = path(QStringLiteral("ours %1.zip").arg(password));
        ZipArchive zip;
        zip.setBaseFolder(src);
        zip.setPassword(password);
        ASSERT_TRUE(zip.packFolder(zipPath)) << zip.errorString().toStdString();

        const QString byUnzip = path(QStringLiteral("unzip %1").arg(password));
        QByteArray log;
        const QStringList pw =
            password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-P"), password};
        ASSERT_EQ(run(QStringLiteral("unzip"),
                      QStringList{QStringLiteral("-q")} + pw +
                          QStringList{zipPath, QStringLiteral("-d"), byUnzip},
                      dir(), &log),
                  0)
            << log.toStdString();
        EXPECT_EQ(contents(tree(byUnzip)), contents(expected));
        // Unzip leaves a read-only folder behind; names that Qt cannot decode need raw removal.
        std::filesystem::remove_all(QFile::encodeName(byUnzip).toStdString());

        const QString byUs = path(QStringLiteral("us %1").arg(password));
        ZipArchive reader;
        reader.setPassword(password);
        ASSERT_TRUE(reader.open(zipPath)) << reader.errorString().toStdString();
        EXPECT_EQ(reader.entryCount(), expected.size());
        reader.setBaseFolder(byUs);
        ASSERT_TRUE(reader.extractAll()) << reader.errorString().toStdString();
        EXPECT_EQ(tree(byUs), expected);

        // The stored names: raw bytes in hex and the language-encoding flag.
        QByteArray listing;
        ASSERT_EQ(run(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, zipfile\n"
                                      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                      "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 "
                                      "else 'cp437')\n"
                                      "    print(raw.hex(), i.flag_bits & 0x801)\n"),
                       zipPath},
                      dir(), &listing),
                  0)
            << listing.toStdString();
        const QString encryptedBit = password.isEmpty() ? QString() : QStringLiteral("1");
        auto line = [&](const QByteArray& raw, int flag) {
            return QString::fromLatin1(raw.toHex()) + QLatin1Char(' ') +
                   QString::number(flag | (password.isEmpty() || raw.endsWith('/') ? 0 : 1));
        };
        const QString text = QString::fromLatin1(listing);
        EXPECT_TRUE(
            text.contains(line(CodePage::encode(QStringLiteral("Папка с пробелом/файл 1.ini")), 0)))
            << listing.toStdString();
        EXPECT_TRUE(text.contains(line(CodePage::encode(QStringLiteral("пустая папка/")), 0)))
            << listing.toStdString();
        EXPECT_TRUE(text.contains(line(QStringLiteral("Plans/漢字.txt").toUtf8(), 0x800)))
            << listing.toStdString();
    }
}

// Python's zipfile, made to write given name bytes without the UTF-8 flag (or with it) and a given
// "version made by" host. Arguments: the archive path, "zip64" for Zip64 end records (else
// anything), the archive comment, then for each entry "host:flag:hex name".
const char* const kZipWithHosts =
    "import sys, zipfile\n"
    "class Info(zipfile.ZipInfo):\n"
    "    def _encodeFilenameFlags(self):\n"
    "        return self.raw, self.flag_bits | self.utf8\n"
    "if sys.argv[2] == 'zip64':\n"
    "    zipfile.ZIP_FILECOUNT_LIMIT = 0\n"
    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
    "    z.comment = sys.argv[3].encode('utf-8')\n"
    "    for arg in sys.argv[4:]:\n"
    "        host, flag, name = arg.split(':')\n"
    "        raw = bytes.fromhex(name)\n"
    "        i = Info(raw.decode('latin-1'))\n"
    "        i.raw, i.utf8, i.create_system = raw, int(flag) * 0x800, int(host)\n"
    "        z.writestr(i, b'' if raw.endswith(b'/') else raw)\n";

// Every entry of an archive as "hex name flag host".
const char* const kListZip =
    "import sys, zipfile\n"
    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
    "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
    "    print(raw.hex(), i.flag_bits & 0x800, i.create_system)\n";

// A name without the UTF-8 flag is read in the character set of the host that made its entry:
// code page 1251 from MS-DOS and Windows even where its bytes are valid UTF-8, a guess from Unix.
// Unpacked and packed again, each name keeps its bytes, and our archive reads back the same.
TEST_F(ZipArchiveTest, EntryNamesWithoutTheFlagAreReadAsTheirHostMeantThem)
{
    struct Case
    {
        int host;
        bool flag;
        QByteArray raw;
        QString name;       // as read
        bool flaggedOnSave; // a name code page 1251 has no form for
        QByteArray saved;   // the name's bytes when packed again; empty: the same
    };
    auto cp = [](const char* text) { return CodePage::encode(QString::fromUtf8(text)); };
    const Case cases[] = {
        // C2 B9 and CF A8 are valid UTF-8 ("¹" and "Ϩ").
        {0, false, cp("В№1.txt"), QStringLiteral("В№1.txt"), false, {}},
        {0, false, cp("ПЁ.txt"), QStringLiteral("ПЁ.txt"), false, {}},
        {10, false, cp("В№2.txt"), QStringLiteral("В№2.txt"), false, {}},
        {11, false, cp("В№3.txt"), QStringLiteral("В№3.txt"), false, {}},
        {14, false, cp("В№4.txt"), QStringLiteral("В№4.txt"), false, {}},
        {0, false, cp("Папка/"), QStringLiteral("Папка/"), false, {}},
        {0, false, cp("Папка/Пульт 1.ini"), QStringLiteral("Папка/Пульт 1.ini"), false, {}},
        // A flagged name is UTF-8 whatever the host; it is written as every name that code
        // page 1251 can say.
        {0, true, QByteArray("Флаг.txt"), QStringLiteral("Флаг.txt"), false, cp("Флаг.txt")},
        {3, false, cp("Пульт 2.ini"), QStringLiteral("Пульт 2.ini"), false, {}},
        // From Unix, valid UTF-8 is taken as UTF-8, as Info-ZIP zip writes it.
        {3, false, cp("В№5.txt"), QStringLiteral("¹5.txt"), true, {}},
        {6, false, cp("В№6.txt"), QStringLiteral("¹6.txt"), true, {}},
    };
    // The end records as most archives have them, and as an archive of many entries has them
    // (Zip64), behind a comment.
    const struct
    {
        const char* name;
        const char* comment;
    } variants[] = {{"plain", ""}, {"zip64", "комментарий к архиву"}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        const QString made = path(QStringLiteral("made elsewhere %1.zip").arg(variant.name));
        QStringList args{QStringLiteral("-c"), QString::fromLatin1(kZipWithHosts), made,
                         QString::fromLatin1(variant.name), QString::fromUtf8(variant.comment)};
        for (const Case& c : cases)
            args << QStringLiteral("%1:%2:%3")
                        .arg(c.host)
                        .arg(int(c.flag))
                        .arg(QString::fromLatin1(c.raw.toHex()));
        QByteArray log;
        ASSERT_EQ(run(QStringLiteral("python3"), args, dir(), &log), 0) << log.toStdString();

        QString from = made;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            const QString out = path(QStringLiteral("out %1 %2/").arg(variant.name).arg(round));
            ZipArchive reader;
            ASSERT_TRUE(reader.open(from)) << reader.errorString().toStdString();
            reader.setBaseFolder(out);
            ASSERT_TRUE(reader.extractAll()) << reader.errorString().toStdString();
            QStringList expected;
            for (const Case& c : cases) {
                EXPECT_TRUE(QFileInfo::exists(out + c.name)) << c.name.toStdString();
                if (!c.name.endsWith(QLatin1Char('/'))) {
                    EXPECT_EQ(readFile(out + c.name), c.raw) << c.name.toStdString();
                }
                // Packed again: the same bytes, the flag only where code page 1251 cannot say it,
                // every entry made on MS-DOS.
                expected << QStringLiteral("%1 %2 0")
                                .arg(QString::fromLatin1(
                                    (c.saved.isEmpty() ? c.raw : c.saved).toHex()))
                                .arg(c.flaggedOnSave ? 0x800 : 0);
            }
            ZipArchive writer;
            writer.setBaseFolder(out);
            const QString packed =
                path(QStringLiteral("saved %1 %2.zip").arg(variant.name).arg(round));
            ASSERT_TRUE(writer.packFolder(packed)) << writer.errorString().toStdString();
            QByteArray listing;
            ASSERT_EQ(run(QStringLiteral("python3"),
                          {QStringLiteral("-c"), QString::fromLatin1(kListZip), packed}, dir(),
                          &listing),
                      0)
                << listing.toStdString();
            QStringList lines = QString::fromLatin1(listing).split('\n', Qt::SkipEmptyParts);
            lines.sort();
            expected.sort();
            EXPECT_EQ(lines, expected);
            from = packed;
        }
    }
    // Info-ZIP reads the folders of our archive as folders.
    QByteArray log;
    const QString byUnzip = path(QStringLiteral("unzip"));
    ASSERT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-q"), path(QStringLiteral("saved plain 2.zip")),
                   QStringLiteral("-d"), byUnzip},
                  dir(), &log),
              0)
        << log.toStdString();
    EXPECT_EQ(contents(tree(byUnzip)), contents(tree(path(QStringLiteral("out plain 2")))));
    std::filesystem::remove_all(QFile::encodeName(byUnzip).toStdString());
}

// A wrong password is asked again up to the bound; cancel stops at once; nothing is reported as
// success unless every entry came out.
TEST_F(ZipArchiveTest, PasswordQuestion)
{
    const QString src = makeSource();
    const QString zipPath = path(QStringLiteral("locked.zip"));
    ASSERT_TRUE(infoZip(src, zipPath, {QStringLiteral("-P"), QStringLiteral("secret")}));
    struct Case
    {
        const char* label;
        QStringList answers; // "" at a position: cancel there
        int retries;
        bool ok;
        bool aborted;
        int asked;
    };
    const Case cases[] = {
        {"wrong then right", {"wrong", "also wrong", "secret"}, 5, true, false, 3},
        {"retries exhausted", {"a", "b", "c", "secret"}, 3, false, false, 3},
        {"cancel at the first question", {""}, 5, false, true, 1},
        {"cancel after a wrong answer", {"wrong", ""}, 5, false, true, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipArchive zip;
        zip.setPasswordRetries(c.retries);
        int asked = 0;
        QStringList passwordsWhenAsked;
        zip.setPasswordHandler([&](QString* password) {
            passwordsWhenAsked << zip.password();
            const QString answer = c.answers.value(asked++);
            if (answer.isEmpty())
                return false;
            *password = answer;
            return true;
        });
        ASSERT_TRUE(zip.open(zipPath)) << zip.errorString().toStdString();
        zip.setBaseFolder(path(QStringLiteral("out %1").arg(n++)));
        EXPECT_EQ(zip.extractAll(), c.ok) << zip.errorString().toStdString();
        EXPECT_EQ(zip.aborted(), c.aborted);
        EXPECT_EQ(asked, c.asked);
        // The question after a wrong answer sees that answer as the password.
        EXPECT_EQ(passwordsWhenAsked.value(0), QString());
        for (int i = 1; i < passwordsWhenAsked.size(); ++i)
            EXPECT_EQ(passwordsWhenAsked[i], c.answers[i - 1]);
        if (c.ok)
            EXPECT_EQ(tree(zip.baseFolder()), tree(src));
        else
            EXPECT_FALSE(zip.errorString().isEmpty());
    }
}

// A wrong password passes the one-byte check of the traditional encryption once in 256 times; the
// entry then fails its checksum, and that must count as a wrong password (asked again), not as a
// damaged archive.
TEST_F(ZipArchiveTest, WrongPasswordThatPassesTheCheckByte)
{
    const QString src = makeSource();
    const QString zipPath = path(QStringLiteral("locked.zip"));
    ASSERT_TRUE(infoZip(src, zipPath, {QStringLiteral("-P"), QStringLiteral("secret")}));
    // Finds such a password for the first encrypted entry, as the reader meets it.
    QByteArray found;
    ASSERT_EQ(
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import struct, sys, zlib\n"
                 "d = open(sys.argv[1], 'rb').read()\n"
                 "i = 0\n"
                 "while True:\n"
                 "    i = d.index(b'PK\\x03\\x04', i)\n"
                 "    flags, = struct.unpack('<H', d[i+6:i+8])\n"
                 "    if flags & 1: break\n"
                 "    i += 4\n"
                 "n, e = struct.unpack('<HH', d[i+26:i+30])\n"
                 "head = d[i+30+n+e:i+42+n+e]\n"
                 "want = d[i+11] if flags & 8 else d[i+17]\n"
                 "def crc(c, b): return zlib.crc32(bytes([b]), c ^ 0xffffffff) ^ 0xffffffff\n"
                 "for k in range(100000):\n"
                 "    pw = ('wrong%d' % k).encode()\n"
                 "    k0, k1, k2 = 0x12345678, 0x23456789, 0x34567890\n"
                 "    def upd(c):\n"
                 "        global k0, k1, k2\n"
                 "        k0 = crc(k0, c); k1 = ((k1 + (k0 & 255)) * 134775813 + 1) & 0xffffffff\n"
                 "        k2 = crc(k2, k1 >> 24)\n"
                 "    for c in pw: upd(c)\n"
                 "    for c in head:\n"
                 "        t = (k2 | 2) & 0xffff; p = c ^ (((t * (t ^ 1)) >> 8) & 255); upd(p)\n"
                 "    if p == want:\n"
                 "        print(pw.decode()); break\n"),
             zipPath},
            dir(), &found),
        0)
        << found.toStdString();
    const QString lucky = QString::fromLatin1(found.trimmed());
    ASSERT_TRUE(lucky.startsWith(QStringLiteral("wrong"))) << found.toStdString();

    ZipArchive zip;
    QStringList answers{lucky, QStringLiteral("secret")};
    QStringList passwordsWhenAsked;
    zip.setPasswordHandler([&](QString* password) {
        passwordsWhenAsked << zip.password();
        if (answers.isEmpty())
            return false;
        *password = answers.takeFirst();
        return true;
    });
    ASSERT_TRUE(zip.open(zipPath));
    zip.setBaseFolder(path(QStringLiteral("out")));
    ASSERT_TRUE(zip.extractAll()) << zip.errorString().toStdString();
    EXPECT_EQ(passwordsWhenAsked, (QStringList{QString(), lucky}));
    EXPECT_EQ(tree(zip.baseFolder()), tree(src));
}

// A Cyrillic password has two byte forms (code page 1251 from older Windows code, UTF-8 from zip
// on Linux). When the wrong form passes the one-byte check by chance, the other form must still
// be tried before the password counts as wrong.
TEST_F(ZipArchiveTest, OtherFormOfAPasswordIsTriedWhenTheFirstPassesTheCheckByChance)
{
    // One small file, so that the many archives below are made quickly.
    const QString src = path(QStringLiteral("one"));
    QDir().mkpath(src);
    writeFile(src + QStringLiteral("/узел.ini"), "[3000]\r\nSubNumber=1\r\n");
    const QString zipPath = path(QStringLiteral("lucky.zip"));
    // zip picks the encryption header at random: make archives until the code page 1251 form of
    // the password passes the check of the first encrypted entry (one in 256 on average).
    QByteArray found;
    ASSERT_EQ(
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import os, struct, subprocess, sys, zlib\n"
                 "def crc(c, b): return zlib.crc32(bytes([b]), c ^ 0xffffffff) ^ 0xffffffff\n"
                 "def passes(d, pw):\n"
                 "    i = 0\n"
                 "    while True:\n"
                 "        i = d.index(b'PK\\x03\\x04', i)\n"
                 "        flags, = struct.unpack('<H', d[i+6:i+8])\n"
                 "        if flags & 1: break\n"
                 "        i += 4\n"
                 "    n, e = struct.unpack('<HH', d[i+26:i+30])\n"
                 "    head = d[i+30+n+e:i+42+n+e]\n"
                 "    want = d[i+11] if flags & 8 else d[i+17]\n"
                 "    k = [0x12345678, 0x23456789, 0x34567890]\n"
                 "    def upd(c):\n"
                 "        k[0] = crc(k[0], c)\n"
                 "        k[1] = ((k[1] + (k[0] & 255)) * 134775813 + 1) & 0xffffffff\n"
                 "        k[2] = crc(k[2], k[1] >> 24)\n"
                 "    for c in pw: upd(c)\n"
                 "    for c in head:\n"
                 "        t = (k[2] | 2) & 0xffff; p = c ^ (((t * (t ^ 1)) >> 8) & 255); upd(p)\n"
                 "    return p == want\n"
                 "pw = '\\u043f\\u0430\\u0440\\u043e\\u043b\\u044c'\n"
                 "for t in range(5000):\n"
                 "    if os.path.exists(sys.argv[1]): os.remove(sys.argv[1])\n"
                 "    subprocess.run(['zip', '-q', '-r', '-P', pw, sys.argv[1], '.'], check=True)\n"
                 "    if passes(open(sys.argv[1], 'rb').read(), pw.encode('cp1251')):\n"
                 "        print('found'); break\n"),
             zipPath},
            src, &found),
        0)
        << found.toStdString();
    ASSERT_TRUE(found.startsWith("found")) << found.toStdString();

    ZipArchive zip;
    zip.setPassword(QStringLiteral("пароль"));
    int asked = 0;
    zip.setPasswordHandler([&](QString*) {
        ++asked;
        return false;
    });
    ASSERT_TRUE(zip.open(zipPath));
    zip.setBaseFolder(path(QStringLiteral("out")));
    ASSERT_TRUE(zip.extractAll()) << zip.errorString().toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(tree(zip.baseFolder()), tree(src));
}

// A truncated or damaged archive never unpacks as a success.
TEST_F(ZipArchiveTest, DamagedArchivesFail)
{
    const QString src = path(QStringLiteral("src"));
    QDir().mkpath(src);
    const QByteArray marker = QByteArray("MARKER-") + QByteArray(2000, 'x');
    writeFile(src + QStringLiteral("/a.ini"), marker);
    writeFile(src + QStringLiteral("/b.ini"), "second file");
    const QString good = path(QStringLiteral("good.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"),
                  {QStringLiteral("-q0"), good, QStringLiteral("a.ini"), QStringLiteral("b.ini")},
                  src),
              0);
    const QByteArray bytes = readFile(good);
    QByteArray flipped = bytes;
    flipped[flipped.indexOf("MARKER-") + 100] = 'y';
    struct Case
    {
        const char* label;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut in half", bytes.left(bytes.size() / 2)},
        {"end record missing", bytes.left(bytes.size() - 10)},
        {"content byte changed", flipped},
        {"not a zip", QByteArray("[Network]\r\nName=x\r\n")},
        {"empty file", QByteArray()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zipPath = path(QStringLiteral("bad %1.zip").arg(n));
        writeFile(zipPath, c.bytes);
        ZipArchive zip;
        zip.setBaseFolder(path(QStringLiteral("out %1").arg(n++)));
        const bool ok = zip.open(zipPath) && zip.extractAll();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(zip.errorString().isEmpty());
    }
}

// An entry whose local header marks an encryption that the reader tries no key on (strong
// encryption): reading it fails whatever the key. Once every form of the password has been
// rejected, the extraction fails as damaged instead of starting over for ever.
TEST_F(ZipArchiveTest, EntryFailingWithEveryKeyRejectedEndsTheExtraction)
{
    const QString src = path(QStringLiteral("src"));
    QDir().mkpath(src);
    writeFile(src + QStringLiteral("/a.ini"), QByteArray(500, 'a'));
    writeFile(src + QStringLiteral("/b.ini"), QByteArray(500, 'b'));
    const QString good = path(QStringLiteral("good.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"),
                  {QStringLiteral("-q"), good, QStringLiteral("a.ini"), QStringLiteral("b.ini")},
                  src),
              0);
    QByteArray bytes = readFile(good);
    const qsizetype second = bytes.indexOf("PK\x03\x04", 1);
    ASSERT_GT(second, 0);
    bytes[second + 6] = char(0x41); // encrypted, strong encryption
    bytes[second + 7] = 0;
    const QString zipPath = path(QStringLiteral("strong.zip"));
    writeFile(zipPath, bytes);

    const struct
    {
        const char* label;
        const char* password; // set before the extraction
        int answers; // password questions answered ("пароль") before one is cancelled
    } cases[] = {
        {"password set", "secret", 0},
        {"password set, more asked", "secret", 2},
        {"password asked", "", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString out = path(QStringLiteral("out %1").arg(n++));
        // In a child with a time limit: the fault was an extraction that never ended.
        const IsolatedCall::Result r = IsolatedCall::run([&](QByteArray& output) {
            ZipArchive zip;
            zip.setBaseFolder(out);
            zip.setPassword(QString::fromUtf8(c.password));
            int asked = 0;
            zip.setPasswordHandler([&](QString* answer) {
                *answer = QStringLiteral("пароль");
                return asked++ < c.answers;
            });
            const bool ok = zip.open(zipPath) && zip.extractAll();
            output = zip.errorString().toUtf8();
            return !ok;
        });
        ASSERT_EQ(r.outcome, IsolatedCall::Outcome::Done)
            << IsolatedCall::describe(r).toStdString();
        EXPECT_FALSE(r.output.isEmpty());
        // The entry before it came out whole.
        EXPECT_EQ(readFile(out + QStringLiteral("/a.ini")), QByteArray(500, 'a'));
    }
}

// Entries that would land outside the base folder, links and entries that go through a link
// already in the base folder are refused; the others come out; nothing is written outside.
TEST_F(ZipArchiveTest, RefusesUnsafeEntries)
{
    const QString outside = path(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QString absoluteTarget =
        QStringLiteral("/tmp/nodi-zip-absolute-%1.txt").arg(QRandomGenerator::global()->generate());
    const QString zipPath = path(QStringLiteral("evil.zip"));
    ASSERT_EQ(
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                            "for n in sys.argv[2:]:\n"
                            "    z.writestr(n, b'evil')\n"
                            "z.writestr('ok/good.txt', b'good')\n"),
             zipPath, QStringLiteral("../evil.txt"), QStringLiteral("../outside/evil.txt"),
             absoluteTarget, QStringLiteral("C:/drive.txt"), QStringLiteral("ok/../../up.txt"),
             QStringLiteral("..\\back.txt"), QStringLiteral("via link/evil.txt")},
            dir()),
        0);
    // A symbolic link entry as Info-ZIP stores it with -y.
    const QString linkZip = path(QStringLiteral("link.zip"));
    const QString linkSrc = path(QStringLiteral("linksrc"));
    QDir().mkpath(linkSrc);
    ASSERT_TRUE(QFile::link(outside, linkSrc + QStringLiteral("/link to outside")));
    writeFile(linkSrc + QStringLiteral("/plain.ini"), "plain");
    ASSERT_EQ(run(QStringLiteral("zip"),
                  {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), linkZip,
                   QStringLiteral(".")},
                  linkSrc),
              0);

    const QString base = path(QStringLiteral("base"));
    QDir().mkpath(base);
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/via link")));
    // A file of the archive whose name is taken by a link to a file outside.
    const QString victim = path(QStringLiteral("victim.ini"));
    writeFile(victim, "untouched");
    ASSERT_TRUE(QFile::link(victim, base + QStringLiteral("/plain.ini")));

    ZipArchive zip;
    zip.setBaseFolder(base);
    ASSERT_TRUE(zip.open(zipPath)) << zip.errorString().toStdString();
    EXPECT_FALSE(zip.extractAll());
    EXPECT_EQ(zip.refusedEntries().size(), 7) << zip.refusedEntries().join(',').toStdString();
    EXPECT_EQ(readFile(base + QStringLiteral("/ok/good.txt")), QByteArray("good"));

    ASSERT_TRUE(zip.open(linkZip)) << zip.errorString().toStdString();
    EXPECT_FALSE(zip.extractAll());
    EXPECT_EQ(zip.refusedEntries(), QStringList{QStringLiteral("link to outside")});
    EXPECT_EQ(readFile(base + QStringLiteral("/plain.ini")), QByteArray("plain"));
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("/plain.ini")).isSymLink());
    EXPECT_EQ(readFile(victim), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("/link to outside")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/link to outside")));

    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(absoluteTarget));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("up.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("back.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("..\\back.txt"))));
}

// Only stored and deflated entries are read. An archive with an entry compressed any other way is
// refused when it is opened, naming the archive, the entry and the method, before a decoder is
// set up: an LZMA entry of 125 bytes whose properties ask for a dictionary of 4 GB would otherwise
// have it allocated. Nothing is unpacked from such an archive.
TEST_F(ZipArchiveTest, RefusesCompressionMethodsOtherThanStoredAndDeflate)
{
    const QByteArray hugeDictionary = QByteArray::fromHex(
        "504b03043f0002000e0000000000000000001100000064000000050000006c2e747874090405005d000080ff00"
        "00000000000000504b01023f003f0002000e000000000000000000110000006400000005000000000000000000"
        "00"
        "000000000000006c2e747874504b0506000000000100010033000000340000000000");
    ASSERT_EQ(hugeDictionary.size(), 125);
    writeFile(path(QStringLiteral("словарь.ndp")), hugeDictionary);
    // Real archives that the reader could decode: refused all the same, and so is a deflated
    // entry's archive when another entry of it is compressed otherwise.
    for (const char* method : {"ZIP_BZIP2", "ZIP_LZMA"})
        ASSERT_EQ(
            run(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                "z.writestr('project.ini', b'[Network]', zipfile.ZIP_DEFLATED)\n"
                                "z.writestr('Plans/plan.ini', b'x' * 1000, zipfile.%1)\n")
                     .arg(QLatin1String(method)),
                 path(QStringLiteral("%1.ndp").arg(QLatin1String(method)))},
                dir()),
            0)
            << method;
    struct Case
    {
        const char* file;
        const char* entry;
        const char* method;
    };
    const Case cases[] = {
        {"словарь.ndp", "l.txt", "lzma"},
        {"ZIP_BZIP2.ndp", "Plans/plan.ini", "bzip"},
        {"ZIP_LZMA.ndp", "Plans/plan.ini", "lzma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString zipPath = path(QString::fromUtf8(c.file));
        const QString base = path(QStringLiteral("out ") + QString::fromUtf8(c.file));
        ZipArchive zip;
        zip.setBaseFolder(base);
        EXPECT_FALSE(zip.open(zipPath));
        EXPECT_FALSE(zip.isOpen());
        const QString error = zip.errorString();
        EXPECT_TRUE(error.contains(zipPath)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.entry))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.method))) << error.toStdString();
        EXPECT_FALSE(zip.extractAll());
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/project.ini")));
    }
}

// A write that fails part-way (a full disk) or is aborted leaves the old archive whole and no
// temporary file beside it.
TEST_F(ZipArchiveTest, FailedPackKeepsOldArchive)
{
    const QString src = makeSource();
    const QString zipPath = path(QStringLiteral("project.ndp"));
    ZipArchive zip;
    zip.setBaseFolder(src);
    ASSERT_TRUE(zip.packFolder(zipPath)) << zip.errorString().toStdString();
    const QByteArray old = readFile(zipPath);
    const QStringList before = QDir(dir()).entryList(QDir::Files | QDir::Hidden);
    writeFile(src + QStringLiteral("Plans/big.bin"), randomBytes(512 * 1024));

    {
        testsupport::ScopedFileSizeLimit limit(old.size() + 64 * 1024);
        EXPECT_FALSE(zip.packFolder(zipPath));
    }
    EXPECT_FALSE(zip.errorString().isEmpty());
    EXPECT_EQ(readFile(zipPath), old);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), before);

    int calls = 0;
    zip.setProgressHandler([&](int) { return ++calls < 3; });
    EXPECT_FALSE(zip.packFolder(zipPath));
    EXPECT_TRUE(zip.aborted());
    EXPECT_EQ(readFile(zipPath), old);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), before);
}

// A full disk while unpacking is a failed extraction, and the file cut short is not left behind.
TEST_F(ZipArchiveTest, FullDiskFailsExtraction)
{
    const QString src = makeSource();
    const QString zipPath = path(QStringLiteral("full.zip"));
    ASSERT_TRUE(infoZip(src, zipPath));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipPath));
    const QString out = path(QStringLiteral("out"));
    zip.setBaseFolder(out);
    {
        testsupport::ScopedFileSizeLimit limit(100 * 1024);
        EXPECT_FALSE(zip.extractAll());
    }
    EXPECT_FALSE(zip.errorString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(
        out + QStringLiteral("/Папка с пробелом/Вложенная папка/глубже/данные.bin")));
}

} // namespace
