// The project archive's extraction over any bytes: opened and unpacked into a folder of its own,
// once without a password (the question is answered with none, then cancelled) and once with
// one; nothing may land outside the folder.

#include "FuzzSupport.h"
#include "ZipArchive.h"

#include <QDirIterator>

namespace {
void extract(const QString& path, const QString& password)
{
    const QString base = fuzz::scratch() + QStringLiteral("out/base/");
    QDir(fuzz::scratch() + QStringLiteral("out")).removeRecursively();
    if (!QDir().mkpath(base))
        abort();
    ZipArchive zip;
    zip.setBaseFolder(base);
    zip.setPassword(password);
    zip.setPasswordRetries(2);
    int asked = 0;
    zip.setPasswordHandler([&asked](QString* answer) {
        *answer = QStringLiteral("пароль");
        return ++asked < 2;
    });
    if (!zip.open(path))
        return;
    zip.extractAll();
    // Everything unpacked is below the base folder.
    QDirIterator it(fuzz::scratch() + QStringLiteral("out"),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (!entry.startsWith(base) && entry != QDir::cleanPath(base)) {
            fprintf(stderr, "unpacked outside the base folder: %s\n", qPrintable(entry));
            abort();
        }
        if (QFileInfo(entry).isSymLink()) {
            fprintf(stderr, "unpacked a link: %s\n", qPrintable(entry));
            abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("project.zip"));
    extract(path, QString());
    extract(path, QStringLiteral("secret"));
    return 0;
}
