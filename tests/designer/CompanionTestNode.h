#pragma once

#include "untCompanions.h"

namespace companiontest {

// A node as the command lines take it, its file "tmpprjct\System_20261212\2026121214000001.ini"
// and its argument database "tmpprjct\Templates\ArgsBus.mdb" in the program folder.
inline nodiplan::TCompanionNode node(const QString& name, quint8 address, quint8 level,
                                     quint8 parent = 0, quint8 grandparent = 0)
{
    nodiplan::TCompanionNode n;
    n.Name = name;
    n.Address = address;
    n.Level = level;
    n.ParentAddress = parent;
    n.GrandparentAddress = grandparent;
    n.FolderName = "System_20261212\\";
    n.FileName = "2026121214000001.ini";
    n.ArgsBaseFile = "ArgsBus.mdb";
    return n;
}

} // namespace companiontest
