/*
 * Builds a full designer in this process for structure-window tests: a temporary program folder
 * holding "templates.zip", a main window with its password and progress forms, a document, and
 * dialogs gathered into a TStructureContext that every structure window gets through the factory.
 * SetUp ends with a new project open. Tests then add nodes straight into the document's network
 * through the catalogue's node types. They inspect trees, files and the device progress log
 * through the helpers, and TearDown closes the project before it frees the windows.
 */
#pragma once

// A designer in this process with the real model and windows, in a temporary program folder
// with the demo installation's "templates.zip": a new project whose structure windows and
// palette are the real ones, and helpers that build a network in its working folder.

#include "DesignerDocument.h"
#include "DesignerEntry.h"
#include "IniFile.h"
#include "Paths.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untAddNode.h"
#include "untChangeAddress.h"
#include "untComponentsBox.h"
#include "untGroup.h"
#include "untGroupRename.h"
#include "untInnerProgress.h"
#include "untMain.h"
#include "untNetwork.h"
#include "untNewPassword.h"
#include "untNodeKinds.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untProgress.h"
#include "untProject.h"
#include "untProjectPassword.h"
#include "untResLib.h"
#include "untStructure.h"
#include "untStructureModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QTreeView>

#include <memory>

using namespace nodiplan;

// Focuses the tree node with the caption (the occurrence-th of that caption, in tree order), as a
// click on it does.
inline void focusTree(TfrmStructure* w, const QString& caption, int occurrence = 0)
{
    TStructureTreeModel* tree = w->TreeModel();
    for (int i = 0; i < tree->RecordCount(); ++i)
        if (tree->Record(tree->IndexAt(i))->Caption == caption && occurrence-- == 0) {
            w->vtvStructure()->setCurrentIndex(tree->IndexAt(i));
            return;
        }
    // A non-fatal failure: the test goes on with the focus unchanged.
    ADD_FAILURE() << "no tree node " << caption.toStdString();
}

// The nodes of a container and everything below them as "name (address) type number" lines,
// children indented under their parent.
inline QStringList branchLines(TAddrNodeContainer* c, const QString& indent = QString())
{
    QStringList out;
    // A null container gives no lines, which ends the recursion at nodes that cannot have
    // children.
    for (int i = 0; c && i < c->Count(); ++i) {
        TAddrNode* n = c->Item(i);
        out << indent + QStringLiteral("%1 (%2) %3")
                            .arg(n->Name())
                            .arg(n->Address())
                            .arg(n->TypeNumber());
        auto* parent = dynamic_cast<TParentAddrNode*>(n);
        out += branchLines(parent ? parent->Children() : nullptr, indent + QStringLiteral("  "));
    }
    return out;
}

class StructureTest : public testsupport::TempDirTest
{
protected:
    // Class indexes of the catalogue.
    static constexpr int Controllers = 0, BusUnits = 1, Detectors = 2, IOUnits = 3;

