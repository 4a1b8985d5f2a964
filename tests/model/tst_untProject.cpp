#include "CodePage.h"
#include "HandZip.h"
#include "NetworkFixture.h"
#include "Paths.h"
#include "ProjectTestSupport.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untEventMessages.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"
#include "untProjectModel.h"
#include "untResLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <memory>

using namespace nodiplan;

using namespace projecttest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

int run(const QString& program, const QStringList& args, const QString& workDir)
{
    return testsupport::runProgram(program, args, workDir);
}

QString demoArchive()
{
    return QStringLiteral(NODI_PROGRAM_DIR) + QStringLiteral("/templates.zip");
}

// Makes the folder the program folder, with the demo installation's "templates.zip".
::testing::AssertionResult useDemoProgramFolder(const QString& program)
{
    if (!QFileInfo::exists(demoArchive()))
        return ::testing::AssertionFailure() << "the build has not made templates.zip";
    if (!QDir().mkpath(program) || !QFile::copy(demoArchive(), program + "templates.zip"))
        return ::testing::AssertionFailure() << "cannot make the program folder";
    Paths::setProgramFolder(program);
    return ::testing::AssertionSuccess();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

} // namespace

// A program folder of its own with the demo installation's "templates.zip".
class Project : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        program = path(QStringLiteral("program/"));
        ASSERT_TRUE(useDemoProgramFolder(program));
        project = std::make_unique<TProject>(model, progress, questions);
    }
    void TearDown() override
    {
        project.reset();
        Paths::setProgramFolder(QString());
    }

    // The working folder, or the folder an unpack stages it in.
    bool workFolderExists() const
    {
        return QFileInfo::exists(TProject::WorkFolder()) ||
               QFileInfo::exists(TProject::StagingFolder());
    }

    // A new project with two branches, a plan and message texts, saved to the target.
    void makeProject(const QString& target)
    {
        QString error;
        ASSERT_TRUE(project->New(&error)) << error.toStdString();
        model.name = QStringLiteral("Сеть корпуса 2");
        model.addController({"[Main]\nName=Пульт 1\n", "[Main]\nName=БУ 1\n"});
        model.addController({"[Main]\nName=Пульт 2\n"});
        model.addPlan();
        model.messages[0].text = QStringLiteral("Пожар в корпусе");
        ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    }

    QString program;
    FileModel model;
    FakeProgress progress;
    FakeQuestions questions;
    ScriptedPrompts prompts;
    ScopedPrompts scopedPrompts{&prompts};
    std::unique_ptr<TProject> project;
};

TEST_F(Project, NewEditSaveCloseOpenGivesTheSameProject)
{
    writeFile(TProject::TempArchive(), "stale archive of a crashed run");
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    EXPECT_TRUE(project->Opened());
    EXPECT_TRUE(project->FileName.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TProject::TempArchive()));
    EXPECT_TRUE(QFileInfo::exists(TProject::WorkFolder() + "Templates/templates.ini"));
    EXPECT_TRUE(QFileInfo(TProject::WorkFolder() + "Plans").isDir());
    EXPECT_TRUE(QFileInfo(TProject::WorkFolder() + "Sounds").isDir());
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(progress.operations.front(), TInnerOperation::NewProject);

    model.name = QStringLiteral("Сеть корпуса 2");
    model.addController({"[Main]\nName=Пульт 1\n", "[Main]\nName=БУ 1\n"});
    model.addController({"[Main]\nName=Пульт 2\n"});
    model.addPlan();
    model.messages[0].text = QStringLiteral("Пожар в корпусе");
    model.messages[1].sound = QStringLiteral("2026121214.wav");
    writeFile(TProject::WorkFolder() + "Sounds/2026121214.wav", "RIFF");

    const QString target = path(QStringLiteral("проекты/объект 1.ndp"));
    QDir().mkpath(path(QStringLiteral("проекты")));
    writeFile(TProject::TempArchive(), "stale again");
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    EXPECT_EQ(project->FileName, target);
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(filesIn(path(QStringLiteral("проекты"))), QStringList{"объект 1.ndp"});

    // The index, written whole in its order.
    const QString c1 = model.controllers[0].folder, c2 = model.controllers[1].folder;
    EXPECT_EQ(CodePage::decode(readFile(TProject::ProjectIniFile())),
              "[Network]\r\nName=Сеть корпуса 2\r\nController_1=" + c1 + "\r\nController_2=" + c2 +
                  "\r\n\r\n[Plans]\r\nPlan_1=" + model.plans[0] +
                  "\r\n\r\n[Messages]\r\nFire=Пожар в корпусе\r\nFailure=\r\n\r\n[Sounds]\r\n"
                  "Fire=\r\nFailure=2026121214.wav\r\n\r\n");
    IniFile written(TProject::ProjectIniFile());
    EXPECT_EQ(written.sections(), (QStringList{"Network", "Plans", "Messages", "Sounds"}));
    EXPECT_EQ(written.sectionKeys("Network"),
              (QStringList{"Name", "Controller_1", "Controller_2"}));
    EXPECT_EQ(written.readString("Network", "Controller_2"), c2);
    EXPECT_TRUE(c2.endsWith('\\'));

    const auto before = snapshot(TProject::WorkFolder());
    const FileModel saved = model;
    project->Close();
    EXPECT_FALSE(project->Opened());
    EXPECT_FALSE(workFolderExists());
    EXPECT_EQ(project->FileName, target);
    EXPECT_TRUE(model.controllers.empty());
    model.messages[0].text.clear();
    model.name.clear();

    writeFile(TProject::TempArchive(), "stale once more");
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_TRUE(project->Opened());
    EXPECT_EQ(project->FileName, target);
    EXPECT_FALSE(QFileInfo::exists(TProject::TempArchive()));
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(snapshot(TProject::WorkFolder()), before);
    EXPECT_EQ(model.name, saved.name);
    EXPECT_EQ(model.controllers, saved.controllers);
    EXPECT_EQ(model.plans, saved.plans);
    EXPECT_EQ(model.messages, saved.messages);
    EXPECT_TRUE(prompts.texts("error").isEmpty());

    // Saving onto the file that was opened replaces it.
    model.addController({"[Main]\nName=Пульт 3\n"});
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    project->Close();
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_EQ(model.controllers.size(), 3u);
}

TEST_F(Project, ProjectIniIsReadWhileItsNumberedKeysAreConsecutive)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    model.addController({"[Main]\n"});
    model.addController({"[Main]\n"});
    model.addController({"[Main]\n"});
    // No plans: no [Plans] section.
    ASSERT_TRUE(project->Save(path("a.ndp"), &error)) << error.toStdString();
    EXPECT_FALSE(IniFile(TProject::ProjectIniFile()).sectionExists("Plans"));
    const auto folders = model.controllers;

    struct Case
    {
        const char* name;
        QString ini;
        std::vector<QString> controllers;
        QString fireText;
    };
    const Case cases[] = {
        {"a gap ends the controllers",
         "[Network]\nName=N\nController_1=" + folders[0].folder +
             "\nController_3=" + folders[2].folder + "\n[Messages]\nFire=Текст\n",
         {folders[0].folder},
         QStringLiteral("Текст")},
        {"a missing message key empties the text",
         "[Network]\nController_1=" + folders[1].folder + "\nController_2=" + folders[0].folder +
             "\n",
         {folders[1].folder, folders[0].folder},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.EmptyModel();
        model.messages[0].text = QStringLiteral("прежний");
        ASSERT_TRUE(testsupport::writeCp1251(TProject::ProjectIniFile(), c.ini));
        ASSERT_TRUE(project->ReadProjectIni(100, &error)) << error.toStdString();
        std::vector<QString> loaded;
        for (const auto& ctl : model.controllers)
            loaded.push_back(ctl.folder);
        EXPECT_EQ(loaded, c.controllers);
        EXPECT_EQ(model.messages[0].text, c.fireText);
        EXPECT_TRUE(model.plans.isEmpty());
        EXPECT_FALSE(progress.shown);
    }
}

