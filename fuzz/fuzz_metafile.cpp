// The metafile checks over any bytes: the kind, the picture size and the check of the records
// and header fields that decides whether the libraries may see the file at all.

#include "FuzzSupport.h"
#include "Metafile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    Metafile::kindOf(bytes);
    Metafile::pictureSize(bytes);
    QString why;
    if (!Metafile::check(bytes, &why) && why.isEmpty()) {
        fprintf(stderr, "a metafile refused without a reason\n");
        abort();
    }
    return 0;
}
