#include "CodePage.h"
#include "HandZip.h"
#include "IsolatedCall.h"
#include "TestSupport.h"
#include "ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>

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

// The modification time of every file under a folder, named as tree() names it.
QMap<QString, qint64> fileTimes(const QString& folder)
{
    namespace fs = std::filesystem;
    QMap<QString, qint64> result;
    const fs::path root(QFile::encodeName(folder).toStdString());
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st;
        if (it->is_directory() || ::lstat(it->path().c_str(), &st) != 0)
            continue;
        const std::string rel = fs::relative(it->path(), root).string();
        result.insert(ZipArchive::decodeEntryName(QByteArray::fromStdString(rel)),
                      qint64(st.st_mtime));
    }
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

// The entry amid `neighbours` node files of a branch: an archive of few entries is unpacked by
// the archive library, one of many on several threads first.
std::vector<handzip::Entry> amidNodeFiles(const handzip::Entry& entry, int neighbours)
{
    const QByteArray node = "[3000]\r\nName=Датчик\r\n" + QByteArray(300, 'x');
    std::vector<handzip::Entry> entries;
    for (int i = 0; i < neighbours; ++i)
        entries.push_back(
            handzip::deflated(QByteArray("System_1/") + QByteArray::number(i) + ".ini", node));
    entries.insert(entries.begin() + neighbours / 2, entry);
    return entries;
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
    // What an unpacking into `out` gave, with a password set beforehand and an answer to the
    // question.
    struct Unpacked
    {
        bool ok = false;
        int entries = 0;
        int asked = 0;
        QList<int> percents;
        QString error;
        QString password;
    };
    static Unpacked unpack(const QString& zipPath, const QString& out, const QString& preset,
                           const QString& answer)
    {
        Unpacked u;
        ZipArchive zip;
        zip.setPassword(preset);
        zip.setPasswordHandler([&](QString* password) {
            ++u.asked;
            *password = answer;
            return true;
        });
        zip.setProgressHandler([&](int percent) {
            u.percents << percent;
            return true;
        });
        zip.setBaseFolder(out);
        u.ok = zip.open(zipPath);
        u.entries = zip.entryCount();
        u.ok = u.ok && zip.extractAll();
        u.error = zip.errorString();
        u.password = zip.password();
        return u;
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
        const Unpacked u = unpack(zipPath, out, c.presetPassword, c.answer);
        ASSERT_TRUE(u.ok) << u.error.toStdString();
        EXPECT_EQ(u.entries, expected.size());
        EXPECT_EQ(tree(out), expected);
        EXPECT_EQ(u.asked, c.answer.isEmpty() ? 0 : 1);
        EXPECT_EQ(u.password, c.presetPassword + c.answer);
        ASSERT_EQ(u.percents.size(), expected.size());
        EXPECT_TRUE(std::is_sorted(u.percents.begin(), u.percents.end()));
        EXPECT_EQ(u.percents.last(), 100);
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
    // An end record of a multi-disk archive, which the archive library does not recognise.
    QByteArray otherDisk = bytes;
    otherDisk[otherDisk.lastIndexOf("PK\x05\x06") + 4] = 1;
    struct Case
    {
        const char* label;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut in half", bytes.left(bytes.size() / 2)},
        {"end record missing", bytes.left(bytes.size() - 10)},
        {"content byte changed", flipped},
        {"end record on another disk", otherDisk},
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

// A name whose last component is "." names a folder without the closing '/' that a folder's
// name has: as a file it would go over that folder. It is refused with the other unsafe names;
// "." components elsewhere, and "./" for the base folder itself, are as before. The messages
// name the archive once, with one '/' between the folders of a path, whatever the base folder's
// spelling.
TEST_F(ZipArchiveTest, NamesEndingInADotAreUnsafe)
{
    const QString zipPath = path(QStringLiteral("точки.zip"));
    ASSERT_TRUE(handzip::write(
        zipPath, {handzip::stored("./", ""), handzip::stored("Plans/", ""),
                  handzip::deflated("project.ini", "[Network]"), handzip::stored(".", "file"),
                  handzip::stored("Plans/./.", "file"), handzip::stored("Plans/./a.bmp", "picture"),
                  handzip::stored("Sounds/.", "file")}));
    ZipArchive zip;
    const QString base = path(QStringLiteral("out/"));
    zip.setBaseFolder(base);
    ASSERT_TRUE(zip.open(zipPath)) << zip.errorString().toStdString();
    EXPECT_FALSE(zip.extractAll());
    EXPECT_EQ(zip.refusedEntries(), QStringList({".", "Plans/./.", "Sounds/."}));
    EXPECT_EQ(zip.errorString(),
              QStringLiteral("Записи архива \"%1\" не распакованы: недопустимые имена или ссылки: "
                             "., Plans/./., Sounds/.")
                  .arg(zipPath));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("Plans")).isDir());
    EXPECT_EQ(readFile(base + QStringLiteral("Plans/a.bmp")), QByteArray("picture"));
    EXPECT_EQ(readFile(base + QStringLiteral("project.ini")), QByteArray("[Network]"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("Sounds")));

    // A file that cannot be written is named as it is, with one '/' after the base folder.
    const QString busy = path(QStringLiteral("busy/"));
    ASSERT_TRUE(QDir().mkpath(busy + QStringLiteral("Plans/a.bmp")));
    ZipArchive other;
    other.setBaseFolder(busy);
    const QString plain = path(QStringLiteral("plain.zip"));
    ASSERT_TRUE(handzip::write(plain, {handzip::stored("Plans/a.bmp", "picture")}));
    ASSERT_TRUE(other.open(plain)) << other.errorString().toStdString();
    EXPECT_FALSE(other.extractAll());
    EXPECT_TRUE(other.errorString().startsWith(
        QStringLiteral("Не удалось записать файл \"%1Plans/a.bmp\": ").arg(busy)))
        << other.errorString().toStdString();
}

// An archive that the reader does not recognise (no zip archive at all, or one whose end is cut
// off) is said to be damaged, as any other damaged archive, naming the file; one that cannot be
// read says the system's reason.
TEST_F(ZipArchiveTest, AFileThatIsNoArchiveIsSaidToBeDamaged)
{
    const QByteArray whole = handzip::archive({handzip::deflated("a.ini", QByteArray(3000, 'a')),
                                               handzip::deflated("b.ini", QByteArray(3000, 'b'))});
    const QString damaged =
        QStringLiteral("Архив \"%1\" повреждён: файл не является архивом ZIP или обрезан");
    const struct
    {
        const char* name;
        QByteArray bytes; // none: a folder in its place
        QString error;
    } cases[] = {
        {"текст.ndp", QByteArray("[Network]\r\nName=x\r\n"), damaged},
        {"пустой.ndp", QByteArray(""), damaged},
        {"половина.ndp", whole.left(whole.size() / 2), damaged},
        {"без конца.ndp", whole.left(whole.size() - 10), damaged},
        {"начало.ndp", QByteArray("PK\x03\x04 broken"), damaged},
        {"папка.ndp", QByteArray(), QStringLiteral("Не удалось открыть архив \"%1\": ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name));
        if (c.bytes.isNull())
            ASSERT_TRUE(QDir().mkpath(file));
        else
            writeFile(file, c.bytes);
        ZipArchive zip;
        EXPECT_FALSE(zip.open(file));
        EXPECT_TRUE(zip.errorString().startsWith(c.error.arg(file)))
            << zip.errorString().toStdString();
        EXPECT_FALSE(zip.errorString().contains(QLatin1String("Unrecognized")));
    }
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

// An archive that would unpack into more than its bound is refused with a message that says
// so: one whose entries declare more (gigabytes of zeros in a few megabytes) before anything is
// written; one whose entry gives more than it declares as soon as it does, with no file of that
// entry left, be it unpacked by the library or on several threads first. The bound is the limit
// set or the free space of the base folder's disk. Every file here is limited to 64 MB, so an
// unpacking that went on would fail as a write instead.
TEST_F(ZipArchiveTest, ArchivesThatWouldUnpackBeyondTheirBoundAreRefused)
{
    constexpr qint64 MiB = 1024 * 1024;
    const QByteArray node = "[3000]\r\nName=Датчик\r\n" + QByteArray(300, 'x');
    std::vector<handzip::Entry> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(
            handzip::deflated(QByteArray("System_1/") + QByteArray::number(i) + ".ini", node));
    // An entry of 256 MB of zeros whose headers say 1000 bytes, amid others.
    handzip::Entry liar = handzip::zeros("Plans/plan.bmp", 256 * MiB);
    liar.size = 1000;
    std::vector<handzip::Entry> manyAndLiar = many;
    manyAndLiar.insert(manyAndLiar.begin() + 40, liar);
    // Entries that each declare almost 4 GB and hold nothing, more in all than the disk has.
    struct statvfs fs;
    ASSERT_EQ(::statvfs(QFile::encodeName(dir()).constData(), &fs), 0);
    const quint64 free = quint64(fs.f_bavail) * quint64(fs.f_frsize);
    const quint64 declaring = free / 0xFFFFFFFEull + 2;
    ASSERT_LT(declaring, 65535u) << "a disk of more than 256 TB free";
    std::vector<handzip::Entry> beyondTheDisk;
    for (quint64 i = 0; i < declaring; ++i)
        beyondTheDisk.push_back(
            handzip::Entry{QByteArray::number(i) + ".bin", QByteArray(), 0, 0, 0xFFFFFFFEu});

    struct Case
    {
        const char* label;
        std::vector<handzip::Entry> entries;
        qint64 limit;
        const char* says;    // in the error text after the archive's name
        const char* absent;  // a file that must not be there afterwards
        bool byDisk = false; // the disk's free space is the bound
    };
    const Case cases[] = {
        {"gigabytes of zeros",
         {handzip::zeros("Plans/plan.bmp", 0xFFFFFFFE)},
         ZipArchive::DefaultUnpackLimit,
         // The limit, or a disk with less free.
         "не распакован: его записи занимают 4,0 ГБ, а ",
         "Plans/plan.bmp"},
        {"an entry larger than it says",
         {handzip::stored("a.ini", node), liar},
         ZipArchive::DefaultUnpackLimit,
         "не распакован: запись \"Plans/plan.bmp\" занимает больше, чем указано в архиве "
         "(1000 байт)",
         "Plans/plan.bmp"},
        {"an entry larger than it says amid many", manyAndLiar, ZipArchive::DefaultUnpackLimit,
         "не распакован: запись \"Plans/plan.bmp\" занимает больше, чем указано в архиве",
         "Plans/plan.bmp"},
        {"more in all than the limit set",
         {handzip::zeros("1.bin", 1 * MiB), handzip::zeros("2.bin", 1 * MiB),
          handzip::zeros("3.bin", 1 * MiB)},
         2 * MiB,
         "не распакован: его записи занимают 3 МБ, а допустимо не больше 2 МБ",
         "1.bin"},
        {"more in all than the disk has", beyondTheDisk, std::numeric_limits<qint64>::max(),
         "не распакован: его записи занимают", "0.bin", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zipPath = path(QStringLiteral("bomb %1.ndp").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n++));
        ASSERT_TRUE(handzip::write(zipPath, c.entries));
        ASSERT_LT(QFileInfo(zipPath).size(), 8 * MiB);
        ZipArchive zip;
        zip.setBaseFolder(out);
        zip.setUnpackLimit(c.limit);
        bool ok = false;
        {
            testsupport::ScopedFileSizeLimit limit(64 * MiB);
            ok = zip.open(zipPath) && zip.extractAll();
        }
        EXPECT_FALSE(ok);
        const QString error = zip.errorString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Архив \"%1\" ").arg(zipPath) +
                                     QString::fromUtf8(c.says)))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out + QLatin1Char('/') + QString::fromUtf8(c.absent)));
        // The disk's bound names the folder and what is free there.
        if (c.byDisk) {
            EXPECT_TRUE(
                error.contains(QStringLiteral(", а на диске папки \"%1\" свободно ").arg(out)))
                << error.toStdString();
        }
    }

    // Within the bound the same archives unpack whole.
    const struct
    {
        const char* label;
        std::vector<handzip::Entry> entries;
        qint64 limit;
    } fitting[] = {
        {"three megabytes, limit four",
         {handzip::zeros("1.bin", 1 * MiB), handzip::zeros("2.bin", 1 * MiB),
          handzip::zeros("3.bin", 1 * MiB)},
         4 * MiB},
        {"many entries, limit their size", many, qint64(many.size()) * node.size()},
    };
    for (const auto& c : fitting) {
        SCOPED_TRACE(c.label);
        const QString zipPath = path(QStringLiteral("fits %1.ndp").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n++));
        ASSERT_TRUE(handzip::write(zipPath, c.entries));
        ZipArchive zip;
        zip.setBaseFolder(out);
        zip.setUnpackLimit(c.limit);
        ASSERT_TRUE(zip.open(zipPath) && zip.extractAll()) << zip.errorString().toStdString();
        for (const handzip::Entry& e : c.entries)
            EXPECT_EQ(QFileInfo(out + QLatin1Char('/') + QString::fromUtf8(e.name)).size(),
                      qint64(e.size))
                << e.name.toStdString();
    }
}