// Names in "project.ini" become paths: anything but a single plain name fails the read before
// anything is loaded, and nothing half loaded stays.
TEST_F(Project, NamesFromProjectIniMustBePlainNames)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    model.addController({"[Main]\n"});
    model.addPlan();
    ASSERT_TRUE(project->Save(path("a.ndp"), &error)) << error.toStdString();
    const QString good = model.controllers[0].folder;
    const QString plan = model.plans[0];

    const char* bad[] = {"..\\",
                         "../System_1\\",
                         "..\\..\\etc\\",
                         "/etc\\",
                         "C:\\Windows\\",
                         "C:",
                         "System_1\\sub\\",
                         "",
                         "."};
    for (const char* name : bad) {
        for (bool asPlan : {false, true}) {
            SCOPED_TRACE(std::string(name) + (asPlan ? " as plan" : " as branch"));
            model.EmptyModel();
            const QString ini = asPlan ? "[Network]\nController_1=" + good +
                                             "\n[Plans]\nPlan_1=" + plan +
                                             "\nPlan_2=" + QString::fromUtf8(name) + "\n"
                                       : "[Network]\nController_1=" + good +
                                             "\nController_2=" + QString::fromUtf8(name) +
                                             "\n[Plans]\nPlan_1=" + plan + "\n";
            ASSERT_TRUE(testsupport::writeCp1251(TProject::ProjectIniFile(), ini));
            error.clear();
            EXPECT_FALSE(project->ReadProjectIni(100, &error));
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(model.controllers.empty());
            EXPECT_TRUE(model.plans.isEmpty());
            EXPECT_FALSE(progress.shown);
        }
    }
}

TEST_F(Project, PasswordProjectsRoundTripAndInfoZipReadsThem)
{
    const QString target = path("защищённый.ndp");
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    model.addController({"[Main]\nName=Пульт\n"});
    project->SetPassword(QStringLiteral("s3cret"));
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    const auto before = snapshot(TProject::WorkFolder());

    // Info-ZIP reads our archive with the password, and not without it.
    const QString out = path("unzipped");
    EXPECT_NE(run("unzip", {"-q", "-P", "wrong", target, "-d", path("bad")}, dir()), 0);
    ASSERT_EQ(run("unzip", {"-q", "-P", "s3cret", target, "-d", out}, dir()), 0);
    // All of the project, and not the working folder's mark of its protection.
    auto packed = before;
    EXPECT_EQ(packed.remove(ProtectedMarkName), 1);
    EXPECT_EQ(snapshot(out), packed);

    // A wrong answer is told and asked again; the right one opens, and is kept for the next save.
    project->Close();
    EXPECT_TRUE(project->Password().isEmpty());
    questions.answers = {QStringLiteral("wrong"), QStringLiteral("s3cret")};
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_EQ(questions.asked, 2);
    EXPECT_EQ(prompts.texts("error"),
              QStringList{QStringLiteral("Невозможно открыть проект: неправильный пароль.")});
    EXPECT_EQ(snapshot(TProject::WorkFolder()), before);
    EXPECT_EQ(project->Password(), QStringLiteral("s3cret"));
    const QString again = path("снова.ndp");
    ASSERT_TRUE(project->Save(again, &error)) << error.toStdString();
    EXPECT_EQ(run("unzip", {"-q", "-P", "s3cret", again, "-d", path("again")}, dir()), 0);

    // A cancelled question, at once or after a wrong answer: no project, no working folder,
    // nothing reported but the wrong answer.
    for (const std::deque<QString>& answers :
         {std::deque<QString>{QString()}, std::deque<QString>{QStringLiteral("bad"), QString()}}) {
        project->Close();
        prompts.clear();
        questions.answers = answers;
        EXPECT_FALSE(project->Open(target, &error));
        EXPECT_TRUE(project->Aborted());
        EXPECT_FALSE(project->Opened());
        EXPECT_FALSE(workFolderExists());
        EXPECT_TRUE(model.controllers.empty());
        EXPECT_FALSE(progress.shown);
        EXPECT_EQ(prompts.texts("error").size(), int(answers.size()) - 1);
        EXPECT_TRUE(questions.answers.empty());
    }
    // The project file is untouched by all of it.
    ASSERT_TRUE(QFileInfo::exists(target));

    // A password in Cyrillic letters is kept in code page 1251 and reads back.
    questions.answers = {QStringLiteral("s3cret")};
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    project->SetPassword(QStringLiteral("пароль"));
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    project->Close();
    questions.answers = {QStringLiteral("пароль")};
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_EQ(snapshot(TProject::WorkFolder()), before);
}

// Projects packed by Info-ZIP, with and without a password, open as ours do.
TEST_F(Project, ArchivesMadeByInfoZipOpen)
{
    QString error;
    makeProject(path("ours.ndp"));
    const auto before = snapshot(TProject::WorkFolder());
    const FileModel saved = model;
    const QString work = TProject::WorkFolder();
    ASSERT_EQ(run("zip", {"-q", "-r", path("plain.ndp"), "."}, work), 0);
    ASSERT_EQ(run("zip", {"-q", "-r", "-P", "пароль", path("locked.ndp"), "."}, work), 0);
    for (const char* name : {"plain.ndp", "locked.ndp"}) {
        SCOPED_TRACE(name);
        project->Close();
        questions.answers = {QStringLiteral("пароль")};
        ASSERT_TRUE(project->Open(path(name), &error)) << error.toStdString();
        // The protected one is marked as such in its working folder.
        auto unpacked = before;
        if (project->Password() == QStringLiteral("пароль"))
            unpacked.insert(ProtectedMarkName, QByteArray());
        EXPECT_EQ(snapshot(TProject::WorkFolder()), unpacked);
        EXPECT_EQ(project->Password().isEmpty(), std::string(name) == "plain.ndp");
        EXPECT_EQ(model.controllers, saved.controllers);
        EXPECT_EQ(model.messages, saved.messages);
    }
}

// A project packed on Windows (entry names in code page 1251 without the UTF-8 flag, made on
// MS-DOS) or by a Unix tool from such names keeps every entry name byte for byte through open and
// save, including names whose bytes happen to be valid UTF-8 ("В№" is C2 B9).
TEST_F(Project, EntryNamesOfArchivesMadeElsewhereKeepTheirBytes)
{
    makeProject(path("ours.ndp"));
    const QString work = TProject::WorkFolder();
    writeFile(work + QStringLiteral("Templates/В№1.txt"), "made on Windows");
    writeFile(work + QStringLiteral("Templates/Пульт №2.txt"), "made on Unix");
    QDir().mkpath(work + QStringLiteral("Templates/Папка"));
    const QString made = path(QStringLiteral("сделан в Windows.ndp"));
    // Every file and folder of the working folder under its code page 1251 name, made on MS-DOS,
    // but the one file named "Пульт" on Unix.
    ASSERT_EQ(
        run("python3",
            {"-c",
             "import os, sys, zipfile\n"
             "class Info(zipfile.ZipInfo):\n"
             "    def _encodeFilenameFlags(self):\n"
             "        return self.raw, self.flag_bits\n"
             "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
             "    for top, dirs, files in os.walk(sys.argv[1]):\n"
             "        rel = os.path.relpath(top, sys.argv[1])\n"
             "        for name in dirs + files:\n"
             "            path = os.path.join(top, name)\n"
             "            entry = os.path.normpath(os.path.join(rel, name))\n"
             "            entry += '/' if os.path.isdir(path) else ''\n"
             "            i = Info(entry)\n"
             "            i.raw = entry.encode('cp1251')\n"
             "            i.create_system = 3 if 'Пульт' in entry else 0\n"
             "            z.writestr(i, b'' if entry.endswith('/') else open(path, 'rb').read())\n",
             work, made},
            dir()),
        0);
    const auto files = snapshot(work);
    auto names = [&](const QString& archive) {
        QByteArray listing;
        EXPECT_EQ(testsupport::runProgram(
                      "python3",
                      {"-c",
                       "import sys, zipfile\n"
                       "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                       "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
                       "    print(raw.hex(), i.flag_bits & 0x800)\n",
                       archive},
                      dir(), &listing),
                  0);
        QStringList lines = QString::fromLatin1(listing).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    };
    const QStringList before = names(made);
    ASSERT_TRUE(before.contains(
        QString::fromLatin1(CodePage::encode(QStringLiteral("Templates/В№1.txt")).toHex() + " 0")))
        << before.join('\n').toStdString();

    project->Close();
    QString error;
    ASSERT_TRUE(project->Open(made, &error)) << error.toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_EQ(snapshot(work), files);
    const QString saved = path(QStringLiteral("сохранён.ndp"));
    ASSERT_TRUE(project->Save(saved, &error)) << error.toStdString();
    EXPECT_EQ(names(saved), before);
    // And so again from our own archive.
    project->Close();
    ASSERT_TRUE(project->Open(saved, &error)) << error.toStdString();
    EXPECT_EQ(snapshot(work), files);
}

