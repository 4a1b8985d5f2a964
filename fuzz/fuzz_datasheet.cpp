// The data sheet (node parameter file) over any bytes: read all or nothing; a sheet that reads
// is written and must read back.

#include "FuzzSupport.h"
#include "untDictionary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("node.ini"));
    TDictionary sheet;
    QString error;
    if (!sheet.LoadFromFile(path, &error))
        return 0;
    TDictionary copy;
    copy.Assign(sheet);
    const QString written = fuzz::scratch() + QStringLiteral("written.ini");
    QFile::remove(written);
    if (!copy.SaveToFile(written, &error))
        return 0;
    TDictionary back;
    if (!back.LoadFromFile(written, &error)) {
        fprintf(stderr, "a data sheet written does not read back: %s\n", qPrintable(error));
        abort();
    }
    return 0;
}
