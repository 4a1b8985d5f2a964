#pragma once

// Test doubles of what the project shows and asks, and a model of plain files behind the
// project's model interface, for the project tests.

#include "IniFile.h"
#include "ModelProgress.h"
#include "ProgressState.h"
#include "ProjectQuestions.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untProject.h"
#include "untWorkFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <deque>

using namespace nodiplan;

namespace projecttest {

// The project's progress state, with the operations it showed and whether a window that shows it
// would be up.
class FakeProgress : public TProgressState
{
public:
    FakeProgress()
    {
        connect(this, &TProgressState::OperationChanged,
                [this](int operation) { operations.push_back(TInnerOperation(operation)); });
        connect(this, &TProgressState::Started, [this] { shown = true; });
        connect(this, &TProgressState::Finished, [this] { shown = false; });
    }

    std::vector<TInnerOperation> operations;
    bool shown = false;
};

// Answers the password question from a queue (a null string cancels) and the yes/no questions
// through the prompts service, as the designer's windows do: a refusal is shown as an error box
// before the question comes again.
class FakeQuestions : public IProjectQuestions
{
public:
    bool AskPassword(const QString& refusal, QString& password) override
    {
        if (!refusal.isEmpty())
            Prompts::instance().error(nullptr, refusal);
        ++asked;
        if (answers.empty() || answers.front().isNull()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        password = answers.front();
        answers.pop_front();
        return true;
    }
    bool Confirm(const QString& caption, const QString& text) override
    {
        return Prompts::instance().confirm(nullptr, caption, text);
    }
    // The reason is kept; the answer comes from its own queue (a null string cancels, none
    // left: cancelled).
    bool AskNewPassword(const QString& reason, QString& password) override
    {
        newPasswordReasons << reason;
        if (newPasswords.empty())
            return false;
        const QString answer = newPasswords.front();
        newPasswords.pop_front();
        if (answer.isNull())
            return false;
        password = answer;
        return true;
    }
    std::deque<QString> answers;
    int asked = 0;
    std::deque<QString> newPasswords;
    QStringList newPasswordReasons;
};

// A model of plain files: controllers are branch folders with a "structure.ini" that names the
// files of the branch, plans are files in "Plans", messages are key/text/sound triples. Loading
// checks that every file named exists, as the real model does.
class FileModel : public IProjectModel
{
public:
    bool LoadTemplates(QString* error) override
    {
        ++templateLoads;
        if (QFileInfo::exists(TProject::WorkFolder() + "Templates/templates.ini"))
            return true;
        *error = QStringLiteral("нет каталога templates.ini");
        return false;
    }
    bool LoadIcons(QString* error) override
    {
        if (QFileInfo(TProject::WorkFolder() + "Templates").isDir())
            return true;
        *error = QStringLiteral("нет папки Templates");
        return false;
    }

    QString NetworkName() const override { return name; }
    void SetNetworkName(const QString& n) override { name = n; }
    int ControllerCount() const override { return int(controllers.size()); }
    QString ControllerFolder(int index) const override { return controllers[index].folder; }
    bool SaveStructure(int index, QString* error) override
    {
        if (failStructure) {
            *error = QStringLiteral("structure.ini не записан");
            return false;
        }
        IniFile ini;
        ini.rename(branchPath(controllers[index].folder) + "structure.ini", false);
        for (int i = 0; i < controllers[index].files.size(); ++i)
            ini.writeString("Controller", QString::number(i + 1), controllers[index].files[i]);
        return ini.updateFile(error);
    }
    bool LoadController(const QString& folder, QString* error, const std::function<void()>&,
                        bool* keepBranch) override
    {
        *keepBranch = false;
        const QString path = branchPath(folder);
        if (!QFileInfo::exists(path + "structure.ini")) {
            *error = QStringLiteral("нет structure.ini в ") + folder;
            return false;
        }
        IniFile ini(path + "structure.ini");
        Controller c{folder, {}};
        bool whole = true;
        for (int i = 1; ini.valueExists("Controller", QString::number(i)); ++i) {
            const QString file = ini.readString("Controller", QString::number(i));
            if (QFileInfo::exists(path + file))
                c.files << file;
            else
                whole = false;
        }
        controllers.push_back(c);
        if (!whole)
            *error = QStringLiteral("не найден узел ветви ") + folder;
        return whole;
    }

    int PlanCount() const override { return int(plans.size()); }
    QString PlanFileName(int index) const override { return plans[index]; }
    bool SavePlan(int index, QString* error) override
    {
        IniFile ini;
        ini.rename(TProject::WorkFolder() + "Plans/" + plans[index], false);
        ini.writeString("Plan", "Name", QStringLiteral("План %1").arg(index + 1));
        return ini.updateFile(error);
    }
    bool LoadPlan(const QString& fileName, QString* error) override
    {
        if (!QFileInfo::exists(TProject::WorkFolder() + "Plans/" + fileName)) {
            *error = QStringLiteral("нет плана ") + fileName;
            return false;
        }
        plans << fileName;
        return true;
    }

    int MessageCount() const override { return int(messages.size()); }
    void WriteMessage(int index, IniFile& ini) const override
    {
        ini.writeString("Messages", messages[index].key, messages[index].text);
        ini.writeString("Sounds", messages[index].key, messages[index].sound);
    }
    void ReadMessage(int index, const IniFile& ini) override
    {
        messages[index].text = ini.readString("Messages", messages[index].key);
        messages[index].sound = ini.readString("Sounds", messages[index].key);
    }

    void EmptyModel() override
    {
        ++emptied;
        controllers.clear();
        plans.clear();
    }
    void WorkFolderDeleted() override { ++folderDeleted; }

    static QString branchPath(const QString& folder)
    {
        QString f = folder;
        f.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return TProject::WorkFolder() + f;
    }

    // Adds a controller branch with node files of the given contents.
    void addController(const QStringList& contents)
    {
        const QString folder = CreateBranchFolder();
        Controller c{folder, {}};
        for (const QString& text : contents) {
            const QString file = NewTimeStamp() + ".ini";
            testsupport::writeCp1251(branchPath(folder) + file, text);
            c.files << file;
        }
        controllers.push_back(c);
    }
    void addPlan()
    {
        const QString file = NewTimeStamp() + ".ini";
        testsupport::writeCp1251(TProject::WorkFolder() + "Plans/" + file, "[Plan]\n");
        plans << file;
    }

    struct Controller
    {
        QString folder;
        QStringList files;
        bool operator==(const Controller& o) const
        {
            return folder == o.folder && files == o.files;
        }
    };
    struct Message
    {
        QString key, text, sound;
        bool operator==(const Message& o) const
        {
            return key == o.key && text == o.text && sound == o.sound;
        }
    };

    QString name;
    std::vector<Controller> controllers;
    QStringList plans;
    std::vector<Message> messages{{"Fire", {}, {}}, {"Failure", {}, {}}};
    bool failStructure = false;
    int templateLoads = 0;
    int emptied = 0;
    int folderDeleted = 0;
};

// Every file and folder under a folder, by relative path, with the file's bytes.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        tree.insert(rel, it.fileInfo().isDir() ? QByteArray("<dir>") : testsupport::readFile(path));
    }
    return tree;
}

} // namespace projecttest
