#pragma once

// The designer's document for the benchmarks of the designer's windows: its objects under the
// names the project benchmarks' model gives them.

#include "BenchProject.h"
#include "DesignerDocument.h"

namespace benchproject {

struct DocumentModel
{
    TDesignerDocument document;
    TNodesClasses& classes = *document.NodesClasses();
    TResLib& resLib = *document.ResLib();
    TNetwork& network = *document.Network();
    TPlansList& plans = *document.PlansList();
    TProject& project = *document.Project();
};

} // namespace benchproject
