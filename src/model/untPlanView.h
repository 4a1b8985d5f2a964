#pragma once

// What the floor plans take from the icon library and the node kinds: the sizes of the nodes'
// plan pictures, the lookup of a placed node in the network, and (in untPlanView.cpp) the
// drawing of the plans.

#include "untPlans.h"

namespace nodiplan {

class TAddrNodeContainer;
class TResLib;

// The icon library's plan pictures as the plans measure them: picture i for icon index i, an
// empty size for an index without a picture.
class TResLibPictureSizes final : public IPlanPictureSizes
{
public:
    explicit TResLibPictureSizes(const TResLib& lib) : m_lib(lib) {}
    QSize PlanPictureSize(quint8 iconIndex) const override;

private:
    const TResLib& m_lib;
};

// The node a plan file names, searched in the network's controllers in order: a controller whose
// branch folder is `nodeDir` is the node itself when its parameter file is named `nodeFile`, else
// its children in order and under each child its own children in order are searched; the first
// match ends the search. Names compare exactly; nodes below the third level are not searched, and
// empty names find nothing.
TAddrNode* FindPlanNode(const TAddrNodeContainer& network, const QString& nodeDir,
                        const QString& nodeFile);

// FindPlanNode over the network, as TPlan::CreateFromFile takes it. The network must outlive the
// lookup.
TPlanNodeLookup PlanNodeLookup(const TAddrNodeContainer& network);

} // namespace nodiplan
