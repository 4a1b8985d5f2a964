#include "untProject.h"

#include "IniFile.h"
#include "ModelProgress.h"
#include "Paths.h"
#include "ProgressState.h"
#include "ProjectQuestions.h"
#include "SafeWrite.h"
#include "untWorkFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace nodiplan {

namespace {

const QString kNetwork = QStringLiteral("Network");
const QString kPlans = QStringLiteral("Plans");

// Starts the progress of one operation (the bar empty) and finishes it on every way out.
class ProgressSession
{
public:
    ProgressSession(TProgressState& progress, TInnerOperation operation, int maximum)
        : m_progress(progress)
    {
        m_progress.SetOperation(int(operation));
        m_progress.SetMaximum(maximum);
        m_progress.Start();
    }
    ~ProgressSession() { m_progress.Finish(); }
    ProgressSession(const ProgressSession&) = delete;
    ProgressSession& operator=(const ProgressSession&) = delete;

private:
    TProgressState& m_progress;
};

// Marks an operation of the project as running for its lifetime.
class BusySession
{
public:
    explicit BusySession(int& busy) : m_busy(busy) { ++m_busy; }
    ~BusySession() { --m_busy; }
    BusySession(const BusySession&) = delete;
    BusySession& operator=(const BusySession&) = delete;

private:
    int& m_busy;
};

// The path with its folder part resolved through links, so that two spellings of one file
// compare equal; the file itself need not exist.
QString resolvedPath(const QString& path)
{
    const QFileInfo fi(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : folder + QLatin1Char('/') + fi.fileName();
}

// Whether a save target is the temp.zip of another copy of the program (a folder holding the
// program or a working folder): that copy deletes it unread when it next starts or opens.
bool isOtherProgramsTempArchive(const QString& resolved)
{
    const QFileInfo target(resolved);
    if (target.fileName() != QFileInfo(TProject::TempArchive()).fileName())
        return false;
    const QDir folder = target.absoluteDir();
    return QFileInfo(folder.filePath(QLatin1String(WorkFolderName))).isDir() ||
           QFileInfo(folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName()))
               .isFile();
}

// The working folder (of any copy of the program) that a save target lies in, or "": that
// copy deletes its working folder whole when it closes its project.
QString enclosingWorkFolder(const QString& resolved)
{
    for (QDir folder = QFileInfo(resolved).absoluteDir();;) {
        if (folder.dirName() == QLatin1String(WorkFolderName))
            return folder.path() + QLatin1Char('/');
        if (!folder.cdUp())
            return QString();
    }
}

// A branch folder as "project.ini" names it ("System_<stamp>\"), without its trailing separator.
QString branchFolderName(const QString& value)
{
    QString name = value;
    if (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

// The name of a branch folder must be a single plain name.
bool isBranchFolderName(const QString& value)
{
    return Paths::isPlainName(branchFolderName(value));
}

// A file half written under a temporary name (its final name, a dot and six letters or digits,
// as every safe write of the programs names it) and left by a kill.
bool isHalfWritten(const QString& name, const QRegularExpression& finalName)
{
    static const QRegularExpression suffix(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = suffix.match(name);
    return m.hasMatch() && finalName.match(name.left(m.capturedStart())).hasMatch();
}

// What of the working folder the project does not hold, by path relative to it: the protection
// mark; files half written by the designer's own writes (the index files, node files, and the
// stamp-named copies in "Plans" and "Sounds"); branch folders ("System_...") that "project.ini"
// does not name; and, in a branch folder it names, node files (".ini") that its "structure.ini"
// does not name. Read from the index just written. Anything else (another file or folder, the
// catalogue in "Templates", a branch whose "structure.ini" cannot be read) is kept: a file of
// the user's is never lost for a guess.
QSet<QString> leftovers(const QString& work)
{
    const auto exact = [](const QString& pattern) {
        return QRegularExpression(QStringLiteral("^(%1)$").arg(pattern),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression rootFiles =
        exact(QStringLiteral("project\\.ini|") +
              QRegularExpression::escape(QLatin1String(ProtectedMarkName)));
    static const QRegularExpression nodeFiles = exact(QStringLiteral(".+\\.ini"));
    static const QRegularExpression stampCopies = exact(QStringLiteral("[0-9]+\\.[^.]+"));
    static const QRegularExpression branchFolders = exact(QStringLiteral("System_.*"));

    QSet<QString> out;
    const QDir root(work);
    const auto files = [](const QDir& dir) {
        return dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    };
    if (QFileInfo(root.filePath(QLatin1String(ProtectedMarkName))).isFile())
        out.insert(QLatin1String(ProtectedMarkName));
    for (const QString& name : files(root))
        if (isHalfWritten(name, rootFiles))
            out.insert(name);
    for (const QString& folder : {kPlans, QStringLiteral("Sounds")}) {
        const QDir dir(Paths::resolveNoCase(work, folder));
        for (const QString& name : files(dir))
            if (isHalfWritten(name, stampCopies))
                out.insert(root.relativeFilePath(dir.filePath(name)));
    }

    const IniFile index(root.filePath(QStringLiteral("project.ini")));
    QSet<QString> named;
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("Controller_%1").arg(n);
        if (!index.valueExists(kNetwork, key))
            break;
        named.insert(branchFolderName(index.readString(kNetwork, key)).toLower());
    }
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                                QDir::System | QDir::NoSymLinks)) {
        if (!named.contains(folder.toLower())) {
            if (branchFolders.match(folder).hasMatch())
                out.insert(folder);
            continue;
        }
        const QDir dir(root.filePath(folder));
        const QString structurePath =
            Paths::resolveNoCase(dir.path(), QStringLiteral("structure.ini"));
        IniFile structure;
        if (!QFileInfo(structurePath).isFile() || !structure.load(structurePath))
            continue; // what the branch names is not known: all of it stays
        QSet<QString> nodes{QFileInfo(structurePath).fileName().toLower()};
        for (const QString& section : structure.sections())
            for (const QString& key : structure.sectionKeys(section))
                nodes.insert(structure.readString(section, key).toLower());
        for (const QString& name : files(dir))
            if (isHalfWritten(name, nodeFiles) ||
                (nodeFiles.match(name).hasMatch() && !nodes.contains(name.toLower())))
                out.insert(folder + QLatin1Char('/') + name);
    }
    return out;
}

} // namespace

TProject::TProject(IProjectModel& model, TProgressState& progress, IProjectQuestions& questions)
    : m_model(model), m_progress(progress), m_questions(questions)
{
    m_zip.setPasswordRetries(PasswordRetries);
    m_zip.setProgressHandler([this](int percent) { return ArchiveProgress(percent); });
    m_zip.setPasswordHandler([this](QString* answer) { return NeedPassword(answer); });
    m_indexTimer = std::make_unique<QTimer>();
    m_indexTimer->setSingleShot(true);
    m_indexTimer->setInterval(IndexDelayMs);
    m_indexTimer->callOnTimeout([this] { WriteIndex(); });
}

TProject::~TProject()
{
    Close();
}

QString TProject::WorkFolder()
{
    return Paths::programFolder() + QLatin1String(WorkFolderName) + QLatin1Char('/');
}

QString TProject::ProjectIniFile()
{
    return WorkFolder() + QStringLiteral("project.ini");
}

QString TProject::TemplatesArchive()
{
    return Paths::programFolder() + QStringLiteral("templates.zip");
}

QStringList TProject::ProgramFileNames()
{
    return {QLatin1String(RunLockFileName), QLatin1String(ConfiguratorFileName),
            QLatin1String(JournalReaderFileName)};
}

QString TProject::TempArchive()
{
    return Paths::programFolder() + QStringLiteral("temp.zip");
}

QString TProject::StagingFolder()
{
    return Paths::programFolder() + QLatin1String(StagingFolderName) + QLatin1Char('/');
}

void TProject::DeleteStagingFolder()
{
    // Only an unpack that never ended leaves it: a part copy of an intact archive (a project file
    // or the installation's templates), never the user's work, so it goes without a question.
    const QString staging = StagingFolder().chopped(1);
    // The link, never what it points to; also one that points nowhere, which DeleteFolderTree
    // leaves.
    if (QFileInfo(staging).isSymLink())
        QFile::remove(staging);
    else
        DeleteFolderTree(staging);
}

bool TProject::MakeStagingFolder(QString* error)
{
    DeleteStagingFolder();
    // Made anew, so that nothing but the archive's own entries ends up in the project.
    const QString staging = StagingFolder().chopped(1);
    if (::mkdir(QFile::encodeName(staging).constData(), 0777) == 0)
        return true;
    *error =
        QStringLiteral("не удалось создать папку \"%1\"").arg(QDir::toNativeSeparators(staging));
    return false;
}

bool TProject::TakeStagingFolder(QString* error)
{
    // One rename in one folder: the working folder is there whole or not at all. An empty folder
    // of that name is replaced; anything else in its place makes the rename fail.
    const QString staging = StagingFolder().chopped(1);
    const QString work = WorkFolder().chopped(1);
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(work).constData()) ==
        0)
        return true;
    *error = QStringLiteral("не удалось переименовать папку \"%1\" в \"%2\": %3")
                 .arg(QDir::toNativeSeparators(staging), QDir::toNativeSeparators(work),
                      systemErrorText(errno));
    return false;
}

