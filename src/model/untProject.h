#pragma once

// The project: turns a project file (".ndp", a zip archive of the whole working folder, optionally
// password-protected) into the designer's working state and back. While a project is open the
// designer works only on the unpacked copy in the working folder "tmpprjct" of the program folder;
// the archive is read once when the project is opened and written once on every save.
//
// The working folder:
//   project.ini                 the project index (below)
//   Templates/                  unpacked from the installation's "templates.zip" by a new project
//   Plans/                      plan files and their picture copies
//   Sounds/                     copies of the alarm sounds
//   System_<stamp>/             one per controller branch: "structure.ini" and its node files
//   protected.mark              there while the project has a password (never the password)
//
// project.ini (code page 1251, written whole from an empty file):
//   [Network]   Name=<network name>
//               Controller_1=System_<stamp>\ ...   one per controller, in network order
//   [Plans]     Plan_1=<plan file in Plans> ...     one per plan, in list order
//   [Messages]  <event key>=<message text>          one per alarm event class
//   [Sounds]    <event key>=<sound copy in Sounds>  one per alarm event class
// Numbered keys are read from 1 upward while they exist. Names that become paths must be single
// plain names; the branch folders carry their trailing backslash.
//
// Saving never destroys the only good copy: the archive is packed into a temporary file beside
// the target and renamed over it only when complete, so a failed save leaves the old file whole.
// A save packs what the project holds: not the protection mark, nor what kills and failed
// commands left behind (files half written under a temporary name, node files and branch folders
// that no index names).
// Between saves the working folder keeps its index ("project.ini", every "structure.ini", every
// plan file) current, written shortly after every change of the model, so that the folder a crash
// leaves behind can be recovered whole, even for a project never saved. The working folder is
// deleted only by the project that made it or took it up: a folder left by a crash stays until
// the user has chosen what becomes of it.
// A new or an opened project is unpacked into a staging folder beside the working folder, which
// takes the working folder's name in one step once the unpack is done (and, for a new project, its
// index written): a kill during the unpack never leaves a half-made working folder that the next
// start would offer for recovery. A staging folder left by such a kill is a part copy of an intact
// archive, never the user's work: the next start, new project or open deletes it.
// An open or a new project that fails leaves nothing half loaded: the model is emptied and the
// working folder deleted. Every failure comes back with its text, for the window to show; a
// cancelled password question is no failure and gives no text. What the project must ask the user
// it asks through its questions (IProjectQuestions); its long operations show on its progress
// state (TProgressState, the operations numbered as TInnerOperation), which it starts and
// finishes. It never reaches a window, nor runs the event loop itself.

#include "FileStamp.h"
#include "ZipArchive.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IniFile;
class QTimer;
class TProgressState;

namespace nodiplan {

class IProjectQuestions;

// What the project reads and writes of the other program-wide model objects: the node catalogue
// and the icon library (reloaded from the working folder's "Templates"), the network with its
// branch folders, the plan list and the alarm event list.
class IProjectModel
{
public:
    virtual ~IProjectModel() = default;

    // The node catalogue and the icon library from the working folder's "Templates".
    virtual bool LoadTemplates(QString* error) = 0;
    virtual bool LoadIcons(QString* error) = 0;

    virtual QString NetworkName() const = 0;
    virtual void SetNetworkName(const QString& name) = 0;
    virtual int ControllerCount() const = 0;
    // The branch folder of the controller at the index, "System_<stamp>\".
    virtual QString ControllerFolder(int index) const = 0;
    // Writes the "structure.ini" of the controller at the index.
    virtual bool SaveStructure(int index, QString* error) = 0;
    // Appends the controller of a branch folder with its subtree. False with the error text when
    // anything named in its "structure.ini" could not be loaded; what loaded stays. `working` is
    // called now and then while a large branch loads. `keepBranch` is set when no controller
    // was added but the branch stays worth keeping: its controller's node file is in the branch
    // folder and may yet be repaired.
    virtual bool LoadController(const QString& folder, QString* error,
                                const std::function<void()>& working, bool* keepBranch) = 0;

    virtual int PlanCount() const = 0;
    // The plan file name (in "Plans") of the plan at the index.
    virtual QString PlanFileName(int index) const = 0;
    virtual bool SavePlan(int index, QString* error) = 0;
    // Appends the plan read from its file in "Plans".
    virtual bool LoadPlan(const QString& fileName, QString* error) = 0;

