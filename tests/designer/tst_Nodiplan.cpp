// The designer's program end to end, started as a user starts it: in a program folder of its
// own with the demo installation's "templates.zip" beside it, under the offscreen platform, its
// boxes and dialogs answered and its commands given by a test script (NODI_TEST_SCRIPT).

#include "CodePage.h"
#include "HandZip.h"
#include "IniFile.h"
#include "TestSupport.h"
#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

const QString kTitle = QStringLiteral("Ломей-Ziruv - Нодиплан");
const QString kLocked = QStringLiteral("Из данной директории уже запущена другая копия "
                                       "программы, либо данная директория защищена от записи");

class NodiplanTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        prog = path("Программа дизайнера/");
        ASSERT_TRUE(QDir().mkpath(prog));
        ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiplan"), prog + "Nodiplan"));
        QFile::setPermissions(prog + "Nodiplan",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip"), prog + "templates.zip"));
    }
    void TearDown() override
    {
        for (auto& p : running)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // Starts the designer from a current folder with a script; what the script reports (the
    // designer's standard output) goes to the log "<name>.log". The variables given are added to
    // its environment.
    QProcess* start(const QString& name, const QStringList& script, const QString& current = {},
                    const QMap<QString, QString>& extra = {})
    {
        const QString file = path(name);
        QFile::remove(file + ".log");
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("NODI_TEST_SCRIPT", script.join('\n'));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(current.isEmpty() ? prog : current);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(file + ".log");
        if (fileSizeLimit > 0) {
            // The system ends the designer, as a kill does, the moment a write of it passes the
            // limit.
            const rlim_t limit = rlim_t(fileSizeLimit);
            p->setChildProcessModifier([limit] {
                const struct rlimit r
                {
                    limit, limit
                };
                ::setrlimit(RLIMIT_FSIZE, &r);
                std::signal(SIGXFSZ, SIG_DFL);
            });
        }
        p->start(prog + "Nodiplan", {});
        running.push_back(std::move(p));
        return running.back().get();
    }
    // Runs the designer to its end; its exit code, -1 when it did not end within a minute.
    int run(const QString& name, const QStringList& script, const QString& current = {},
            const QMap<QString, QString>& extra = {})
    {
        QProcess* p = start(name, script, current, extra);
        if (!p->waitForFinished(60000))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    // The log's lines, each as "kind<TAB>caption<TAB>text" (kind and text only for "log" and
    // "title").
    QStringList log(const QString& name) const
    {
        return QString::fromUtf8(testsupport::readFile(path(name) + ".log"))
            .split('\n', Qt::SkipEmptyParts);
    }
    QStringList logOf(const QString& name, const QString& kind) const
    {
        QStringList texts;
        for (const QString& line : log(name))
            if (line.section('\t', 0, 0) == kind)
                texts << line.section('\t', -1);
        return texts;
    }
    bool waitForLog(const QString& name, const QString& line)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (log(name).contains(line))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    // Leaves the working folder behind as a crash does.
    void crash(const QStringList& before = {})
    {
        QProcess* p = start("crash.txt", before + QStringList{"log started", "wait never"});
        ASSERT_TRUE(waitForLog("crash.txt", "log\tstarted"));
        p->kill();
        p->waitForFinished();
        ASSERT_TRUE(QFileInfo(prog + "tmpprjct").isDir());
    }
    QStringList programFolder() const
    {
        return QDir(prog).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString prog;
    std::vector<std::unique_ptr<QProcess>> running;
    // The size no file the designers started may pass (0: no limit).
    qint64 fileSizeLimit = 0;
};

TEST_F(NodiplanTest, NewSaveOpenWithAPasswordAskedWrongRightAndCancelled)
{
    const QString file = path("Проект  1.ndp");
    ASSERT_EQ(run("s.txt", {"title",
                            "answer save " + file,
                            "do mnuMain_PasswordProtection",
                            "set edtNewPassword секрет",
                            "set edtConfirmPassword секрет",
                            "click btnOK",
                            "do mnuMain_Save",
                            "title",
                            "answer open " + file,
                            "do mnuMain_Open",
                            "set edtPassword неверно",
                            "click btnOK",
                            "set edtPassword секрет",
                            "click btnOK",
                            "title",
                            "answer open " + file,
                            "do mnuMain_Open",
                            "click btnCancel",
                            "title",
                            "answer open",
                            "do mnuMain_Open",
                            "title",
                            "close"}),
              0);
    EXPECT_TRUE(logOf("s.txt", "failed").isEmpty()) << log("s.txt").join('\n').toStdString();
    EXPECT_EQ(logOf("s.txt", "title"), QStringList({kTitle, "Проект  1.ndp : " + kTitle,
                                                    "Проект  1.ndp : " + kTitle, kTitle, kTitle}));
    // One wrong password, said once; the cancelled question says nothing.
    EXPECT_EQ(logOf("s.txt", "error"),
              QStringList{"Невозможно открыть проект: неправильный пароль."});
    EXPECT_TRUE(QFileInfo(file).isFile());
    // The program folder is as it was before the run.
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}

TEST_F(NodiplanTest, ADamagedArchiveIsReportedAndANewProjectTakesItsPlace)
{
    ASSERT_TRUE(testsupport::writeFile(path("damaged.ndp"), "PK\x03\x04 broken"));
    ASSERT_EQ(run("s.txt", {"answer open " + path("damaged.ndp"), "do mnuMain_Open", "title",
                            "log after", "close"}),
              0);
    const QStringList errors = logOf("s.txt", "error");
    ASSERT_EQ(errors.size(), 1) << log("s.txt").join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("Невозможно открыть проект: "));
    EXPECT_EQ(logOf("s.txt", "title"), QStringList{kTitle});
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}

TEST_F(NodiplanTest, AWorkingFolderLeftByACrashIsRestoredOrRefused)
{
    const QString question = "Программа была закрыта некорректно. Попытаться восстановить "
                             "последний проект?";
    // Restored: the project as it was saved.
    crash({"answer save " + path("p.ndp"), "do mnuMain_Save"});
    ASSERT_TRUE(testsupport::writeFile(prog + "tmpprjct/Plans/marker", "x"));
    ASSERT_EQ(run("yes.txt", {"answer confirm yes", "answer ask no", "title", "close"}), 0);
    EXPECT_EQ(logOf("yes.txt", "confirm"), QStringList{question});
    // Until it is saved, the folder is the only copy of the work: the close asks.
    EXPECT_EQ(logOf("yes.txt", "ask"), QStringList{"Сохранить изменения?"});
    EXPECT_TRUE(logOf("yes.txt", "error").isEmpty()) << log("yes.txt").join('\n').toStdString();
    // The restored project has no file yet.
    EXPECT_EQ(logOf("yes.txt", "title"), QStringList{kTitle});
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));

    // Refused: the left folder goes and a new project is made.
    crash();
    ASSERT_TRUE(testsupport::writeFile(prog + "tmpprjct/marker", "x"));
    QProcess* p =
        start("no.txt", {"answer confirm no", "log started", "wait " + path("stop"), "close"});
    ASSERT_TRUE(waitForLog("no.txt", "log\tstarted"));
    EXPECT_FALSE(QFileInfo::exists(prog + "tmpprjct/marker"));
    EXPECT_TRUE(QFileInfo(prog + "tmpprjct/Templates").isDir());
    testsupport::writeFile(path("stop"), "");
    ASSERT_TRUE(p->waitForFinished(60000));

    // A project never saved: its folder holds the index from the start.
    crash();
    ASSERT_EQ(run("unsaved.txt", {"answer confirm yes", "answer ask no", "title", "close"}), 0);
    EXPECT_EQ(logOf("unsaved.txt", "confirm"), QStringList{question});
    EXPECT_EQ(logOf("unsaved.txt", "ask"), QStringList{"Сохранить изменения?"});
    EXPECT_TRUE(logOf("unsaved.txt", "error").isEmpty())
        << log("unsaved.txt").join('\n').toStdString();
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));

    // A left folder that cannot be read: the user asked to keep it, so it is kept aside under a
    // name that says what it is, named in the message, and not offered again; a new project
    // takes its place.
    struct Unreadable
    {
        const char* label;
        std::function<void()> spoil;
        const char* why;
    };
    const Unreadable unreadable[] = {
        {"no index", [&] { QFile::remove(prog + "tmpprjct/project.ini"); }, "не найден файл"},
        {"no catalogue", [&] { QDir(prog + "tmpprjct/Templates").removeRecursively(); },
         "templates.ini"},
    };
    for (const Unreadable& u : unreadable) {
        SCOPED_TRACE(u.label);
        crash();
        u.spoil();
        ASSERT_TRUE(QDir().mkpath(prog + "tmpprjct/System_1"));
        ASSERT_TRUE(testsupport::writeFile(prog + "tmpprjct/System_1/узел.ini", "[3000]"));
        ASSERT_EQ(run("bad.txt", {"answer confirm yes", "title", "close"}), 0);
        const QStringList kept =
            QDir(prog).entryList({"Невосстановленный проект *"}, QDir::Dirs, QDir::Name);
        ASSERT_EQ(kept.size(), 1) << programFolder().join(", ").toStdString();
        const QString folder = prog + kept[0];
        EXPECT_EQ(testsupport::readFile(folder + "/System_1/узел.ini"), "[3000]");
        const QStringList errors = logOf("bad.txt", "error");
        ASSERT_EQ(errors.size(), 1) << log("bad.txt").join('\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith("Не возможно восстановить последний проект: "))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(u.why))) << errors[0].toStdString();
        // One line of the log: its line breaks are written as "\n".
        EXPECT_TRUE(errors[0].endsWith("\\nФайлы проекта сохранены в папке \"" + folder + "\""))
            << errors[0].toStdString();
        EXPECT_EQ(logOf("bad.txt", "title"), QStringList{kTitle});

        // The next start asks nothing and leaves it.
        ASSERT_EQ(run("after.txt", {"close"}), 0);
        EXPECT_TRUE(logOf("after.txt", "confirm").isEmpty());
        EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip", kept[0]}));
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

// A project archive the designer cannot open is said once, in Russian, naming the file: one
// with an entry named "." or "Plans/./." (a folder's name without its '/', which would go over
// the folder) as the other unsafe names are, one with an entry that holds less than it declares
// as one that holds more is, and a file that is no archive, or one cut short, as damaged.
TEST_F(NodiplanTest, AnArchiveThatCannotBeOpenedIsSaidOnceNamingTheFile)
{
    const std::vector<handzip::Entry> project = {
        handzip::stored("Plans/", ""), handzip::stored("Sounds/", ""),
        handzip::deflated("project.ini", "[Network]\r\nName=Сеть\r\n")};
    std::vector<handzip::Entry> dots = project;
    dots.push_back(handzip::stored(".", ""));
    dots.push_back(handzip::stored("Plans/./.", ""));
    std::vector<handzip::Entry> shorter = project;
    shorter.push_back(handzip::Entry{"Plans/plan.bmp", QByteArray(), 0, 0, 970 * 1024});
    const QByteArray whole = handzip::archive(project);
    const QString damaged = QStringLiteral("Невозможно открыть проект: Архив \"%1\" повреждён: "
                                           "файл не является архивом ZIP или обрезан.");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"Точки.ndp", handzip::archive(dots),
         QStringLiteral("Невозможно открыть проект: Записи архива \"%1\" не распакованы: "
                        "недопустимые имена или ссылки: ., Plans/./.")},
        {"Короче.ndp", handzip::archive(shorter),
         QStringLiteral("Невозможно открыть проект: Архив \"%1\" не распакован: запись "
                        "\"Plans/plan.bmp\" занимает меньше, чем указано в архиве (970 КБ)")},
        {"Текст.ndp", QByteArray("[Network]\r\nName=Сеть\r\n"), damaged},
        {"Половина.ndp", whole.left(whole.size() / 2), damaged},
    };
    QStringList script;
    QStringList expected;
    for (const auto& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        ASSERT_TRUE(testsupport::writeFile(file, c.bytes));
        script << "answer open " + file << "do mnuMain_Open";
        expected << c.error.arg(file);
    }
    ASSERT_EQ(run("s.txt", script + QStringList{"title", "close"}), 0);
    EXPECT_EQ(logOf("s.txt", "error"), expected) << log("s.txt").join('\n').toStdString();
    EXPECT_EQ(logOf("s.txt", "title"), QStringList{kTitle});
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}

