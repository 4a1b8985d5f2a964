#pragma once

// The branch below a node as "address:name" lines, each node's children indented under it: what
// a topology read built, compared as text.

#include "untAddrNodeContainer.h"
#include "untNodeKinds.h"

#include <QStringList>

namespace nodiplan {

inline QStringList addressBranch(TAddrNode* node, const QString& indent = QString())
{
    QStringList out;
    auto* parent = dynamic_cast<TParentAddrNode*>(node);
    TAddrNodeContainer* c = parent ? parent->Children() : nullptr;
    for (int i = 0; c && i < c->Count(); ++i) {
        out << indent + QString::number(c->Item(i)->Address()) + QLatin1Char(':') +
                   c->Item(i)->Name();
        out += addressBranch(c->Item(i), indent + QStringLiteral("  "));
    }
    return out;
}

} // namespace nodiplan
