// The node factory of the catalogue: the node kind for a node file or a node type.
#include "IniFile.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"

#include <QFileInfo>

std::unique_ptr<TAddrNode> TNodesClasses::CreateNodeFromFile(const QString& path, TAddrNode* parent,
                                                             TAddrNodeContainer* siblings) const
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    const QString kind =
        IniFile(path).readString(QStringLiteral("3000sub4"), QStringLiteral("ParameterValue"));
    if (kind == QLatin1String("TController"))
        return std::make_unique<TController>(TController::FromFile, path, siblings);
    if (kind == QLatin1String("TBusUnit"))
        return std::make_unique<TBusUnit>(TBusUnit::FromFile, path, siblings, parent);
    if (kind == QLatin1String("TDetector"))
        return std::make_unique<TDetector>(TDetector::FromFile, path, siblings, parent);
    if (kind == QLatin1String("TIOUnit"))
        return std::make_unique<TIOUnit>(TIOUnit::FromFile, path, siblings, parent);
    return nullptr;
}

std::unique_ptr<TAddrNode> TNodeTypeData::CreateNode(quint8 address, TAddrNode* parent,
                                                     const QString& name,
                                                     TAddrNodeContainer* siblings) const
{
    if (NodeClass == QLatin1String("TController"))
        return std::make_unique<TController>(TController::FromType, address, name, Section,
                                             siblings, Number);
    if (NodeClass == QLatin1String("TBusUnit"))
        return std::make_unique<TBusUnit>(TBusUnit::FromType, address, name, Section, siblings,
                                          parent, Number);
    if (NodeClass == QLatin1String("TDetector"))
        return std::make_unique<TDetector>(TDetector::FromType, address, name, Section, siblings,
                                           parent, Number);
    if (NodeClass == QLatin1String("TIOUnit"))
        return std::make_unique<TIOUnit>(TIOUnit::FromType, address, name, Section, siblings,
                                         parent, Number);
    return nullptr;
}