// A protected project opened, then the designer killed: the folder it leaves holds no password,
// and the project taken up from it is not saved open without a word. Its first save says that
// the password must be set again and shows the new-password window: the password given there
// protects the file; Cancel writes nothing.
TEST_F(NodiplanTest, ARecoveredProtectedProjectIsNotSavedWithoutItsPassword)
{
    const QString original = path("защищённый.ndp");
    ASSERT_EQ(run("made.txt", {"do mnuMain_PasswordProtection", "set edtNewPassword Zt7-kuf9",
                               "set edtConfirmPassword Zt7-kuf9", "click btnOK",
                               "answer save " + original, "do mnuMain_Save", "close"}),
              0);
    ASSERT_TRUE(QFileInfo(original).isFile()) << log("made.txt").join('\n').toStdString();
    const QByteArray originalBytes = testsupport::readFile(original);
    const struct
    {
        const char* name;
        QStringList answer;
        bool saved;
    } cases[] = {
        {"cancelled", {"click btnCancel"}, false},
        {"a new password",
         {"set edtNewPassword Nw4-pq2x", "set edtConfirmPassword Nw4-pq2x", "click btnOK"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crash({"answer open " + original, "do mnuMain_Open", "set edtPassword Zt7-kuf9",
               "click btnOK"});
        EXPECT_TRUE(QFileInfo(prog + "tmpprjct/protected.mark").isFile());
        QDirIterator it(prog + "tmpprjct", QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray bytes = testsupport::readFile(it.next());
            EXPECT_FALSE(bytes.contains("Zt7-kuf9")) << it.filePath().toStdString();
        }

        // Saved over the original, as a user who takes the recovered project for it would.
        ASSERT_EQ(run("restored.txt", QStringList{"answer confirm yes", "answer save " + original,
                                                  "do mnuMain_SaveAs"} +
                                          c.answer + QStringList{"answer ask no", "close"}),
                  0);
        EXPECT_EQ(logOf("restored.txt", "information"),
                  QStringList{"Восстановленный проект был защищён паролем, а пароль после сбоя "
                              "не сохраняется. Задайте пароль для сохранения проекта."});
        EXPECT_TRUE(logOf("restored.txt", "error").isEmpty())
            << log("restored.txt").join('\n').toStdString();
        EXPECT_TRUE(logOf("restored.txt", "failed").isEmpty())
            << log("restored.txt").join('\n').toStdString();
        if (!c.saved) {
            EXPECT_EQ(testsupport::readFile(original), originalBytes);
            continue;
        }
        EXPECT_NE(
            testsupport::runProgram(
                "unzip", {"-q", "-P", "Zt7-kuf9", original, "-d", path("old password")}, dir()),
            0);
        EXPECT_EQ(
            testsupport::runProgram(
                "unzip", {"-q", "-P", "Nw4-pq2x", original, "-d", path("new password")}, dir()),
            0);
        EXPECT_FALSE(QFileInfo::exists(path("new password/protected.mark")));
    }
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}

// A password set while the working folder cannot take the mark that it is protected (a full
// disk: the folder cannot take another name) is said at once: after a crash the project would
// come back as one that was never protected, and its first save would not ask for a password.
// The password still protects the saves of this run.
TEST_F(NodiplanTest, APasswordWhoseMarkCannotBeWrittenIsSaid)
{
    const QString full = path("full now");
    const QString room = path("room again");
    const QString target = path("защищённый.ndp");
    QMap<QString, QString> env{{"LD_PRELOAD", NODI_FULL_DISK_LIBRARY},
                               {"NODI_FULL_DISK_PATH", prog + "tmpprjct/"},
                               {"NODI_FULL_DISK_NEW_NAME", "1"},
                               {"NODI_FULL_DISK_WHEN", full}};
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (!asan.isEmpty())
        env.insert("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
    QProcess* p = start("mark.txt",
                        {"log started", "wait " + full, "do mnuMain_PasswordProtection",
                         "set edtNewPassword Zt7-kuf9", "set edtConfirmPassword Zt7-kuf9",
                         "click btnOK", "log password set", "wait " + room, "answer save " + target,
                         "do mnuMain_Save", "close"},
                        {}, env);
    ASSERT_TRUE(waitForLog("mark.txt", "log\tstarted"));
    ASSERT_TRUE(testsupport::writeFile(full, ""));
    ASSERT_TRUE(waitForLog("mark.txt", "log\tpassword set"))
        << log("mark.txt").join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(prog + "tmpprjct/protected.mark"));
    ASSERT_TRUE(QFile::remove(full));
    ASSERT_TRUE(testsupport::writeFile(room, ""));
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(logOf("mark.txt", "error"),
              QStringList{"Не удалось записать файл \"" + prog +
                          "tmpprjct/protected.mark\": " + testsupport::programErrorText(ENOSPC) +
                          ".\\nПроект будет сохраняться с паролем, но если программа будет "
                          "закрыта некорректно, восстановленный проект нужно будет снова "
                          "защитить паролем перед сохранением."})
        << log("mark.txt").join('\n').toStdString();
    EXPECT_NE(
        testsupport::runProgram("unzip", {"-q", "-P", "wrong", target, "-d", path("wrong")}, dir()),
        0);
    EXPECT_EQ(testsupport::runProgram(
                  "unzip", {"-q", "-P", "Zt7-kuf9", target, "-d", path("unpacked")}, dir()),
              0);
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}

// A crash's folder whose only controller cannot be read: the restore says so and keeps the
// entry, which is then in that folder alone. Closing asks before it deletes the folder, though
// no node was read (a project with no node is otherwise closed without a question).
TEST_F(NodiplanTest, APartlyRestoredProjectIsNotClosedWithoutAQuestion)
{
    crash();
    ASSERT_TRUE(QDir().mkpath(prog + "tmpprjct/System_1"));
    ASSERT_TRUE(testsupport::writeFile(prog + "tmpprjct/System_1/structure.ini",
                                       "[Controller]\r\nController=k.ini\r\n"));
    ASSERT_TRUE(testsupport::writeFile(prog + "tmpprjct/System_1/k.ini", "garbage"));
    {
        IniFile index(prog + "tmpprjct/project.ini");
        index.writeString(QStringLiteral("Network"), QStringLiteral("Controller_1"),
                          QStringLiteral("System_1\\"));
        ASSERT_TRUE(index.updateFile());
    }
    // Closed twice: the first question is cancelled, the second answered No.
    ASSERT_EQ(run("partial.txt",
                  {"answer confirm yes", "answer ask cancel", "answer ask no", "close", "close"}),
              0);
    const QStringList errors = logOf("partial.txt", "error");
    ASSERT_EQ(errors.size(), 1) << log("partial.txt").join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("Проект восстановлен не полностью"))
        << errors[0].toStdString();
    EXPECT_EQ(logOf("partial.txt", "ask"),
              QStringList({"Сохранить изменения?", "Сохранить изменения?"}));
    // No was the user's answer: the folder goes with the project.
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}

// A designer killed while it opens a project leaves nothing that the next start takes for the
// user's work: the project file is whole, and what its unpack had made is a part copy of it. The
// next start asks nothing and leaves none of it. A designer killed once the open has finished
// leaves the working folder, which the next start offers and restores as the project opened.
TEST_F(NodiplanTest, AnOpenKilledHalfwayLeavesNothingToRecover)
{
    // A project of the designer's own, its network named; and the same with one large entry
    // last, so that everything else of the project is unpacked when the kill comes.
    const QString saved = path("saved.ndp");
    ASSERT_EQ(run("save.txt", {"answer save " + saved, "do mnuMain_Save", "close"}), 0);
    const QString unpacked = path("unpacked/");
    {
        ZipArchive zip;
        zip.setBaseFolder(unpacked);
        ASSERT_TRUE(zip.open(saved) && zip.extractAll()) << zip.errorString().toStdString();
    }
    IniFile index(unpacked + "project.ini");
    index.writeString("Network", "Name", "Сеть корпуса 7");
    ASSERT_TRUE(index.updateFile());
    std::vector<handzip::Entry> entries;
    QDirIterator it(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        entries.push_back(handzip::deflated(CodePage::encode(QDir(unpacked).relativeFilePath(file)),
                                            testsupport::readFile(file)));
    }
    ASSERT_GT(entries.size(), 1u);
    const QString named = path("Корпус 7.ndp");
    ASSERT_TRUE(handzip::write(named, entries));
    // The limit lets the designer write out its companions at the start; the large entry is
    // twice the limit, so the kill comes in its middle.
    qint64 companions = 0;
    for (const char* program : {NODI_PROGRAM_DIR "/Nodiconf", NODI_PROGRAM_DIR "/Nodilog"})
        companions = std::max(companions, QFileInfo(QString::fromUtf8(program)).size());
    const qint64 limit = std::max<qint64>(64 << 20, 2 * companions);
    entries.push_back(handzip::zeros("Plans/large.bmp", 2 * limit));
    const QString large = path("Корпус 7 большой.ndp");
    ASSERT_TRUE(handzip::write(large, entries));
    const QByteArray largeBytes = testsupport::readFile(large);

    fileSizeLimit = limit;
    QProcess* p = start("killed.txt", {"answer open " + large, "do mnuMain_Open", "log opened",
                                       "answer ask no", "close"});
    ASSERT_TRUE(p->waitForFinished(60000));
    fileSizeLimit = 0;
    ASSERT_EQ(p->exitStatus(), QProcess::CrashExit) << log("killed.txt").join('\n').toStdString();
    ASSERT_FALSE(log("killed.txt").contains("log\topened"));
    EXPECT_EQ(testsupport::readFile(large), largeBytes);

    // Were the part copy offered, the answer would take it up.
    ASSERT_EQ(run("next.txt", {"answer confirm yes", "log started", "close"}), 0);
    EXPECT_TRUE(log("next.txt").contains("log\tstarted"));
    EXPECT_TRUE(logOf("next.txt", "confirm").isEmpty()) << log("next.txt").join('\n').toStdString();
    EXPECT_TRUE(logOf("next.txt", "error").isEmpty()) << log("next.txt").join('\n').toStdString();
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));

    // Killed once the open has finished: only the working folder is left, and it comes back.
    p = start("opened.txt",
              {"answer open " + named, "do mnuMain_Open", "log opened", "wait never"});
    ASSERT_TRUE(waitForLog("opened.txt", "log\topened"));
    p->kill();
    p->waitForFinished();
    EXPECT_EQ(QDir(prog).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"tmpprjct"});
    const QString restored = path("restored.ndp");
    ASSERT_EQ(run("restore.txt", {"answer confirm yes", "title", "answer save " + restored,
                                  "do mnuMain_SaveAs", "answer ask no", "close"}),
              0);
    EXPECT_EQ(logOf("restore.txt", "confirm").size(), 1);
    EXPECT_TRUE(logOf("restore.txt", "error").isEmpty())
        << log("restore.txt").join('\n').toStdString();
    EXPECT_EQ(logOf("restore.txt", "title"), QStringList{kTitle});
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
    ZipArchive zip;
    zip.setBaseFolder(path("restored/"));
    ASSERT_TRUE(zip.open(restored) && zip.extractAll()) << zip.errorString().toStdString();
    EXPECT_EQ(IniFile(path("restored/project.ini")).readString("Network", "Name"),
              "Сеть корпуса 7");
}