// A damaged archive, one that would write outside the working folder or make links, or one with
// an entry compressed by a method that is not read, is a failed open: an error, no working
// folder, an empty model, and the archive untouched.
TEST_F(Project, DamagedArchivesFailTheOpen)
{
    const QString good = path("good.ndp");
    makeProject(good);
    const QByteArray goodBytes = readFile(good);

    const QString work = TProject::WorkFolder();
    // A project with a symbolic link to a folder outside.
    const QString outside = path("outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, work + "link"));
    ASSERT_EQ(run("zip", {"-q", "-r", "-y", path("link.ndp"), "."}, work), 0);
    QFile::remove(work + "link");
    ASSERT_EQ(run("zip", {"-q", "-r", path("unsafe.ndp"), "."}, work), 0);
    // Entries that climb out of the working folder.
    ASSERT_EQ(run("python3",
                  {"-c",
                   "import sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1], 'a')\n"
                   "z.writestr('../evil.txt', b'evil')\n"
                   "z.writestr('Plans/../../../evil.txt', b'evil')\n"
                   "z.writestr('/tmp/nodi-project-evil.txt', b'evil')\n",
                   path("unsafe.ndp")},
                  dir()),
              0);
    // A whole project with one entry more, compressed with a method that is not read.
    QFile::copy(good, path("bzip2.ndp"));
    ASSERT_EQ(run("python3",
                  {"-c",
                   "import sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1], 'a')\n"
                   "z.writestr('Plans/packed.txt', b'x' * 1000, zipfile.ZIP_BZIP2)\n",
                   path("bzip2.ndp")},
                  dir()),
              0);
    writeFile(path("truncated.ndp"), goodBytes.left(goodBytes.size() / 2));
    writeFile(path("garbage.ndp"), QByteArray(4096, 'x'));
    QFile::copy(TProject::TemplatesArchive(), path("templates only.ndp"));
    project->Close();

    for (const char* name : {"truncated.ndp", "garbage.ndp", "link.ndp", "unsafe.ndp", "bzip2.ndp",
                             "templates only.ndp", "missing.ndp"}) {
        SCOPED_TRACE(name);
        prompts.clear();
        const QByteArray bytes = readFile(path(name));
        QString error;
        EXPECT_FALSE(project->Open(path(name), &error));
        EXPECT_FALSE(project->Opened());
        EXPECT_FALSE(project->Aborted());
        EXPECT_FALSE(error.isEmpty());
        // The failure comes back for the window to show; the project shows nothing itself.
        EXPECT_TRUE(prompts.records.isEmpty());
        EXPECT_TRUE(error.startsWith("Невозможно открыть проект: ")) << error.toStdString();
        EXPECT_FALSE(workFolderExists());
        EXPECT_TRUE(model.controllers.empty());
        EXPECT_TRUE(model.plans.isEmpty());
        EXPECT_FALSE(progress.shown);
        EXPECT_EQ(readFile(path(name)), bytes);
        EXPECT_NE(project->FileName, path(name));
    }
    EXPECT_FALSE(QFileInfo::exists(path("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(program + "evil.txt"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/nodi-project-evil.txt"));
    EXPECT_TRUE(filesIn(outside).isEmpty());

    // The program goes on: the good project still opens.
    QString error;
    ASSERT_TRUE(project->Open(good, &error)) << error.toStdString();
    EXPECT_EQ(readFile(good), goodBytes);
}

// A project archive of a few megabytes that holds gigabytes (an entry of zeros that declares its
// size, or one whose headers declare a kilobyte) is refused with a message that says why; the
// working folder goes, and nothing like the gigabytes was written (every file of this process
// is limited to 64 MB meanwhile, so a write of them would fail as a write instead).
TEST_F(Project, AnArchiveThatWouldFillTheDiskIsRefused)
{
    const QString good = path("good.ndp");
    makeProject(good);
    // The project's own files, and one entry more.
    std::vector<handzip::Entry> entries;
    QDirIterator it(TProject::WorkFolder(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        entries.push_back(handzip::deflated(
            CodePage::encode(QDir(TProject::WorkFolder()).relativeFilePath(file)), readFile(file)));
    }
    project->Close();
    handzip::Entry liar = handzip::zeros("Plans/liar.bmp", 256 * 1024 * 1024);
    liar.size = 1024;
    const struct
    {
        const char* file;
        handzip::Entry extra;
        const char* says;
    } cases[] = {
        {"zeros.ndp", handzip::zeros("Plans/zeros.bmp", 0xFFFFFFFE),
         "не распакован: его записи занимают 4,0 ГБ, а "},
        {"liar.ndp", liar,
         "не распакован: запись \"Plans/liar.bmp\" занимает больше, чем указано в архиве"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(c.file);
        std::vector<handzip::Entry> all = entries;
        all.push_back(c.extra);
        ASSERT_TRUE(handzip::write(file, all));
        ASSERT_LT(QFileInfo(file).size(), 8 * 1024 * 1024);
        prompts.clear();
        QString error;
        {
            testsupport::ScopedFileSizeLimit limit(64 * 1024 * 1024);
            EXPECT_FALSE(project->Open(file, &error));
        }
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Невозможно открыть проект: Архив \"%1\" ").arg(file) +
                             QString::fromUtf8(c.says)))
            << error.toStdString();
        EXPECT_TRUE(prompts.records.isEmpty());
        EXPECT_FALSE(project->Opened());
        EXPECT_FALSE(workFolderExists());
        EXPECT_TRUE(model.controllers.empty());
    }
    QString error;
    ASSERT_TRUE(project->Open(good, &error)) << error.toStdString();
}

TEST_F(Project, CrashRecoveryReadsALeftWorkingFolder)
{
    makeProject(path("a.ndp"));
    const FileModel saved = model;
    const auto before = snapshot(TProject::WorkFolder());

    // The next run of the program finds the folder and rebuilds the model from it; the archive
    // the crashed run may have left goes.
    writeFile(TProject::TempArchive(), "left by the crash");
    {
        FileModel model2;
        FakeProgress progress2;
        TProject next(model2, progress2, questions);
        QString error;
        ASSERT_TRUE(next.ReadProjectIni(100, &error)) << error.toStdString();
        EXPECT_TRUE(next.Opened());
        EXPECT_TRUE(next.Problems().isEmpty());
        EXPECT_EQ(model2.controllers, saved.controllers);
        EXPECT_EQ(model2.plans, saved.plans);
        EXPECT_EQ(model2.messages, saved.messages);
        EXPECT_EQ(model2.name, saved.name);
        EXPECT_EQ(progress2.Maximum(), 100);
        EXPECT_FALSE(progress2.shown);
        EXPECT_EQ(snapshot(TProject::WorkFolder()), before);
        EXPECT_FALSE(QFileInfo::exists(TProject::TempArchive()));

        // A node deleted since the last save: what is there is recovered, the rest listed.
        QFile::remove(FileModel::branchPath(saved.controllers[0].folder) +
                      saved.controllers[0].files[0]);
        model2.EmptyModel();
        ASSERT_TRUE(next.ReadProjectIni(100, &error)) << error.toStdString();
        EXPECT_EQ(next.Problems().size(), 1);
        EXPECT_EQ(model2.controllers.size(), 2u);

        // Without an index the recovery fails and leaves no model.
        QFile::remove(TProject::ProjectIniFile());
        EXPECT_FALSE(next.ReadProjectIni(100, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(model2.controllers.empty());
        EXPECT_FALSE(progress2.shown);
    }
    // The project that ends deletes the working folder.
    EXPECT_FALSE(workFolderExists());
}

// Whether every file of the archive asks for a password, and unpacks with the one given (empty:
// none is asked).
::testing::AssertionResult protectedBy(const QString& archive, const QString& password,
                                       const QString& out)
{
    ZipArchive zip;
    zip.setBaseFolder(out);
    int asked = 0;
    zip.setPasswordHandler([&](QString* answer) {
        if (password.isEmpty() || asked++ > 0)
            return false;
        *answer = password;
        return true;
    });
    if (!zip.open(archive) || !zip.extractAll())
        return ::testing::AssertionFailure() << zip.errorString().toStdString();
    if ((asked > 0) != !password.isEmpty())
        return ::testing::AssertionFailure() << (asked ? "a password was asked" : "none asked");
    return ::testing::AssertionSuccess();
}

// A protected project's password is never written into its working folder: the folder holds
// only a mark that there is one, and an archive saved holds no mark. Taken up after a crash, the
// project knows it was protected, and its first save does not write the archive open without a
// word: it asks for the password first. The answer protects that save (empty: the user chose none);
// a cancel writes nothing and reports nothing; a password set before the save is the answer.
TEST_F(Project, ARecoveredProtectedProjectAsksForItsPasswordBeforeItsFirstSave)
{
    const QString password = QStringLiteral("пароль s3cret");
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    model.addController({"[Main]\nName=Пульт\n"});
    project->SetPassword(password);
    const QString original = path("защищённый.ndp");
    ASSERT_TRUE(project->Save(original, &error)) << error.toStdString();
    EXPECT_TRUE(protectedBy(original, password, path("original")));
    EXPECT_FALSE(QFileInfo::exists(path("original/") + ProtectedMarkName));
    project->Close();
    questions.answers = {password};
    ASSERT_TRUE(project->Open(original, &error)) << error.toStdString();
    const auto folder = snapshot(TProject::WorkFolder());
    EXPECT_TRUE(folder.contains(ProtectedMarkName));
    for (auto it = folder.cbegin(); it != folder.cend(); ++it)
        for (const QByteArray& form : {CodePage::encode(password), password.toUtf8()})
            EXPECT_FALSE(it.value().contains(form)) << it.key().toStdString();
    // The crash: the folder as the open left it.
    const QString crashed = path("crashed");
    ASSERT_TRUE(testsupport::copyTree(TProject::WorkFolder(), crashed));
    project->Close();

    const struct
    {
        const char* name;
        QString setBefore; // null: nothing set before the save
        std::deque<QString> answers;
        bool saved;
        QString protectedWith;
    } cases[] = {
        {"a new password", QString(), {QStringLiteral("новый")}, true, QStringLiteral("новый")},
        {"none, as the user chose", QString(), {QStringLiteral("")}, true, QString()},
        {"cancelled", QString(), {QString()}, false, QString()},
        {"set before the save", QStringLiteral("заранее"), {}, true, QStringLiteral("заранее")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::copyTree(crashed, TProject::WorkFolder()));
        FileModel model2;
        FakeProgress progress2;
        FakeQuestions questions2;
        questions2.newPasswords = c.answers;
        TProject next(model2, progress2, questions2);
        ASSERT_TRUE(next.ReadProjectIni(100, &error)) << error.toStdString();
        EXPECT_TRUE(next.Password().isEmpty());
        EXPECT_TRUE(next.PasswordLost());
        if (!c.setBefore.isNull())
            next.SetPassword(c.setBefore);
        const QString target = path(QStringLiteral("восстановленный %1.ndp").arg(++n));
        error = QStringLiteral("not set");
        EXPECT_EQ(next.Save(target, &error), c.saved);
        EXPECT_EQ(questions2.newPasswordReasons,
                  c.setBefore.isNull()
                      ? QStringList{"Восстановленный проект был защищён паролем, а пароль после "
                                    "сбоя не сохраняется. Задайте пароль для сохранения проекта."}
                      : QStringList());
        if (!c.saved) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_TRUE(next.PasswordLost());
            continue;
        }
        EXPECT_FALSE(next.PasswordLost());
        EXPECT_TRUE(protectedBy(target, c.protectedWith, path(QStringLiteral("out %1").arg(n))));
        // The mark follows the password the user gave.
        EXPECT_EQ(QFileInfo::exists(TProject::WorkFolder() + ProtectedMarkName),
                  !c.protectedWith.isEmpty());
    }
}

// A save that fails anywhere leaves the old project file whole and tells the user; the open
// project stays as it was and a later save succeeds.
TEST_F(Project, FailedSavesLeaveTheOldFileWhole)
{
    const QString target = path("old.ndp");
    makeProject(target);
    const QByteArray old = readFile(target);
    ASSERT_GT(old.size(), 8000);
    model.addController({"[Main]\nName=Новый пульт\n"});
    QDir().mkpath(path("folder.ndp"));
    writeFile(path("folder.ndp/inside.txt"), "kept");
    // Another copy's program folders: one with its working folder, one with the program alone.
    QDir().mkpath(path("other/tmpprjct"));
    QDir().mkpath(path("beside"));
    writeFile(path("beside/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
              "program");

    struct Case
    {
        const char* name;
        QString target;
        std::function<void()> arrange;
        std::function<void()> restore;
    };
    std::unique_ptr<testsupport::ScopedFileSizeLimit> limit;
    const Case cases[] = {
        {"disk full while packing", target,
         // The index files fit; the archive does not.
         [&] { limit = std::make_unique<testsupport::ScopedFileSizeLimit>(old.size() / 2); },
         [&] { limit.reset(); }},
        {"a folder where the file should be", path("folder.ndp"), [] {}, [] {}},
        {"a branch index that cannot be written", target, [&] { model.failStructure = true; },
         [&] { model.failStructure = false; }},
        // The project file is code page 1251: a letter it cannot hold is never written as "?".
        {"a name the project file cannot hold", target, [&] { model.name += QStringLiteral("☃"); },
         [&] { model.name.chop(1); }},
        {"the program's own temp.zip", TProject::TempArchive(), [] {}, [] {}},
        {"a file inside the working folder", TProject::WorkFolder() + "Plans/x.ndp", [] {}, [] {}},
        // Another copy deletes these unread when it next starts, opens or closes.
        {"another copy's temp.zip beside its working folder", path("other/temp.zip"), [] {}, [] {}},
        {"another copy's temp.zip beside the program", path("beside/temp.zip"), [] {}, [] {}},
        {"a file inside another copy's working folder", path("other/tmpprjct/x.ndp"), [] {}, [] {}},
        // The names the running designer keeps for itself and removes when it ends, wherever
        // the file would go.
        {"the program's lock", path("run.tmp"), [] {}, [] {}},
        {"the configurator beside the program", Paths::programFolder() + "NK.exe", [] {}, [] {}},
        {"the journal reader's name elsewhere", path("NL.exe"), [] {}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        c.arrange();
        QString error;
        const bool saved = project->Save(c.target, &error);
        c.restore();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(prompts.records.isEmpty());
        EXPECT_TRUE(error.startsWith("Проект не сохранён: ")) << error.toStdString();
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(filesIn(dir()).join('|'),
                  QStringList({"beside", "folder.ndp", "old.ndp", "other", "program"}).join('|'));
        EXPECT_EQ(filesIn(path("folder.ndp")), QStringList{"inside.txt"});
        EXPECT_EQ(filesIn(path("other")), QStringList{"tmpprjct"});
        EXPECT_TRUE(filesIn(path("other/tmpprjct")).isEmpty());
        EXPECT_EQ(filesIn(path("beside")).size(), 1);
        EXPECT_FALSE(QFileInfo::exists(TProject::TempArchive()));
        EXPECT_FALSE(QFileInfo::exists(TProject::WorkFolder() + "Plans/x.ndp"));
        EXPECT_EQ(project->FileName, target);
        EXPECT_TRUE(project->Opened());
        EXPECT_FALSE(progress.shown);
    }
    QString error;
    // The name alone is no one's: a temp.zip in a folder of projects is saved, also beside a
    // folder named as the program.
    ASSERT_TRUE(project->Save(path("temp.zip"), &error)) << error.toStdString();
    QDir().mkpath(path("named/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ASSERT_TRUE(project->Save(path("named/temp.zip"), &error)) << error.toStdString();
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    project->Close();
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_EQ(model.controllers.size(), 3u);
}

// Another program (a second designer on the same project) may write the project's file between
// this project's open or save and its next save. Writing over it then asks first; No keeps the
// other program's file and is no failure. A file that holds what this project last read or wrote
// is saved without a question, however its time was touched, and so is a file that is gone.
TEST_F(Project, ASaveOverAFileAnotherProgramWroteAsksFirst)
{
    const QString target = path("общий.ndp");
    const QString question = "Файл \"" + target +
                             "\" изменён другой программой. Записать проект поверх него? "
                             "Изменения, сделанные другой программой, будут потеряны.";
    makeProject(target);
    ASSERT_FALSE(HasFailure());
    const QByteArray ours = readFile(target);
    // What the other designer saved: another project of the same size, and a longer one.
    QByteArray sameSize = ours;
    sameSize[sameSize.size() / 2] = char(sameSize[sameSize.size() / 2] ^ 0x5A);
    const QByteArray longer = ours + "PK";
    const auto rewrite = [&](const QByteArray& bytes) { ASSERT_TRUE(writeFile(target, bytes)); };
    struct Case
    {
        const char* name;
        // How the file is left after this project's save or open.
        std::function<void()> change;
        bool asked;
    };
    const Case cases[] = {
        {"written by this project's own save", [] {}, false},
        {"the same bytes written again, an hour later",
         [&] {
             rewrite(readFile(target));
             ASSERT_TRUE(testsupport::touchAnHourLater(target));
         },
         false},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(target)); }, false},
        {"other bytes of the same size", [&] { rewrite(sameSize); }, true},
        {"a longer file", [&] { rewrite(longer); }, true},
        {"another file renamed over it",
         [&] {
             ASSERT_TRUE(writeFile(path("другой.ndp"), longer));
             ASSERT_TRUE(QFile::remove(target));
             ASSERT_TRUE(QFile::rename(path("другой.ndp"), target));
         },
         true},
    };
    // Each case after a save of this project, and after an open of the file.
    for (const bool opened : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (opened ? ", after an open" : ", after a save"));
            QString error;
            if (opened) {
                project->Close();
                ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
            } else {
                ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
            }
            c.change();
            const QByteArray theirs = readFile(target);
            // No keeps their file; the project stays open on it, unsaved.
            prompts.clear();
            prompts.confirmAnswers = {false};
            error = QStringLiteral("x");
            const bool saved = project->Save(target, &error);
            EXPECT_EQ(prompts.texts("confirm"), c.asked ? QStringList{question} : QStringList());
            EXPECT_TRUE(prompts.texts("error").isEmpty());
            EXPECT_EQ(saved, !c.asked);
            if (c.asked) {
                EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                EXPECT_TRUE(readFile(target) == theirs);
                // Asked again at the next save: their file is still not this project's.
                prompts.clear();
                prompts.confirmAnswers = {true};
                ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
                EXPECT_EQ(prompts.texts("confirm"), QStringList{question});
                EXPECT_FALSE(readFile(target) == theirs);
            }
            EXPECT_EQ(project->FileName, target);
            EXPECT_TRUE(project->Opened());
            EXPECT_FALSE(progress.shown);
            // Nothing is left beside the file.
            EXPECT_EQ(filesIn(dir()), QStringList({"program", QFileInfo(target).fileName()}));
            // Now the file is this project's again: no question.
            prompts.clear();
            ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
            EXPECT_TRUE(prompts.records.isEmpty());
        }

    // Another file was chosen in the save dialog, which asks about one already there.
    rewrite(longer);
    const QString other = path("другой.ndp");
    ASSERT_TRUE(writeFile(other, "a file of someone else"));
    prompts.clear();
    QString error;
    ASSERT_TRUE(project->Save(other, &error)) << error.toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_EQ(project->FileName, other);
    EXPECT_EQ(readFile(target), longer);
}

TEST_F(Project, MissingOrDamagedTemplatesGiveAClearError)
{
    const QString templates = TProject::TemplatesArchive();
    const QByteArray demo = readFile(templates);
    // A valid archive without the catalogue.
    const QString other = path("other");
    QDir().mkpath(other + "/Templates");
    writeFile(other + "/Templates/readme.txt", "no catalogue");
    ASSERT_EQ(run("zip", {"-q", "-r", path("other.zip"), "."}, other), 0);

    const struct
    {
        const char* name;
        QByteArray bytes; // empty: no file
    } cases[] = {
        {"missing", {}},
        {"not an archive", QByteArray(1000, 'z')},
        {"truncated", demo.left(demo.size() / 3)},
        {"without a catalogue", readFile(path("other.zip"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        QFile::remove(templates);
        if (!c.bytes.isEmpty())
            writeFile(templates, c.bytes);
        QString error;
        EXPECT_FALSE(project->New(&error));
        EXPECT_FALSE(project->Opened());
        EXPECT_FALSE(workFolderExists());
        EXPECT_FALSE(progress.shown);
        EXPECT_TRUE(prompts.records.isEmpty());
        EXPECT_TRUE(error.startsWith("Невозможно создать проект: ")) << error.toStdString();
    }
    // The program stays usable: with the installation archive back a new project starts.
    writeFile(templates, demo);
    QString error;
    EXPECT_TRUE(project->New(&error)) << error.toStdString();
}

// The working folder of a new or an opened project appears only whole: it is not there while the
// archive is unpacked (a crash then leaves nothing that the next start offers to recover), and
// when it appears it holds the index. What a crash in the middle of an earlier unpack left is
// cleared by the next new project or open, and the folder is as it always was.
TEST_F(Project, TheWorkingFolderAppearsOnlyWhole)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    const auto fresh = snapshot(TProject::WorkFolder());
    project->Close();
    const QString good = path("good.ndp");
    makeProject(good);
    const auto opened = snapshot(TProject::WorkFolder());
    project->Close();

    // Whether the index is there whenever the catalogue is read from the working folder.
    struct WatchingModel : FileModel
    {
        bool LoadTemplates(QString* error) override
        {
            indexThere = indexThere && QFileInfo::exists(TProject::ProjectIniFile());
            return FileModel::LoadTemplates(error);
        }
        bool indexThere = true;
    };
    WatchingModel watched;
    FakeProgress watchedProgress;
    TProject other(watched, watchedProgress, questions);
    // The steps of the unpack, and those at which the working folder was there.
    int steps = 0;
    int stepsWithWorkFolder = 0;
    QObject::connect(&watchedProgress, &TProgressState::PositionChanged, [&] {
        const TInnerOperation operation = watchedProgress.operations.back();
        if (!watchedProgress.Running() ||
            (operation != TInnerOperation::NewProject && operation != TInnerOperation::OpenProject))
            return;
        ++steps;
        if (QFileInfo::exists(TProject::WorkFolder()))
            ++stepsWithWorkFolder;
    });

    const struct
    {
        const char* label;
        std::function<bool(QString*)> run;
        QMap<QString, QByteArray> result;
    } cases[] = {
        {"new", [&](QString* e) { return other.New(e); }, fresh},
        {"open", [&](QString* e) { return other.Open(good, e); }, opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString staging = TProject::StagingFolder();
        ASSERT_TRUE(QDir().mkpath(staging + "Templates"));
        ASSERT_TRUE(writeFile(staging + "Templates/templates.ini", "cut short"));
        ASSERT_TRUE(writeFile(staging + "stray.bin", "left by the crash"));
        steps = stepsWithWorkFolder = 0;
        watched.indexThere = true;
        ASSERT_TRUE(c.run(&error)) << error.toStdString();
        EXPECT_GT(steps, 0);
        EXPECT_EQ(stepsWithWorkFolder, 0);
        EXPECT_TRUE(watched.indexThere);
        EXPECT_EQ(snapshot(TProject::WorkFolder()), c.result);
        EXPECT_FALSE(QFileInfo::exists(staging));
        other.Close();
        EXPECT_FALSE(workFolderExists());
    }
}

// The project over the designer's own model objects, from the demo installation: a tree of
// nodes, a plan with placed nodes and alarm texts with a sound survive save, close and open.
class ProjectWithModel : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        program = path(QStringLiteral("program/"));
        ASSERT_TRUE(useDemoProgramFolder(program));
        resLib = std::make_unique<TResLib>();
        network = std::make_unique<TNetwork>();
        plans.FollowNodes(network->Events());
        model = std::make_unique<TProjectModel>(classes, *resLib, *network, plans, messages);
        project = std::make_unique<TProject>(*model, progress, questions);
    }
    void TearDown() override
    {
        project.reset();
        network.reset();
        Paths::setProgramFolder(QString());
    }

    TAddrNode* add(int classIndex, quint8 address, TAddrNode* parent, const QString& name)
    {
        return addCatalogueNode(classes, network.get(), classIndex, address, parent, name);
    }

    // "Пост 1" with "БУ 1" holding "Холл" and "Коридор"; "Пост 2" with "БУ 3" holding "Склад",
    // and "БУ 4".
    struct SmallTree
    {
        TAddrNode *c1, *b1, *d1, *c2, *b3;
    };
    SmallTree addSmallTree()
    {
        SmallTree t;
        t.c1 = add(0, 1, nullptr, QStringLiteral("Пост 1"));
        t.b1 = add(1, 1, t.c1, QStringLiteral("БУ 1"));
        t.d1 = add(2, 5, t.b1, QStringLiteral("Холл"));
        add(2, 6, t.b1, QStringLiteral("Коридор"));
        t.c2 = add(0, 2, nullptr, QStringLiteral("Пост 2"));
        t.b3 = add(1, 1, t.c2, QStringLiteral("БУ 3"));
        add(2, 7, t.b3, QStringLiteral("Склад"));
        add(1, 2, t.c2, QStringLiteral("БУ 4"));
        return t;
    }

    // The tree as text: class, name, address and file of each node, indented by level.
    static QString describe(const TAddrNodeContainer& container)
    {
        QString out;
        for (int i = 0; i < container.Count(); ++i) {
            const TAddrNode* node = container.Item(i);
            out += QString(node->Level() * 2, QLatin1Char(' ')) + node->ClassName() + ' ' +
                   node->Name() + " @" + QString::number(node->Address()) + ' ' +
                   node->FolderName() + QFileInfo(node->NodeFilePath()).fileName() + '\n';
            if (auto* parent = dynamic_cast<const TParentAddrNode*>(node))
                out += describe(*parent->Children());
        }
        return out;
    }

    QString plansText() const
    {
        QString out;
        for (int i = 0; i < plans.Count(); ++i) {
            const TPlan* plan = plans.Item(i);
            out += plan->Name + '|' + plan->Description + '|' + plan->Image() + '|' +
                   plan->FileName() + '\n';
            for (int j = 0; j < plan->Count(); ++j)
                out += QStringLiteral("  %1,%2 %3\n")
                           .arg(plan->Item(j)->X)
                           .arg(plan->Item(j)->Y)
                           .arg(plan->Item(j)->Node ? plan->Item(j)->Node->Name() : "-");
        }
        return out;
    }

    QString program;
    TNodesClasses classes;
    std::unique_ptr<TResLib> resLib;
    std::unique_ptr<TNetwork> network;
    TPlansList plans;
    TMessagesList messages;
    std::unique_ptr<TProjectModel> model;
    FakeProgress progress;
    FakeQuestions questions;
    ScriptedPrompts prompts;
    ScopedPrompts scopedPrompts{&prompts};
    std::unique_ptr<TProject> project;
};

TEST_F(ProjectWithModel, TreePlansAndMessagesSurviveSaveCloseAndOpen)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    ASSERT_GT(classes.ClassTypes(0)->Count(), 0);
    network->SetName(QStringLiteral("Сеть здания"));
    TAddrNode* c1 = add(0, 1, nullptr, QStringLiteral("Пост 1"));
    TAddrNode* b1 = add(1, 1, c1, QStringLiteral("БУ 1"));
    TAddrNode* d1 = add(2, 5, b1, QStringLiteral("Холл"));
    add(2, 6, b1, QStringLiteral("Коридор"));
    add(1, 2, c1, QStringLiteral("БУ 2"));
    TAddrNode* c2 = add(0, 2, nullptr, QStringLiteral("Пост 2"));
    add(1, 1, c2, QStringLiteral("БУ 3"));
    ASSERT_FALSE(HasFailure());

    std::unique_ptr<TPlan> plan = TPlan::Create(QStringLiteral("Этаж 1"), QStringLiteral("Восток"),
                                                testsupport::dataFile("pictures/plan.bmp"), &error);
    ASSERT_NE(plan, nullptr) << error.toStdString();
    plan->Insert(std::make_unique<TPlanObject>(d1, 120, 80));
    plan->Insert(std::make_unique<TPlanObject>(c2, 10, 20));
    plans.Insert(std::move(plan));

    messages.Item(0)->Text = QStringLiteral("Пожар!\nПокиньте здание");
    ASSERT_TRUE(testsupport::writeFile(path("alarm.wav"), "RIFF sound"));
    ASSERT_TRUE(messages.Item(0)->SetSoundFile(path("alarm.wav"), &error)) << error.toStdString();
    messages.Item(2)->Text = QStringLiteral("Неисправность");

    const QString target = path("здание.ndp");
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    const QString tree = describe(*network);
    const QString planText = plansText();
    const QString sound = messages.Item(0)->SoundFile();
    const auto files = snapshot(TProject::WorkFolder());

    project->Close();
    EXPECT_EQ(network->Count(), 0);
    EXPECT_EQ(plans.Count(), 0);
    EXPECT_FALSE(messages.Item(0)->HasSound());
    EXPECT_FALSE(QFileInfo::exists(TProject::WorkFolder()));
    messages.Item(0)->Text.clear();

    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_TRUE(project->Problems().isEmpty()) << project->Problems().join('\n').toStdString();
    EXPECT_EQ(network->Name(), QStringLiteral("Сеть здания"));
    EXPECT_EQ(describe(*network), tree);
    EXPECT_EQ(plansText(), planText);
    EXPECT_EQ(messages.Item(0)->Text, QStringLiteral("Пожар!\nПокиньте здание"));
    EXPECT_EQ(messages.Item(0)->SoundFile(), sound);
    EXPECT_EQ(messages.Item(2)->Text, QStringLiteral("Неисправность"));
    EXPECT_TRUE(messages.Item(1)->Text.isEmpty());
    EXPECT_EQ(snapshot(TProject::WorkFolder()), files);
    EXPECT_FALSE(progress.shown);
}

// A node deleted, the program ended without saving (its file is gone, "structure.ini" still
// names it), the working folder recovered and saved: the project opens again, without the node,
// and the lost entry is reported by the recovery alone.
TEST_F(ProjectWithModel, DeleteCrashRecoverSaveLeavesAProjectThatOpens)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    const auto [c1, b1, d1, c2, b3] = addSmallTree();
    ASSERT_FALSE(HasFailure());
    const QString target = path("здание.ndp");
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();

    // Deleted in a window: the node files go at once.
    const QString d1File = QFileInfo(d1->NodeFilePath()).fileName();
    const QString b3File = QFileInfo(b3->NodeFilePath()).fileName();
    dynamic_cast<TParentAddrNode*>(b1)->Children()->Remove(d1);
    dynamic_cast<TParentAddrNode*>(c2)->Children()->Remove(b3);
    const QString tree = describe(*network);

    // The crash: the working folder stays as it is, the model is lost.
    const QString left = path("left");
    ASSERT_EQ(run("cp", {"-a", TProject::WorkFolder(), left}, dir()), 0);
    project->Close();
    ASSERT_EQ(run("cp", {"-a", left, TProject::WorkFolder().chopped(1)}, dir()), 0);

    ASSERT_TRUE(project->ReadProjectIni(100, &error)) << error.toStdString();
    EXPECT_EQ(describe(*network), tree);
    const QString problems = project->Problems().join('\n');
    EXPECT_EQ(project->Problems().size(), 2) << problems.toStdString();
    for (const QString& file : {d1File, b3File})
        EXPECT_TRUE(problems.contains(file)) << problems.toStdString();
    EXPECT_FALSE(project->OpenedWithProblems());

    prompts.clear();
    ASSERT_TRUE(project->Save(target, &error)) << error.toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());
    const auto saved = snapshot(TProject::WorkFolder());
    project->Close();
    ASSERT_TRUE(project->Open(target, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(project->Problems().isEmpty()) << project->Problems().join('\n').toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_FALSE(project->OpenedWithProblems());
    EXPECT_EQ(describe(*network), tree);
    EXPECT_EQ(snapshot(TProject::WorkFolder()), saved);
}

// A project never saved, its working folder left by a crash: the index is written shortly after
// the model is said to have changed, so the folder reads back whole, the tree with every node
// under its parent, the plan with its placements and the alarm texts. Until a project has
// taken such a folder up, closing or ending it leaves the folder alone; a folder that is not
// recovered can be set aside under a name of its own, whole.
TEST_F(ProjectWithModel, AProjectNeverSavedIsRecoveredFromTheFolderACrashLeaves)
{
    QString error;
    // Nothing open: nothing to write.
    ASSERT_TRUE(project->WriteIndex(&error));
    EXPECT_FALSE(QFileInfo::exists(TProject::ProjectIniFile()));
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    // Even an empty new project reads back.
    EXPECT_TRUE(QFileInfo::exists(TProject::ProjectIniFile()));

    const SmallTree t = addSmallTree();
    ASSERT_FALSE(HasFailure());
    std::unique_ptr<TPlan> plan = TPlan::Create(QStringLiteral("Этаж 1"), QStringLiteral("Восток"),
                                                testsupport::dataFile("pictures/plan.bmp"), &error);
    ASSERT_NE(plan, nullptr) << error.toStdString();
    plan->Insert(std::make_unique<TPlanObject>(t.d1, 120, 80));
    plan->Insert(std::make_unique<TPlanObject>(t.b3, 10, 20));
    plans.Insert(std::move(plan));
    messages.Item(0)->Text = QStringLiteral("Покиньте здание");
    project->ModelChanged();
    const QString tree = describe(*network);
    const QString planText = plansText();
    ASSERT_FALSE(tree.isEmpty());

    // The index follows within moments, in the event loop.
    QElapsedTimer waited;
    waited.start();
    const auto indexed = [] {
        return IniFile(TProject::ProjectIniFile()).valueExists("Plans", "Plan_1");
    };
    while (!indexed() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(indexed());

    // The crash: the folder stays as it is, the model is lost.
    const QString left = path("left");
    ASSERT_EQ(run("cp", {"-a", TProject::WorkFolder(), left}, dir()), 0);
    project->Close();
    messages.Item(0)->Text.clear();
    const auto putBack = [&] {
        QDir(TProject::WorkFolder()).removeRecursively();
        ASSERT_EQ(run("cp", {"-a", left, TProject::WorkFolder().chopped(1)}, dir()), 0);
    };
    putBack();

    // A project that never took the folder up leaves it, however it ends.
    {
        TProject other(*model, progress, questions);
        other.Close();
    }
    ASSERT_TRUE(QFileInfo(TProject::ProjectIniFile()).isFile());

    ASSERT_TRUE(project->ReadProjectIni(100, &error)) << error.toStdString();
    EXPECT_TRUE(project->Problems().isEmpty()) << project->Problems().join('\n').toStdString();
    EXPECT_EQ(describe(*network), tree);
    EXPECT_EQ(plansText(), planText);
    EXPECT_EQ(messages.Item(0)->Text, QStringLiteral("Покиньте здание"));
    // Taken up, it is the project's: closing deletes it.
    project->Close();
    EXPECT_FALSE(QFileInfo::exists(TProject::WorkFolder()));

    // Not recovered: set aside beside the program, whole, under a name of its own.
    putBack();
    const auto files = snapshot(TProject::WorkFolder());
    const QString aside = project->SetWorkFolderAside(&error);
    ASSERT_FALSE(aside.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(aside).absolutePath() + '/', program);
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("Невосстановленный проект ")))
        << aside.toStdString();
    EXPECT_FALSE(QFileInfo::exists(TProject::WorkFolder()));
    EXPECT_EQ(snapshot(aside + '/'), files);
    // A second one gets a name of its own.
    putBack();
    const QString second = project->SetWorkFolderAside(&error);
    ASSERT_FALSE(second.isEmpty()) << error.toStdString();
    EXPECT_NE(second, aside);
    EXPECT_EQ(snapshot(second + '/'), files);
}

// A sound replaced or removed while the alarm message dialog is open: until the index names the new
// copy, the copy it names stays, so a crash at any moment restores the class with one of them.
TEST_F(ProjectWithModel, AReplacedSoundStaysUntilTheIndexNamesItsSuccessor)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    ASSERT_TRUE(testsupport::writeFile(path("old.wav"), "RIFF old"));
    ASSERT_TRUE(testsupport::writeFile(path("new.wav"), "RIFF new"));
    TEventMessage* fire = messages.Item(0);
    TEventMessage* failure = messages.Item(2);
    ASSERT_TRUE(fire->SetSoundFile(path("old.wav"), &error)) << error.toStdString();
    ASSERT_TRUE(failure->SetSoundFile(path("old.wav"), &error)) << error.toStdString();
    ASSERT_TRUE(project->WriteIndex(&error)) << error.toStdString();
    const QString firstFire = fire->SoundFile();
    const QString firstFailure = failure->SoundFile();

    ASSERT_TRUE(fire->SetSoundFile(path("new.wav"), &error)) << error.toStdString();
    failure->RemoveSound();
    // The crash comes now: the index on disk names the copies it had, and they are there.
    const auto named = [](const QString& key) {
        return IniFile(TProject::ProjectIniFile()).readString(QStringLiteral("Sounds"), key);
    };
    EXPECT_EQ(named(QStringLiteral("Fire")), firstFire);
    EXPECT_EQ(named(QStringLiteral("Failure")), firstFailure);
    EXPECT_EQ(testsupport::readFile(TEventMessage::SoundsFolder() + firstFire), "RIFF old");
    EXPECT_TRUE(QFileInfo::exists(TEventMessage::SoundsFolder() + firstFailure));

    // Once the index names the new state, the copies nothing names go, and a save packs none.
    ASSERT_TRUE(project->WriteIndex(&error)) << error.toStdString();
    EXPECT_EQ(named(QStringLiteral("Fire")), fire->SoundFile());
    EXPECT_EQ(named(QStringLiteral("Failure")), QString());
    EXPECT_EQ(QDir(TEventMessage::SoundsFolder()).entryList(QDir::Files),
              QStringList{fire->SoundFile()});
    EXPECT_EQ(testsupport::readFile(fire->SoundPath()), "RIFF new");
}

