#include "TMultiGrid.h"
#include "TestSupport.h"
int dummy;
