#include "TestSupport.h"

#include "CodePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace testsupport {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

bool writeCp1251(const QString& path, const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return writeFile(path, CodePage::encode(t));
}

QByteArray noiseBytes(int size)
{
    // A fixed seed: the same bytes in every run.
    QRandomGenerator generator(21);
    QByteArray bytes(size, '\0');
    for (char& b : bytes) {
        b = char(generator.bounded(256));
        if (b == '[')
            b = '(';
    }
    return bytes;
}

QList<NamedContent> contentsWithoutSections()
{
    return {{"empty", QByteArray()},
            {"random bytes", noiseBytes(4096)},
            {"text without sections", CodePage::encode(QStringLiteral("Узел 5: порог 50\r\n"
                                                                      "задержка=10\r\n"))}};
}

int runProgram(const QString& program, const QStringList& args, const QString& workDir,
               QByteArray* output)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString xmllint(const QString& file, const QStringList& options)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (program.isEmpty())
        return QStringLiteral("xmllint is missing (tools/install-deps installs it)");
    QByteArray output;
    const int code = runProgram(program,
                                QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet")} +
                                    options + QStringList{file},
                                QDir::tempPath(), &output);
    return code == 0 ? QString() : QString::fromLocal8Bit(output);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 bytes)
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    m_oldSoft = qint64(r.rlim_cur);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    r.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &r);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = rlim_t(m_oldSoft);
    setrlimit(RLIMIT_FSIZE, &r);
    std::signal(SIGXFSZ, m_oldHandler);
}

void TempDirTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                            QStringLiteral("/nodi test Проба XXXXXX"));
    ASSERT_TRUE(m_dir->isValid());
    m_path = m_dir->path() + QLatin1Char('/');
}

QStringList childNames(QObject* parent)
{
    QStringList names;
    for (QObject* o : parent->findChildren<QObject*>())
        if (!o->objectName().isEmpty())
            names << o->objectName();
    names.sort();
    return names;
}

QObject* findChildNamed(QObject* parent, const QString& name)
{
    if (!parent) {
        ADD_FAILURE() << "no parent to look for " << name.toStdString();
        return nullptr;
    }
    QObject* o = parent->findChild<QObject*>(name);
    if (!o)
        ADD_FAILURE() << "no child named " << name.toStdString() << "; the children are: "
                      << childNames(parent).join(QStringLiteral(", ")).toStdString();
    return o;
}

} // namespace testsupport