bool TProject::Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool TProject::SetPassword(const QString& password, QString* error)
{
    m_zip.setPassword(password);
    // The user has said what protects the next save.
    m_passwordLost = false;
    if (!m_opened || !QFileInfo(WorkFolder()).isDir())
        return true;
    QString why;
    if (MarkProtected(WorkFolder(), !password.isEmpty(), &why))
        return true;
    // Without the mark a crash's folder comes back as a project that was never protected, and
    // its first save would write it open without a question. A mark left behind only makes that
    // save ask for a password: no harm, nothing to say.
    if (password.isEmpty())
        return true;
    return Fail(error, QStringLiteral("%1.\nПроект будет сохраняться с паролем, но если программа "
                                      "будет закрыта некорректно, восстановленный проект нужно "
                                      "будет снова защитить паролем перед сохранением")
                           .arg(why));
}

bool TProject::MarkProtected(const QString& folder, bool isProtected, QString* error)
{
    const QString mark = folder + QLatin1String(ProtectedMarkName);
    if (isProtected)
        return QFileInfo(mark).isFile() || writeFileAtomic(mark, QByteArray(), error);
    if (!QFileInfo::exists(mark) && !QFileInfo(mark).isSymLink())
        return true;
    if (QFile::remove(mark))
        return true;
    return Fail(
        error,
        QStringLiteral("Не удалось удалить файл \"%1\"").arg(QDir::toNativeSeparators(mark)));
}