// An archive in which a node file is missing opens with what it holds, in one message that names
// the entry; the file it came from is written over only when the user says so.
TEST_F(ProjectWithModel, AnArchiveMissingANodeFileOpensWithTheRestAndIsKeptUntilTheUserChooses)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    TAddrNode* d1 = addSmallTree().d1;
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(project->Save(path("целый.ndp"), &error)) << error.toStdString();
    // The archive as another program might have left it: one node file missing.
    const QString d1File = QFileInfo(d1->NodeFilePath()).fileName();
    ASSERT_TRUE(QFile::remove(d1->NodeFilePath()));
    const QString damaged = path("повреждён.ndp");
    ASSERT_EQ(run("zip", {"-q", "-r", damaged, "."}, TProject::WorkFolder()), 0);
    project->Close();
    const QByteArray original = readFile(damaged);

    auto open = [&] {
        project->Close();
        prompts.clear();
        error.clear();
        ASSERT_TRUE(project->Open(damaged, &error)) << error.toStdString();
        EXPECT_TRUE(project->Opened());
        EXPECT_TRUE(project->OpenedWithProblems());
        EXPECT_EQ(project->FileName, damaged);
        // The one message for the user comes back with the open; the project shows nothing.
        EXPECT_TRUE(prompts.records.isEmpty());
        EXPECT_TRUE(error.contains(d1File)) << error.toStdString();
        EXPECT_EQ(project->Problems().size(), 1);
        EXPECT_FALSE(progress.shown);
    };
    open();
    ASSERT_FALSE(HasFailure());
    QStringList names;
    for (int i = 0; i < network->Count(); ++i)
        names << network->Item(i)->Name();
    EXPECT_EQ(names, (QStringList{"Пост 1", "Пост 2"}));
    auto* bus = dynamic_cast<TParentAddrNode*>(
        dynamic_cast<TParentAddrNode*>(network->Item(0))->Children()->Item(0));
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(bus->Children()->Count(), 1);
    EXPECT_EQ(bus->Children()->Item(0)->Name(), QStringLiteral("Коридор"));

    // Saving onto the original asks first, under any spelling of its name; No writes nothing.
    QDir().mkpath(path("ссылки"));
    ASSERT_TRUE(QFile::link(dir(), path("ссылки/сюда")));
    for (const QString& same :
         {damaged, path("ссылки/../повреждён.ndp"), path("ссылки/сюда/повреждён.ndp")}) {
        SCOPED_TRACE(same.toStdString());
        prompts.clear();
        prompts.confirmAnswers = {false};
        error = QStringLiteral("x");
        EXPECT_FALSE(project->Save(same, &error));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(prompts.texts("confirm").size(), 1);
        EXPECT_TRUE(prompts.texts("error").isEmpty());
        EXPECT_EQ(readFile(damaged), original);
        EXPECT_TRUE(project->OpenedWithProblems());
        EXPECT_EQ(project->FileName, damaged);
        EXPECT_FALSE(progress.shown);
    }

    // Another file is the user's choice: no question, and the original stays as it was.
    prompts.clear();
    const QString other = path("исправлен.ndp");
    ASSERT_TRUE(project->Save(other, &error)) << error.toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_FALSE(project->OpenedWithProblems());
    EXPECT_EQ(project->FileName, other);
    EXPECT_EQ(readFile(damaged), original);
    // From then on that file is saved as any other.
    ASSERT_TRUE(project->Save(other, &error)) << error.toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());

    // Yes writes over the original, which then opens whole.
    open();
    prompts.clear();
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(project->Save(damaged, &error)) << error.toStdString();
    EXPECT_EQ(prompts.texts("confirm").size(), 1);
    EXPECT_FALSE(project->OpenedWithProblems());
    EXPECT_NE(readFile(damaged), original);
    const QString tree = describe(*network);
    project->Close();
    prompts.clear();
    ASSERT_TRUE(project->Open(damaged, &error)) << error.toStdString();
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_FALSE(project->OpenedWithProblems());
    EXPECT_EQ(describe(*network), tree);
}

