// The three programs on a real desktop: an X server of the test's own (Xvfb) with a window
// manager (openbox) at 1,024 x 768 and at 1,920 x 1,080, the programs driven with the mouse and
// the keys as a user drives them (xdotool). Every main window and every window centred on the
// screen lies whole on the screen with the frame the window manager draws around it, the centred
// ones centred; the plan window's hint goes when the mouse goes to another window, the formula
// editor's hint when Enter applies the formula; a detector dragged from a structure window's list
// lands on the plan under the drop, dragged straight there, across the plan list, or resting on
// another plan in the list first.
//
// With the environment variable NODI_SCREENSHOTS naming a folder, the test leaves a picture of
// the screen there at each window it looks at.

#include "IniFile.h"
#include "TestSupport.h"
#include "ZipArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QThread>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace {

// Bounds of the waits: generous, for a loaded machine and a sanitized build.
constexpr int kShowMs = 30000;
constexpr int kGoMs = 15000;
// A frame counts as centred when its middle is this near to the screen's.
constexpr int kCentredPixels = 3;

const QString kDesignerTitle = QStringLiteral("Ломей-Ziruv - Нодиплан");

// Waits, polling, until the condition holds; false when it did not within the time.
bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(40);
    }
    return true;
}

// A window's name as a pattern of xdotool's (an extended regular expression) matching it whole.
QString exactly(const QString& name)
{
    QString pattern;
    for (QChar c : name) {
        if (QStringLiteral(".[]{}()\\*+?^$|").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return QLatin1Char('^') + pattern + QLatin1Char('$');
}

// A top-level window as the window system has it: its client area and the extents of the frame
// the window manager draws around it.
struct Frame
{
    QRect client;
    QMargins extents;
    bool extentsKnown = false;

    QRect outer() const { return client.marginsAdded(extents); }
    bool operator==(const Frame& o) const
    {
        return client == o.client && extents == o.extents && extentsKnown == o.extentsKnown;
    }
};

// A rectangle as X geometry is written: width x height + left + top.
std::string geometry(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toStdString();
}

// An X server of the test's own, found free with -displayfd, and a window manager on it; the
// tools that read and drive it.
class Desktop
{
public:
    ~Desktop() { stop(); }

    bool start(const QSize& screen, const QString& home, QString* why)
    {
        m_home = home;
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        // The look-ups made before the window manager is up would otherwise
                        // leave the server without clients, and it would reset itself and refuse
                        // whoever connects meanwhile: the window manager among them.
                        QStringLiteral("-noreset")});
        QByteArray number;
        if (!waitUntil(
                [&] {
                    m_server.waitForReadyRead(100);
                    number += m_server.readAllStandardOutput();
                    return number.contains('\n') || m_server.state() == QProcess::NotRunning;
                },
                kShowMs) ||
            !number.contains('\n')) {
            *why = QStringLiteral("Xvfb did not start: ") +
                   QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        display = QLatin1Char(':') + QString::fromLatin1(number).trimmed();
        m_wm.setProcessEnvironment(environment());
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The window manager is up once it names its check window on the root and tells the
        // screen's area for windows.
        if (!waitUntil(
                [&] {
                    return tool(QStringLiteral("xprop"),
                                {QStringLiteral("-root"),
                                 QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                               .contains(QStringLiteral("window id")) &&
                           area().isValid();
                },
                kShowMs)) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        return true;
    }

    void stop()
    {
        for (QProcess* p : {&m_wm, &m_server})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
    }

    // What a program on this desktop is started with: the display, Qt's X platform, and a home
    // of its own.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs one of the X tools on this display; its standard output.
    QString tool(const QString& name, const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(name, args);
        if (!p.waitForFinished(kGoMs)) {
            p.kill();
            p.waitForFinished();
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void xdotool(const QStringList& args) const { tool(QStringLiteral("xdotool"), args); }

    // The shown windows whose name matches the pattern, optionally of one process.
    QStringList find(const QString& pattern, qint64 pid = 0) const
    {
        QStringList args{QStringLiteral("search"), QStringLiteral("--all"),
                         QStringLiteral("--onlyvisible")};
        if (pid)
            args << QStringLiteral("--pid") << QString::number(pid);
        args << QStringLiteral("--name") << pattern;
        return tool(QStringLiteral("xdotool"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString waitFor(const QString& pattern, qint64 pid = 0, int ms = kShowMs) const
    {
        QString id;
        waitUntil(
            [&] {
                const QStringList ids = find(pattern, pid);
                id = ids.value(0);
                return !id.isEmpty();
            },
            ms);
        return id;
    }
    bool shown(const QString& id) const
    {
        return tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
            .contains(QStringLiteral("IsViewable"));
    }

    Frame frame(const QString& id) const
    {
        Frame f;
        const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const auto value = [&info](const char* key) {
            const QRegularExpression re(QLatin1String(key) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        f.client = QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"),
                         value("Width"), value("Height"));
        const QString extents =
            tool(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
        if (m.hasMatch()) {
            // Left, right, top, bottom.
            f.extents = QMargins(m.captured(1).toInt(), m.captured(3).toInt(),
                                 m.captured(2).toInt(), m.captured(4).toInt());
            f.extentsKnown = true;
        }
        return f;
    }
    // The frame once the window manager has told it and the window has come to rest.
    Frame settled(const QString& id) const
    {
        QElapsedTimer since;
        since.start();
        Frame last = frame(id);
        waitUntil(
            [&] {
                QThread::msleep(120);
                const Frame now = frame(id);
                // A window without a frame may never get its extents told.
                const bool rest = now == last && (now.extentsKnown || since.elapsed() > 1500);
                last = now;
                return rest;
            },
            kShowMs);
        return last;
    }

    // The screen's area for windows, as the window manager tells it.
    QRect area() const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                .match(tool(QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
        return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt());
    }

    // The shown hints (tool-tip windows) of a process.
    QStringList hints(qint64 pid) const
    {
        QStringList found;
        const QStringList ids =
            tool(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--all"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                  QStringLiteral("--class"), QStringLiteral(".")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (tool(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                    .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP")))
                found << id;
        return found;
    }

    // The colour of a point of the screen: red, green, blue.
    std::array<int, 3> pixel(const QPoint& at) const
    {
        const QString text =
            tool(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                  QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()), QStringLiteral("txt:-")});
        const QString hex =
            QRegularExpression(QStringLiteral("#([0-9A-Fa-f]{6})")).match(text).captured(1);
        const uint rgb = hex.toUInt(nullptr, 16);
        return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    }

    // Asks the window manager to make the window active; true once it is (a window behind a
    // modal one may not become active).
    bool activate(const QString& id) const
    {
        // On a loaded machine the window manager may take its time, or miss a request made
        // while the window was still being mapped: asked again until it is done.
        QElapsedTimer t;
        t.start();
        do {
            xdotool({QStringLiteral("windowactivate"), id});
            if (waitActive(id, 3000))
                return true;
        } while (t.elapsed() < kShowMs);
        return false;
    }
    // Waits until the window is the active one; false when it did not become it in time.
    bool waitActive(const QString& id, int ms) const
    {
        return waitUntil(
            [&] {
                return tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
                           .trimmed() == id;
            },
            ms);
    }
    // Keys to the window, made active first.
    void keys(const QString& id, const QStringList& keys) const
    {
        activate(id);
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
    }
    void type(const QString& text) const
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void click(const QPoint& at) const
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }
    void moveTo(const QPoint& at) const
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
    // A mouse gesture along the points in small steps, with the left button pressed at the start
    // and (with `release`) let go at the end.
    void gesture(const QList<QPoint>& way, bool press, bool release) const
    {
        QStringList args;
        const auto move = [&args](const QPoint& p) {
            args << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
                 << QStringLiteral("sleep") << QStringLiteral("0.03");
        };
        move(way.front());
        if (press)
            args << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int i = 1; i < way.size(); ++i)
            for (int step = 1; step <= 12; ++step)
                move(way.at(i - 1) + (way.at(i) - way.at(i - 1)) * step / 12);
        if (release)
            args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup")
                 << QStringLiteral("1");
        xdotool(args);
    }

    void screenshot(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("NODI_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                        folder + QLatin1Char('/') + name + QStringLiteral(".png")});
    }

    QString display;

private:
    QString m_home;
    QProcess m_server;
    QProcess m_wm;
};

class DesktopTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (tools/install-deps installs it)";
    }
    void TearDown() override
    {
        for (auto& p : m_programs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        m_programs.clear();
        desktop.reset();
    }

    void startDesktop(const QSize& screen)
    {
        desktop = std::make_unique<Desktop>();
        QString why;
        ASSERT_TRUE(QDir().mkpath(path("home")));
        ASSERT_TRUE(desktop->start(screen, path("home"), &why)) << why.toStdString();
        area = desktop->area();
        ASSERT_EQ(area, QRect(QPoint(0, 0), screen));
        m_size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    }

    // With `output`, the program's standard output goes into that file.
    QProcess* start(const QString& program, const QStringList& args, const QString& folder,
                    const std::map<QString, QString>& extra = {}, const QString& output = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = desktop->environment();
        env.insert(QStringLiteral("NODI_PORTS"), line);
        env.insert(QStringLiteral("NODI_TEST_NO_SYSTEM_PORTS"), QStringLiteral("1"));
        for (const auto& [key, value] : extra)
            env.insert(key, value);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(folder);
        p->setStandardErrorFile(QProcess::nullDevice());
        if (!output.isEmpty())
            p->setStandardOutputFile(output);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted()) << program.toStdString();
        m_programs.push_back(std::move(p));
        return m_programs.back().get();
    }
    void startEmulator()
    {
        line = path("line");
        QProcess* sim =
            start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                  {QStringLiteral("--link"), line, QStringLiteral(NODI_DEMO_INSTALLATION)}, dir());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(line); }, kShowMs))
            << sim->readAllStandardOutput().toStdString();
    }

    // The window's frame, once at rest, with a screenshot.
    Frame look(const QString& id, const QString& what)
    {
        const Frame f = desktop->settled(id);
        desktop->screenshot(m_size + QLatin1Char('-') + what);
        return f;
    }
    void expectOnScreen(const Frame& f, const QString& what)
    {
        EXPECT_TRUE(area.contains(f.outer()))
            << what.toStdString() << ": frame " << geometry(f.outer()) << " on " << geometry(area);
    }
    // Maximised as a strip: the frame on the screen's top edge from side to side.
    void expectAlongTop(const Frame& f, const QString& what)
    {
        expectOnScreen(f, what);
        EXPECT_EQ(f.outer().topLeft(), area.topLeft()) << geometry(f.outer());
        EXPECT_EQ(f.outer().width(), area.width()) << geometry(f.outer());
    }
    void expectCentred(const Frame& f, const QString& what)
    {
        expectOnScreen(f, what);
        const QPoint off = f.outer().center() - area.center();
        EXPECT_LE(std::abs(off.x()), kCentredPixels)
            << what.toStdString() << ": frame " << geometry(f.outer()) << " on " << geometry(area);
        EXPECT_LE(std::abs(off.y()), kCentredPixels)
            << what.toStdString() << ": frame " << geometry(f.outer()) << " on " << geometry(area);
    }
    // Closes the window with the keys, again while it is still there (a window may take them
    // only once its work is done).
    void closeWith(const QString& id, const QStringList& keys, const QString& what)
    {
        EXPECT_TRUE(waitUntil(
            [&] {
                if (!desktop->shown(id))
                    return true;
                desktop->keys(id, keys);
                return waitUntil([&] { return !desktop->shown(id); }, 1500);
            },
            kGoMs))
            << what.toStdString() << " did not close";
    }
    // Waits for the window, checks it centred, and closes it with Escape (or the keys given).
    void checkCentred(const QString& pattern, const QString& what, qint64 pid,
                      const QStringList& closeKeys = {QStringLiteral("Escape")})
    {
        const QString id = desktop->waitFor(pattern, pid);
        ASSERT_FALSE(id.isEmpty()) << what.toStdString() << " did not show";
        expectCentred(look(id, what), what);
        closeWith(id, closeKeys, what);
    }

    // --- the designer ---

    // The designer in a program folder of its own, with a script that answers its file
    // questions and tells where its widgets are at each step the test asks for. The project it
    // opens (tests/data/desktop/demo.ndp, password "demo") holds the demo installation's
    // controller 1 without its bus units, which the topology read brings from the emulator, and
    // two plans, "Этаж 1" and "Этаж 2", on the same floor picture.
    // `first`: script lines before the first step, with no report of their own.
    void startDesigner(const QStringList& steps, const QStringList& first = {})
    {
        prog = path("program/");
        ASSERT_TRUE(QDir().mkpath(prog));
        for (const char* file : {"Nodiplan", "templates.zip", "AddStIcons.icl"}) {
            const QString from = QStringLiteral(NODI_PROGRAM_DIR "/") + QLatin1String(file);
            if (QFileInfo::exists(from)) {
                ASSERT_TRUE(QFile::copy(from, prog + QLatin1String(file))) << file;
            }
        }
        QFile::setPermissions(prog + "Nodiplan",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(testsupport::dataFile(QStringLiteral("desktop/demo.ndp")),
                                path("demo.ndp")));
        // The script's reports go to the designer's standard output, kept in a file; the
        // configurator that the designer starts is not driven by the script and stays open.
        script = path("designer-script");
        QStringList lines{QStringLiteral("answer open ") + path("demo.ndp"),
                          QStringLiteral("answer open ") +
                              testsupport::dataFile(QStringLiteral("pictures/plan.jpg"))};
        lines << first;
        for (int i = 0; i < steps.size(); ++i) {
            lines << QStringLiteral("wait ") + path(QStringLiteral("go%1").arg(i));
            m_stepSizes << steps.at(i).split(QLatin1Char(';')).size();
            lines << steps.at(i).split(QLatin1Char(';'));
        }
        designer = start(prog + "Nodiplan", {}, prog,
                         {{"NODI_TEST_SCRIPT", lines.join(QLatin1Char('\n'))}}, script + ".log");
    }
    // Lets the script take its next step; the widgets it told where they are, in screen points.
    std::map<QString, QRect> step(int i)
    {
        testsupport::writeFile(path(QStringLiteral("go%1").arg(i)), "");
        int before = 0;
        for (int k = 0; k < i; ++k)
            before += m_stepSizes.value(k);
        const int wanted = before + m_stepSizes.value(i);
        QStringList entries;
        EXPECT_TRUE(waitUntil(
            [&] {
                entries.clear();
                for (const QString& line : QString::fromUtf8(testsupport::readFile(script + ".log"))
                                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    if (line.startsWith(QStringLiteral("where\t")))
                        entries << line;
                return entries.size() >= wanted;
            },
            kShowMs))
            << "step " << i << ": " << testsupport::readFile(script + ".log").toStdString();
        std::map<QString, QRect> where;
        for (const QString& entry : entries.mid(before)) {
            const QStringList f = entry.split(QLatin1Char('\t'));
            if (f.size() < 4)
                continue;
            const QStringList n = f.at(3).split(QLatin1Char(' '));
            const QString window = desktop->waitFor(exactly(f.at(2)), designer->processId());
            where[f.at(1)] = QRect(n.value(0).toInt(), n.value(1).toInt(), n.value(2).toInt(),
                                   n.value(3).toInt())
                                 .translated(desktop->frame(window).client.topLeft());
        }
        return where;
    }

    // The objects placed on each plan, by plan name, as the saved project holds them.
    std::map<QString, int> placedObjects() const
    {
        std::map<QString, int> placed;
        const QDir plans(prog + "tmpprjct/Plans");
        for (const QString& file : plans.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
            const IniFile ini(plans.filePath(file));
            int objects = 0;
            for (const QString& section : ini.sections())
                objects += section.startsWith(QStringLiteral("Object_"));
            placed[ini.readString(QStringLiteral("Plan"), QStringLiteral("Name"))] = objects;
        }
        return placed;
    }

    void designerWindows(bool gestures);

    // --- the companions ---

    void configurator(bool hint);
    void journalReader();

    std::unique_ptr<Desktop> desktop;
    QRect area;
    QString line;
    QString prog;
    QString script;
    QProcess* designer = nullptr;

private:
    QString m_size;
    // How many widgets each step of the designer's script tells about.
    QList<int> m_stepSizes;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

// The designer's windows, and with `gestures` its hint and the drags onto the plan.
void DesktopTest::designerWindows(bool gestures)
{
    startDesigner({
        // 0: the alarm messages' preview button.
        QStringLiteral("where btnPreview"),
        // 1: the controller in the structure window's list.
        QStringLiteral("where elvDataList 0"),
        // 2: after the topology read: the bus unit's detectors in the tree.
        QStringLiteral("where vtvStructure 3"),
        // 3: the detectors in the list, the plans in the plan list, the picture.
        QStringLiteral("where elvDataList 0;where elvDataList 1;where elvDataList 2;"
                       "where vtvPlansList 0;where vtvPlansList 1;where pbxPlan"),
    });
    const qint64 pid = designer->processId();

    // The main window maximised: its frame on the screen's top edge from side to side.
    QString main = desktop->waitFor(exactly(kDesignerTitle), pid);
    ASSERT_FALSE(main.isEmpty()) << "the designer did not show";
    expectAlongTop(look(main, QStringLiteral("designer")), kDesignerTitle);

    // The project asks for its password.
    // Keys that reach a window still settling after its start may go unread: pressed again
    // while nothing answers. A second press while the open runs meets its modal question, which
    // takes no command of the main window.
    QString password;
    for (int press = 0; press < 3 && password.isEmpty(); ++press) {
        desktop->keys(main, {QStringLiteral("ctrl+o")});
        password = desktop->waitFor(exactly(QStringLiteral("Защита паролем")), pid, kShowMs / 3);
    }
    ASSERT_FALSE(password.isEmpty());
    expectCentred(look(password, QStringLiteral("project-password")),
                  QStringLiteral("project password"));
    desktop->activate(password);
    desktop->type(QStringLiteral("demo"));
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    main = desktop->waitFor(exactly(QStringLiteral("demo.ndp : ") + kDesignerTitle), pid);
    ASSERT_FALSE(main.isEmpty()) << "the project did not open";
    expectAlongTop(look(main, QStringLiteral("designer-project")),
                   QStringLiteral("the project's main window"));

    // The alarm messages, their preview, the about box, the new password.
    desktop->keys(main, {QStringLiteral("ctrl+m")});
    const QString messages = desktop->waitFor(exactly(QStringLiteral("Сообщения")), pid);
    ASSERT_FALSE(messages.isEmpty());
    expectCentred(look(messages, QStringLiteral("alarm-messages")),
                  QStringLiteral("alarm messages"));
    const QRect preview = step(0)[QStringLiteral("btnPreview")];
    desktop->click(preview.center());
    // The preview has no caption.
    checkCentred(QStringLiteral("^$"), QStringLiteral("alarm preview"), pid,
                 {QStringLiteral("Return")});
    closeWith(messages, {QStringLiteral("Escape")}, QStringLiteral("alarm messages"));
    // A new plan window sized after a dialog of a fixed size, whose frame has no resize handle.
    desktop->keys(main, {QStringLiteral("F12")});
    const QString newPlan = desktop->waitFor(QStringLiteral("^План \\[[0-9]+\\]$"), pid);
    ASSERT_FALSE(newPlan.isEmpty()) << "no new plan window";
    expectOnScreen(look(newPlan, QStringLiteral("new-plan-window")),
                   QStringLiteral("a new plan window"));
    closeWith(newPlan, {QStringLiteral("alt+F4")}, QStringLiteral("a new plan window"));
    desktop->keys(main, {QStringLiteral("shift+F1")});
    checkCentred(exactly(QStringLiteral("О программе")), QStringLiteral("about"), pid);
    desktop->keys(main, {QStringLiteral("F4")});
    checkCentred(exactly(QStringLiteral("Новый пароль")), QStringLiteral("new password"), pid);

    // The structure window at the left, the plan window at the right, below the main window.
    const QString structure = desktop->waitFor(exactly(QStringLiteral("Структура сети")), pid);
    const QString plan = desktop->waitFor(exactly(QStringLiteral("План")), pid);
    ASSERT_FALSE(structure.isEmpty());
    ASSERT_FALSE(plan.isEmpty());
    const int top = desktop->frame(main).outer().bottom() + 30;
    const int half = area.width() / 2;
    const int height = std::min(600, area.bottom() - top - 60);
    desktop->xdotool({QStringLiteral("windowsize"), structure, QString::number(half - 20),
                      QString::number(height), QStringLiteral("windowmove"), structure,
                      QStringLiteral("0"), QString::number(top)});
    desktop->xdotool({QStringLiteral("windowsize"), plan, QString::number(half - 20),
                      QString::number(height), QStringLiteral("windowmove"), plan,
                      QString::number(half), QString::number(top)});
    desktop->settled(structure);
    desktop->settled(plan);

    // The topology read of the controller: its progress window.
    desktop->activate(structure);
    QPoint node = step(1)[QStringLiteral("elvDataList 0")].center();
    desktop->click(node);
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("F8")});
    const QString progress = desktop->waitFor(QStringLiteral("данных$"), pid);
    ASSERT_FALSE(progress.isEmpty()) << "the topology read did not start";
    expectCentred(look(progress, QStringLiteral("topology-read")), QStringLiteral("topology read"));
    // Read: the bus units with their detectors are in the tree.
    const QRect detectors = step(2)[QStringLiteral("vtvStructure 3")];
    closeWith(progress, {QStringLiteral("Escape")}, QStringLiteral("topology read"));

    // The new plan's dialog.
    desktop->keys(plan, {QStringLiteral("ctrl+shift+n")});
    checkCentred(exactly(QStringLiteral("Новый план")), QStringLiteral("new plan"), pid);

    if (gestures) {
        desktop->activate(structure);
        desktop->click(detectors.center());
        const std::map<QString, QRect> at = step(3);
        const auto item = [&at](int i) {
            return at.at(QStringLiteral("elvDataList %1").arg(i)).center();
        };
        const QRect first = at.at(QStringLiteral("vtvPlansList 0"));
        const QRect second = at.at(QStringLiteral("vtvPlansList 1"));
        const QRect picture = at.at(QStringLiteral("pbxPlan"));
        const QPoint middle = picture.center();
        node = item(0);

        // Straight from the list onto the picture of the first plan, entering the picture's
        // surface on the picture (which fills its width).
        desktop->activate(structure);
        desktop->gesture({item(0), QPoint(item(0).x(), middle.y()), middle}, true, true);

        // The hint of the detector placed there, then the mouse to another window. Onto the
        // detector from beside it in the active plan window, again until the hint shows (the
        // window system may take a while over the activation).
        const bool hinted = waitUntil(
            [&] {
                // A click on the surface beside the picture, as a user's: the window the nodes
                // went to may not have the activation back from the progress window of the
                // drop yet (the window system gives it to the main window).
                desktop->activate(plan);
                desktop->click(picture.topLeft() + QPoint(4, 4));
                desktop->moveTo(middle + QPoint(-60, -60));
                desktop->moveTo(middle);
                return waitUntil([&] { return !desktop->hints(pid).isEmpty(); }, 1000);
            },
            kShowMs);
        if (!hinted)
            desktop->screenshot(m_size + QStringLiteral("-no-plan-hint"));
        ASSERT_TRUE(hinted) << "no hint over the placed detector";
        desktop->screenshot(m_size + QStringLiteral("-plan-hint"));
        desktop->moveTo(desktop->frame(structure).client.center());
        EXPECT_TRUE(waitUntil([&] { return desktop->hints(pid).isEmpty(); }, kGoMs))
            << "the plan's hint stayed over another window";

        // Across the plan list (no rest), entering the picture's surface beside the picture.
        desktop->activate(structure);
        desktop->gesture({item(1), first.center(), QPoint(picture.left() + 20, first.center().y()),
                          middle + QPoint(30, 20)},
                         true, true);
        // Resting on the second plan until it is current (its row highlighted), then onto the
        // picture, entering it beside the picture.
        const QPoint rest(second.left() + 12, second.center().y());
        const QPoint rowEnd(second.right() - 4, second.center().y());
        desktop->activate(structure);
        desktop->gesture({item(2), rest}, true, false);
        EXPECT_TRUE(waitUntil(
            [&] {
                // The selection's blue, not the list's white.
                const std::array<int, 3> c = desktop->pixel(rowEnd);
                return c[2] - c[0] > 60;
            },
            kGoMs))
            << "the second plan did not become current";
        desktop->gesture({rest, QPoint(picture.left() + 20, rest.y()), middle}, false, true);
        desktop->screenshot(m_size + QStringLiteral("-dropped"));

        // Saved, the plans hold what was placed: two on the first, one on the second.
        const std::map<QString, int> wanted{{QStringLiteral("Этаж 1"), 2},
                                            {QStringLiteral("Этаж 2"), 1}};
        // Again while the keys went to another window (the activation may still be on its way).
        EXPECT_TRUE(waitUntil(
            [&] {
                desktop->keys(main, {QStringLiteral("ctrl+s")});
                return waitUntil([&] { return placedObjects() == wanted; }, 3000);
            },
            kShowMs))
            << "first plan " << placedObjects()[QStringLiteral("Этаж 1")] << ", second "
            << placedObjects()[QStringLiteral("Этаж 2")];
        // The save goes on with the archive; its progress window blocks the others meanwhile.
        EXPECT_TRUE(waitUntil(
            [&] {
                return desktop->find(exactly(QStringLiteral("Сохранение проекта...")), pid)
                    .isEmpty();
            },
            kShowMs));
    }

    // The configurator the designer starts on the node, in its dialog mode: the designer waits
    // for it, and its frame stands on the screen as the configurator's own start puts it.
    QString editor;
    waitUntil(
        [&] {
            desktop->activate(structure);
            desktop->click(node);
            desktop->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            return waitUntil(
                [&] {
                    return !(editor = desktop->find(QStringLiteral("Нодиконф : ")).value(0))
                                .isEmpty();
                },
                3000);
        },
        kShowMs);
    if (editor.isEmpty())
        desktop->screenshot(m_size + QStringLiteral("-no-configurator"));
    ASSERT_FALSE(editor.isEmpty()) << "the designer did not start the configurator";
    expectCentred(look(editor, QStringLiteral("configurator-dialog-mode")),
                  QStringLiteral("configurator started by the designer"));
    closeWith(editor, {QStringLiteral("alt+F4")}, QStringLiteral("configurator"));
}