bool TProject::ArchiveProgress(int percent)
{
    // Called for every entry; the bar and the window that shows it need a round only when the
    // percentage moves (thousands of entries otherwise cost more in the event loop than in the
    // archive).
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_progress.SetPosition(percent);
    }
    return !m_aborted;
}

bool TProject::NeedPassword(QString* password)
{
    // A password already held was wrong: the user is told before being asked again.
    const QString refusal = m_zip.password().isEmpty()
                                ? QString()
                                : QStringLiteral("Невозможно открыть проект: неправильный пароль");
    QString answer;
    if (!m_questions.AskPassword(refusal, answer)) {
        m_aborted = true;
        return false;
    }
    *password = answer;
    return true;
}

void TProject::DeleteStaleTempArchive()
{
    // Left by an interrupted run of an earlier program version; this program never writes it,
    // and nothing of it may end up in a project.
    const QString temp = TempArchive();
    if (QFileInfo(temp).isFile() || QFileInfo(temp).isSymLink()) {
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(temp);
    }
}

void TProject::Close()
{
    CloseProject(false);
}

void TProject::CloseProject(bool takeWorkFolder)
{
    BusySession busy(m_busy);
    m_indexTimer->stop();
    m_model.EmptyModel();
    m_zip.close();
    m_zip.setBaseFolder(QString());
    m_zip.setPassword(QString());
    // A folder left by a crash that this project never took up is the user's work: it stays
    // (the start asks what becomes of it) unless a new or an opened project takes its place.
    if ((m_ownsWorkFolder || takeWorkFolder) &&
        (QFileInfo(WorkFolder()).isDir() || QFileInfo(WorkFolder().chopped(1)).isSymLink())) {
        DeleteFolderTree(WorkFolder());
        m_model.WorkFolderDeleted();
    }
    // An unpack that failed or was cancelled leaves nothing behind.
    DeleteStagingFolder();
    m_ownsWorkFolder = false;
    m_opened = false;
    m_openedWithProblems = false;
    m_passwordLost = false;
    m_keptBranches.clear();
}

