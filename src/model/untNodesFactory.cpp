// The node factory of the catalogue: the node kind for a node file or a node type.
#include "IniFile.h"
#include "untNodeFile.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"

#include <QFileInfo>

namespace nodiplan {

std::unique_ptr<TAddrNode> TNodesClasses::CreateNodeFromFile(const QString& path, TAddrNode* parent,
                                                             TAddrNodeContainer* siblings)
{
    // A missing path gives none without any attempt to read it.
    if (!QFileInfo(path).isFile())
        return nullptr;
    IniFile content;
    // Only the node value sections are loaded; a failed load gives none.
    if (!content.loadSections(path, TAddrNode::NodeValueSections()))
        return nullptr;
    const TNodeFileValues values = TAddrNode::ReadNodeValues(content);
    // The class name and the values both come from the same loaded content.
    return CreateNodeFromValues(path, NodeKind(content), values, parent, siblings);
}

QString TNodesClasses::NodeKind(const IniFile& content)
{
    // An absent entry yields whatever readString returns by default. That value matches no kind
    // below, so the result is none.
    return content.readString(NodeFile::NodeInfoSection(NodeFile::InfoNodeClass),
                              NodeFile::ParameterValue);
}

std::unique_ptr<TAddrNode> TNodesClasses::CreateNodeFromValues(const QString& path,
                                                               const QString& kind,
                                                               const TNodeFileValues& values,
                                                               TAddrNode* parent,
                                                               TAddrNodeContainer* siblings)
{
    TNodeFileArgs args;
    args.Path = path;
    args.Siblings = siblings;
    args.Parent = parent;
    // The node takes the values read beforehand instead of reading the file again.
    args.Values = &values;
    // Exact, case-sensitive comparison. Any other name, empty included, falls through to none.
    if (kind == QLatin1String("TController"))
        return std::make_unique<TController>(args);
    if (kind == QLatin1String("TBusUnit"))
        return std::make_unique<TBusUnit>(args);
    if (kind == QLatin1String("TDetector"))
        return std::make_unique<TDetector>(args);
    if (kind == QLatin1String("TIOUnit"))
        return std::make_unique<TIOUnit>(args);
    return nullptr;
}

std::unique_ptr<TAddrNode> TNodeTypeData::CreateNode(quint8 address, TAddrNode* parent,
                                                     const QString& name,
                                                     TAddrNodeContainer* siblings, QString* error,
                                                     PendingSyncs* syncs) const
{
    TNodeTypeArgs args;
    args.Address = address;
    args.Name = name;
    args.TypeSection = Section;
    args.Siblings = siblings;
    args.Parent = parent;
    args.TypeNumber = Number;
    args.Syncs = syncs;
    // Starts empty, so an unknown class name leaves it null for the check below.
    std::unique_ptr<TAddrNode> node;
    if (NodeClass == QLatin1String("TController"))
        node = std::make_unique<TController>(args);
    else if (NodeClass == QLatin1String("TBusUnit"))
        node = std::make_unique<TBusUnit>(args);
    else if (NodeClass == QLatin1String("TDetector"))
        node = std::make_unique<TDetector>(args);
    else if (NodeClass == QLatin1String("TIOUnit"))
        node = std::make_unique<TIOUnit>(args);
    // The error text names both the unknown class and the type section it came from.
    if (!node) {
        if (error)
            *error = QStringLiteral("Неизвестный класс узла \"%1\" у типа узла %2")
                         .arg(NodeClass, Section);
        return nullptr;
    }
    // A node whose file could not be made is given up at once; destroying it removes what it
    // had made of its file.
    if (!node->Constructed(error))
        return nullptr;
    // Ownership goes to the caller, who must still place the node in its container.
    return node;
}

} // namespace nodiplan
