#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Paths by their bytes, as bsdtar and Info-ZIP make them.
bool makeFolder(const QByteArray& path, mode_t mode = 0755)
{
    return ::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), mode) == 0;
}
bool makeFile(const QByteArray& path, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "[3000]\r\n", 8) == 8;
    return ::close(fd) == 0 && written && ::chmod(path.constData(), mode) == 0;
}
bool exists(const QByteArray& path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0;
}

// The clean-up of every test's temporary folder removes what is there whatever its names and
// permissions: names in code page 1251 (not valid in the locale's UTF-8), folders left
// read-only as Info-ZIP stored them, entries without any permission. A symbolic link is
// removed, never what it leads to.
TEST(RemoveTree, RemovesWhateverIsThere)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/nodi test XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QByteArray top = QFile::encodeName(root.path());
    // What a link leads to, beside the tree.
    const QByteArray outside = top + "/outside";
    ASSERT_TRUE(makeFolder(outside));
    ASSERT_TRUE(makeFile(outside + "/keep.ini"));
    const QByteArray cp1251 = "\xcf\xf0\xee\xe1\xe0"; // "Проба"

    struct Case
    {
        const char* label;
        std::function<bool(const QByteArray& tree)> make;
    };
    const Case cases[] = {
        {"nothing in it", [](const QByteArray&) { return true; }},
        {"a file named in code page 1251",
         [&](const QByteArray& t) { return makeFile(t + '/' + cp1251 + ".ini"); }},
        {"a folder named in code page 1251, with files",
         [&](const QByteArray& t) {
             return makeFolder(t + '/' + cp1251) && makeFile(t + '/' + cp1251 + "/a.ini") &&
                    makeFile(t + '/' + cp1251 + '/' + cp1251);
         }},
        {"a name that is no text in any encoding",
         [](const QByteArray& t) { return makeFile(t + "/\xff\xfe\x80.bin"); }},
        {"a read-only folder with files",
         [&](const QByteArray& t) {
             return makeFolder(t + "/ro") && makeFile(t + "/ro/" + cp1251) &&
                    ::chmod((t + "/ro").constData(), 0555) == 0;
         }},
        {"a folder and a file without any permission",
         [](const QByteArray& t) {
             return makeFolder(t + "/none") && makeFile(t + "/none/f.ini", 0) &&
                    ::chmod((t + "/none").constData(), 0) == 0;
         }},
        {"links to a folder and a file outside",
         [&](const QByteArray& t) {
             return ::symlink(outside.constData(), (t + "/to folder").constData()) == 0 &&
                    ::symlink((outside + "/keep.ini").constData(), (t + "/to file").constData()) ==
                        0 &&
                    makeFolder(t + "/ro") &&
                    ::symlink(outside.constData(), (t + "/ro/link").constData()) == 0 &&
                    ::chmod((t + "/ro").constData(), 0555) == 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray tree = top + "/tree " + QByteArray::number(n++) + " Проба";
        ASSERT_TRUE(makeFolder(tree));
        ASSERT_TRUE(c.make(tree));
        EXPECT_TRUE(testsupport::removeTree(QFile::decodeName(tree)));
        EXPECT_FALSE(exists(tree));
        EXPECT_TRUE(exists(outside + "/keep.ini"));
    }
    // A path that is not there is removed already; a file is removed as it is.
    EXPECT_TRUE(testsupport::removeTree(QFile::decodeName(top + "/absent")));
    ASSERT_TRUE(makeFile(top + "/file.ini"));
    EXPECT_TRUE(testsupport::removeTree(QFile::decodeName(top + "/file.ini")));
    EXPECT_FALSE(exists(top + "/file.ini"));
    EXPECT_TRUE(testsupport::removeTree(root.path()));
}

} // namespace
