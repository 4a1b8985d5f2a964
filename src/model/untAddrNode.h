#pragma once

// One device of the installation's device tree, backed by its node parameter file in the working
// folder. The node keeps in memory the few values the designer needs (name, type, address and
// address range, addressing and monitoring flags, icon, zones, depth) and writes every change of
// them through to its file at once; after the configurator has edited the file the designer
// reloads the node from it. A node and its file live and die together: destroying a node deletes
// its file, or for a controller whose file lies in a branch folder of the working folder that
// whole branch folder.
//
// The node is the abstract base of the node kinds. A kind passes its own class name to the base
// constructor (and each intermediate kind adds its own), because a virtual call made while the
// base part is being built would reach the base: the class name that the node file records must
// be the real kind's from the first write on.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class IniFile;
class PendingSyncs;
class QImage;
class QPainter;
class QRect;

namespace nodiplan {

class TAddrNode;
class TAddrNodeContainer;

// The arguments of a node made from a catalogue type (a new node with a new node file).
struct TNodeTypeArgs
{
    quint8 Address = 1;
    // Empty: the type's "Name", a blank and the address.
    QString Name;
    // The type's section in the catalogue "templates.ini", such as "Detector_Template_3".
    QString TypeSection;
    // The container that will hold the node (not owned; the caller inserts the node).
    TAddrNodeContainer* Siblings = nullptr;
    // The node above; none for a controller, which then gets a new branch folder.
    TAddrNode* Parent = nullptr;
    quint8 TypeNumber = 0;
    // When given, the new node file (and a controller's new branch folder) is not synced as it
    // is written but left to these: the command that makes many nodes syncs them together
    // before it ends.
    PendingSyncs* Syncs = nullptr;
};

// One zone entry of the node file's zone object: its entry number (the sub-index of its
// sub-entry section) and its zone. The number travels with the zone, so a sub-entry section
// missing in the middle of the list never moves later zones onto other entries.
struct TZoneEntry
{
    int Entry = 0;
    quint8 Zone = 0;
    bool operator==(const TZoneEntry&) const = default;
};

// The node values of a node file (its information, name and zone sections), read apart from
// the node, so that they can be read on another thread than the one the node is made on.
struct TNodeFileValues
{
    QString Name;
    quint8 TypeNumber = 0;
    QString TypeIdentifier;
    quint8 IconIndex = 0;
    quint8 MinAddr = 1;
    quint8 MaxAddr = 255;
    quint8 Address = 1;
    bool AutoAddr = false;
    bool Monitoring = true;
    QString ArgsBase;
    quint8 ZoneLimit = 1;
    std::vector<TZoneEntry> Zones;
};

// The arguments of a node made from an existing node file.
struct TNodeFileArgs
{
    QString Path;
    TAddrNodeContainer* Siblings = nullptr;
    TAddrNode* Parent = nullptr;
    // The file's content when the caller has just read it (the node factory reads the class
    // name from it), so that a branch of thousands of nodes is not read twice; none: the node
    // reads its file itself.
    const IniFile* Content = nullptr;
    // The node values already read from the file (TAddrNode::ReadNodeValues); before Content.
    const TNodeFileValues* Values = nullptr;
};

class TAddrNode
{
public:
    virtual ~TAddrNode();
    TAddrNode(const TAddrNode&) = delete;
    TAddrNode& operator=(const TAddrNode&) = delete;

    // False with the error text when the node could not be made from its type (no branch
    // folder, no free file name, an unreadable template, a failed write). Such a node must be
    // destroyed at once; destroying it removes whatever part of its file it had made.
    bool Constructed(QString* error = nullptr) const;

    // --- the virtual operations, in slot order ---

    // Writes the node information objects (0x3000, 0x3001 and the zones of 0x3003) into the
    // node file, adding 0x3000 and 0x3001 to the manufacturer objects when they are missing.
    virtual bool WriteNodeInfo(QString* error = nullptr);
    // Writes name, type identifier, type number, address and zones into the node file,
    // whatever the update lock.
    virtual bool WriteNodeValues(QString* error = nullptr);
    // While the update lock is set the setters change memory only.
    virtual void BeginUpdate();
    // Clears the update lock and writes the node's values.
    virtual bool EndUpdate(QString* error = nullptr);
    // True when the node's class or one of its ancestors has this name (letter case ignored).
    virtual bool InheritsFromName(const QString& className) const;
    // Draws the node into the rectangle: the picture from the icon library, the optional 10x10
    // state icons (none when the icon library has none), the flash flag. Every kind draws its
    // states under the picture stretched into the rectangle.
    virtual void Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
                      quint8 flash, const QRect& rect) = 0;
    // True when a state of this class is active in any of the node's state tables.
    virtual bool HasState(const QString& stateClass) const = 0;
    // The node's states as text with "<u>" and "<br>" markup.
    virtual QString StateText() const = 0;

    // --- file ---

    // Reloads every kept value from the node file. False, with nothing changed, when the file
    // does not exist or cannot be read.
    bool LoadFromNodeFile(QString* error = nullptr);

    // Setters with write-through. The value in memory changes only once the file holds it (or
    // at once while the update lock is set); on a failed write the node keeps its old value.
    bool SetName(const QString& name, QString* error = nullptr);
    bool SetAddress(quint8 address, QString* error = nullptr);
    // Sets every zone entry to the zone; a node without zone entries changes nothing.
    bool SetZone(quint8 zone, QString* error = nullptr);