    void SetUp() override
    {
        TempDirTest::SetUp();
        const QString program = path("Программа/");
        ASSERT_TRUE(QDir().mkpath(program));
        // Every program folder starts from the demo installation's templates.
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip"),
                                program + "templates.zip"));
        // Set before the main window and document are made, so everything they create is placed
        // under the temporary folder.
        Paths::setProgramFolder(program);
        // Boxes are recorded from here on, including the ones NewProject and CloseProject raise.
        installed = std::make_unique<ScopedPrompts>(&prompts);
        main = std::make_unique<TfrmMain>();
        progress = std::make_unique<TfrmInnerProgress>(main.get());
        password = std::make_unique<TfrmProjectPassword>(main.get());
        newPassword = std::make_unique<TfrmNewPassword>(main.get());
        document = std::make_unique<TDesignerDocument>();
        main->Attach(document.get(), newPassword.get(), nullptr, password.get());
        progress->SetState(&document->Progress());
        addNode = std::make_unique<TfrmAddNode>(document->ResLib(), main.get());
        groupRename = std::make_unique<TfrmGroupRename>(main.get());
        group = std::make_unique<TfrmGroup>(main.get());
        changeAddress = std::make_unique<TfrmChangeAddress>(main.get());
        context.Document = document.get();
        context.AddNode = addNode.get();
        context.GroupRename = groupRename.get();
        context.Group = group.get();
        context.ChangeAddress = changeAddress.get();
        deviceProgress = std::make_unique<TfrmProgress>(main.get());
        // The device progress window follows the document's own state, so log() reads what the
        // document's device operations wrote.
        deviceProgress->SetState(&document->DeviceProgress());
        // Structure windows are built with the shared context, so they use this fixture's dialogs
        // and document.
        main->SetStructureWindowFactory(
            [this](TfrmMain* m, unsigned n) { return new TfrmStructure(m, n, context); });
        main->SetComponentsBoxFactory([this](TfrmMain* m, unsigned) {
            return new TfrmComponentsBox(m, document->NodesClasses(), document->ResLib());
        });
        ASSERT_TRUE(main->NewProject());
    }
    void TearDown() override
    {
        // Only a No answer is queued for any question that closing the project asks.
        prompts.askAnswers.clear();
        prompts.askAnswers.push_back(Prompts::Answer::No);
        main->CloseProject();
        // Runs deferred deletions so that windows already scheduled for deletion are gone before
        // the document they show is freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        document.reset();
        changeAddress.reset();
        deviceProgress.reset();
        group.reset();
        groupRename.reset();
        addNode.reset();
        newPassword.reset();
        password.reset();
        progress.reset();
        main.reset();
        installed.reset();
        // Clears the folder set in SetUp so the next test starts without it.
        Paths::setProgramFolder(QString());
    }

    // The structure windows open, in Window-menu order.
    std::vector<TfrmStructure*> structureWindows() const
    {
        std::vector<TfrmStructure*> windows;
        for (TListedForm* f : main->ListedForms())
            if (auto* s = qobject_cast<TfrmStructure*>(f))
                windows.push_back(s);
        return windows;
    }
    TfrmStructure* window() const
    {
        const auto windows = structureWindows();
        return windows.empty() ? nullptr : windows.front();
    }

    const TNodeTypeData* type(int classIndex, int typeIndex = 0) const
    {
        // No range check: the class and type indexes must exist in the catalogue.
        return document->NodesClasses()->ClassTypes(classIndex)->Item(typeIndex);
    }

    // A new node of the catalogue type at the end of the parent's children (a controller
    // without parent).
    TAddrNode* add(int classIndex, quint8 address, TAddrNode* parent = nullptr,
                   const QString& name = QString(), int typeIndex = 0)
    {
        auto* owner = dynamic_cast<TParentAddrNode*>(parent);
        // A controller, having no parent, goes into the document's top-level network; other nodes
        // go into their parent's children.
        TAddrNodeContainer* siblings = owner ? owner->Children() : document->Network();
        QString error;
        std::unique_ptr<TAddrNode> node =
            type(classIndex, typeIndex)->CreateNode(address, parent, name, siblings, &error);
        EXPECT_NE(node, nullptr) << error.toStdString();
        // Taken before the move, so the caller gets the node the container now owns; nullptr when
        // creation failed.
        TAddrNode* raw = node.get();
        if (node)
            siblings->Insert(std::move(node));
        return raw;
    }

    static TAddrNodeContainer* children(TAddrNode* node)
    {
        auto* parent = dynamic_cast<TParentAddrNode*>(node);
        return parent ? parent->Children() : nullptr;
    }

    // Writes a value into the node's file and reloads the node from it.
    static void setFileValue(TAddrNode* node, const QString& section, const QString& value,
                             const QString& key = QStringLiteral("ParameterValue"))
    {
        IniFile ini(node->NodeFilePath());
        ini.writeString(section, key, value);
        QString error;
        // A fatal failure here returns only from this helper; the caller's test goes on.
        ASSERT_TRUE(ini.updateFile(&error)) << error.toStdString();
        ASSERT_TRUE(node->LoadFromNodeFile(&error)) << error.toStdString();
    }

    // The device progress window's log without the times of day.
    QStringList log() const
    {
        QStringList lines;
        for (const QString& l :
             deviceProgress->memLog()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << l.mid(l.indexOf(QStringLiteral(" - ")));
        return lines;
    }

    ScriptedPrompts prompts;
    std::unique_ptr<ScopedPrompts> installed;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmInnerProgress> progress;
    std::unique_ptr<TfrmProjectPassword> password;
    std::unique_ptr<TfrmNewPassword> newPassword;
    std::unique_ptr<TDesignerDocument> document;
    std::unique_ptr<TfrmAddNode> addNode;
    std::unique_ptr<TfrmGroupRename> groupRename;
    std::unique_ptr<TfrmGroup> group;
    std::unique_ptr<TfrmChangeAddress> changeAddress;
    std::unique_ptr<TfrmProgress> deviceProgress;
    TStructureContext context;
};
