// tools/check-layers on small trees made by hand: each way a windowless library can reach the user
// fails it, and what only looks like one passes.

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Path of the script under test, fixed at build time through NODI_SOURCE_DIR.
const QString kCheck = QStringLiteral(NODI_SOURCE_DIR "/tools/check-layers");

// The link's wait, the one event loop of the windowless libraries.
const QByteArray kLinksWait = "#include <QEventLoop>\n"
                              "void TConnection::WaitReply(int ms)\n"
                              "{\n"
                              "    QEventLoop loop;\n"
                              "    if (loop.exec() < 0)\n"
                              "        m_exiting = true;\n"
                              "}\n";

// Each case builds a small source tree and a list file in the fixture's temporary directory. It
// then runs check-layers on the list and judges it by its exit code and output.
class CheckLayersTest : public testsupport::TempDirTest
{
protected:
    // A sound tree: the platform with its windows' part beside it, the device library with the
    // link's wait, and the model, whose source and links each case sets; this test stands for the
    // tests of the windowless libraries.
    struct Tree
    {
        // The defaults describe a tree that passes; each failing case changes one field to add a
        // single way of reaching the user.
        QByteArray modelSource = "#include <QString>\nQString name() { return {}; }\n";
        // The model's links as the list writes them after links:, separated by semicolons.
        QString modelLinks = "nodi_devlib;Qt6::Core";
        // Text of devlib/untConnection.cpp. In the default tree this is the only file that runs a
        // QEventLoop.
        QByteArray linksWait = kLinksWait;
        // Appended verbatim after the generated list, so each of its lines must end in a newline.
        QString more; // further lines of the list
    };

    // check-layers' exit code on the tree, with what it said.
    int check(const Tree& tree, QByteArray* output)
    {
        // Sources go under src/ of the temporary directory, and the list names them by absolute
        // path.
        const QString src = path("src/");
        for (const char* folder : {"platform", "devlib", "model"})
            EXPECT_TRUE(QDir().mkpath(src + folder));
        EXPECT_TRUE(
            testsupport::writeFile(src + "platform/Clock.cpp", "int now() { return 0; }\n"));
        // The header only declares a QEventLoop pointer, so a declaration alone must not count as
        // an event loop.
        EXPECT_TRUE(testsupport::writeFile(src + "devlib/untConnection.h",
                                           "class QEventLoop;\nQEventLoop* m_loop = nullptr;\n"));
        EXPECT_TRUE(testsupport::writeFile(src + "devlib/untConnection.cpp", tree.linksWait));
        EXPECT_TRUE(testsupport::writeFile(src + "model/Model.cpp", tree.modelSource));
        // Each list line is a name, a tab, and then one of: a flag, links: with a semicolon list,
        // executable: with a program path, or a source path. The line named - gives the widget
        // header folder. nodi_platform_ui links Qt Widgets yet the sound tree passes, because it
        // is not marked windowless. The test's own program is listed as tools_tests, so it must
        // not load Qt Widgets either.
        const QString list = "nodi_platform\twindowless\n"
                             "nodi_platform\tlinks:Qt6::Core\n"
                             "nodi_platform\t" +
                             src +
                             "platform/Clock.cpp\n"
                             "nodi_platform_ui\tlinks:nodi_platform;Qt6::Widgets\n"
                             "Qt6::Widgets\tlinks:Qt6::Gui\n"
                             "nodi_devlib\twindowless\n"
                             "nodi_devlib\tlinks:nodi_platform;Qt6::Core\n"
                             "nodi_devlib\t" +
                             src +
                             "devlib/untConnection.h\n"
                             "nodi_devlib\t" +
                             src +
                             "devlib/untConnection.cpp\n"
                             "nodi_model\twindowless\n"
                             "nodi_model\tlinks:" +
                             tree.modelLinks +
                             "\n"
                             "nodi_model\t" +
                             src +
                             "model/Model.cpp\n"
                             "tools_tests\texecutable:" +
                             QCoreApplication::applicationFilePath() +
                             "\n"
                             "-\twidget-headers:" NODI_QT_WIDGETS_HEADERS "\n" +
                             tree.more;
        EXPECT_TRUE(testsupport::writeFile(path("layers.txt"), list.toUtf8()));
        // Runs the script with the temporary directory as its working directory and returns its
        // exit code, putting what it printed into output.
        return testsupport::runProgram(kCheck, {path("layers.txt")}, dir(), output);
    }
};