// An entry whose data gives more than its headers declare is stopped before its bytes pass that
// size, not once its data has ended: no write of the extraction ever goes past the size it
// declares (the file size limit counts the writes it refuses), be the entry deflated or stored,
// among few entries (unpacked on this thread) or many (on several).
TEST_F(ZipArchiveTest, AnEntryLargerThanItSaysIsStoppedAtItsSize)
{
    constexpr qint64 MiB = 1024 * 1024;
    constexpr quint32 kDeclared = 17000;
    // Eight megabytes of zeros and one of noise, each declaring 17,000 bytes.
    handzip::Entry deflatedLiar = handzip::zeros("Plans/plan.bmp", 8 * MiB);
    deflatedLiar.size = kDeclared;
    handzip::Entry storedLiar = handzip::stored("Plans/plan.bmp", randomBytes(int(MiB)));
    storedLiar.size = kDeclared;
    const struct
    {
        const char* label;
        const handzip::Entry& liar;
        int neighbours;
    } cases[] = {
        {"deflated, few entries", deflatedLiar, 2},
        {"deflated, amid many", deflatedLiar, 80},
        {"stored, few entries", storedLiar, 2},
        {"stored, amid many", storedLiar, 80},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<handzip::Entry> entries = amidNodeFiles(c.liar, c.neighbours);
        const QString zipPath = path(QStringLiteral("liar %1.ndp").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n++));
        ASSERT_TRUE(handzip::write(zipPath, entries));
        ZipArchive zip;
        zip.setBaseFolder(out);
        bool ok = false;
        int refused = 0;
        {
            testsupport::ScopedFileSizeLimit limit(
                kDeclared, testsupport::ScopedFileSizeLimit::Refusals::Counted);
            ok = zip.open(zipPath) && zip.extractAll();
            refused = limit.refusedWrites();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(refused, 0) << "a write went past the size the entry declares";
        EXPECT_EQ(zip.errorString(),
                  QStringLiteral("Архив \"%1\" не распакован: запись \"Plans/plan.bmp\" занимает "
                                 "больше, чем указано в архиве (17 КБ)")
                      .arg(zipPath));
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Plans/plan.bmp")));
    }
}

