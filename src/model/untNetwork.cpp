#include "untNetwork.h"

#include "IniFile.h"
#include "NodeEvents.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untWorkFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace nodiplan {

namespace {

const QString kStructureFile = QStringLiteral("structure.ini");
const QString kControllerSection = QStringLiteral("Controller");
const QString kControllerKey = QStringLiteral("Controller");
const QString kBusPrefix = QStringLiteral("Bus_");

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

TAddrNodeContainer* childrenOf(TAddrNode* node)
{
    auto* parent = dynamic_cast<TParentAddrNode*>(node);
    return parent ? parent->Children() : nullptr;
}

// The folder that holds the node's file (native, absolute, without trailing '/').
QString folderOf(const TAddrNode* node)
{
    return QFileInfo(node->NodeFilePath()).absolutePath();
}

// The node and its subtree, the node first, each node before its children.
void collectSubtree(TAddrNode* node, std::vector<TAddrNode*>& out)
{
    out.push_back(node);
    if (TAddrNodeContainer* children = childrenOf(node))
        for (int i = 0; i < children->Count(); ++i)
            collectSubtree(children->Item(i), out);
}

// A node goes only into a container of its own level: its level never changes, and a node
// whose parentage disagreed with its level would delete the wrong files when it goes (a node
// without parent takes its whole branch folder with it).
bool fitsLevel(const TAddrNode* node, const TAddrNodeContainer* target)
{
    return node->Level() == target->OwnerLevel() + 1;
}

QString levelError(const TAddrNode* node)
{
    return QStringLiteral("Узел \"%1\" не может быть помещён на другой уровень иерархии")
        .arg(node->Name());
}

// Tells whoever shows a long load's progress that it goes on, a few dozen times a second: the
// window that shows it repaints, and a round of its event loop per node would cost more than the
// node.
class WorkingTicks
{
public:
    explicit WorkingTicks(const std::function<void()>& working) : m_working(working)
    {
        m_since.start();
    }
    void tick()
    {
        if (!m_working || m_since.elapsed() < 20)
            return;
        m_working();
        m_since.restart();
    }

private:
    const std::function<void()>& m_working;
    QElapsedTimer m_since;
};

// The node files named in a branch's "structure.ini", found and read on other threads while the
// nodes are made one after another on the calling thread (the tree is not shared between
// threads): the files are read in the order of the names, the order in which the building asks
// for them. Reading only: nothing is written, and a file that cannot be read is reported by the
// building, as if it had read the file itself.
class NodeFilesReadAhead
{
public:
    struct Entry
    {
        QString path; // the resolved, absolute path
        bool isFile = false;
        bool loaded = false;
        QString kind; // the class name the file names
        TNodeFileValues values;
        std::atomic<bool> ready{false};
    };

    // Starts reading the plain names among the given ones; the others are left to the building.
    NodeFilesReadAhead(const QString& folder, const QStringList& names)
        : m_folder(folder),
          m_prefix(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
    {
        for (const QString& name : names)
            if (!name.isEmpty() && Paths::isPlainName(name) && !m_index.contains(name)) {
                m_index.insert(name, int(m_names.size()));
                m_names.push_back(name);
            }
        m_entries = std::make_unique<Entry[]>(m_names.size());
        const size_t threads =
            m_names.size() < 64
                ? 0
                : std::min<size_t>(std::max(2u, std::thread::hardware_concurrency()), 8) - 1;
        if (threads == 0) {
            work();
            return;
        }
        m_pool.reserve(threads);
        try {
            for (size_t t = 0; t < threads; ++t)
                m_pool.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the reading goes on with those there are, or here.
            if (m_pool.empty())
                work();
        }
    }
    ~NodeFilesReadAhead()
    {
        // Nothing more is read for a building that stopped early.
        m_next = m_names.size();
        for (std::thread& t : m_pool)
            t.join();
    }
    NodeFilesReadAhead(const NodeFilesReadAhead&) = delete;
    NodeFilesReadAhead& operator=(const NodeFilesReadAhead&) = delete;

    // What was read for the name, once it is read; none for a name that is not read ahead.
    const Entry* find(const QString& name) const
    {
        const auto it = m_index.constFind(name);
        if (it == m_index.cend())
            return nullptr;
        const Entry& e = m_entries[size_t(*it)];
        e.ready.wait(false);
        return &e;
    }

private:
    void work()
    {
        for (size_t i = m_next++; i < m_names.size(); i = m_next++) {
            Entry& e = m_entries[i];
            // A name as it stands on disk takes one look-up; another spelling is searched for.
            const QFileInfo given(m_prefix + m_names[i]);
            if (given.exists()) {
                e.path = given.absoluteFilePath();
                e.isFile = given.isFile();
            } else {
                e.path = QFileInfo(Paths::resolveNoCase(m_folder, m_names[i])).absoluteFilePath();
                e.isFile = QFileInfo(e.path).isFile();
            }
            IniFile content;
            e.loaded = e.isFile && content.loadSections(e.path, TAddrNode::NodeValueSections());
            if (e.loaded) {
                e.kind = TNodesClasses::NodeKind(content);
                e.values = TAddrNode::ReadNodeValues(content);
            }
            e.ready.store(true);
            e.ready.notify_all();
        }
    }
    QString m_folder;
    QString m_prefix; // the folder with '/'
    std::vector<QString> m_names;
    QHash<QString, int> m_index;
    std::unique_ptr<Entry[]> m_entries;
    std::atomic<size_t> m_next{0};
    std::vector<std::thread> m_pool;
};

// Builds the nodes of one branch from the names in its "structure.ini", noting what it skips.
class BranchLoader
{
public:
    BranchLoader(QString folder, const NodeFilesReadAhead* readAhead)
        : m_folder(std::move(folder)), m_readAhead(readAhead)
    {
    }