bool TProject::WriteIndex(QString* error)
{
    if (m_busy > 0) {
        // An operation of the project runs, perhaps waiting for the user: again later.
        if (m_opened)
            m_indexTimer->start();
        return true;
    }
    m_indexTimer->stop();
    if (!m_opened || !QFileInfo(WorkFolder()).isDir())
        return true;
    QString why;
    if (WriteProjectFiles(&why, false))
        return true;
    if (error)
        *error = why;
    return false;
}

bool TProject::WriteIndexAfterMove(const QString& gainingFolder, QString* error)
{
    if (m_busy > 0 || !m_opened || !QFileInfo(WorkFolder()).isDir())
        return false;
    QString why;
    for (int i = 0; i < m_model.ControllerCount(); ++i)
        if (m_model.ControllerFolder(i) == gainingFolder && !m_model.SaveStructure(i, &why)) {
            if (error)
                *error = why;
            return false;
        }
    return WriteIndex(error);
}

void TProject::ModelChanged()
{
    // Not restarted by later changes: a stream of them is written every IndexDelayMs.
    if (m_opened && !m_indexTimer->isActive())
        m_indexTimer->start();
}

QString TProject::SetWorkFolderAside(QString* error)
{
    const QString work = WorkFolder().chopped(1);
    const QString stem =
        Paths::programFolder() + QStringLiteral("Невосстановленный проект ") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (std::rename(QFile::encodeName(work).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            if (error)
                *error = QStringLiteral("Не удалось переименовать папку \"%1\" в \"%2\": %3")
                             .arg(QDir::toNativeSeparators(work), QDir::toNativeSeparators(target),
                                  systemErrorText(errno));
            return QString();
        }
        m_ownsWorkFolder = false;
        m_opened = false;
        m_model.WorkFolderDeleted();
        return QDir::toNativeSeparators(target);
    }
    if (error)
        *error = QStringLiteral("Не удалось переименовать папку \"%1\": все имена заняты")
                     .arg(QDir::toNativeSeparators(work));
    return QString();
}

bool TProject::New(QString* error)
{
    BusySession busy(m_busy);
    CloseProject(true);
    m_ownsWorkFolder = true;
    ProgressSession session(m_progress, TInnerOperation::NewProject, 100);
    DeleteStaleTempArchive();
    m_aborted = false;
    m_lastPercent = -1;
    auto fail = [&](const QString& why) {
        Close();
        return Fail(error, QStringLiteral("Невозможно создать проект: %1").arg(why));
    };

    const QString templates = TemplatesArchive();
    if (!QFileInfo(templates).isFile())
        return fail(QStringLiteral("не найден архив шаблонов \"%1\"")
                        .arg(QDir::toNativeSeparators(templates)));
    QString why;
    if (!MakeStagingFolder(&why))
        return fail(why);
    m_zip.setBaseFolder(StagingFolder());
    const bool unpacked = m_zip.open(templates) && m_zip.extractAll();
    const QString unpackError = m_zip.errorString();
    m_zip.close();
    if (!unpacked)
        return fail(m_aborted ? QStringLiteral("архив шаблонов защищён паролем") : unpackError);
    // The installation's archive has no password: nothing of it protects the new project.
    m_zip.setPassword(QString());

    FileName.clear();
    m_fileStamp.reset();
    for (const QString& sub : {kPlans, QStringLiteral("Sounds")})
        if (!EnsureFolder(StagingFolder() + sub))
            return fail(QStringLiteral("не удалось создать папку \"%1\"")
                            .arg(QDir::toNativeSeparators(StagingFolder() + sub)));
    // From the start the folder is a project that recovery reads, whatever comes before the
    // first save: its index is there before the folder takes its name. The model is empty (the
    // project was closed above), so the index is all there is to write. A failure here is the
    // next save's to report.
    QString unreported;
    MarkProtected(StagingFolder(), false, &unreported);
    WriteProjectFiles(&unreported, false, StagingFolder() + QStringLiteral("project.ini"));
    if (!TakeStagingFolder(&why))
        return fail(why);
    if (!m_model.LoadTemplates(&why) || !m_model.LoadIcons(&why))
        return fail(QStringLiteral("архив шаблонов \"%1\" повреждён: %2")
                        .arg(QDir::toNativeSeparators(templates), why));
    m_opened = true;
    return true;
}