void DesktopTest::configurator(bool hint)
{
    // The demo catalogue's bus unit: formulas and the arguments they name.
    const QString folder = path("configurator/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ZipArchive templates;
    templates.setBaseFolder(folder);
    ASSERT_TRUE(templates.open(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip")) &&
                templates.extractAll())
        << templates.errorString().toStdString();
    // Its key 4's formula on screen, and where its editor is.
    QProcess* p =
        start(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf"),
              {QStringLiteral("-argsbase"), folder + QStringLiteral("Templates/ArgsBus.sqlite"),
               QStringLiteral("-open"), folder + QStringLiteral("Templates/BusUnit.ini")},
              folder,
              {{QStringLiteral("NODI_TEST_SCRIPT"),
                QStringLiteral("focus 4004;where sedtFormula;stay")}});
    const QString id =
        desktop->waitFor(QStringLiteral("Нодиконф : BusUnit\\.ini$"), p->processId());
    ASSERT_FALSE(id.isEmpty()) << "the configurator did not show";
    const Frame f = look(id, QStringLiteral("configurator"));
    expectCentred(f, QStringLiteral("configurator"));
    if (!hint)
        return;

    QString out;
    ASSERT_TRUE(waitUntil(
        [&] {
            p->waitForReadyRead(100);
            out += QString::fromUtf8(p->readAllStandardOutput());
            return out.contains(QStringLiteral("ready\n"));
        },
        kShowMs))
        << out.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("where\tsedtFormula\t(\\d+) (\\d+) (\\d+) (\\d+)"))
            .match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const QRect editor = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                               m.captured(4).toInt())
                             .translated(f.client.topLeft());
    // "<" opens the comparison's hint; the formula as it was, applied with Enter, closes it.
    desktop->activate(id);
    desktop->click(editor.center());
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("End")});
    desktop->type(QStringLiteral(" <"));
    ASSERT_TRUE(waitUntil([&] { return !desktop->hints(p->processId()).isEmpty(); }, kShowMs))
        << "no hint after \"<\"";
    desktop->screenshot(m_size + QStringLiteral("-formula-hint"));
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("BackSpace"),
                      QStringLiteral("BackSpace"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return desktop->hints(p->processId()).isEmpty(); }, kGoMs))
        << "the formula's hint stayed open after Enter applied the formula";
    desktop->screenshot(m_size + QStringLiteral("-formula-applied"));
}