TEST_F(NodiplanTest, OneDesignerPerProgramFolderWithItsCompanionsForTheTimeItRuns)
{
    // A companion already there is kept as it is, and goes at the end all the same.
    ASSERT_TRUE(testsupport::writeFile(prog + "NL.exe", "older"));
    QProcess* first = start("first.txt", {"log started", "wait " + path("stop"), "close"});
    ASSERT_TRUE(waitForLog("first.txt", "log\tstarted"));

    EXPECT_EQ(testsupport::readFile(prog + "NK.exe"),
              testsupport::readFile(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf")));
    EXPECT_TRUE(QFileInfo(prog + "NK.exe").isExecutable());
    EXPECT_EQ(testsupport::readFile(prog + "NL.exe"), "older");
    EXPECT_TRUE(QFileInfo(prog + "tmpprjct/Templates").isDir());

    // From the same current folder and from another: refused, nothing touched.
    for (const QString& current : {prog, path("elsewhere")}) {
        EXPECT_EQ(run("second.txt", {"log started", "close"}, current), 1);
        EXPECT_EQ(logOf("second.txt", "error"), QStringList{kLocked + "."});
        EXPECT_FALSE(log("second.txt").contains("log\tstarted"));
    }
    EXPECT_TRUE(QFileInfo(prog + "NK.exe").isFile());
    EXPECT_TRUE(QFileInfo(prog + "tmpprjct/Templates").isDir());
    EXPECT_TRUE(QFileInfo(prog + "run.tmp").isFile());

    testsupport::writeFile(path("stop"), "");
    ASSERT_TRUE(first->waitForFinished(60000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));

    // Started from another folder, the lock goes there too and is removed at the end.
    ASSERT_EQ(run("third.txt", {"close"}, path("elsewhere")), 0);
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());
}

TEST_F(NodiplanTest, ACompanionThatCannotBeWrittenEndsTheStartWithAnErrorCode)
{
    int code = 0;
    {
        // The configurator is megabytes; the disk takes less.
        testsupport::ScopedFileSizeLimit limit(1 << 20);
        code = run("s.txt", {"log started", "close"});
    }
    EXPECT_EQ(code, 2);
    const QStringList errors = logOf("s.txt", "error");
    ASSERT_EQ(errors.size(), 1) << log("s.txt").join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("NK.exe"));
    EXPECT_FALSE(log("s.txt").contains("log\tstarted"));
    // No cut-short companion that a later start would keep, and no lock left.
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));

    // A working folder left by a crash outlives such a start: nobody was asked about it yet.
    crash();
    ASSERT_TRUE(testsupport::writeFile(prog + "tmpprjct/Plans/marker", "x"));
    // The companions the crashed run left would be kept; without them the start fails again.
    QFile::remove(prog + "NK.exe");
    QFile::remove(prog + "NL.exe");
    {
        testsupport::ScopedFileSizeLimit limit(1 << 20);
        EXPECT_EQ(run("again.txt", {"log started", "close"}), 2);
    }
    EXPECT_EQ(testsupport::readFile(prog + "tmpprjct/Plans/marker"), "x");
    ASSERT_EQ(run("restored.txt", {"answer confirm yes", "answer ask no", "close"}), 0);
    EXPECT_EQ(logOf("restored.txt", "confirm").size(), 1);
    EXPECT_TRUE(logOf("restored.txt", "error").isEmpty())
        << log("restored.txt").join('\n').toStdString();
}