    // The node of the named file under the parent, or none (with a problem noted) when the name
    // is not a plain file name, names a file already used in this branch, or the file cannot
    // be made into a node that belongs at this place. *keep tells whether a skipped entry is
    // worth keeping: only one whose file is in the branch folder and held by no node can ever
    // be repaired.
    std::unique_ptr<TAddrNode> make(const QString& entry, const QString& name, TAddrNode* parent,
                                    TAddrNodeContainer* siblings, bool* keep)
    {
        *keep = false;
        if (name.isEmpty()) {
            skip(entry, QStringLiteral("имя файла узла не задано"), false);
            return nullptr;
        }
        if (!Paths::isPlainName(name)) {
            skip(entry, QStringLiteral("недопустимое имя файла узла \"%1\"").arg(name), false);
            return nullptr;
        }
        const NodeFilesReadAhead::Entry* read = m_readAhead ? m_readAhead->find(name) : nullptr;
        const QString path =
            read ? read->path : QFileInfo(Paths::resolveNoCase(m_folder, name)).absoluteFilePath();
        if (m_used.contains(path)) {
            // Two nodes on one file would delete it under each other.
            skip(entry, QStringLiteral("файл узла \"%1\" уже назван в этой ветви").arg(name),
                 false);
            return nullptr;
        }
        std::unique_ptr<TAddrNode> node;
        if (!read)
            node = TNodesClasses::CreateNodeFromFile(path, parent, siblings);
        else if (read->loaded) {
            node = TNodesClasses::CreateNodeFromValues(path, read->kind, read->values, parent,
                                                       siblings);
        }
        if (!node) {
            *keep = read ? read->isFile : QFileInfo(path).isFile();
            skip(entry,
                 *keep ? QStringLiteral("файл узла \"%1\" не удалось прочитать как узел").arg(name)
                       : QStringLiteral("файл узла \"%1\" не найден").arg(name),
                 *keep);
            return nullptr;
        }
        const int level = parent ? parent->Level() + 1 : 1;
        if (node->Parent() != parent || node->Level() != level ||
            (!parent && !childrenOf(node.get()))) {
            // A kind that does not belong here (a controller's file named for a bus unit, ...):
            // the file stays untouched.
            node->ReleaseNodeFile();
            *keep = true;
            skip(entry,
                 QStringLiteral("узел класса %1 из файла \"%2\" не может стоять здесь")
                     .arg(node->ClassName(), name),
                 true);
            return nullptr;
        }
        m_used.insert(path);
        return node;
    }

    // The entry of a child hanging on a skipped node: kept with that node while its own file is
    // in the branch folder.
    bool skipWithParent(const QString& entry, const QString& name, const QString& parentEntry)
    {
        const bool keep = fileExists(name);
        skip(entry,
             keep ? QStringLiteral("пропущен вместе с узлом %1").arg(parentEntry)
                  : QStringLiteral("пропущен вместе с узлом %1, файл узла \"%2\" не найден")
                        .arg(parentEntry, name),
             keep);
        return keep;
    }