void DesktopTest::journalReader()
{
    QProcess* p = start(QStringLiteral(NODI_PROGRAM_DIR "/Nodilog"), {}, dir());
    const QString id =
        desktop->waitFor(exactly(QStringLiteral("Ломей-Ziruv - Нодилог")), p->processId());
    ASSERT_FALSE(id.isEmpty()) << "the journal reader did not show";
    expectOnScreen(look(id, QStringLiteral("journal-reader")), QStringLiteral("journal reader"));

    // A read of a controller that does not answer: its progress window, apart from the disabled
    // main window, takes the keys, and Esc cancels the read long before the device's time-out.
    QProcess* silent = start(QStringLiteral(NODI_PROGRAM_DIR "/Nodilog"),
                             {QStringLiteral("-type"), QStringLiteral("2"), QStringLiteral("-node"),
                              QStringLiteral("0"), QStringLiteral("-bus"), QStringLiteral("0"),
                              QStringLiteral("-ctrlr"), QStringLiteral("9"),
                              QStringLiteral("-port"), line, QStringLiteral("-autoread")},
                             dir());
    const QString progress = desktop->waitFor(exactly(QStringLiteral("Чтение заголовочных данных")),
                                              silent->processId());
    ASSERT_FALSE(progress.isEmpty()) << "the journal reader's progress window did not show";
    desktop->screenshot(m_size + QStringLiteral("-journal-progress"));
    EXPECT_TRUE(desktop->waitActive(progress, 3000)) << "the progress window did not take the keys";
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    // Bounded well below the time-out, which would close the window too, but with room for a
    // loaded machine.
    EXPECT_TRUE(waitUntil([&] { return !desktop->shown(progress); }, 4000))
        << "Esc did not cancel the read";
}