bool TProject::Open(const QString& path, QString* error)
{
    BusySession busy(m_busy);
    CloseProject(true);
    m_ownsWorkFolder = true;
    ProgressSession session(m_progress, TInnerOperation::OpenProject, 100);
    // The project file itself is never deleted, whatever its name.
    if (resolvedPath(path) != resolvedPath(TempArchive()))
        DeleteStaleTempArchive();
    m_aborted = false;
    m_lastPercent = -1;
    auto fail = [&](const QString& why) {
        Close();
        return Fail(error, QStringLiteral("Невозможно открыть проект: %1").arg(why));
    };

    QString why;
    if (!MakeStagingFolder(&why))
        return fail(why);
    // Taken before the archive is read: a file written meanwhile by another program then looks
    // changed at the next save, which asks, rather than the other way round.
    const FileStamp read = FileStamp::ofFile(path);
    m_zip.setBaseFolder(StagingFolder());
    if (!m_zip.open(path))
        return fail(m_zip.errorString());
    const bool unpacked = m_zip.extractAll();
    const int entries = m_zip.entryCount();
    const QString unpackError = m_zip.errorString();
    m_zip.close();
    if (m_aborted) {
        // The user cancelled the password question: no project, and nothing to report.
        Close();
        if (error)
            error->clear();
        return false;
    }
    if (!unpacked)
        return fail(unpackError);

    for (const QString& sub : {kPlans, QStringLiteral("Sounds")})
        if (!EnsureFolder(StagingFolder() + sub))
            return fail(QStringLiteral("не удалось создать папку \"%1\"")
                            .arg(QDir::toNativeSeparators(StagingFolder() + sub)));
    // Whether the project is protected goes with its folder from the start (a mark packed by
    // another program is put right); the password itself stays in memory only.
    if (!MarkProtected(StagingFolder(), !m_zip.password().isEmpty(), &why))
        return fail(why);
    // Whole now: from here on a crash leaves a copy of the archive that recovery reads.
    if (!TakeStagingFolder(&why))
        return fail(why);
    // The archive keeps the password it was read with: the project is saved with it again.
    if (!ReadProjectIniInner(entries, &why))
        return fail(why);
    FileName = path;
    m_fileStamp = read;
    if (!m_problems.isEmpty()) {
        // What loaded is open, as after a crash; the original keeps the rest until the user
        // chooses to write over it (Save asks).
        m_openedWithProblems = true;
        const QString text =
            QStringLiteral("Проект \"%1\" открыт не полностью:\n%2\nИсходный файл не будет "
                           "перезаписан без вашего согласия.")
                .arg(QDir::toNativeSeparators(path), m_problems.join(QLatin1Char('\n')));
        if (error)
            *error = text;
    } else if (error) {
        error->clear();
    }
    return true;
}

bool TProject::ReadProjectIni(int maximum, QString* error)
{
    BusySession busy(m_busy);
    ProgressSession session(m_progress, TInnerOperation::ShowNodes, maximum);
    DeleteStaleTempArchive();
    if (!ReadProjectIniInner(maximum, error))
        return false;
    m_ownsWorkFolder = true;
    // The password of a protected project is not in its folder: the next save asks for it.
    m_passwordLost =
        Password().isEmpty() && QFileInfo(WorkFolder() + QLatin1String(ProtectedMarkName)).isFile();
    return true;
}

