#include "TestSupport.h"

#include "CodePage.h"
#include "Prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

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

bool touchAnHourLater(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                                         QFileDevice::FileModificationTime);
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

QString unusedXDisplay()
{
    // A server listens on "/tmp/.X11-unix/XN" (on Linux also on the abstract socket of that
    // name) and keeps "/tmp/.XN-lock".
    QFile table(QStringLiteral("/proc/net/unix"));
    const QByteArray sockets = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    for (int n = 191; n < 1000; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFileInfo::exists(socket) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
            sockets.contains((socket + QLatin1Char('\n')).toLatin1()))
            continue;
        return QStringLiteral(":%1").arg(n);
    }
    return QString();
}

SilentXDisplay::SilentXDisplay()
{
    // Display N listens on TCP port 6000 + N.
    for (int n = 191; n < 1000 && m_display.isEmpty(); ++n) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd, 16) == 0) {
            m_fd = fd;
            m_display = QStringLiteral("127.0.0.1:%1").arg(n);
        } else {
            ::close(fd);
        }
    }
}

SilentXDisplay::~SilentXDisplay()
{
    if (m_fd >= 0)
        ::close(m_fd);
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
    // The HTML reader ends with 0 after errors it recovered from: with --noout, anything said is a
    // complaint.
    if (code == 0 && output.trimmed().isEmpty())
        return QString();
    return output.isEmpty() ? QStringLiteral("xmllint ended with %1").arg(code)
                            : QString::fromLocal8Bit(output);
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

::testing::AssertionResult flashedThenShown(const ScriptedPrompts& prompts, const QString& text)
{
    QStringList records;
    for (const ScriptedPrompts::Record& r : prompts.records)
        records << r.kind + QLatin1Char(' ') + r.text;
    const QStringList expected{QStringLiteral("alert "),
                               QStringLiteral("error ") + Prompts::errorText(text)};
    if (records.mid(0, 2) == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "records: " << records.join(QStringLiteral(" | ")).toStdString();
}

} // namespace testsupport