// Two designers from program folders of their own on one project: A saves its change while B has
// the project open; B's save then asks before it writes over A's work. No keeps A's file (and
// offers another name, here cancelled); Yes writes B's project over it.
TEST_F(NodiplanTest, TwoDesignersOnOneProjectTheLaterSaveAsksBeforeItReplacesTheOther)
{
    const QString project = path("общий проект.ndp");
    const QString question = "Файл \"" + project +
                             "\" изменён другой программой. Записать проект поверх него? "
                             "Изменения, сделанные другой программой, будут потеряны.";
    ASSERT_EQ(run("made.txt", {"answer save " + project, "do mnuMain_Save", "close"}), 0);
    const QString first = prog;
    const QString second = path("Второй дизайнер/");
    ASSERT_TRUE(QDir().mkpath(second));
    for (const char* file : {"Nodiplan", "templates.zip"})
        ASSERT_TRUE(QFile::copy(prog + file, second + file));
    // The alarm text each designer gives the project, read back from its file.
    const auto alarmText = [&] {
        const QString unpacked = path("unpacked/");
        QDir(unpacked).removeRecursively();
        ZipArchive zip;
        zip.setBaseFolder(unpacked);
        EXPECT_TRUE(zip.open(project) && zip.extractAll()) << zip.errorString().toStdString();
        const QString text = IniFile(unpacked + "project.ini").readString("Messages", "Fire");
        QDir(unpacked).removeRecursively();
        return text;
    };
    const auto alarm = [](const QString& text) {
        return QStringList{"do mnuMain_AlarmMessages", "set memText " + text, "click btnOk"};
    };
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "yes" : "no");
        // A gives each round its own text: a save of the very same project within one
        // timestamp tick would leave the file's bytes as they were, and no one else's change
        // would be there for B to be asked about.
        const QString aText = replace ? "Покиньте здание немедленно" : "Покиньте здание";
        const QString go = path("go");
        QFile::remove(go);
        // B opens the project and waits; A opens it too, changes it and saves.
        prog = second;
        QProcess* b =
            start("b.txt", QStringList{QString("answer confirm ") + (replace ? "yes" : "no"),
                                       "answer open " + project, "do mnuMain_Open", "log opened",
                                       "wait " + go} +
                               alarm("Выход через второй этаж") +
                               QStringList{"do mnuMain_Save", "title", "answer ask no", "close"});
        ASSERT_TRUE(waitForLog("b.txt", "log\topened")) << log("b.txt").join('\n').toStdString();
        prog = first;
        ASSERT_EQ(run("a.txt", QStringList{"answer open " + project, "do mnuMain_Open"} +
                                   alarm(aText) +
                                   QStringList{"do mnuMain_Save", "answer ask no", "close"}),
                  0);
        EXPECT_TRUE(logOf("a.txt", "confirm").isEmpty()) << log("a.txt").join('\n').toStdString();
        EXPECT_EQ(alarmText(), aText);

        ASSERT_TRUE(testsupport::writeFile(go, ""));
        ASSERT_TRUE(b->waitForFinished(60000));
        EXPECT_EQ(b->exitCode(), 0);
        EXPECT_EQ(logOf("b.txt", "confirm"), QStringList{question})
            << log("b.txt").join('\n').toStdString();
        EXPECT_TRUE(logOf("b.txt", "error").isEmpty()) << log("b.txt").join('\n').toStdString();
        EXPECT_TRUE(logOf("b.txt", "failed").isEmpty()) << log("b.txt").join('\n').toStdString();
        // No: B's work stays unsaved, and the save dialog offers another file.
        EXPECT_EQ(logOf("b.txt", "save").size(), replace ? 0 : 1);
        EXPECT_EQ(alarmText(), replace ? "Выход через второй этаж" : aText);
        EXPECT_EQ(QDir(dir()).entryList({"*.ndp*"}, QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(project).fileName()});
    }
    for (const QString& folder : {first, second}) {
        prog = folder;
        EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
    }
}