// An entry whose data ends before the size its headers declare (here it holds nothing at all,
// which the archive library ends without a word) is refused as one that gives more is, and no
// file of it is left: be it stored or deflated, among few entries (unpacked by the library) or
// many (on several threads first).
TEST_F(ZipArchiveTest, AnEntryShorterThanItSaysIsRefused)
{
    constexpr quint32 kDeclared = 17000;
    const struct
    {
        const char* label;
        quint16 method;
        int neighbours;
    } cases[] = {
        {"stored, few entries", 0, 2},
        {"stored, amid many", 0, 80},
        {"deflated, few entries", 8, 2},
        {"deflated, amid many", 8, 80},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<handzip::Entry> entries = amidNodeFiles(
            handzip::Entry{"Plans/plan.bmp", QByteArray(), c.method, 0, kDeclared}, c.neighbours);
        const QString zipPath = path(QStringLiteral("short %1.ndp").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n++));
        ASSERT_TRUE(handzip::write(zipPath, entries));
        ZipArchive zip;
        zip.setBaseFolder(out);
        EXPECT_FALSE(zip.open(zipPath) && zip.extractAll());
        EXPECT_EQ(zip.errorString(),
                  QStringLiteral("Архив \"%1\" не распакован: запись \"Plans/plan.bmp\" занимает "
                                 "меньше, чем указано в архиве (17 КБ)")
                      .arg(zipPath));
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Plans/plan.bmp")));
    }
}

