#pragma once

#include "untTmplVector.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class IniFile;
class PendingSyncs;

namespace nodiplan {

struct TNodeFileValues;
class TAddrNode;
class TAddrNodeContainer;

// One node type of the catalogue "templates.ini": the template node parameter file a new node
// starts from, its argument database, its icon, its address range and its limits.
class TNodeTypeData
{
public:
    TNodeTypeData() = default;

    QString Name;
    QString Description;
    QString ArgsBase;
    QString Template;
    QString Section;   // such as "Detector_Template_3"
    QString NodeClass; // "TController", "TBusUnit", "TDetector" or "TIOUnit"
    quint8 MaxObjects = 0;
    quint8 ClassMaxObjects = 0;
    quint8 MaxSubs = 0;
    quint8 MinAddr = 0;
    quint8 MaxAddr = 0;
    quint8 Number = 0;
    quint8 Level = 0;
    qint32 IconIndex = 0;
    bool AutoAddr = false;

    // A new node of this type with a new node parameter file copied from the type's template;
    // none for an unknown class name, and none with the error text when the node file could not
    // be made. The node is not placed in the container: the caller does that and owns the node.
    // A controller takes no parent. The node file is synced before it returns, or, with pending
    // syncs given, left to them (TNodeTypeArgs::Syncs).
    std::unique_ptr<TAddrNode> CreateNode(quint8 address, TAddrNode* parent, const QString& name,
                                          TAddrNodeContainer* siblings, QString* error = nullptr,
                                          PendingSyncs* syncs = nullptr) const;
};

// The owned types of one node class, in catalogue order.
class TNodeClassTypes : public TmplVectorContainer<TNodeTypeData>
{
};

// The node catalogue: four node classes, each bound to one node kind, with the types the
// installation offers; and the factory of nodes from node files.
class TNodesClasses
{
public:
    TNodesClasses();
    ~TNodesClasses();
    TNodesClasses(const TNodesClasses&) = delete;
    TNodesClasses& operator=(const TNodesClasses&) = delete;

    static constexpr int ClassCount = 4;
    static const std::array<const char*, ClassCount> ClassNames;
    static const std::array<const char*, ClassCount> Sections;
    static const std::array<const char*, ClassCount> Prefixes;

    int Count() const { return ClassCount; }
    // The types of class 0..3 (controllers, bus units, detectors, input/output units).
    TNodeClassTypes* ClassTypes(int classIndex) const { return m_types[size_t(classIndex)].get(); }

    // Reloads every class from the project's "Templates/templates.ini". False, catalogue
    // untouched, when the file is missing or cannot be read (with an error text).
    bool LoadTemplates(QString* error = nullptr);
    // LoadTemplates of a catalogue file given by its path.
    bool LoadTemplatesFrom(const QString& file, QString* error = nullptr);

    // What the last load found questionable but kept, one line each: types whose address range
    // is empty (their lowest address above their highest, as after a "MaxAddr" of 256, which an
    // 8-bit field stores as 0).
    QStringList Problems() const { return m_problems; }

    // The first type, classes in index order and types in list order, of that level and number
    // whose address range holds the address; none when no type fits.
    TNodeTypeData* FindType(quint8 typeNumber, quint8 level, quint8 address) const;

    // The node kind named in the node file ([3000sub4]), made from the file; none for a missing
    // file or an empty or unknown class name (compared exactly). A controller gets no parent.
    // Reads nothing of the catalogue, so node copies and branch loads reach it without one.
    static std::unique_ptr<TAddrNode> CreateNodeFromFile(const QString& path, TAddrNode* parent,
                                                         TAddrNodeContainer* siblings);
    // The same from what was read of the file at the path beforehand: its class name and
    // node values (TAddrNode::ReadNodeValues).
    static std::unique_ptr<TAddrNode> CreateNodeFromValues(const QString& path, const QString& kind,
                                                           const TNodeFileValues& values,
                                                           TAddrNode* parent,
                                                           TAddrNodeContainer* siblings);
    // The class name a node file's content names ([3000sub4]).
    static QString NodeKind(const IniFile& content);

    // The catalogue file of the project: program folder, "tmpprjct/Templates/templates.ini".
    static QString TemplatesFile();

private:
    std::array<std::unique_ptr<TNodeClassTypes>, ClassCount> m_types;
    QStringList m_problems;
};

} // namespace nodiplan
