#pragma once

// The configurator's interactive window started on a node file as a user starts it, with the
// emulator playing the node when a test asks for it; its parts found by their object names.

// Before the catalogue fixtures, whose "using namespace nodiconf" would make the terminal's form
// namespace ambiguous.
#include "untTerminal.h"

#include "CatalogFixtures.h"
#include "ConfiguratorDocument.h"
#include "DevSim.h"
#include "IniFile.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "untDataTransfer.h"
#include "untIndex.h"
#include "untMain.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace nodiconf;

namespace mainwindowtest {

inline const QString windowFile = QStringLiteral("datasheet-window.ini");

inline QString iniValue(const QString& file, const QString& section, const QString& key)
{
    IniFile ini;
    ini.load(file);
    return ini.readString(section, key, QString());
}

inline void setIniValue(const QString& file, const QString& section, const QString& key,
                        const QString& value)
{
    IniFile ini;
    ini.load(file);
    ini.writeString(section, key, value);
    ASSERT_TRUE(ini.updateFile());
}

class MainWindowFramesTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        file = path(QStringLiteral("узел 7.ini"));
        ASSERT_TRUE(QFile::copy(testsupport::dataFile(windowFile), file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        base = path(QStringLiteral("Args.mdb"));
        ASSERT_TRUE(
            catalogfixtures::writeSqlite(base, QStringLiteral("CREATE TABLE Root(ID INTEGER);")));
        qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
        qputenv("NODI_PORTS", path("line").toLocal8Bit());
    }
    void TearDown() override
    {
        frm.reset();
        sim.stop();
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
    }

    // Starts the window on the node file as a user starts it, with more words when given.
    void start(const QStringList& more = {})
    {
        frm = std::make_unique<TfrmMain>(&ctrl);
        QStringList words{QStringLiteral("-argsbase"), base, QStringLiteral("-open"), file};
        words += more;
        ASSERT_TRUE(frm->FormCreate(words));
        frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        doc = frm->Document();
        tree = child<QTreeView>("vtvDictionary");
    }

    // The emulator plays the node (controller 1, bus 2, node 3) from a copy of the file whose
    // values the test may change first.
    void startDevice(const std::function<void(const QString&)>& change = {})
    {
        const QString device = path(QStringLiteral("device.ini"));
        QFile::remove(device);
        ASSERT_TRUE(QFile::copy(file, device));
        QFile(device).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (change)
            change(device);
        QString error;
        ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
        const bool loaded = sim.with([&](devsim::Simulator& s) {
            return devsim::loadParameters(s.addDevice(devsim::Address{1, 2, 3}), device, &error);
        });
        ASSERT_TRUE(loaded) << error.toStdString();
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        qputenv("NODI_PORTS", sim.path().toLocal8Bit());
    }
    QStringList deviceWords() const
    {
        return {QStringLiteral("-ctrlr"), QStringLiteral("1"),
                QStringLiteral("-bus"),   QStringLiteral("2"),
                QStringLiteral("-node"),  QStringLiteral("3"),
                QStringLiteral("-port"),  sim.path()};
    }

    template <typename T> T* child(const char* name)
    {
        return testsupport::findChild<T>(frm.get(), QLatin1String(name));
    }
    QAction* command(const char* name) { return child<QAction>(name); }
    QLineEdit* valueEdit() { return child<QLineEdit>("edtParameterValue"); }
    bool shown(const char* name) { return !child<QWidget>(name)->isHidden(); }

    // The tree node of an object (and of one of its sub-entries).
    QModelIndex node(quint16 index, int subPosition = -1)
    {
        TIndex* object = doc->Dictionary().FindIndex(index);
        if (!object)
            return {};
        const TElement* e = subPosition < 0 ? static_cast<TElement*>(object)
                                            : static_cast<TElement*>(object->GetSub(subPosition));
        return doc->FindElementNode(e);
    }
    // Clicks a node in the tree, as the user does.
    void focus(const QModelIndex& n)
    {
        ASSERT_TRUE(n.isValid());
        tree->scrollTo(n);
        const QRect r = tree->visualRect(n);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(doc->FocusedNode(), n);
    }
    // Types a value in the value editor and presses Enter.
    void typeValue(const QString& text)
    {
        QLineEdit* edit = valueEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString lastMessage() const
    {
        return doc->Messages().isEmpty() ? QString() : doc->Messages().last().MessageText;
    }
    QStringList messagesFrom(int first) const
    {
        QStringList texts;
        for (int i = first; i < doc->Messages().size(); ++i)
            texts << doc->Messages()[i].MessageText;
        return texts;
    }
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("NODI_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        frm->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    TProcessCtrl ctrl;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    devsim::DevSim sim;
    std::unique_ptr<TfrmMain> frm;
    TConfiguratorDocument* doc = nullptr;
    QTreeView* tree = nullptr;
    QString file;
    QString base;
};

} // namespace mainwindowtest