TEST_F(CheckLayersTest, EveryWayOfReachingTheUserFailsTheCheck)
{
    struct Case
    {
        const char* what;
        Tree tree;
        const char* said;
    };
    // Each helper returns the sound tree with one field replaced, so each way of failing takes one
    // line of the table.
    const auto source = [](const QByteArray& text) {
        Tree t;
        t.modelSource = text;
        return t;
    };
    // more adds lines for further libraries, such as a helper through which the model reaches the
    // platform's windows.
    const auto links = [](const QString& links, const QString& more = {}) {
        Tree t;
        t.modelLinks = links;
        t.more = more;
        return t;
    };
    const auto linksWait = [](const QByteArray& text) {
        Tree t;
        t.linksWait = text;
        return t;
    };
    const auto test = [](const QString& program) {
        Tree t;
        t.more = "model_tests\texecutable:" + program + "\n";
        return t;
    };
    // said is a fragment of the report. Link failures name the whole chain, as in nodi_model ->
    // nodi_helper -> nodi_platform_ui -> Qt6::Widgets, and source failures name file and line.
    // kLinksWait passes only in untConnection.cpp: copied into Model.cpp it fails on its fourth
    // line, the QEventLoop, and a processEvents appended as its eighth line fails even there.
    const Case cases[] = {
        // What it links, itself or through other libraries.
        {"links Qt Widgets", links("nodi_devlib;Qt6::Widgets"),
         "nodi_model links Qt Widgets: nodi_model -> Qt6::Widgets"},
        {"links the platform's windows", links("nodi_devlib;nodi_platform_ui"),
         "nodi_model links Qt Widgets: nodi_model -> nodi_platform_ui -> Qt6::Widgets"},
        {"links them through a library of its own",
         links("nodi_devlib;nodi_helper", "nodi_helper\tlinks:Qt6::Core;nodi_platform_ui\n"),
         "nodi_model -> nodi_helper -> nodi_platform_ui -> Qt6::Widgets"},
        {"links another module with widgets", links("Qt6::MultimediaWidgets"),
         "nodi_model links Qt Widgets: nodi_model -> Qt6::MultimediaWidgets"},
        {"links Qt Widgets' file", links("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so"),
         "-> /usr/lib/x86_64-linux-gnu/libQt6Widgets.so"},
        // Every spelling of a widget header.
        {"<QMessageBox>", source("#include <QMessageBox>\n"), "the widget header QMessageBox"},
        {"<QtWidgets/QMessageBox>", source("#include <QtWidgets/QMessageBox>\n"),
         "Model.cpp:1: includes the widget header QtWidgets/QMessageBox"},
        {"\"QMessageBox\"", source("#include <QString>\n#include \"QMessageBox\"\n"),
         "Model.cpp:2: includes the widget header QMessageBox"},
        {"<QtWidgets>", source("#include <QtWidgets>\n"), "the widget header QtWidgets"},
        {"<qmessagebox.h>", source("#include <qmessagebox.h>\n"),
         "the widget header qmessagebox.h"},
        {"<QtWidgets/qaction.h>", source("#include <QtWidgets/qaction.h>\n"),
         "the widget header QtWidgets/qaction.h"},
        {"blanks in the directive", source("  #  include<QApplication>\n"),
         "the widget header QApplication"},
        {"a form made by uic", source("#include \"ui_untMain.h\"\n"),
         "the widget header ui_untMain.h"},
        // An event loop of its own.
        {"a QEventLoop", source("void wait()\n{\n    QEventLoop loop;\n}\n"),
         "Model.cpp:3:    QEventLoop loop;: an event loop of its own"},
        {"processEvents", source("void f() { QCoreApplication::processEvents(); }\n"),
         "an event loop of its own"},
        {"sendPostedEvents", source("void f() { QCoreApplication::sendPostedEvents(); }\n"),
         "an event loop of its own"},
        {"the application's loop", source("int run() { return QCoreApplication::exec(); }\n"),
         "an event loop of its own"},
        {"a loop through a pointer", source("int run() { return qApp->exec(); }\n"),
         "an event loop of its own"},
        {"a thread's loop", source("void TWorker::run() { exec(); }\n"),
         "an event loop of its own"},
        {"the link's wait anywhere else", source(kLinksWait), "Model.cpp:4:"},
        {"processEvents in the link's wait",
         linksWait(kLinksWait + "void f() { QCoreApplication::processEvents(); }\n"),
         "untConnection.cpp:8:"},
        // The program-wide prompts and run context.
        {"the prompts", source("void f() { Prompts::instance().error(nullptr, x); }\n"),
         "Prompts::instance"},
        {"the run context", source("void f() { TProcessCtrl::Instance(); }\n"),
         "TProcessCtrl::Instance"},
        // A test of the windowless libraries.
        {"a test that loads widgets", test(QStringLiteral(NODI_WIDGETS_PROGRAM)),
         "model_tests loads Qt Widgets: libQt6Widgets"},
        {"a test that is not there", test(QStringLiteral("/nonexistent/model_tests")),
         "model_tests: ldd cannot read /nonexistent/model_tests"},
        // A list that leaves a windowless library out cannot show it sound.
        {"a library without sources", links("nodi_devlib", "nodi_view\twindowless\n"),
         "nodi_view: its sources are not listed"},
        {"a library without links",
         links("nodi_devlib",
               "nodi_view\twindowless\nnodi_view\t" + path("src/model/Model.cpp") + "\n"),
         "nodi_view: its links are not listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray output;
        // Exit code 1 marks a failure, and the pass message must be absent, so a report cannot
        // both fail and claim success.
        EXPECT_EQ(check(c.tree, &output), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(c.said)) << output.toStdString();
        EXPECT_FALSE(output.contains("never reach the user")) << output.toStdString();
    }
}

TEST_F(CheckLayersTest, WhatOnlyLooksLikeReachingTheUserPasses)
{
    struct Case
    {
        const char* what;
        QByteArray source;
    };
    // Each case must pass. qaction.h without the QtWidgets/ folder is Qt Gui's, and a declared
    // QWidget is not an include. An exec of the code's own class, sqlite3_exec and
    // QProcess::execute are not event loops.
    const Case cases[] = {
        {"a sound source", "#include <QString>\nQString name() { return {}; }\n"},
        // Qt Gui's header of the name that Qt Widgets only forwards to it.
        {"<qaction.h>", "#include <qaction.h>\n"},
        {"Qt Gui's application", "#include <QGuiApplication>\n#include <QtGui/QImage>\n"},
        {"declarations and comments", "class QWidget;\nvoid show(QWidget* parent);\n"
                                      "// no processEvents and no QEventLoop here\n"},
        {"an exec of the code's own",
         "bool CatalogDb::exec(const QByteArray& sql);\n"
         "bool begin() { return exec(\"BEGIN\"); }\n"
         "int q() { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }\n"
         "int r() { return QProcess::execute(\"true\"); }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        tree.modelSource = c.source;
        QByteArray output;
        EXPECT_EQ(check(tree, &output), 0) << output.toStdString();
        // On a pass the script prints exactly this one line and nothing else.
        EXPECT_EQ(output, "check-layers: the windowless libraries never reach the user\n");
    }
}

} // namespace
