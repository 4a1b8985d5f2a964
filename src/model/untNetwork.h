#pragma once

// The root of the device tree: the project's controllers, without owner node, under the network's
// name. Each controller's branch (the controller, its bus units and their detectors and
// input/output units) lives in one branch folder of the working folder, "System_<stamp>", which
// holds every node file of the branch and the branch's "structure.ini":
//
//   [Controller]
//   Controller=<the controller's node file>
//   Bus_1=<the node file of its first child>      one key per child, in list order
//   [Bus_1]
//   1=<the node file of the first child's first child>
//
// A child without children gets no section. Only file names are stored. "structure.ini" is
// written on project save and read on project open; in between the tree in memory is the truth.
//
// Entries that a load skips because their node file in the branch folder cannot be read as a
// node, or holds a node of a kind that does not belong there, are kept with the branch and
// written back by every save of it, after the entries of the tree, so that the next load finds
// and skips them the same way and a repaired file comes back; they go with the branch's
// controller. An entry whose file is not in the branch folder (a node deleted since the last
// save, a name that is not a plain file name, an empty name) or that names a file another entry
// already holds can never be repaired: it is reported once and left out of every save, with the
// entries of the children hanging on it.
//
// Node copies and moves between containers take the node files with them (free operations
// below). A node always keeps its file in its controller's branch folder: a move that cannot take
// every file of the subtree along leaves the subtree where it was.

#include "untAddrNodeContainer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class PendingSyncs;

namespace nodiplan {

class TNodeEvents;

class TNetwork : public TAddrNodeContainer
{
public:
    // An empty network named "Сеть".
    TNetwork();
    // Deletes the controllers, and with them their branch folders.
    ~TNetwork() override;

    // The events of the network's tree: every node and container of it tells here just before
    // it goes, the network itself last, once its controllers are gone.
    TNodeEvents* Events() const { return m_events.get(); }

    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    // Writes "structure.ini" of the controller at the index into its branch folder, whole.
    // False with the error text when there is no such controller, when a node of the branch has
    // its file outside the branch folder (the file would be lost to the next load), or when the
    // file cannot be written (the old file then stays whole). The entries its load skipped are
    // written back: a skipped child of the controller, with the lines of its children, after the
    // controller's children; a skipped child of a child after that child's children, as long as
    // that child is in the branch and the entry names no file of a node of the branch. A kept
    // entry whose file is no longer in the branch folder is left out.
    bool SaveStructure(int index, QString* error = nullptr);

    // Reads the "structure.ini" of a branch folder ("System_<stamp>\", as "project.ini" lists it)
    // and appends its controller with its subtree. A node file that cannot be made into a node,
    // or whose name in "structure.ini" is not a single plain file name, is skipped with the
    // children hanging on it; every other entry is still loaded, and the skipped ones whose
    // files are in the branch folder are kept for the saves of the branch. False with the error
    // text (one line per skipped entry, saying whether it is kept) when anything was skipped;
    // without a controller nothing is added. `working`, when given, is called a few dozen times
    // a second at most while a large branch is built, so that whoever shows the load's progress
    // can show that it goes on. `keepBranch`, when given, tells whether a branch that gave no
    // controller is still worth keeping in the project: its controller's entry was skipped as
    // kept (its file is in the branch folder), so the branch comes back once that file is
    // repaired; the branch folder and its "structure.ini" are left as they are.
    bool LoadController(const QString& folder, QString* error = nullptr,
                        const std::function<void()>& working = {}, bool* keepBranch = nullptr);

private:
    // The entries of one branch's "structure.ini" that its load skipped, as read.
    struct TSkippedEntries
    {
        // Skipped children of the controller: the file name and the names of its children.
        struct Child
        {
            QString File;
            QStringList Children;
        };
        std::vector<Child> Children;
        // Skipped children of a loaded child of the controller, by that child.
        std::unordered_map<const TAddrNode*, QStringList> GrandChildren;
    };

    // The kept entries go with the controller, and those of a child with the child.
    void NodeDestroyed(TAddrNode* node);

    std::unique_ptr<TNodeEvents> m_events;
    QString m_name;
    // By controller.
    std::unordered_map<const TAddrNode*, TSkippedEntries> m_skipped;
};

// Copies the node with its subtree and their node files into the target container, before the
// given node (none, or a node the target does not hold: at the end). The copy keeps the name,
// address, zones and parameters of the source; a copied controller gets a new branch folder.
// Nothing of the source changes. False with the error text when the node does not fit the
// target's level or its copy could not be made (nothing is inserted), or when a node of its
// subtree could not be copied (the rest of the subtree is still copied). The copied files are
// synced before it returns (a failed sync is an error too), or, with pending syncs given, left to
// them: a paste of many nodes syncs all its copies together before it ends.
bool CopyNodeTo(TAddrNode* node, TAddrNodeContainer* target, TAddrNode* before,
                QString* error = nullptr, PendingSyncs* syncs = nullptr);

// Moves the node with its subtree into the target container, before the given node (none, or a
// node the target does not hold: at the end; the node itself: it keeps its place). When the
// target belongs to another branch folder, every node file of the subtree moves into it first;
// if one of them cannot, the files already copied are removed again and the node stays where it
// was (false with the error text); the copies are synced before the old files go. A node does
// not change its level: it only goes into a container of its own level. A controller moved
// within the network keeps its branch folder. With `oldFiles`, the old files of a move into
// another branch folder stay and their paths are added there: the caller deletes them once the
// branches' index names the copies (until then a crash would leave the subtree named by neither).
bool MoveNodeTo(TAddrNode* node, TAddrNodeContainer* target, TAddrNode* before,
                QString* error = nullptr, QStringList* oldFiles = nullptr);

// The topmost ancestor of the node, the node itself when it has no parent; none for none.
TAddrNode* RootController(TAddrNode* node);

} // namespace nodiplan