// An unpacking leaves a reserve free on the disk of the base folder: 64 MB, or half of what is
// free on a disk with less than 128 MB. An archive that would take any of it is refused before
// anything is written, naming what is free there and what may be taken; a small project still
// opens on a nearly full disk. The test library makes the disk tell the free space of each case.
TEST_F(ZipArchiveTest, UnpackingLeavesAReserveOnTheDisk)
{
    constexpr qint64 MiB = 1024 * 1024;
    const auto zeros = [](int count) {
        std::vector<handzip::Entry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(handzip::zeros(QByteArray::number(i) + ".bin", MiB));
        return entries;
    };
    // An entry that declares 970 MB and holds nothing: refused for its size or not at all.
    const std::vector<handzip::Entry> large{
        handzip::Entry{"large.bin", QByteArray(), 0, 0, quint32(970 * MiB)}};
    const struct
    {
        const char* label;
        qint64 free;
        std::vector<handzip::Entry> entries;
        const char* says; // after "Архив "…" не распакован: "; empty: it unpacks
    } cases[] = {
        {"a small project on a nearly full disk", 8 * MiB, zeros(3), ""},
        {"half of a small disk's free space taken", 8 * MiB, zeros(4), ""},
        {"more than half of a small disk's free space", 8 * MiB, zeros(5),
         "его записи занимают 5 МБ, а на диске папки \"%1\" свободно 8 МБ, занять можно не "
         "больше 4 МБ"},
        {"a large disk's free space less the reserve", 1024 * MiB, large,
         "его записи занимают 970 МБ, а на диске папки \"%1\" свободно 1,0 ГБ, занять можно не "
         "больше 960 МБ"},
        {"a few megabytes on a large disk", 1024 * MiB, zeros(3), ""},
    };
    const QByteArray disk = QFile::encodeName(QFileInfo(dir()).canonicalFilePath());
    const auto restore = qScopeGuard([] {
        qunsetenv("NODI_FULL_DISK_PATH");
        qunsetenv("NODI_FULL_DISK_FREE");
    });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zipPath = path(QStringLiteral("project %1.ndp").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n++));
        ASSERT_TRUE(handzip::write(zipPath, c.entries));
        qputenv("NODI_FULL_DISK_PATH", disk);
        qputenv("NODI_FULL_DISK_FREE", QByteArray::number(c.free));
        ZipArchive zip;
        zip.setBaseFolder(out);
        const bool ok = zip.open(zipPath) && zip.extractAll();
        qunsetenv("NODI_FULL_DISK_FREE");
        qunsetenv("NODI_FULL_DISK_PATH");
        if (!*c.says) {
            EXPECT_TRUE(ok) << zip.errorString().toStdString();
            EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), int(c.entries.size()));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(zip.errorString(), QStringLiteral("Архив \"%1\" не распакован: ").arg(zipPath) +
                                         QString::fromUtf8(c.says).arg(out));
        EXPECT_TRUE(QDir(out).isEmpty()) << "written before the refusal";
    }
}

