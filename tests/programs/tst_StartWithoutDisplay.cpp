// The three programs started where no platform Qt would try can show their windows: no X server
// behind the display named, one that takes the connection and never answers (a broken "ssh -X"
// session), a Wayland display whose platform plugin is not installed, a platform named in
// QT_QPA_PLATFORM that cannot be used. Qt's application object would print lines of its own and
// abort; each program says so in one line and ends with 1 instead, before it writes anything.
// tools/run-main's display check decides the same way.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Whether Qt's own plugin folder holds a Wayland platform plugin (the project's set-up installs
// none).
bool waylandPluginInstalled()
{
    return !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                .entryList({QStringLiteral("libqwayland*.so")}, QDir::Files)
                .isEmpty();
}

// A Unix socket that takes connections and never answers them, as a compositor's: removed with
// its folder.
class ListeningSocket
{
public:
    explicit ListeningSocket(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 &&
            (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
             ::listen(m_fd, 16) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ListeningSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool listens() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class StartWithoutDisplayTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The designer writes its companions and working folder beside itself: a program folder
        // of its own, so that nothing of the build's can change.
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiplan"), path("Nodiplan")));
        QFile::setPermissions(path("Nodiplan"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(runtime.isValid());
    }

    // The display's variables of the session, as the row sets them; none of the machine's own.
    std::unique_ptr<QProcess> start(const QString& program,
                                    const QList<std::pair<QString, QString>>& variables) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_PLUGIN_PATH",
              "QT_QPA_PLATFORM_PLUGIN_PATH"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const auto& [name, value] : variables)
            env.insert(name, value);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, {});
        return p;
    }

    // The session's own folder, where a Wayland compositor keeps its socket.
    QTemporaryDir runtime;
};

TEST_F(StartWithoutDisplayTest, EachProgramSaysSoInOneLineAndEndsWithOne)
{
    const testsupport::SilentXDisplay silent;
    ASSERT_FALSE(silent.display().isEmpty()) << "no free port for a silent display";
    const QString none = testsupport::unusedXDisplay();
    ASSERT_FALSE(none.isEmpty());
    // A Wayland session re-attached where its compositor's socket is still there: where Qt has no
    // plugin for it, it is no use. (Where the plugin is installed, the socket is left out: the
    // display is then one whose compositor is gone.)
    const bool plugin = waylandPluginInstalled();
    std::unique_ptr<ListeningSocket> compositor;
    if (!plugin) {
        compositor =
            std::make_unique<ListeningSocket>(runtime.filePath(QStringLiteral("wayland-9")));
        ASSERT_TRUE(compositor->listens());
    }
    const QString wayland = plugin ? QStringLiteral("WAYLAND_DISPLAY=wayland-9 не отвечает")
                                   : QStringLiteral("модуль Qt для Wayland не установлен");
    const struct
    {
        const char* what;
        QList<std::pair<QString, QString>> variables;
        QString why; // the reason the line gives
    } rows[] = {
        {"no display", {}, QStringLiteral("DISPLAY не задан")},
        {"no server behind the display", {{"DISPLAY", none}}, "DISPLAY=" + none + " не отвечает"},
        {"a display that never answers",
         {{"DISPLAY", silent.display()}},
         "DISPLAY=" + silent.display() + " не отвечает"},
        {"Wayland and a dead display",
         {{"DISPLAY", none}, {"WAYLAND_DISPLAY", "wayland-9"}},
         wayland + ", DISPLAY=" + none + " не отвечает"},
        {"Wayland alone", {{"WAYLAND_DISPLAY", "wayland-9"}}, wayland + ", DISPLAY не задан"},
        {"X named with a dead display",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", none}},
         "DISPLAY=" + none + " не отвечает"},
        {"a platform named that is not installed",
         {{"QT_QPA_PLATFORM", "nodi-none"}},
         QStringLiteral("модуль Qt для платформы nodi-none не установлен")},
    };
    const struct
    {
        const char* name; // the program as its line names it
        QString program;
    } programs[] = {
        {"Nodiplan", path("Nodiplan")},
        {"Nodilog", QStringLiteral(NODI_PROGRAM_DIR "/Nodilog")},
        {"Nodiconf", QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf")},
        // tools/run-main's check, before it starts anything: the designer's line.
        {"Nodiplan", QStringLiteral(NODI_PROGRAM_DIR "/display-check")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // All at once: each waits as long as a silent display is given to answer.
        std::vector<std::unique_ptr<QProcess>> running;
        for (const auto& p : programs)
            running.push_back(start(p.program, row.variables));
        QStringList lines;
        for (size_t i = 0; i < running.size(); ++i) {
            SCOPED_TRACE(programs[i].name);
            QProcess& p = *running[i];
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(p.readAll());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
            EXPECT_EQ(p.exitCode(), 1) << output.toStdString();
            EXPECT_EQ(output.count(QLatin1Char('\n')), 1) << output.toStdString();
            EXPECT_TRUE(output.startsWith(QLatin1String(programs[i].name) +
                                          QStringLiteral(": нет дисплея (") + row.why +
                                          QStringLiteral("), окно показать негде")))
                << output.toStdString();
            lines << output;
        }
        // The check that tools/run-main makes is the designer's own.
        EXPECT_EQ(lines.value(3), lines.value(0));
        // The designer wrote nothing into its program folder.
        EXPECT_EQ(QDir(dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"Nodiplan"});
    }
}

} // namespace
