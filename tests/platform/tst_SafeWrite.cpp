#include "SafeWrite.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>

using testsupport::TempDirTest;

namespace {

class SafeWrite : public TempDirTest
{
protected:
    // Every entry of the folder, hidden ones included.
    QStringList entries() const
    {
        return QDir(dir()).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace

// A new file takes its name only where there is none, whole, synced at once or left to the
// pending syncs; whatever it comes to, no temporary file stays beside it and nothing that was
// there changes.
TEST_F(SafeWrite, ANewFileIsWrittenWholeAndNeverReplacesAnything)
{
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("занят.ini")), "old"));
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("нет такого")), path(QStringLiteral("ссылка.ini"))));
    const QByteArray bytes(3000, 'x');
    struct Case
    {
        const char* name;
        QString file;
        bool pending;
        bool written;
        bool existed;
    };
    const Case cases[] = {
        {"a free name, synced at once", QStringLiteral("новый 1.ini"), false, true, false},
        {"a free name, left to the pending syncs", QStringLiteral("новый 2.ini"), true, true,
         false},
        {"a name a file holds", QStringLiteral("занят.ini"), true, false, true},
        {"a name a dangling link holds", QStringLiteral("ссылка.ini"), false, false, true},
        {"a folder that is not there", QStringLiteral("нет папки/a.ini"), true, false, false},
    };
    const QStringList before = entries();
    QStringList made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingSyncs syncs;
        QString why;
        bool existed = !c.existed;
        bool created = !c.written;
        const bool written = writeNewFile(path(c.file), bytes, &why, &existed,
                                          c.pending ? &syncs : nullptr, &created);
        EXPECT_EQ(written, c.written) << why.toStdString();
        EXPECT_EQ(existed, c.existed);
        // A file that could not be made is told apart from one whose writing failed.
        EXPECT_EQ(created, c.written);
        EXPECT_EQ(syncs.isEmpty(), !(c.pending && c.written));
        // A write-ahead still running when the sync comes is waited for.
        syncs.writeAhead();
        EXPECT_TRUE(syncs.sync(&why)) << why.toStdString();
        EXPECT_TRUE(syncs.isEmpty());
        if (c.written) {
            EXPECT_EQ(testsupport::readFile(path(c.file)), bytes);
            made << c.file;
        } else {
            EXPECT_FALSE(why.isEmpty());
        }
    }
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("занят.ini"))), QByteArray("old"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ссылка.ini"))).isSymLink());
    QStringList expected = before + made;
    expected.sort();
    EXPECT_EQ(entries(), expected);

    // A write the disk cuts short leaves neither the file nor its temporary one.
    {
        testsupport::ScopedFileSizeLimit limit(100);
        QString why;
        bool existed = true;
        bool created = false;
        EXPECT_FALSE(writeNewFile(path(QStringLiteral("обрезан.ini")), bytes, &why, &existed,
                                  nullptr, &created));
        EXPECT_FALSE(existed);
        EXPECT_TRUE(created);
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_EQ(entries(), expected);
}

// A file has its name for good only once its folder is synced: where the disk fails at that sync
// (the test library fails the sync of folders under NODI_FULL_DISK_PATH), the write is not told
// as done, whether it replaced a file or made a new one; what pending syncs take over is theirs
// to tell.
TEST_F(SafeWrite, AWriteIsNotDoneUntilItsFolderIsSynced)
{
    const QString folder = QFileInfo(dir()).canonicalFilePath();
    qputenv("NODI_FULL_DISK_PATH", QFile::encodeName(folder));
    qputenv("NODI_FULL_DISK_FOLDER_SYNC", "1");
    const auto restore = qScopeGuard([] {
        qunsetenv("NODI_FULL_DISK_PATH");
        qunsetenv("NODI_FULL_DISK_FOLDER_SYNC");
    });
    const QString failing = systemErrorText(EIO);
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("старый.ini")), "old"));

    QString error;
    EXPECT_FALSE(writeFileAtomic(path(QStringLiteral("старый.ini")), QByteArray("new"), &error));
    EXPECT_TRUE(error.contains(failing)) << error.toStdString();

    QString why;
    bool existed = true;
    EXPECT_FALSE(
        writeNewFile(path(QStringLiteral("новый.ini")), QByteArray("new"), &why, &existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(why, failing);

    PendingSyncs syncs;
    EXPECT_TRUE(writeNewFile(path(QStringLiteral("отложенный.ini")), QByteArray("new"), &why,
                             nullptr, &syncs));
    EXPECT_TRUE(syncs.sync(&why)) << why.toStdString();

    qunsetenv("NODI_FULL_DISK_FOLDER_SYNC");
    qunsetenv("NODI_FULL_DISK_PATH");
    EXPECT_TRUE(writeFileAtomic(path(QStringLiteral("старый.ini")), QByteArray("newer"), &error))
        << error.toStdString();
    EXPECT_TRUE(writeNewFile(path(QStringLiteral("ещё.ini")), QByteArray("new"), &why));
    // No temporary file is left by any of them.
    for (const QString& name : entries())
        EXPECT_FALSE(name.contains(QLatin1Char('.') + QStringLiteral("ini.")))
            << name.toStdString();
}

// A new file has its name only once it will last. Where the folder cannot take another name (a
// rename onto a new name fails on a full disk) or the disk tells that it is full only when the
// file is synced, the write fails with the system's reason and nothing is left, neither under
// the name nor beside it; what pending syncs take over they tell at their sync. A write-back
// started ahead that fails is told by the sync at the end, which syncs the file system through a
// file opened when the first file was written: one opened afterwards never hears of a failure
// that another sync saw first. (The test library, linked in, makes the disk of the files in the
// folder fail; the folder's own sync goes through.)
TEST_F(SafeWrite, ANewFileHasItsNameOnlyOnceItWillLast)
{
    const QString folder = QFileInfo(dir()).canonicalFilePath();
    const QString noSpace = systemErrorText(ENOSPC);
    const QString failing = systemErrorText(EIO);
    const auto sound = [] {
        for (const char* name : {"NODI_FULL_DISK_PATH", "NODI_FULL_DISK_NEW_NAME",
                                 "NODI_FULL_DISK_AT_SYNC", "NODI_FULL_DISK_WRITE_BACK"})
            qunsetenv(name);
    };
    const auto restore = qScopeGuard(sound);
    struct Case
    {
        const char* name;
        const char* mode; // the full disk's variable
        bool pending;
        bool written;
        QString reason; // of the write, or else of the pending syncs
    };
    const Case cases[] = {
        {"a folder that cannot take another name", "NODI_FULL_DISK_NEW_NAME", false, false,
         noSpace},
        {"a folder that cannot take another name, pending syncs", "NODI_FULL_DISK_NEW_NAME", true,
         false, noSpace},
        {"a disk full only at the file's sync", "NODI_FULL_DISK_AT_SYNC", false, false, noSpace},
        {"a disk full only at the sync, pending syncs", "NODI_FULL_DISK_AT_SYNC", true, true,
         noSpace},
        {"a write-back started ahead that fails", "NODI_FULL_DISK_WRITE_BACK", true, true, failing},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = entries();
        const QString file = path(QStringLiteral("узел %1.ini").arg(++made));
        PendingSyncs syncs;
        qputenv("NODI_FULL_DISK_PATH", QFile::encodeName(folder + QLatin1Char('/')));
        // A failure of its own for this case and run (a write-back fails once for each value).
        qputenv(c.mode, QFile::encodeName(file));
        QString why;
        bool existed = true;
        const bool written =
            writeNewFile(file, QByteArray(3000, 'x'), &why, &existed, c.pending ? &syncs : nullptr);
        EXPECT_EQ(written, c.written) << why.toStdString();
        EXPECT_FALSE(existed);
        if (!written) {
            EXPECT_EQ(why, c.reason);
            EXPECT_EQ(entries(), before);
            sound();
            continue;
        }
        // The disk goes on failing while the command writes on: its write-back starts ahead.
        syncs.writeAhead();
        QString error;
        EXPECT_FALSE(syncs.sync(&error));
        EXPECT_EQ(error, fileWriteError(file, c.reason)) << error.toStdString();
        sound();
    }
    // Without the failing disk the same write goes through.
    QString why;
    EXPECT_TRUE(writeNewFile(path(QStringLiteral("узел 1.ini")), QByteArray("x"), &why))
        << why.toStdString();
}

// A whole file is written under a name of its own beside the target, which then takes the
// target's name. Where the folder cannot take another name (a full disk whose folder needs
// another block: the test library fails a rename or link onto a new name under the path), the
// write fails with the system's reason, never without one, be the target there already or new;
// the old file stays as it was and nothing is left beside it.
TEST_F(SafeWrite, AWholeFileThatCannotTakeItsNameSaysWhy)
{
    const QString folder = QFileInfo(dir()).canonicalFilePath();
    const QString noSpace = systemErrorText(ENOSPC);
    const auto restore = qScopeGuard([] {
        qunsetenv("NODI_FULL_DISK_PATH");
        qunsetenv("NODI_FULL_DISK_NEW_NAME");
    });
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("structure.ini")), "old"));
    const struct
    {
        const char* label;
        const char* file;
        bool fromDevice; // the bytes of an open device, read a piece at a time
    } cases[] = {
        {"over a file that is there", "structure.ini", false},
        {"over a file that is there, from a device", "structure.ini", true},
        {"a new file", "project.ini", false},
    };
    const QStringList before = entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = path(QString::fromUtf8(c.file));
        const QByteArray bytes(3000, 'n');
        QByteArray copy = bytes;
        QBuffer source(&copy);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        qputenv("NODI_FULL_DISK_PATH", QFile::encodeName(folder + QLatin1Char('/')));
        qputenv("NODI_FULL_DISK_NEW_NAME", "1");
        QString error;
        const bool written = c.fromDevice ? writeFileAtomic(file, source, &error)
                                          : writeFileAtomic(file, bytes, &error);
        qunsetenv("NODI_FULL_DISK_NEW_NAME");
        qunsetenv("NODI_FULL_DISK_PATH");
        EXPECT_FALSE(written);
        EXPECT_EQ(error, fileWriteError(file, noSpace));
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(testsupport::readFile(path(QStringLiteral("structure.ini"))), "old");
    }
    // With room in the folder the same writes go through.
    QString error;
    EXPECT_TRUE(writeFileAtomic(path(QStringLiteral("structure.ini")), QByteArray("new"), &error))
        << error.toStdString();
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("structure.ini"))), "new");
}
