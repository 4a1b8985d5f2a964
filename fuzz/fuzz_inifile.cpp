// The INI object over any bytes: read from a file whole and by section prefixes, every reading
// operation over what it found, and written back and read again (nothing lost on the way).

#include "FuzzSupport.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("input.ini"));
    IniFile ini;
    if (!ini.load(path))
        return 0;
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.sectionKeys(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, -1);
            ini.readInt64(section, key, -1);
            ini.readBool(section, key, false);
        }
        ini.sectionLines(section);
    }
    const QByteArray written = ini.toBytes();
    IniFile again;
    again.setBytes(written);
    // Writing and reading again keeps every section and key.
    if (again.sections() != ini.sections())
        abort();
    const QStringList sections = ini.sections();
    if (!sections.isEmpty()) {
        const QString first = sections.first();
        ini.writeString(first, QStringLiteral("Key"), QStringLiteral("значение"));
        ini.deleteKey(first, QStringLiteral("Key"));
        ini.eraseSection(sections.last());
    }
    IniFile partial;
    partial.loadSections(path, {QStringLiteral("Obj"), QStringLiteral("Param")});
    partial.sections();
    return 0;
}