// Archives of many entries are unpacked on several threads: the same files, names, bytes and times
// as the archive library gives them (bsdtar, built on it, is the yardstick), with or without a
// password, from our own archives and from Info-ZIP's.
class ManyEntriesTest : public ZipArchiveTest
{
protected:
    // Six branch folders of sixty node files each beside the usual ones; an empty and an
    // incompressible file among them.
    QString makeLargeSource()
    {
        const QString src = makeSource();
        for (int f = 0; f < 6; ++f) {
            const QString folder = src + QStringLiteral("Ветвь %1/").arg(f);
            QDir().mkpath(folder);
            for (int i = 0; i < 60; ++i)
                testsupport::writeCp1251(
                    folder + QStringLiteral("узел %1.ini").arg(i),
                    QStringLiteral("[3000]\r\nИмя=Датчик %1\r\nSubNumber=%2\r\n").arg(i).arg(f) +
                        QString(i * 37, QLatin1Char('x')));
            writeFile(folder + QStringLiteral("пусто.ini"), QByteArray());
            writeFile(folder + QStringLiteral("шум.bin"), noise(f));
        }
        return src;
    }
    static QByteArray noise(int branch)
    {
        QByteArray b(70 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(1000 + branch);
        for (char& c : b)
            c = char(gen.bounded(256));
        return b;
    }
    bool pack(const QString& src, const QString& zipPath, bool ours, const QString& password)
    {
        if (!ours)
            return infoZip(src, zipPath,
                           password.isEmpty() ? QStringList()
                                              : QStringList{QStringLiteral("-P"), password});
        ZipArchive packer;
        packer.setBaseFolder(src);
        packer.setPassword(password);
        return packer.packFolder(zipPath);
    }
};

TEST_F(ManyEntriesTest, UnpackAsTheLibraryUnpacksThem)
{
    const QString src = makeLargeSource();
    const auto expected = tree(src);
    struct Case
    {
        const char* label;
        bool ours;
        QString password;
        bool askPassword;
        bool compareWithBsdtar; // bsdtar takes the password's bytes as UTF-8 only
    };
    const Case cases[] = {
        {"ours", true, {}, false, true},
        {"ours with a password", true, "secret", false, true},
        {"ours with a Cyrillic password asked", true, "пароль", true, false},
        {"Info-ZIP", false, {}, false, true},
        {"Info-ZIP with a password asked", false, "secret", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zipPath = path(QStringLiteral("many %1.zip").arg(n));
        const QString out = path(QStringLiteral("out %1").arg(n));
        const QString byTar = path(QStringLiteral("bsdtar %1").arg(n++));
        ASSERT_TRUE(pack(src, zipPath, c.ours, c.password));
        const Unpacked u = c.askPassword ? unpack(zipPath, out, {}, c.password)
                                         : unpack(zipPath, out, c.password, {});
        ASSERT_TRUE(u.ok) << u.error.toStdString();
        EXPECT_EQ(u.entries, expected.size());
        EXPECT_EQ(tree(out), expected);
        EXPECT_EQ(u.asked, c.askPassword ? 1 : 0);
        ASSERT_FALSE(u.percents.isEmpty());
        EXPECT_TRUE(std::is_sorted(u.percents.begin(), u.percents.end()));
        EXPECT_EQ(u.percents.last(), 100);
        if (!c.compareWithBsdtar)
            continue;
        QDir().mkpath(byTar);
        QStringList args{QStringLiteral("-x"), QStringLiteral("-f"), zipPath};
        if (!c.password.isEmpty())
            args << QStringLiteral("--passphrase") << c.password;
        QByteArray log;
        ASSERT_EQ(run(QStringLiteral("bsdtar"), args, byTar, &log), 0) << log.toStdString();
        EXPECT_EQ(tree(out), tree(byTar));
        const QMap<QString, qint64> times = fileTimes(out);
        EXPECT_EQ(times.size(),
                  expected.size() - expected.filter(QStringLiteral(": <dir>")).size());
        EXPECT_EQ(times, fileTimes(byTar));
        // bsdtar leaves folders read-only as Info-ZIP stored them.
        ASSERT_EQ(run(QStringLiteral("chmod"),
                      {QStringLiteral("-R"), QStringLiteral("u+rwX"), byTar}, dir()),
                  0);
    }
}

// A damaged entry amid many fails the extraction, naming the entry, and leaves no file that is
// not whole; a stop asked by the progress handler stops it.
TEST_F(ManyEntriesTest, DamageAndStop)
{
    const QString src = makeLargeSource();
    const QString zipPath = path(QStringLiteral("many.zip"));
    ASSERT_TRUE(pack(src, zipPath, true, {}));
    QByteArray bytes = readFile(zipPath);
    // The noise of the fourth branch does not shrink and is stored as it is: change a byte of it.
    const qsizetype at = bytes.indexOf(noise(3).mid(1000, 64));
    ASSERT_GT(at, 0);
    bytes[at] = char(~bytes[at]);
    const QString damaged = path(QStringLiteral("damaged.zip"));
    writeFile(damaged, bytes);

    ZipArchive zip;
    ASSERT_TRUE(zip.open(damaged)) << zip.errorString().toStdString();
    const QString out = path(QStringLiteral("out"));
    zip.setBaseFolder(out);
    EXPECT_FALSE(zip.extractAll());
    const QString error = zip.errorString();
    EXPECT_TRUE(error.contains(QStringLiteral("повреждён"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Ветвь 3/шум.bin"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Ветвь 3/шум.bin")));
    for (const QString& line : tree(out)) {
        const QString name = line.left(line.lastIndexOf(QStringLiteral(": ")));
        if (!line.endsWith(QStringLiteral("<dir>"))) {
            EXPECT_EQ(readFile(out + QLatin1Char('/') + name), readFile(src + name))
                << name.toStdString();
        }
    }

    ZipArchive stopped;
    stopped.setProgressHandler([](int) { return false; });
    ASSERT_TRUE(stopped.open(zipPath));
    stopped.setBaseFolder(path(QStringLiteral("stopped")));
    EXPECT_FALSE(stopped.extractAll());
    EXPECT_TRUE(stopped.aborted());
    EXPECT_TRUE(stopped.errorString().contains(QStringLiteral("прервана")))
        << stopped.errorString().toStdString();
}

// The archive library names an entry by its local header; a central record that names it
// otherwise leaves no trace (no folder of that other name) in what comes out, with few entries
// or many.
TEST_F(ZipArchiveTest, LocalNamesWinOverCentralOnes)
{
    for (const int many : {0, 80}) {
        SCOPED_TRACE(many);
        const QString zipPath = path(QStringLiteral("names %1.zip").arg(many));
        ASSERT_EQ(run(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral(
                           "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                           "    z.writestr('dirA/', b'')\n"
                           "    z.writestr('dirA/f.txt', b'f' * 100)\n"
                           "    z.writestr('dirB/g.txt', b'g' * 100)\n"
                           "    for i in range(int(sys.argv[2])):\n"
                           "        z.writestr('many/%03d.ini' % i, b'[3000]' * i)\n"
                           "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                           "c = d.index(b'PK\\x01\\x02')\n"
                           "d[c:] = d[c:].replace(b'dirA/\\x50', b'dirX/\\x50', 1)\n"
                           "d[c:] = d[c:].replace(b'dirB/g.txt', b'dirZ/g.txt', 1)\n"
                           "open(sys.argv[1], 'wb').write(d)\n"),
                       zipPath, QString::number(many)},
                      dir()),
                  0);
        ZipArchive zip;
        ASSERT_TRUE(zip.open(zipPath)) << zip.errorString().toStdString();
        const QString out = path(QStringLiteral("out %1").arg(many));
        zip.setBaseFolder(out);
        ASSERT_TRUE(zip.extractAll()) << zip.errorString().toStdString();
        EXPECT_EQ(readFile(out + QStringLiteral("/dirA/f.txt")), QByteArray(100, 'f'));
        EXPECT_EQ(readFile(out + QStringLiteral("/dirB/g.txt")), QByteArray(100, 'g'));
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/dirX")));
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/dirZ")));
        EXPECT_EQ(QDir(out + QStringLiteral("/many")).entryList(QDir::Files).size(), many);
    }
}

// When an entry's local "UT" time differs from its central one, or lies beyond 2038, the file
// gets the time that the archive library reads (bsdtar, built on it, is the yardstick).
TEST_F(ManyEntriesTest, TimesAsTheLibraryReadsThem)
{
    const QString src = makeLargeSource();
    const QString zipPath = path(QStringLiteral("times.zip"));
    ASSERT_TRUE(pack(src, zipPath, true, {}));
    QByteArray bytes = readFile(zipPath);
    // The first place of a name is its local header, followed by its "UT" field.
    auto changeLocalTime = [&](const QString& entry, const std::function<quint32(quint32)>& f) {
        const QByteArray name = CodePage::encode(entry);
        const qsizetype at = bytes.indexOf(name);
        ASSERT_GT(at, 30);
        ASSERT_EQ(bytes.mid(at + name.size(), 5), QByteArray("UT\x05\x00\x01", 5));
        const qsizetype time = at + name.size() + 5;
        quint32 t = 0;
        for (int i = 3; i >= 0; --i)
            t = t << 8 | uchar(bytes[time + i]);
        t = f(t);
        for (int i = 0; i < 4; ++i)
            bytes[time + i] = char(t >> (8 * i));
    };
    changeLocalTime(QStringLiteral("Ветвь 2/узел 7.ini"), [](quint32 t) { return t - 100000; });
    changeLocalTime(QStringLiteral("Ветвь 2/узел 8.ini"),
                    [](quint32 t) { return t | 0x80000000u; });
    writeFile(zipPath, bytes);

    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipPath)) << zip.errorString().toStdString();
    const QString out = path(QStringLiteral("out"));
    zip.setBaseFolder(out);
    ASSERT_TRUE(zip.extractAll()) << zip.errorString().toStdString();
    const QString byTar = path(QStringLiteral("bsdtar"));
    QDir().mkpath(byTar);
    QByteArray log;
    ASSERT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("-x"), QStringLiteral("-f"), zipPath},
                  byTar, &log),
              0)
        << log.toStdString();
    const QMap<QString, qint64> times = fileTimes(out);
    EXPECT_EQ(times, fileTimes(byTar));
    EXPECT_NE(times.value(QStringLiteral("Ветвь 2/узел 7.ini")),
              times.value(QStringLiteral("Ветвь 2/узел 6.ini")));
    ASSERT_EQ(
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"), byTar}, dir()),
        0);
}
} // namespace