bool TProject::ReadProjectIniInner(int maximum, QString* error)
{
    m_progress.SetOperation(int(TInnerOperation::ShowNodes));
    m_progress.SetMaximum(maximum);
    m_progress.Start();
    m_problems.clear();
    m_keptBranches.clear();
    auto fail = [&](const QString& why) {
        // Nothing half loaded stays behind; the caller decides about the working folder.
        m_model.EmptyModel();
        if (error)
            *error = why;
        return false;
    };

    QString why;
    if (!m_model.LoadTemplates(&why))
        return fail(why);
    if (!m_model.LoadIcons(&why))
        return fail(why);
    const QString iniPath = ProjectIniFile();
    if (!QFileInfo(iniPath).isFile())
        return fail(QStringLiteral("не найден файл \"%1\"").arg(QDir::toNativeSeparators(iniPath)));
    IniFile ini;
    if (!ini.load(iniPath, &why))
        return fail(why);

    // Every name is checked before anything is loaded.
    QStringList folders;
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("Controller_%1").arg(n);
        if (!ini.valueExists(kNetwork, key))
            break;
        const QString folder = ini.readString(kNetwork, key);
        if (!isBranchFolderName(folder))
            return fail(
                QStringLiteral("недопустимое имя папки ветви \"%1\" в project.ini").arg(folder));
        folders << folder;
    }
    QStringList plans;
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("Plan_%1").arg(n);
        if (!ini.valueExists(kPlans, key))
            break;
        const QString plan = ini.readString(kPlans, key);
        if (!Paths::isPlainName(plan))
            return fail(
                QStringLiteral("недопустимое имя файла плана \"%1\" в project.ini").arg(plan));
        plans << plan;
    }

    m_model.SetNetworkName(ini.readString(kNetwork, QStringLiteral("Name")));
    // A large branch keeps the window that shows the progress at work between the steps.
    const auto working = [this] { m_progress.Working(); };
    for (const QString& folder : std::as_const(folders)) {
        bool keep = false;
        if (!m_model.LoadController(folder, &why, working, &keep)) {
            m_problems << why;
            if (keep)
                m_keptBranches.push_back(
                    {m_model.ControllerCount() + int(m_keptBranches.size()), folder});
        }
        m_progress.Step();
    }
    for (const QString& plan : std::as_const(plans)) {
        if (!m_model.LoadPlan(plan, &why))
            m_problems << why;
        m_progress.Step();
    }
    for (int i = 0; i < m_model.MessageCount(); ++i) {
        m_model.ReadMessage(i, ini);
        m_progress.Step();
    }
    m_opened = true;
    return true;
}

bool TProject::WriteProjectFiles(QString* error, bool showProgress, const QString& iniPath)
{
    const auto step = [&] {
        if (showProgress)
            m_progress.Step();
    };
    IniFile ini;
    ini.rename(iniPath.isEmpty() ? ProjectIniFile() : iniPath, false);
    ini.writeString(kNetwork, QStringLiteral("Name"), m_model.NetworkName());
    // The branches whose controller could not be read go back in their places, as read, while
    // their folders are there: the next read skips them the same way, and a repaired one comes
    // back where it stood.
    int written = 0;
    auto kept = m_keptBranches.cbegin();
    const auto writeKept = [&](bool rest) {
        for (; kept != m_keptBranches.cend() && (rest || kept->Position <= written); ++kept)
            if (QFileInfo(Paths::resolveNoCase(WorkFolder(), branchFolderName(kept->Folder)))
                    .isDir())
                ini.writeString(kNetwork, QStringLiteral("Controller_%1").arg(++written),
                                kept->Folder);
    };
    for (int i = 0; i < m_model.ControllerCount(); ++i) {
        const QString folder = m_model.ControllerFolder(i);
        if (!isBranchFolderName(folder)) {
            *error = QStringLiteral("недопустимое имя папки ветви \"%1\"").arg(folder);
            return false;
        }
        writeKept(false);
        ini.writeString(kNetwork, QStringLiteral("Controller_%1").arg(++written), folder);
        if (!m_model.SaveStructure(i, error))
            return false;
        step();
    }
    writeKept(true);
    for (int i = 0; i < m_model.PlanCount(); ++i) {
        if (!m_model.SavePlan(i, error))
            return false;
        ini.writeString(kPlans, QStringLiteral("Plan_%1").arg(i + 1), m_model.PlanFileName(i));
        step();
    }
    for (int i = 0; i < m_model.MessageCount(); ++i) {
        m_model.WriteMessage(i, ini);
        step();
    }
    if (!ini.updateFile(error, IniFile::Unencodable::Refuse))
        return false;
    if (iniPath.isEmpty())
        m_model.IndexWritten();
    step();
    return true;
}