// A save onto a full disk says why it failed in the system's own words ("No space left on
// device", not "Unknown error"), be the full disk the archive's or the working folder's, be it
// full from the first byte, cut short part-way, told only when the file is synced or only when
// a file written whole beside the old one is to take its name (the folder cannot take another
// name); the old project file stays as it was and no temporary file is left. The disk is the
// programs' own write path, failing as a full disk fails (tests/common/FullDisk.c, preloaded).
TEST_F(NodiplanTest, ASaveOntoAFullDiskNamesTheCause)
{
    // The system's words as the programs give them.
    const QString noSpace = testsupport::programErrorText(ENOSPC);
    const QString disk = path("диск/");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString target = disk + "target.ndp";
    // The new project's working folder, whose only index file is its "project.ini".
    const QString work = prog + "tmpprjct/";
    const QString projectIni = work + "project.ini";
    struct Case
    {
        const char* label;
        QString full; // where the disk is full
        const char* room;
        const char* mode; // how the disk fails, when not at its writes
        QString says;
    };
    const Case cases[] = {
        {"archive cut short", disk, "1000", nullptr,
         "Не удалось записать архив \"" + target + "\": " + noSpace},
        {"archive, no room at all", disk, "0", nullptr,
         "Не удалось записать архив \"" + target + "\": " + noSpace},
        {"archive told at the sync", disk, "0", "NODI_FULL_DISK_AT_SYNC",
         "Не удалось записать архив \"" + target + "\": " + noSpace},
        {"project.ini cut short", work, "10", nullptr,
         "Не удалось записать файл \"" + projectIni + "\": " + noSpace},
        {"project.ini told at the sync", work, "0", "NODI_FULL_DISK_AT_SYNC",
         "Не удалось записать файл \"" + projectIni + "\": " + noSpace},
        {"project.ini's folder cannot take another name", work, "0", "NODI_FULL_DISK_NEW_NAME",
         "Не удалось записать файл \"" + projectIni + "\": " + noSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(testsupport::writeFile(target, "the old project"));
        // The disk fills up once the designer has started (its new project unpacked).
        const QString full = path("full now");
        QFile::remove(full);
        QMap<QString, QString> env{{"LD_PRELOAD", NODI_FULL_DISK_LIBRARY},
                                   {"NODI_FULL_DISK_PATH", c.full},
                                   {"NODI_FULL_DISK_ROOM", QString::fromLatin1(c.room)},
                                   {"NODI_FULL_DISK_WHEN", full}};
        if (c.mode)
            env.insert(c.mode, "1");
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        if (!asan.isEmpty())
            env.insert("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
        QProcess* p = start(
            "full.txt",
            {"log started", "wait " + full, "answer save " + target, "do mnuMain_SaveAs", "close"},
            {}, env);
        ASSERT_TRUE(waitForLog("full.txt", "log\tstarted"));
        ASSERT_TRUE(testsupport::writeFile(full, ""));
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(logOf("full.txt", "error"), QStringList{"Проект не сохранён: " + c.says + "."})
            << log("full.txt").join('\n').toStdString();
        EXPECT_EQ(testsupport::readFile(target), "the old project");
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{"target.ndp"});
    }
    // Without the full disk the same save goes through.
    ASSERT_EQ(run("room.txt", {"answer save " + target, "do mnuMain_SaveAs", "close"}), 0);
    EXPECT_TRUE(logOf("room.txt", "error").isEmpty()) << log("room.txt").join('\n').toStdString();
    EXPECT_NE(testsupport::readFile(target), "the old project");
}

} // namespace

