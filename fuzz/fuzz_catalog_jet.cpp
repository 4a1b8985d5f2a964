// The argument catalogue loader over any bytes taken for a Jet (Access) file: read through
// mdbtools into the in-memory database, then asked what the configurator asks of it.

#include "CatalogFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openCatalogue(fuzz::inputFile(data, size, QStringLiteral("catalogue.mdb")));
    return 0;
}