bool TProject::Save(const QString& target, QString* error)
{
    BusySession busy(m_busy);
    ProgressSession session(m_progress, TInnerOperation::SaveProject, 100);
    auto fail = [&](const QString& why) {
        return Fail(error, QStringLiteral("Проект не сохранён: %1").arg(why));
    };

    const QString resolved = resolvedPath(target);
    if (target.isEmpty() || resolved == resolvedPath(TempArchive()) ||
        isOtherProgramsTempArchive(resolved) ||
        ProgramFileNames().contains(QFileInfo(resolved).fileName()))
        return fail(QStringLiteral("имя \"%1\" занято программой, выберите другое")
                        .arg(QDir::toNativeSeparators(target)));
    // This program's working folder or another copy's.
    if (const QString work = enclosingWorkFolder(resolved); !work.isEmpty())
        return fail(QStringLiteral("файл проекта не может лежать в рабочей папке \"%1\"")
                        .arg(QDir::toNativeSeparators(work)));
    if (!QFileInfo(WorkFolder()).isDir())
        return fail(QStringLiteral("нет открытого проекта"));

    if (m_openedWithProblems && resolved == resolvedPath(FileName) &&
        !m_questions.Confirm(
            QStringLiteral("Сохранение проекта"),
            QStringLiteral("Проект был открыт не полностью. Записать его поверх исходного файла "
                           "\"%1\"? То, что не удалось открыть, может быть потеряно.")
                .arg(QDir::toNativeSeparators(FileName)))) {
        // The user's choice, not a failure: nothing is written and nothing reported.
        if (error)
            error->clear();
        return false;
    }

    // Never written open without a word over what may be the protected original.
    if (m_passwordLost) {
        QString password;
        if (!m_questions.AskNewPassword(
                QStringLiteral("Восстановленный проект был защищён паролем, а пароль после сбоя "
                               "не сохраняется. Задайте пароль для сохранения проекта."),
                password)) {
            if (error)
                error->clear();
            return false;
        }
        SetPassword(password);
    }

    // The save writes the index itself, whatever was waiting.
    m_indexTimer->stop();
    QString why;
    if (!WriteProjectFiles(&why, true))
        return fail(why);

    m_aborted = false;
    m_lastPercent = -1;
    m_zip.setBaseFolder(WorkFolder());
    // Another program may have written the project's file since this one read or wrote it (a
    // second designer on the same project): that work is replaced only when the user says so.
    // Asked once the archive is ready to take the file's place, so that a save that ended while
    // this one was packing is seen too. Another target was chosen in the save dialog, which asked
    // about a file already there.
    bool declined = false;
    const auto replaceChanged = [&] {
        if (!m_fileStamp || resolved != resolvedPath(FileName) ||
            !m_fileStamp->changedOnDisk(target) ||
            m_questions.Confirm(
                QStringLiteral("Сохранение проекта"),
                QStringLiteral("Файл \"%1\" изменён другой программой. Записать проект поверх "
                               "него? Изменения, сделанные другой программой, будут потеряны.")
                    .arg(QDir::toNativeSeparators(target))))
            return true;
        declined = true;
        return false;
    };
    // Packed beside the target and renamed over it only when complete; what the project does not
    // hold stays out.
    const QSet<QString> leftOut = leftovers(WorkFolder());
    FileStamp written;
    if (!m_zip.packFolder(
            target,
            [&leftOut](const QString& relative, bool) { return !leftOut.contains(relative); },
            replaceChanged, &written)) {
        if (!declined)
            return fail(m_zip.errorString());
        // The user's choice, not a failure, as for the question above.
        if (error)
            error->clear();
        return false;
    }
    FileName = target;
    // What this save wrote is no other program's change.
    m_fileStamp = written;
    // The file now holds what is open, by the user's choice.
    m_openedWithProblems = false;
    return true;
}

} // namespace nodiplan