    // A skipped entry, and what becomes of it: kept for the saves of the branch, or left out of
    // them (a name that can never stand for a node file of the branch).
    void skip(const QString& entry, const QString& text, bool keep)
    {
        m_problems << QStringLiteral("%1: %2 (%3)")
                          .arg(entry, text,
                               keep ? QStringLiteral("запись сохраняется")
                                    : QStringLiteral("запись удаляется при сохранении"));
    }
    const QStringList& problems() const { return m_problems; }

private:
    bool fileExists(const QString& name) const
    {
        if (name.isEmpty() || !Paths::isPlainName(name))
            return false;
        if (const NodeFilesReadAhead::Entry* read = m_readAhead ? m_readAhead->find(name) : nullptr)
            return read->isFile;
        return QFileInfo(Paths::resolveNoCase(m_folder, name)).isFile();
    }

    QString m_folder;
    const NodeFilesReadAhead* m_readAhead = nullptr; // not owned
    QSet<QString> m_used;
    QStringList m_problems;
};

// Copies every node file of the subtree whose file lies outside the folder into it, under the
// same name (a new stamp name when that name is taken there). All or nothing: on a failure the
// copies already made are removed and the nodes keep their files. On success each node takes its
// copy and its old file goes (with `oldFiles`, it stays and its path is added there).
bool moveSubtreeFiles(TAddrNode* node, const QString& folder, QString* error, QStringList* oldFiles)
{
    std::vector<TAddrNode*> nodes;
    collectSubtree(node, nodes);
    struct Planned
    {
        TAddrNode* node;
        QString copy;
    };
    std::vector<Planned> planned;
    PendingSyncs syncs;
    auto undo = [&] {
        for (const Planned& p : planned)
            QFile::remove(p.copy);
    };
    const QString dir = folder + QLatin1Char('/');
    for (TAddrNode* n : nodes) {
        const QString source = n->NodeFilePath();
        if (source.isEmpty() || folderOf(n) == folder)
            continue;
        QString copy = dir + QFileInfo(source).fileName();
        QString text;
        bool existed = false;
        if (!copyFileExclusive(source, copy, &text, &existed, &syncs)) {
            const QString name =
                existed ? copyToNewStampName(source, folder, QStringLiteral(".ini"), &text, &syncs)
                        : QString();
            if (name.isEmpty()) {
                undo();
                return fail(error,
                            QStringLiteral("Узел \"%1\" не перемещён: %2").arg(node->Name(), text));
            }
            copy = dir + name;
        }
        planned.push_back({n, copy});
    }
    // The old files go only once the copies are on the disk.
    QString text;
    if (!syncs.sync(&text)) {
        undo();
        return fail(error, QStringLiteral("Узел \"%1\" не перемещён: %2").arg(node->Name(), text));
    }
    // A failed delete of an old file leaves a stray file in the old branch folder, but never a
    // node whose file is elsewhere than its branch.
    for (const Planned& p : planned) {
        if (!oldFiles) {
            p.node->TakeNodeFileCopy(p.copy);
            continue;
        }
        const QString old = p.node->TakeNodeFileCopyKeepingOld(p.copy);
        if (!old.isEmpty())
            oldFiles->append(old);
    }
    return true;
}

bool copyNode(TAddrNode* node, TAddrNodeContainer* target, TAddrNode* before, QStringList& errors,
              PendingSyncs& syncs)
{
    TAddrNode* owner = target->Owner();
    QString folder;
    bool newBranch = false;
    if (owner) {
        if (owner->NodeFilePath().isEmpty()) {
            errors << QStringLiteral("У узла \"%1\" нет файла узла").arg(owner->Name());
            return false;
        }
        folder = folderOf(owner);
    } else {
        QString text;
        const QString branch = CreateBranchFolder(&text);
        if (branch.isEmpty()) {
            errors << text;
            return false;
        }
        folder = TAddrNode::WorkFolder() + Paths::toNative(branch);
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        newBranch = true;
        syncs.add(folder);
    }

    QString text;
    const QString name =
        copyToNewStampName(node->NodeFilePath(), folder, QStringLiteral(".ini"), &text, &syncs);
    std::unique_ptr<TAddrNode> copy;
    if (!name.isEmpty())
        copy = TNodesClasses::CreateNodeFromFile(folder + QLatin1Char('/') + name, owner, target);
    if (!copy) {
        // Nothing is inserted, and nothing of the failed copy stays behind.
        if (!name.isEmpty())
            QFile::remove(folder + QLatin1Char('/') + name);
        if (newBranch)
            DeleteFolderTree(folder);
        errors << (text.isEmpty()
                       ? QStringLiteral("Узел \"%1\" не удалось скопировать").arg(node->Name())
                       : text);
        return false;
    }
    TAddrNode* made = copy.get();
    target->Insert(std::move(copy), before);

    bool ok = true;
    TAddrNodeContainer* from = childrenOf(node);
    TAddrNodeContainer* into = childrenOf(made);
    if (from && into) {
        // The children as they stand now; the copies go to the end of the new node's list.
        std::vector<TAddrNode*> children;
        for (int i = 0; i < from->Count(); ++i)
            children.push_back(from->Item(i));
        for (TAddrNode* child : children)
            ok = copyNode(child, into, nullptr, errors, syncs) && ok;
    }
    return ok;
}

} // namespace

// --- TNetwork ----------------------------------------------------------------------------------

TNetwork::TNetwork() : m_events(std::make_unique<TNodeEvents>()), m_name(QStringLiteral("Сеть"))
{
    SetEvents(m_events.get());
    QObject::connect(m_events.get(), &TNodeEvents::NodeDestroyed,
                     [this](TAddrNode* node) { NodeDestroyed(node); });
}

TNetwork::~TNetwork()
{
    // The controllers go here, while the network is still whole; then the network tells of
    // itself, and its events go with it.
    Clear();
    emit m_events->ContainerDestroyed(this);
    SetEvents(nullptr);
}

void TNetwork::NodeDestroyed(TAddrNode* node)
{
    if (m_skipped.empty())
        return;
    m_skipped.erase(node);
    for (auto& branch : m_skipped)
        branch.second.GrandChildren.erase(node);
}

bool TNetwork::SaveStructure(int index, QString* error)
{
    if (index < 0 || index >= Count())
        return fail(error, QStringLiteral("Контроллер %1 не найден").arg(index + 1));
    TAddrNode* controller = Item(index);
    if (controller->NodeFilePath().isEmpty())
        return fail(error,
                    QStringLiteral("У контроллера \"%1\" нет файла узла").arg(controller->Name()));
    const QString folder = folderOf(controller);

    // Only file names are stored: a node whose file lay elsewhere would be lost to the next load.
    std::vector<TAddrNode*> nodes;
    collectSubtree(controller, nodes);
    for (const TAddrNode* node : nodes)
        if (node->NodeFilePath().isEmpty() || folderOf(node) != folder)
            return fail(error, QStringLiteral("Файл узла \"%1\" лежит вне папки ветви \"%2\"")
                                   .arg(node->Name(), folder));

    auto fileName = [](const TAddrNode* node) {
        return QFileInfo(node->NodeFilePath()).fileName();
    };
    // The entries the load skipped, written after those of the tree. A skipped grandchild is read
    // before the later children of the controller, so one that now names the file of a node of
    // the branch (a node made since under a stamp name that a missing file had) would take that
    // node to its place at the next load: such an entry is left out. A skipped child is read after
    // every node of the tree and is skipped as a repeat then.
    const auto kept = m_skipped.find(controller);
    const TSkippedEntries* skipped = kept == m_skipped.end() ? nullptr : &kept->second;
    // A kept entry whose file has gone since the load is left out as the load leaves it out.
    auto fileExists = [&](const QString& name) {
        return Paths::isPlainName(name) && QFileInfo(Paths::resolveNoCase(folder, name)).isFile();
    };
    QSet<QString> files;
    auto namesANode = [&](const QString& name) {
        if (!Paths::isPlainName(name))
            return false;
        if (files.isEmpty())
            for (const TAddrNode* node : nodes)
                files.insert(node->NodeFilePath());
        return files.contains(QFileInfo(Paths::resolveNoCase(folder, name)).absoluteFilePath());
    };

    IniFile ini;
    ini.rename(folder + QLatin1Char('/') + kStructureFile, false);
    ini.writeString(kControllerSection, kControllerKey, fileName(controller));
    int i = 0;
    if (TAddrNodeContainer* buses = childrenOf(controller)) {
        for (; i < buses->Count(); ++i) {
            TAddrNode* bus = buses->Item(i);
            const QString busKey = kBusPrefix + QString::number(i + 1);
            ini.writeString(kControllerSection, busKey, fileName(bus));
            int j = 0;
            if (TAddrNodeContainer* units = childrenOf(bus))
                for (; j < units->Count(); ++j)
                    ini.writeString(busKey, QString::number(j + 1), fileName(units->Item(j)));
            if (!skipped)
                continue;
            const auto lines = skipped->GrandChildren.find(bus);
            if (lines == skipped->GrandChildren.end())
                continue;
            for (const QString& line : lines->second)
                if (fileExists(line) && !namesANode(line))
                    ini.writeString(busKey, QString::number(++j), line);
        }
    }
    if (skipped) {
        for (const TSkippedEntries::Child& child : skipped->Children) {
            if (!fileExists(child.File))
                continue;
            const QString busKey = kBusPrefix + QString::number(++i);
            ini.writeString(kControllerSection, busKey, child.File);
            int j = 0;
            for (const QString& line : child.Children)
                if (fileExists(line))
                    ini.writeString(busKey, QString::number(++j), line);
        }
    }
    return ini.updateFile(error, IniFile::Unencodable::Refuse);
}

bool TNetwork::LoadController(const QString& folder, QString* error,
                              const std::function<void()>& working, bool* keepBranch)
{
    if (keepBranch)
        *keepBranch = false;
    QString branch = folder;
    while (branch.endsWith(QLatin1Char('\\')) || branch.endsWith(QLatin1Char('/')))
        branch.chop(1);
    // The name is joined onto the working folder, and the controller deletes that folder when
    // it goes: it must be a single folder name inside the working folder.
    if (!Paths::isPlainName(branch))
        return fail(error, QStringLiteral("Недопустимое имя папки ветви \"%1\"").arg(folder));
    const QString dir = Paths::resolveNoCase(TAddrNode::WorkFolder(), branch);
    // Two controllers on one folder would delete it under each other.
    for (int i = 0; i < Count(); ++i)
        if (!Item(i)->NodeFilePath().isEmpty() &&
            folderOf(Item(i)) == QFileInfo(dir).absoluteFilePath())
            return fail(error, QStringLiteral("Ветвь \"%1\" уже загружена").arg(folder));
    const QString structure = Paths::resolveNoCase(dir, kStructureFile);
    if (!QFileInfo(structure).isFile())
        return fail(error, QStringLiteral("Файл \"%1\" не найден").arg(structure));
    IniFile ini;
    if (!ini.load(structure, error))
        return false;

    // Every node file the branch names, read ahead in parallel.
    QStringList names{ini.readString(kControllerSection, kControllerKey)};
    for (int i = 1;; ++i) {
        const QString busKey = kBusPrefix + QString::number(i);
        if (!ini.valueExists(kControllerSection, busKey))
            break;
        names << ini.readString(kControllerSection, busKey);
        for (int j = 1;; ++j) {
            const QString unitKey = QString::number(j);
            if (!ini.valueExists(busKey, unitKey))
                break;
            names << ini.readString(busKey, unitKey);
        }
    }
    const NodeFilesReadAhead readAhead(dir, names);

    BranchLoader loader(dir, &readAhead);
    WorkingTicks ticks(working);
    bool keep = false;
    std::unique_ptr<TAddrNode> root =
        loader.make(QStringLiteral("[Controller] Controller"),
                    ini.readString(kControllerSection, kControllerKey), nullptr, this, &keep);
    if (!root) {
        if (keepBranch)
            *keepBranch = keep;
        return fail(error, loader.problems().join(QLatin1Char('\n')));
    }
    TAddrNode* controller = root.get();
    Insert(std::move(root));
    TAddrNodeContainer* buses = childrenOf(controller);

    // What is skipped is kept as read, for the saves of the branch, as long as its file is in
    // the branch folder: a file that is gone (a node deleted since the last save) can never come
    // back, and its entry written again would be reported by every load after.
    TSkippedEntries skipped;
    for (int i = 1;; ++i) {
        const QString busKey = kBusPrefix + QString::number(i);
        if (!ini.valueExists(kControllerSection, busKey))
            break;
        const QString busEntry = QStringLiteral("[Controller] %1").arg(busKey);
        const QString busFile = ini.readString(kControllerSection, busKey);
        std::unique_ptr<TAddrNode> made = loader.make(busEntry, busFile, controller, buses, &keep);
        TAddrNode* bus = made.get();
        const bool keepBus = !bus && keep;
        if (bus)
            buses->Insert(std::move(made));
        else if (keepBus)
            skipped.Children.push_back({busFile, {}});
        TAddrNodeContainer* units = bus ? childrenOf(bus) : nullptr;
        for (int j = 1;; ++j) {
            const QString unitKey = QString::number(j);
            if (!ini.valueExists(busKey, unitKey))
                break;
            const QString unitEntry = QStringLiteral("[%1] %2").arg(busKey, unitKey);
            const QString unitFile = ini.readString(busKey, unitKey);
            if (!bus) {
                // The children hang on a node that was skipped, and stay with it while it stays.
                if (!keepBus)
                    loader.skip(unitEntry,
                                QStringLiteral("пропущен вместе с узлом %1").arg(busEntry), false);
                else if (loader.skipWithParent(unitEntry, unitFile, busEntry))
                    skipped.Children.back().Children << unitFile;
                continue;
            }
            if (!units) {
                // The children hang on a node that cannot have any.
                if (loader.skipWithParent(unitEntry, unitFile, busEntry))
                    skipped.GrandChildren[bus] << unitFile;
                continue;
            }
            std::unique_ptr<TAddrNode> unit = loader.make(unitEntry, unitFile, bus, units, &keep);
            if (unit)
                units->Insert(std::move(unit));
            else if (keep)
                skipped.GrandChildren[bus] << unitFile;
            ticks.tick();
        }
    }
    if (!loader.problems().isEmpty()) {
        if (!skipped.Children.empty() || !skipped.GrandChildren.empty())
            m_skipped[controller] = std::move(skipped);
        return fail(error,
                    QStringLiteral("Ветвь \"%1\" загружена не полностью:\n%2\n"
                                   "Сохраняемые записи остаются в \"%3\" ветви, пока "
                                   "их файлы не исправлены; остальные удаляются из него "
                                   "при сохранении проекта.")
                        .arg(folder, loader.problems().join(QLatin1Char('\n')), kStructureFile));
    }
    return true;
}

// --- Free operations -----------------------------------------------------------------------------

bool CopyNodeTo(TAddrNode* node, TAddrNodeContainer* target, TAddrNode* before, QString* error,
                PendingSyncs* syncs)
{
    if (!node || !target)
        return fail(error, QStringLiteral("Нечего копировать"));
    if (!fitsLevel(node, target))
        return fail(error, levelError(node));
    try {
        QStringList errors;
        PendingSyncs own;
        bool ok = copyNode(node, target, before, errors, syncs ? *syncs : own);
        QString text;
        if (!syncs && !own.sync(&text)) {
            errors << text;
            ok = false;
        }
        if (!ok)
            fail(error, errors.join(QLatin1Char('\n')));
        return ok;
    } catch (const std::exception& e) {
        return fail(error, QString::fromLocal8Bit(e.what()));
    }
}

bool MoveNodeTo(TAddrNode* node, TAddrNodeContainer* target, TAddrNode* before, QString* error,
                QStringList* oldFiles)
{
    if (!node || !target)
        return fail(error, QStringLiteral("Нечего перемещать"));
    if (!fitsLevel(node, target))
        return fail(error, levelError(node));
    // Moving before itself within its own list keeps the node's place.
    const bool relink = !(before == node && target->contains(node));
    TAddrNodeContainer* from = node->Siblings();
    if (relink && !(from && from->contains(node)))
        return fail(error,
                    QStringLiteral("Узел \"%1\" не найден в своём списке").arg(node->Name()));
    try {
        TAddrNode* owner = target->Owner();
        if (owner) {
            if (owner->NodeFilePath().isEmpty())
                return fail(error,
                            QStringLiteral("У узла \"%1\" нет файла узла").arg(owner->Name()));
            if (!moveSubtreeFiles(node, folderOf(owner), error, oldFiles))
                return false;
        }
        if (relink) {
            std::unique_ptr<TAddrNode> held = from->Extract(node);
            target->Insert(std::move(held), before == node ? nullptr : before);
            node->SetSiblings(target);
        }
        node->SetParent(owner);
        return true;
    } catch (const std::exception& e) {
        return fail(error, QString::fromLocal8Bit(e.what()));
    }
}

TAddrNode* RootController(TAddrNode* node)
{
    while (node && node->Parent())
        node = node->Parent();
    return node;
}

} // namespace nodiplan