    // Moves the node file to the new path with a copy that never overwrites, then deletes the
    // old file. On failure the node keeps its old path and no second copy is left behind.
    bool MoveNodeFile(const QString& newPath, QString* error = nullptr);
    // The second half of a move whose copy the caller has made (a subtree moves all its copies
    // first, so that a failed copy changes nothing): the node takes the copy at `copyPath` as its
    // file and deletes the old one. False with the error text when the old file could not be
    // deleted; the node uses the copy all the same.
    bool TakeNodeFileCopy(const QString& copyPath, QString* error = nullptr);
    // The same, but the old file stays for the caller to delete: its path is given back (empty
    // when the node had none, or the copy is that very file).
    QString TakeNodeFileCopyKeepingOld(const QString& copyPath);
    // The node lets go of its file: destroying it afterwards deletes no file or folder. For a
    // node made from a file that turned out not to belong where it was found.
    void ReleaseNodeFile() { m_path.clear(); }

    // The folder holding the node file, with a trailing backslash ("System_<stamp>\").
    QString FolderName() const;
    // The zones of entries 1 to n, "нет" for zone 0, joined by ", "; empty without zone entries.
    QString ZonesText() const;
    bool HasZones() const { return !m_zones.empty(); }
    bool HasSeveralZones() const { return m_zones.size() > 1; }
    // The names of the ancestors from the topmost down to the parent, joined by "  -  ".
    QString AncestorPath() const;

    // --- fields ---

    // The class name of the node's kind, as the node file records it ("TDetector", ...).
    QString ClassName() const { return m_classChain.first(); }
    TAddrNode* Parent() const { return m_parent; }
    TAddrNodeContainer* Siblings() const { return m_siblings; }
    // Node moves hand the node to another container and parent; its level stays.
    void SetSiblings(TAddrNodeContainer* siblings) { m_siblings = siblings; }
    void SetParent(TAddrNode* parent) { m_parent = parent; }
    bool UpdateLocked() const { return m_updateLock; }
    bool AutoAddr() const { return m_autoAddr; }
    bool Monitoring() const { return m_monitoring; }
    quint8 TypeNumber() const { return m_typeNumber; }
    quint8 Address() const { return m_address; }
    quint8 MinAddr() const { return m_minAddr; }
    quint8 MaxAddr() const { return m_maxAddr; }
    quint8 IconIndex() const { return m_iconIndex; }
    quint8 ZoneLimit() const { return m_zoneLimit; }
    quint8 Level() const { return m_level; }
    // Full native path of the node parameter file.
    QString NodeFilePath() const { return m_path; }
    QString Name() const { return m_name; }
    // The catalogue type's "Name".
    QString TypeIdentifier() const { return m_typeIdentifier; }
    // Full native path of the type's argument database in the project's templates folder.
    QString ArgsBasePath() const;
    // The same path relative to the templates folder as the catalogue gives it (Windows form).
    QString ArgsBase() const { return m_argsBase; }
    const std::vector<TZoneEntry>& Zones() const { return m_zones; }

    // The name prefixes of the node file's sections that the node reads (the node information,
    // its name and its zones): a reader of node values needs no other part of the file.
    static const QStringList& NodeValueSections();
    // The node values of a node file's content read with NodeValueSections().
    static TNodeFileValues ReadNodeValues(const IniFile& ini);

    // The project's templates folder and working folder (native, with a trailing '/').
    static QString WorkFolder();
    static QString TemplatesFolder();

protected:
    // Makes a new node with a new node file from a catalogue type. `classChain` names the kind
    // and its ancestors below TAddrNode, most derived first.
    TAddrNode(QStringList classChain, const TNodeTypeArgs& args);
    // Makes a node from an existing node file; a file that cannot be read leaves the node with
    // its path, parent, siblings and level and otherwise empty.
    TAddrNode(QStringList classChain, const TNodeFileArgs& args);

private:
    void initLinks(QStringList classChain, TAddrNodeContainer* siblings, TAddrNode* parent);
    // True for a controller whose file lies in its branch folder in the working folder: it
    // takes that folder with it when it goes.
    bool ownsBranchFolder() const;
    void readNodeValues(const IniFile& ini);
    void applyNodeValues(const TNodeFileValues& values);
    bool createFromType(const TNodeTypeArgs& args, QString* error);
    bool createNodeFile(const QString& folder, IniFile& content, PendingSyncs* syncs,
                        QString* error);
    bool writeInfoInto(IniFile& ini) const;
    void writeZonesInto(IniFile& ini, const std::vector<TZoneEntry>& zones) const;
    static void readZones(const IniFile& ini, quint8& limit, std::vector<TZoneEntry>& zones);
    bool updateFile(const std::function<void(IniFile&)>& change, QString* error) const;

    QStringList m_classChain;
    TAddrNode* m_parent = nullptr;
    TAddrNodeContainer* m_siblings = nullptr;
    bool m_updateLock = false;
    bool m_autoAddr = false;
    bool m_monitoring = false;
    quint8 m_typeNumber = 0;
    quint8 m_address = 0;
    quint8 m_minAddr = 0;
    quint8 m_maxAddr = 0;
    quint8 m_iconIndex = 0;
    quint8 m_zoneLimit = 0;
    quint8 m_level = 1;
    QString m_path;
    QString m_name;
    QString m_typeIdentifier;
    QString m_argsBase;
    std::vector<TZoneEntry> m_zones;
    QString m_createError;
};

} // namespace nodiplan