    virtual int MessageCount() const = 0;
    // Writes the [Messages] and [Sounds] values of the alarm event class at the index.
    virtual void WriteMessage(int index, IniFile& ini) const = 0;
    // Reads them back.
    virtual void ReadMessage(int index, const IniFile& ini) = 0;
    // The working folder's index has been written whole: files that only the index before it
    // named may go.
    virtual void IndexWritten() {}

    // Empties the plan list and the network (every controller with its branch folder).
    virtual void EmptyModel() = 0;
    // The working folder is gone, and with it every sound copy.
    virtual void WorkFolderDeleted() = 0;
};

class TProject
{
public:
    // The model objects, the progress state and the questions must outlive the project.
    TProject(IProjectModel& model, TProgressState& progress, IProjectQuestions& questions);
    // Closes the project, so the working folder is deleted at program end.
    ~TProject();
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // How often an extraction asks for the password at most.
    static constexpr int PasswordRetries = 231;

    // A new project: closes what is loaded, unpacks the whole of "templates.zip" into a new
    // working folder and adds the empty "Plans" and "Sounds". False with the error text when the
    // installation archive is missing or damaged or the folder cannot be made; nothing is then
    // open.
    bool New(QString* error = nullptr);

    // Closes what is loaded, unpacks the project file into a new working folder and reads it.
    // The outcome is Opened(). A wrong password is asked again (each repeat with the refusal's
    // text); a cancelled question closes the project quietly (Aborted(), false with no text). A
    // damaged archive, one whose entries would leave the working folder, or one without a
    // readable "project.ini", catalogue or icon library, is a failed open with its error text;
    // nothing is then open. A project whose branches or plans load only in part opens with what
    // loaded, as crash recovery does: true, with the one message for the user in *error that
    // lists Problems(), and OpenedWithProblems() set.
    bool Open(const QString& path, QString* error = nullptr);

    // Writes "project.ini", every "structure.ini" and every plan file, and packs the working
    // folder into the target: into a temporary file beside it, renamed over the target only when
    // complete. Protected with the password when one is set. False with the error text ("the
    // project was not saved") on any failure; the old target is then untouched.
    // A project taken up after a crash that was protected (PasswordLost()) asks for its password
    // first (IProjectQuestions::AskNewPassword); cancelled, nothing is written: false with an
    // empty error.
    // The program's own "temp.zip" and files inside the working folder are refused as targets.
    // A project that opened with problems is written over the file it was opened from only
    // when the user says yes to the question asked first; No is false with an empty error, the
    // file untouched (the caller then offers another file name). Any successful save ends that.
    // Likewise a save over FileName that another program has written since this project read or
    // wrote it (its size or its bytes differ) asks first, once the archive is packed, whether
    // to replace that file: No is false with an empty error, the other program's file untouched.
    bool Save(const QString& target, QString* error = nullptr);

    // Empties the network and the plan list, forgets the password and deletes the working folder
    // that this project made or took up (a folder left by a crash and not taken up stays).
    void Close();

    // Builds the model from the working folder (crash recovery calls it directly, with maximum
    // 100); a "temp.zip" left beside the program is deleted. False with the error text, model
    // emptied, when the catalogue or the icon library cannot be loaded, "project.ini" is missing or
    // unreadable, or it names a branch folder or a plan file that is not a plain name. Branches and
    // plans that load only in part do not fail the read: they are listed in Problems() (an open
    // from an archive fails on them). A folder read with success is the project's from then on.
    bool ReadProjectIni(int maximum, QString* error = nullptr);

    // Writes the index of the open project into the working folder, as a save does before it
    // packs ("project.ini", every "structure.ini", every plan file; each written whole or not at
    // all), without the progress, so that a crash leaves a folder ReadProjectIni reads
    // whole. Nothing is written (true) when no project is open; while an operation of the
    // project runs, the write waits for the next IndexDelayMs. False with the error text when a
    // file cannot be written.
    bool WriteIndex(QString* error = nullptr);
    // After nodes moved from one branch into another (their files copied into the gaining
    // branch's folder, the old ones still there): writes the gaining branch's "structure.ini"
    // first, then the whole index, at once. A crash before the end then leaves the moved nodes
    // named by the old index (their old files), by both branches, or by the new index; never by
    // neither. True only when all of it was written, so that the old files may go; false (with
    // the error text when a write failed) when nothing or not all was written.
    bool WriteIndexAfterMove(const QString& gainingFolder, QString* error = nullptr);
    // The model changed: the index is written IndexDelayMs later, once for every change made
    // meanwhile (a node dragged over a plan changes the plan at every mouse move). Runs in the
    // event loop. A write that fails is not reported: the next save reports its own.
    void ModelChanged();
    static constexpr int IndexDelayMs = 500;

