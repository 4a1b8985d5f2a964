#pragma once

// What the fuzz targets share: a Qt core application, a scratch folder of the run, the input
// written to a file for readers that take a path, and the seeds a target makes with the
// project's own writers.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

// The application object the readers expect (program folder, plugins of the image readers).
inline void startApplication()
{
    static int argc = 1;
    static char name[] = "nodi-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    (void)app;
}

// A folder of the run's own, with a trailing '/'; removed when the run ends.
inline const QString& scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/nodi-fuzz-XXXXXX"));
    static const QString path = dir.path() + QLatin1Char('/');
    if (!dir.isValid())
        std::abort();
    return path;
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the bytes into the file (replacing it); aborts when it cannot, as the run would test
// nothing.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// The input as a file in the scratch folder, for readers that take a path.
inline QString inputFile(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = scratch() + name;
    writeFile(path, bytes(data, size));
    return path;
}

// The first corpus folder on libFuzzer's command line (the arguments that are not options), or
// "" when there is none. A target that makes its seed with the project's own writer puts it
// there before libFuzzer reads the corpus.
inline QString corpusFolder(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir())
            return path + QLatin1Char('/');
    }
    return QString();
}

inline void addSeed(int argc, char** argv, const QString& name, const QByteArray& bytes)
{
    const QString folder = corpusFolder(argc, argv);
    if (!folder.isEmpty())
        writeFile(folder + name, bytes);
}

// The test data of the repository (tests/data), with a trailing '/'.
inline QString testData()
{
    return QStringLiteral(NODI_TEST_DATA_DIR "/");
}

} // namespace fuzz
