#pragma once

// A network of real node kinds made from the small test catalogue, in a temporary program
// folder with a fixed clock for the time stamps.

#include "Clock.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace nodiplan;

// A new node of the catalogue type at the end of the parent's children (the network's
// controllers without parent); none, with a test failure, when it cannot be made.
inline TAddrNode* addCatalogueNode(const TNodesClasses& catalogue, TAddrNodeContainer* network,
                                   int classIndex, quint8 address, TAddrNode* parent,
                                   const QString& name = QString(), int typeIndex = 0)
{
    auto* owner = dynamic_cast<TParentAddrNode*>(parent);
    TAddrNodeContainer* siblings = owner ? owner->Children() : network;
    const TNodeTypeData* type = catalogue.ClassTypes(classIndex)->Item(typeIndex);
    QString error;
    std::unique_ptr<TAddrNode> node = type->CreateNode(address, parent, name, siblings, &error);
    EXPECT_NE(node, nullptr) << error.toStdString();
    TAddrNode* raw = node.get();
    if (node)
        siblings->Insert(std::move(node));
    return raw;
}

class NetworkTest : public testsupport::TempDirTest
{
protected:
    // Class indexes of the catalogue.
    static constexpr int Controllers = 0, BusUnits = 1, Detectors = 2, IOUnits = 3;

    void SetUp() override
    {
        TempDirTest::SetUp();
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2024, 12, 11), QTime(10, 30)));
        Clock::setInstance(m_clock.get());
        useProgramFolder(dir());
        QString error;
        ASSERT_TRUE(catalogue.LoadTemplates(&error)) << error.toStdString();
        network = std::make_unique<TNetwork>();
    }
    void TearDown() override
    {
        // The nodes go while the program folder still names their working folder.
        network.reset();
        Clock::setInstance(nullptr);
        Paths::setProgramFolder(QString());
    }

    // Makes the folder the program folder, with the test templates in its working folder.
    static void useProgramFolder(const QString& folder)
    {
        Paths::setProgramFolder(folder);
        const QString templates = folder + QStringLiteral("tmpprjct/Templates/");
        ASSERT_TRUE(QDir().mkpath(templates));
        const QDir source(testsupport::dataFile(QStringLiteral("nodes/templates")));
        for (const QString& name : source.entryList(QDir::Files)) {
            const bool there = QFileInfo::exists(templates + name) ||
                               QFile::copy(source.filePath(name), templates + name);
            ASSERT_TRUE(there) << name.toStdString();
        }
    }

    static QString work() { return TAddrNode::WorkFolder(); }

    static TAddrNodeContainer* children(TAddrNode* node)
    {
        auto* parent = dynamic_cast<TParentAddrNode*>(node);
        return parent ? parent->Children() : nullptr;
    }

    // A new node of the catalogue type at the end of the parent's children (the network's
    // controllers without parent).
    TAddrNode* add(int classIndex, quint8 address, TAddrNode* parent = nullptr,
                   const QString& name = QString(), int typeIndex = 0)
    {
        return addCatalogueNode(catalogue, network.get(), classIndex, address, parent, name,
                                typeIndex);
    }

    // The tree as text, one node a line, indented by level: class, name, address, file name;
    // "!" marks a node whose links or file disagree with its place in the tree.
    static QString describe(const TAddrNodeContainer& container)
    {
        QString out;
        for (int i = 0; i < container.Count(); ++i) {
            TAddrNode* node = container.Item(i);
            const bool linked = node->Siblings() == &container &&
                                node->Parent() == container.Owner() &&
                                node->Level() == container.OwnerLevel() + 1;
            const bool fileHere =
                QFileInfo(node->NodeFilePath()).isFile() &&
                (!node->Parent() || node->FolderName() == RootController(node)->FolderName());
            out += QString(node->Level() * 2, QLatin1Char(' ')) + node->ClassName() +
                   QLatin1Char(' ') + node->Name() + QStringLiteral(" @") +
                   QString::number(node->Address()) + QLatin1Char(' ') +
                   QFileInfo(node->NodeFilePath()).fileName() +
                   (linked && fileHere ? QString() : QStringLiteral(" !")) + QLatin1Char('\n');
            if (TAddrNodeContainer* below = children(node))
                out += describe(*below);
        }
        return out;
    }

    // The files below a folder, relative to it, sorted.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }

    // The branch folder of the node (native, with '/').
    static QString branchOf(TAddrNode* node)
    {
        return QFileInfo(node->NodeFilePath()).absolutePath() + QLatin1Char('/');
    }

    TNodesClasses catalogue;
    std::unique_ptr<TNetwork> network;

private:
    std::unique_ptr<FixedClock> m_clock;
};