    // Renames the working folder, left by a crash and not recovered, beside itself to a name
    // that says what it is ("Невосстановленный проект <date> <time>"), so that no new project
    // takes its place and deletes it. The new native path, "" with the error text when it
    // cannot be renamed.
    QString SetWorkFolderAside(QString* error = nullptr);

    // The password of every later save; empty: none. The working folder's protection mark
    // follows it. False with the error text when the folder could not be marked protected: the
    // password still protects the saves, but a project taken up after a crash would not know
    // that it was protected.
    bool SetPassword(const QString& password, QString* error = nullptr);
    QString Password() const { return m_zip.password(); }
    // The project taken up after a crash was protected, and no password has been set since: the
    // next save asks for one.
    bool PasswordLost() const { return m_passwordLost; }

    // The project file: set by a successful Open and Save, emptied by New; Close keeps it.
    QString FileName;
    bool Opened() const { return m_opened; }
    // The user refused to give a password while the archive was read.
    bool Aborted() const { return m_aborted; }
    // What the last ReadProjectIni could not load, one line each.
    QStringList Problems() const { return m_problems; }
    // The open project came from FileName with Problems(): the file still holds what did not
    // load, so Save asks before it writes over it. Cleared by any successful save and by Close.
    bool OpenedWithProblems() const { return m_openedWithProblems; }

    // Native paths in the program folder: the working folder (with a trailing '/'), its
    // "project.ini", the installation archive and the program's intermediate archive.
    static QString WorkFolder();
    static QString ProjectIniFile();
    static QString TemplatesArchive();
    static QString TempArchive();
    // The staging folder of an unpack (with a trailing '/'), and its deletion.
    static QString StagingFolder();
    static void DeleteStagingFolder();
    // The names of the files the running designer keeps for itself and removes when it ends (its
    // lock, its companions): a save under one of them is refused, wherever it would go.
    static QStringList ProgramFileNames();

private:
    bool ArchiveProgress(int percent);
    bool NeedPassword(QString* password);
    bool ReadProjectIniInner(int maximum, QString* error);
    // The index goes to `iniPath`, by default the working folder's "project.ini".
    bool WriteProjectFiles(QString* error, bool showProgress, const QString& iniPath = {});
    // Makes the staging folder anew, deleting one left behind. False with the error text.
    static bool MakeStagingFolder(QString* error);
    // Gives the staging folder the working folder's name. False with the error text.
    static bool TakeStagingFolder(QString* error);
    // Closes; the working folder is deleted also when this project did not make it (a new or
    // an opened project takes its place).
    void CloseProject(bool takeWorkFolder);
    void DeleteStaleTempArchive();
    static bool Fail(QString* error, const QString& text);
    // Puts the protection mark into the folder (a working or staging folder, with its trailing
    // '/') or takes it away. False with the error text.
    static bool MarkProtected(const QString& folder, bool isProtected, QString* error);

    ZipArchive m_zip;
    // What FileName held when this project last read or wrote it; none for a project without
    // a file.
    std::optional<FileStamp> m_fileStamp;
    IProjectModel& m_model;
    TProgressState& m_progress;
    IProjectQuestions& m_questions;
    QStringList m_problems;
    // A branch folder of "project.ini" whose controller could not be read but whose files stay
    // in the working folder, as read, with its place among the controllers then (from 0).
    struct KeptBranch
    {
        int Position;
        QString Folder;
    };
    // Every write of "project.ini" keeps them.
    std::vector<KeptBranch> m_keptBranches;
    std::unique_ptr<QTimer> m_indexTimer;
    int m_lastPercent = -1;
    // New, Open, Save, Close or ReadProjectIni runs (the windows that show its progress let the
    // event loop run): the index is not written in between.
    int m_busy = 0;
    // The working folder is this project's: made by New or Open, or read by ReadProjectIni.
    bool m_ownsWorkFolder = false;
    bool m_opened = false;
    bool m_openedWithProblems = false;
    bool m_aborted = false;
    bool m_passwordLost = false;
};

} // namespace nodiplan