// The clicks, keys and close requests made while a companion runs reach the designer neither then
// nor once the companion has ended: the window system keeps them for as long as the designer
// takes no user input, and handed out afterwards they would start the companion again and close
// the designer long after the user gave up on it.
TEST_F(DesktopTest, InputMadeWhileACompanionRunsIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(startDesktop(QSize(1280, 1024)));
    // A configurator that tells of its start and runs until the test lets it end (a minute at
    // most, so that none outlives a failed test).
    const QString started = path("companion-started");
    const QString release = path("companion-release");
    ASSERT_TRUE(QDir().mkpath(path("program")));
    ASSERT_TRUE(testsupport::writeFile(
        path("program/NK.exe"),
        QStringLiteral("#!/bin/sh\necho start >> '%1'\ni=0\n"
                       "while [ ! -e '%2' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                       "rm -f '%2'\n")
            .arg(started, release)
            .toUtf8()));
    QFile::setPermissions(path("program/NK.exe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    startDesigner({QStringLiteral("where elvDataList 0"), QStringLiteral("where elvDataList 0")},
                  {QStringLiteral("do mnuMain_Open"), QStringLiteral("set edtPassword demo"),
                   QStringLiteral("click btnOK")});
    const qint64 pid = designer->processId();
    const QString main =
        desktop->waitFor(exactly(QStringLiteral("demo.ndp : ") + kDesignerTitle), pid);
    const QString structure = desktop->waitFor(exactly(QStringLiteral("Структура сети")), pid);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_FALSE(structure.isEmpty());
    const auto starts = [&] {
        return QString::fromUtf8(testsupport::readFile(started)).count(QStringLiteral("start"));
    };

    // The controller's editor.
    ASSERT_TRUE(desktop->activate(structure));
    const QPoint node = step(0)[QStringLiteral("elvDataList 0")].center();
    desktop->click(node);
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return starts() == 1; }, kShowMs)) << "the editor did not start";

    // Meanwhile the user opens the node again and closes the designer.
    desktop->activate(structure);
    desktop->xdotool({QStringLiteral("mousemove"), QString::number(node.x()),
                      QString::number(node.y()), QStringLiteral("click"),
                      QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    desktop->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    desktop->keys(main, {QStringLiteral("alt+F4")});

    // The companion ends; the script's next step comes after whatever the designer had left.
    ASSERT_TRUE(testsupport::writeFile(release, ""));
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(release); }, kShowMs));
    step(1);
    EXPECT_EQ(starts(), 1) << "input made during the run started the editor again";
    const QString log = QString::fromUtf8(testsupport::readFile(script + ".log"));
    EXPECT_FALSE(log.contains(QStringLiteral("ask\t"))) << log.toStdString();
    EXPECT_EQ(designer->state(), QProcess::Running);
}

TEST_F(DesktopTest, At1024x768TheWindowsStandOnTheScreenHintsGoAndDragsLand)
{
    ASSERT_NO_FATAL_FAILURE(startDesktop(QSize(1024, 768)));
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    ASSERT_NO_FATAL_FAILURE(designerWindows(true));
    ASSERT_NO_FATAL_FAILURE(configurator(true));
    journalReader();
}

TEST_F(DesktopTest, At1920x1080TheWindowsStandOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startDesktop(QSize(1920, 1080)));
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    ASSERT_NO_FATAL_FAILURE(designerWindows(false));
    ASSERT_NO_FATAL_FAILURE(configurator(false));
    journalReader();
}

} // namespace