// The alarm messages command opens the dialog; a text typed there and a sound chosen there are
// in the project saved after it, whichever way the dialog was left.
TEST_F(NodiplanTest, AlarmTextsAndSoundsGoIntoTheSavedProject)
{
    const QString sound = path("сирена.wav");
    ASSERT_TRUE(testsupport::writeFile(sound, "RIFF....WAVEfmt  a tone"));
    const QString file = path("Тревоги.ndp");
    ASSERT_EQ(
        run("alarm.txt", {"answer open " + sound, "do mnuMain_AlarmMessages",
                          "set memText Покиньте здание", "click btnBrowse", "click btnOk",
                          "answer save " + file, "do mnuMain_Save", "answer ask no", "close"}),
        0);
    EXPECT_TRUE(logOf("alarm.txt", "failed").isEmpty())
        << log("alarm.txt").join('\n').toStdString();
    const QString unpacked = path("unpacked/");
    ZipArchive zip;
    zip.setBaseFolder(unpacked);
    ASSERT_TRUE(zip.open(file) && zip.extractAll()) << zip.errorString().toStdString();
    const IniFile project(unpacked + "project.ini");
    EXPECT_EQ(project.readString("Messages", "Fire"), "Покиньте здание");
    const QString copy = project.readString("Sounds", "Fire");
    EXPECT_TRUE(copy.endsWith(".wav")) << copy.toStdString();
    EXPECT_EQ(testsupport::readFile(unpacked + "Sounds/" + copy), testsupport::readFile(sound));
}

// Without a display the designer says so in one line and ends with 1, before it writes anything
// into its program folder (no working folder, no lock, no companions).
TEST_F(NodiplanTest, WithoutADisplayTheStartSaysSoInOneLine)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(prog);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(prog + "Nodiplan", {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("нет дисплея"))) << output.toStdString();
    EXPECT_EQ(output.trimmed().count(QLatin1Char('\n')), 0) << output.toStdString();
    EXPECT_EQ(programFolder(), QStringList({"Nodiplan", "templates.zip"}));
}