// A branch whose controller's own node file cannot be read opens without it, reported. Every
// write of "project.ini" (the index, a save) keeps the branch in its place, so the saved project
// and a recovered working folder report it again rather than losing it; once the file is
// repaired the branch comes back where it stood.
TEST_F(ProjectWithModel, ABranchWhoseControllerFileIsDamagedIsKeptInItsPlaceUntilRepaired)
{
    QString error;
    ASSERT_TRUE(project->New(&error)) << error.toStdString();
    const SmallTree t = addSmallTree();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(project->Save(path("целый.ndp"), &error)) << error.toStdString();
    const QString tree = describe(*network);
    const QStringList folders = {t.c1->FolderName(), t.c2->FolderName()};
    const QString c1File = QFileInfo(t.c1->NodeFilePath()).fileName();
    const QString c1Path = TProject::WorkFolder() + folders[0].chopped(1) + '/' + c1File;
    const QByteArray c1Content = readFile(c1Path);
    // The first controller's file, damaged: the branch folder and the rest stay as they were.
    ASSERT_TRUE(writeFile(c1Path, "garbage"));
    const QString damaged = path("повреждён.ndp");
    ASSERT_EQ(run("zip", {"-q", "-r", damaged, "."}, TProject::WorkFolder()), 0);
    project->Close();

    const QStringList problems = {
        QStringLiteral("[Controller] Controller: файл узла \"%1\" не удалось прочитать как узел "
                       "(запись сохраняется)")
            .arg(c1File)};
    const auto controllersInIndex = [] {
        const IniFile ini(TProject::ProjectIniFile());
        QStringList out;
        for (int n = 1; ini.valueExists("Network", QStringLiteral("Controller_%1").arg(n)); ++n)
            out << ini.readString("Network", QStringLiteral("Controller_%1").arg(n));
        return out;
    };
    const auto loadedWithoutTheBranch = [&] {
        EXPECT_EQ(project->Problems(), problems);
        ASSERT_EQ(network->Count(), 1);
        EXPECT_EQ(network->Item(0)->Name(), QStringLiteral("Пост 2"));
    };
    const auto open = [&](const QString& file) {
        project->Close();
        error.clear();
        ASSERT_TRUE(project->Open(file, &error)) << error.toStdString();
        EXPECT_TRUE(project->OpenedWithProblems());
        EXPECT_TRUE(error.contains(QStringLiteral("открыт не полностью"))) << error.toStdString();
        EXPECT_TRUE(error.contains(problems[0])) << error.toStdString();
        loadedWithoutTheBranch();
    };

    open(damaged);
    ASSERT_FALSE(HasFailure());
    // The index the program writes while the project is open keeps the branch: a working
    // folder left by a crash is recovered with the same report.
    ASSERT_TRUE(project->WriteIndex(&error)) << error.toStdString();
    EXPECT_EQ(controllersInIndex(), folders);
    const QString left = path("left");
    ASSERT_EQ(run("cp", {"-a", TProject::WorkFolder(), left}, dir()), 0);
    project->Close();
    ASSERT_EQ(run("cp", {"-a", left, TProject::WorkFolder().chopped(1)}, dir()), 0);
    ASSERT_TRUE(project->ReadProjectIni(100, &error)) << error.toStdString();
    loadedWithoutTheBranch();

    // Saved elsewhere, and saved again from what that save wrote: the branch stays.
    const QString saved = path("сохранён.ndp");
    ASSERT_TRUE(project->Save(saved, &error)) << error.toStdString();
    EXPECT_EQ(controllersInIndex(), folders);
    open(saved);
    ASSERT_FALSE(HasFailure());
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(project->Save(saved, &error)) << error.toStdString();
    EXPECT_EQ(controllersInIndex(), folders);
    open(saved);
    ASSERT_FALSE(HasFailure());

    // Repaired: the whole tree is back, in its order.
    ASSERT_TRUE(writeFile(c1Path, c1Content));
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(project->Save(saved, &error)) << error.toStdString();
    project->Close();
    ASSERT_TRUE(project->Open(saved, &error)) << error.toStdString();
    EXPECT_TRUE(project->Problems().isEmpty()) << project->Problems().join('\n').toStdString();
    EXPECT_FALSE(project->OpenedWithProblems());
    EXPECT_EQ(describe(*network), tree);
}
