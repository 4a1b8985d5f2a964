#include "IniFile.h"
#include "NetworkFixture.h"
#include "untWorkFolder.h"

#include <functional>

using namespace nodiplan;

using testsupport::readFile;
using testsupport::ScopedFileSizeLimit;
using testsupport::writeCp1251;

namespace {

const QString StructureName = QStringLiteral("structure.ini");

QString fileName(const TAddrNode* node)
{
    return QFileInfo(node->NodeFilePath()).fileName();
}

} // namespace

// Two controllers: the first with a bus unit holding two detectors and an input/output unit and a
// bus unit without children, the second with a bus unit holding three detectors.
class Network : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        c1 = add(Controllers, 1, nullptr, QStringLiteral("Пост 1"));
        b1 = add(BusUnits, 1, c1);
        d11 = add(Detectors, 5, b1, QStringLiteral("Холл"));
        d12 = add(Detectors, 6, b1, QString(), 1);
        io1 = add(IOUnits, 130, b1);
        b2 = add(BusUnits, 2, c1);
        c2 = add(Controllers, 2, nullptr, QStringLiteral("Пост 2"));
        b3 = add(BusUnits, 1, c2);
        for (quint8 a = 1; a <= 3; ++a)
            d3[a - 1] = add(Detectors, a, b3, QStringLiteral("Склад %1").arg(a));
        ASSERT_FALSE(HasFailure());
    }

    TAddrNode *c1 = nullptr, *b1 = nullptr, *d11 = nullptr, *d12 = nullptr, *io1 = nullptr,
              *b2 = nullptr, *c2 = nullptr, *b3 = nullptr;
    TAddrNode* d3[3] = {};
};

// The first branch saved and copied aside ("pristine", with another controller's file added as
// "other.ini"), the network gone: each case loads its own copy.
class SavedBranch : public Network
{
protected:
    void SetUp() override
    {
        Network::SetUp();
        QString error;
        ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
        branch = c1->FolderName();
        pristine = path("pristine");
        ASSERT_TRUE(testsupport::copyTree(branchOf(c1), pristine));
        // Another controller's file placed in this branch, to be named where a bus unit belongs.
        ASSERT_TRUE(QFile::copy(c2->NodeFilePath(), pristine + QStringLiteral("/other.ini")));
        C = fileName(c1);
        B1 = fileName(b1);
        B2 = fileName(b2);
        D1 = fileName(d11);
        D2 = fileName(d12);
        IO = fileName(io1);
        network.reset();
    }

    // The loaded tree as "class name" lines indented by level.
    QStringList tree() const
    {
        QStringList out;
        std::function<void(TAddrNodeContainer*)> walk = [&](TAddrNodeContainer* list) {
            for (int i = 0; i < list->Count(); ++i) {
                TAddrNode* node = list->Item(i);
                out << QString((node->Level() - 1) * 2, QLatin1Char(' ')) + node->ClassName() +
                           QLatin1Char(' ') + node->Name();
                if (TAddrNodeContainer* below = children(node))
                    walk(below);
            }
        };
        walk(network.get());
        return out;
    }

    QString branch, pristine;
    // The node files of the branch: controller, bus units, detectors, input/output unit.
    QString C, B1, B2, D1, D2, IO;
};

TEST_F(Network, SavesEachBranchAndLoadsTheSameTreeIntoAFreshModel)
{
    EXPECT_EQ(network->Name(), QStringLiteral("Сеть"));
    QString error;
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    ASSERT_TRUE(network->SaveStructure(1, &error)) << error.toStdString();
    EXPECT_FALSE(network->SaveStructure(2, &error));

    // Sections and keys in list order; the bus unit without children has no section.
    const QString structure1 = branchOf(c1) + QStringLiteral("structure.ini");
    const QString expected1 =
        QStringLiteral("[Controller]\r\nController=%1\r\nBus_1=%2\r\n"
                       "Bus_2=%3\r\n\r\n[Bus_1]\r\n1=%4\r\n2=%5\r\n3=%6\r\n\r\n")
            .arg(fileName(c1), fileName(b1), fileName(b2), fileName(d11), fileName(d12),
                 fileName(io1));
    EXPECT_EQ(QString::fromLatin1(readFile(structure1)), expected1);
    EXPECT_TRUE(IniFile(branchOf(c2) + QStringLiteral("structure.ini"))
                    .sectionExists(QStringLiteral("Bus_1")));

    // A fresh model in another program folder, on a copy of the working folder.
    const QString before = describe(*network);
    ASSERT_FALSE(before.contains(QLatin1Char('!'))) << before.toStdString();
    const QString second = path("second/");
    ASSERT_TRUE(testsupport::copyTree(work(), second + QStringLiteral("tmpprjct")));
    const QString folder1 = c1->FolderName(), folder2 = c2->FolderName();
    network.reset();
    useProgramFolder(second);
    network = std::make_unique<TNetwork>();
    ASSERT_TRUE(network->LoadController(folder1, &error)) << error.toStdString();
    ASSERT_TRUE(network->LoadController(folder2, &error)) << error.toStdString();
    EXPECT_EQ(describe(*network), before);

    // The loaded network writes the same structure again.
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    EXPECT_EQ(
        QString::fromLatin1(readFile(branchOf(network->Item(0)) + QStringLiteral("structure.ini"))),
        expected1);
}

TEST_F(Network, CopiesNodesWithTheirSubtreesAndFilesIntoOtherBranches)
{
    const QStringList sourceFiles = filesBelow(branchOf(c1));
    const QString sourceTree = describe(*children(c1));

    // A bus unit with its three children into the other controller, before its first bus unit.
    QString error;
    ASSERT_TRUE(CopyNodeTo(b1, children(c2), b3, &error)) << error.toStdString();
    ASSERT_EQ(children(c2)->Count(), 2);
    TAddrNode* copy = children(c2)->Item(0);
    EXPECT_EQ(describe(*children(c1)), sourceTree);
    EXPECT_EQ(filesBelow(branchOf(c1)), sourceFiles);
    EXPECT_EQ(branchOf(copy), branchOf(c2));
    ASSERT_EQ(children(copy)->Count(), 3);
    const TAddrNode* originals[] = {b1, d11, d12, io1};
    const TAddrNode* copies[] = {copy, children(copy)->Item(0), children(copy)->Item(1),
                                 children(copy)->Item(2)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copies[i]->Name(), originals[i]->Name());
        EXPECT_EQ(copies[i]->Address(), originals[i]->Address());
        EXPECT_EQ(copies[i]->ClassName(), originals[i]->ClassName());
        EXPECT_NE(fileName(copies[i]), fileName(originals[i]));
    }
    // Four new node files in the target branch, the copies of the sources byte for byte.
    EXPECT_EQ(filesBelow(branchOf(c2)).size(), 5 + 4);
    EXPECT_EQ(readFile(copies[1]->NodeFilePath()), readFile(d11->NodeFilePath()));

    // A detector into a bus unit of its own branch, before a given node.
    ASSERT_TRUE(CopyNodeTo(d3[2], children(b3), d3[0], &error)) << error.toStdString();
    EXPECT_EQ(children(b3)->Item(0)->Name(), QStringLiteral("Склад 3"));

    // A controller into the network: a new branch folder holds its whole subtree.
    ASSERT_TRUE(CopyNodeTo(c1, network.get(), nullptr, &error)) << error.toStdString();
    ASSERT_EQ(network->Count(), 3);
    TAddrNode* c3 = network->Item(2);
    EXPECT_NE(c3->FolderName(), c1->FolderName());
    EXPECT_EQ(filesBelow(branchOf(c3)).size(), 6);
    EXPECT_EQ(describe(*children(c3)).count(QLatin1Char('\n')), 5);
    EXPECT_FALSE(describe(*network).contains(QLatin1Char('!'))) << describe(*network).toStdString();

    // A node goes only into a container of its own level; nothing is made.
    const QStringList before = filesBelow(work());
    struct Case
    {
        TAddrNode* node;
        TAddrNodeContainer* target;
    } wrongLevel[] = {{d11, network.get()},
                      {d11, children(c2)},
                      {b1, children(b3)},
                      {c1, children(c2)},
                      {b1, children(b1)}};
    for (const Case& c : wrongLevel) {
        EXPECT_FALSE(CopyNodeTo(c.node, c.target, nullptr, &error)) << c.node->Name().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(filesBelow(work()), before);
}

TEST_F(Network, MovesNodesAndTheirFilesBetweenContainers)
{
    QString error;
    // Within one branch the file stays where it is.
    const QString fileBefore = d11->NodeFilePath();
    ASSERT_TRUE(MoveNodeTo(d11, children(b2), nullptr, &error)) << error.toStdString();
    EXPECT_EQ(d11->NodeFilePath(), fileBefore);
    EXPECT_EQ(d11->Parent(), b2);
    EXPECT_EQ(d11->Siblings(), children(b2));
    EXPECT_EQ(children(b1)->Count(), 2);

    // Into another branch the file goes into that branch folder under its name.
    const QByteArray content = readFile(d11->NodeFilePath());
    ASSERT_TRUE(MoveNodeTo(d11, children(b3), d3[1], &error)) << error.toStdString();
    EXPECT_EQ(branchOf(d11), branchOf(c2));
    EXPECT_EQ(fileName(d11), QFileInfo(fileBefore).fileName());
    EXPECT_FALSE(QFileInfo::exists(fileBefore));
    EXPECT_EQ(readFile(d11->NodeFilePath()), content);
    EXPECT_EQ(children(b3)->indexOf(d11), 1);

    // A name already taken in the target branch gives the moved file a new name there; the
    // file that stood there stays as it was.
    const QString taken = branchOf(c2) + fileName(d12);
    ASSERT_TRUE(testsupport::writeFile(taken, "someone else's"));
    const QString d12Before = d12->NodeFilePath();
    ASSERT_TRUE(MoveNodeTo(d12, children(b3), nullptr, &error)) << error.toStdString();
    EXPECT_EQ(branchOf(d12), branchOf(c2));
    EXPECT_NE(d12->NodeFilePath(), taken);
    EXPECT_EQ(readFile(taken), QByteArray("someone else's"));
    EXPECT_FALSE(QFileInfo::exists(d12Before));
    ASSERT_TRUE(QFile::remove(taken));
    ASSERT_TRUE(MoveNodeTo(d12, children(b1), d11, &error)) << error.toStdString();
    EXPECT_EQ(branchOf(d12), branchOf(c1));

    // A bus unit takes its children's files along.
    const QStringList c1Files = filesBelow(branchOf(c1));
    ASSERT_TRUE(MoveNodeTo(b1, children(c2), nullptr, &error)) << error.toStdString();
    for (TAddrNode* n : {b1, d12, io1})
        EXPECT_EQ(branchOf(n), branchOf(c2)) << n->Name().toStdString();
    EXPECT_EQ(filesBelow(branchOf(c1)).size(), c1Files.size() - 3);

    // Reordering within a container, and a node moved before itself keeps its place.
    ASSERT_TRUE(MoveNodeTo(d3[2], children(b3), d3[0], &error));
    ASSERT_TRUE(MoveNodeTo(d3[1], children(b3), d3[1], &error));
    QStringList order;
    for (int i = 0; i < children(b3)->Count(); ++i)
        order << children(b3)->Item(i)->Name();
    EXPECT_EQ(order, QStringList({QStringLiteral("Склад 3"), QStringLiteral("Склад 1"),
                                  QStringLiteral("Холл"), QStringLiteral("Склад 2")}));

    // A controller moved within the network keeps its branch folder.
    const QString folder = c2->FolderName();
    ASSERT_TRUE(MoveNodeTo(c2, network.get(), c1, &error));
    EXPECT_EQ(network->Item(0), c2);
    EXPECT_EQ(c2->FolderName(), folder);
    EXPECT_FALSE(describe(*network).contains(QLatin1Char('!'))) << describe(*network).toStdString();

    // A node never changes its level; a refused move changes nothing.
    const QString tree = describe(*network);
    for (auto [node, target] :
         {std::pair{d12, static_cast<TAddrNodeContainer*>(network.get())},
          std::pair{d12, children(c1)}, std::pair{b1, children(b1)}, std::pair{c1, children(b3)}})
        EXPECT_FALSE(MoveNodeTo(node, target, nullptr, &error)) << node->Name().toStdString();
    EXPECT_EQ(describe(*network), tree);

    // Both branches still save and load as they stand.
    for (int i = 0; i < network->Count(); ++i)
        ASSERT_TRUE(network->SaveStructure(i, &error)) << error.toStdString();
}

TEST_F(Network, AFailedMoveLeavesTheNodeAndItsFilesWhereTheyWere)
{
    // One detector file larger than the others, so that a size limit lets the bus unit's and
    // the first detector's copies through and stops at the second detector's.
    {
        IniFile big(d12->NodeFilePath());
        for (int i = 0; i < 400; ++i)
            big.writeString(QStringLiteral("Padding"), QStringLiteral("Key%1").arg(i),
                            QString(60, QLatin1Char('x')));
        ASSERT_TRUE(big.updateFile());
    }
    qint64 largest = 0;
    for (TAddrNode* n : {b1, d11, io1})
        largest = std::max(largest, QFileInfo(n->NodeFilePath()).size());
    ASSERT_GT(QFileInfo(d12->NodeFilePath()).size(), largest + 1000);

    struct Case
    {
        const char* what;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        qint64 sizeLimit;
    };
    const QString targetFolder = branchOf(c2);
    const QString hidden = path("hidden branch");
    const Case cases[] = {
        {"a write that stops part-way", [] {}, [] {}, largest + 500},
        {"a file standing where the target folder should be",
         [&] {
             ASSERT_TRUE(QDir().rename(targetFolder, hidden));
             ASSERT_TRUE(testsupport::writeFile(targetFolder.chopped(1), "not a folder"));
         },
         [&] {
             ASSERT_TRUE(QFile::remove(targetFolder.chopped(1)));
             ASSERT_TRUE(QDir().rename(hidden, targetFolder));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tree = describe(*network);
        const QStringList files = filesBelow(work());
        QStringList contents;
        for (TAddrNode* n : {b1, d11, d12, io1})
            contents << QString::fromLatin1(readFile(n->NodeFilePath()).toBase64());
        c.breakIt();
        bool moved = true;
        QString error;
        {
            std::unique_ptr<ScopedFileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit = std::make_unique<ScopedFileSizeLimit>(c.sizeLimit);
            moved = MoveNodeTo(b1, children(c2), nullptr, &error);
        }
        c.mendIt();
        EXPECT_FALSE(moved);
        EXPECT_TRUE(error.contains(b1->Name())) << error.toStdString();
        // Tree, files and their contents as they were; no copy left in the target.
        EXPECT_EQ(describe(*network), tree);
        EXPECT_EQ(filesBelow(work()), files);
        QStringList after;
        for (TAddrNode* n : {b1, d11, d12, io1})
            after << QString::fromLatin1(readFile(n->NodeFilePath()).toBase64());
        EXPECT_EQ(after, contents);
    }

    // With room again the same move goes through.
    QString error;
    ASSERT_TRUE(MoveNodeTo(b1, children(c2), nullptr, &error)) << error.toStdString();
    EXPECT_FALSE(describe(*network).contains(QLatin1Char('!')));
}

TEST_F(Network, AFailedCopyLeavesNothingBehind)
{
    const QString tree = describe(*network);
    const QStringList files = filesBelow(work());
    QStringList folders = QDir(work()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (auto [node, target] : {std::pair{d11, children(b3)},
                                std::pair{c1, static_cast<TAddrNodeContainer*>(network.get())}}) {
        bool copied = true;
        QString error;
        {
            ScopedFileSizeLimit limit(100);
            copied = CopyNodeTo(node, target, nullptr, &error);
        }
        EXPECT_FALSE(copied) << node->Name().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(describe(*network), tree);
    EXPECT_EQ(filesBelow(work()), files);
    EXPECT_EQ(QDir(work()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
}

// A branch whose "structure.ini" names files that are missing, unsafe, repeated or of a kind that
// does not belong at their place: those entries and the children hanging on them are skipped,
// every other entry is loaded, the failure is reported, and no node file is touched.
TEST_F(SavedBranch, LoadSkipsEntriesThatCannotBeMadeIntoNodesAndLoadsTheRest)
{
    QString error;

    struct Case
    {
        const char* what;
        QString structure;
        // The tree loaded, as "class name" lines indented by level.
        QStringList tree;
        // Texts the error must hold, one per skipped entry; none: the load succeeds.
        QStringList problems;
        // Without a controller: whether the branch is still worth keeping in the project.
        bool keepBranch = false;
    };
    const QString head = QStringLiteral("[Controller]\nController=%1\n").arg(C);
    const QStringList whole = {"TController Пост 1",  "  TBusUnit БУШ 1",
                               "    TDetector Холл",  "    TDetector ИП-Тепл 6",
                               "    TIOUnit МВВ 130", "  TBusUnit БУШ 2"};
    const Case cases[] = {
        {"the whole branch",
         head + QStringLiteral("Bus_1=%1\nBus_2=%2\n[Bus_1]\n1=%3\n2=%4\n3=%5\n")
                    .arg(B1, B2, D1, D2, IO),
         whole,
         {}},
        {"a missing detector file in the middle of a bus",
         head + QStringLiteral("Bus_1=%1\nBus_2=%2\n[Bus_1]\n1=%3\n2=gone.ini\n3=%4\n")
                    .arg(B1, B2, D1, IO),
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл", "    TIOUnit МВВ 130",
          "  TBusUnit БУШ 2"},
         {"[Bus_1] 2", "gone.ini"}},
        {"a missing bus unit file drops only the nodes hanging on it",
         head + QStringLiteral("Bus_1=gone.ini\nBus_2=%1\n[Bus_1]\n1=%2\n2=%3\n[Bus_2]\n1=%4\n")
                    .arg(B2, D1, D2, IO),
         {"TController Пост 1", "  TBusUnit БУШ 2", "    TIOUnit МВВ 130"},
         {"[Controller] Bus_1", "[Bus_1] 1", "[Bus_1] 2"}},
        {"unsafe and empty names",
         head + QStringLiteral("Bus_1=%1\nBus_2=..\n[Bus_1]\n1=../%2/%3\n2=/etc/passwd\n"
                               "3=%2\\%4\n4=\n5=%5\n")
                    .arg(B1, branch.chopped(1), D1, D2, IO),
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TIOUnit МВВ 130"},
         {"[Controller] Bus_2", "[Bus_1] 1", "[Bus_1] 2", "[Bus_1] 3", "[Bus_1] 4"}},
        {"a file named twice",
         head + QStringLiteral("Bus_1=%1\nBus_2=%1\n[Bus_1]\n1=%2\n2=%2\n3=%3\n").arg(B1, D1, C),
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл"},
         {"[Controller] Bus_2", "[Bus_1] 2", "[Bus_1] 3"}},
        {"a controller's file where a bus unit belongs",
         head + QStringLiteral("Bus_1=other.ini\nBus_2=%1\n[Bus_1]\n1=%2\n").arg(B2, D1),
         {"TController Пост 1", "  TBusUnit БУШ 2"},
         {"[Controller] Bus_1", "TController", "[Bus_1] 1"}},
        {"a detector's file where the controller belongs",
         QStringLiteral("[Controller]\nController=%1\nBus_1=%2\n").arg(D1, B1),
         {},
         {"[Controller] Controller", "(запись сохраняется)"},
         true},
        {"a controller's file that cannot be read as a node",
         QStringLiteral("[Controller]\nController=garbage.ini\nBus_1=%1\n[Bus_1]\n1=%2\n")
             .arg(B1, D1),
         {},
         {"[Controller] Controller", "garbage.ini", "(запись сохраняется)"},
         true},
        {"a missing controller's file",
         QStringLiteral("[Controller]\nController=gone.ini\nBus_1=%1\n").arg(B1),
         {},
         {"[Controller] Controller", "gone.ini", "(запись удаляется при сохранении)"}},
        {"no structure file entry for the controller",
         QStringLiteral("[Controller]\nBus_1=%1\n").arg(B1),
         {},
         {"[Controller] Controller"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = path(QStringLiteral("case %1/").arg(++n));
        const QString folder = program + QStringLiteral("tmpprjct/") + branch.chopped(1);
        ASSERT_TRUE(testsupport::copyTree(pristine, folder));
        ASSERT_TRUE(writeCp1251(folder + QStringLiteral("/structure.ini"), c.structure));
        ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/garbage.ini"), "garbage"));
        useProgramFolder(program);
        const QStringList files = filesBelow(folder);
        network = std::make_unique<TNetwork>();

        error.clear();
        bool keepBranch = !c.keepBranch;
        const bool loaded = network->LoadController(branch, &error, {}, &keepBranch);
        EXPECT_EQ(loaded, c.problems.isEmpty()) << error.toStdString();
        EXPECT_EQ(keepBranch, c.keepBranch);
        for (const QString& p : c.problems)
            EXPECT_TRUE(error.contains(p)) << p.toStdString() << " in " << error.toStdString();
        EXPECT_EQ(tree(), c.tree);
        // Every file is still there, the ones skipped included, and nothing outside was read
        // into the tree.
        EXPECT_EQ(filesBelow(folder), files);
        EXPECT_FALSE(describe(*network).contains(QLatin1Char('!')))
            << describe(*network).toStdString();
        network.reset();
    }
}

// A branch of many nodes, where the node files are read on several threads: the nodes come in
// the order of "structure.ini", and the entries that cannot be made into nodes are skipped and
// reported as in a small branch.
TEST_F(SavedBranch, ALargeBranchLoadsInOrderAndSkipsTheSameEntries)
{
    const int copies = 150;
    const QString program = path(QStringLiteral("large/"));
    const QString folder = program + QStringLiteral("tmpprjct/") + branch.chopped(1);
    ASSERT_TRUE(testsupport::copyTree(pristine, folder));
    IniFile detector(folder + QLatin1Char('/') + D1);
    QString structure =
        QStringLiteral("[Controller]\nController=%1\nBus_1=%2\nBus_2=%3\n[Bus_1]\n").arg(C, B1, B2);
    QStringList expected = {"TController Пост 1", "  TBusUnit БУШ 1"};
    QList<int> addresses;
    // Entries that are skipped, by their place on the bus.
    const QMap<int, QString> faults = {{10, QStringLiteral("gone.ini")},
                                       {40, QStringLiteral("../x.ini")},
                                       {70, QStringLiteral("copy5.ini")},
                                       {100, QStringLiteral("other.ini")},
                                       {120, QStringLiteral("COPY7.INI")}};
    int entry = 0;
    for (int k = 1; k <= copies; ++k) {
        detector.writeInteger(QStringLiteral("3000sub8"), QStringLiteral("ParameterValue"), k);
        QFile out(folder + QStringLiteral("/copy%1.ini").arg(k));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(detector.toBytes()), 0);
        out.close();
        if (faults.contains(entry + 1)) {
            ++entry;
            structure += QStringLiteral("%1=%2\n").arg(entry).arg(faults.value(entry));
        }
        ++entry;
        structure += QStringLiteral("%1=copy%2.ini\n").arg(entry).arg(k);
        expected << QStringLiteral("    TDetector Холл");
        addresses << k;
    }
    ++entry;
    structure += QStringLiteral("%1=%2\n[Bus_2]\n1=%3\n").arg(entry).arg(IO, D2);
    expected << QStringLiteral("    TIOUnit МВВ 130") << QStringLiteral("  TBusUnit БУШ 2")
             << QStringLiteral("    TDetector ИП-Тепл 6");
    ASSERT_TRUE(writeCp1251(folder + QStringLiteral("/structure.ini"), structure));
    useProgramFolder(program);
    const QStringList files = filesBelow(folder);
    network = std::make_unique<TNetwork>();

    QString error;
    EXPECT_FALSE(network->LoadController(branch, &error));
    for (const char* p : {"[Bus_1] 10:", "gone.ini", "[Bus_1] 40:", "[Bus_1] 70:", "copy5.ini",
                          "[Bus_1] 100:", "TController", "[Bus_1] 120:", "COPY7.INI"})
        EXPECT_TRUE(error.contains(QString::fromUtf8(p))) << p << " in " << error.toStdString();
    EXPECT_EQ(error.count(QStringLiteral("\n[Bus_1] ")), 5) << error.toStdString();
    EXPECT_EQ(tree(), expected);
    ASSERT_EQ(network->Count(), 1);
    ASSERT_EQ(children(network->Item(0))->Count(), 2);
    TAddrNodeContainer* bus = children(children(network->Item(0))->Item(0));
    QList<int> loaded;
    for (int i = 0; i + 1 < bus->Count(); ++i)
        loaded << bus->Item(i)->Address();
    EXPECT_EQ(loaded, addresses);
    EXPECT_EQ(filesBelow(folder), files);
    network.reset();
}

// Entries a load skipped are written back by every save of the branch while their files are in
// the branch folder: the next load skips them the same way, and once their files are repaired
// their nodes come back. Entries that can never load (a node file deleted since the last save, a
// name of no file of the branch) are reported once and not written back.
TEST_F(SavedBranch, SkippedEntriesSurviveASaveAndComeBackOnceRepaired)
{
    QString error;

    // Changes to the branch folder of the case (native, with '/').
    using Change = std::function<void(const QString& folder)>;
    auto damage = [](const QString& file) -> Change {
        return [file](const QString& folder) {
            ASSERT_TRUE(QFile::rename(folder + file, folder + file + ".good"));
            ASSERT_TRUE(writeCp1251(folder + file, "[3000sub4]\nParameterValue=TSiren\n"));
        };
    };
    auto repair = [](const QString& file) -> Change {
        return [file](const QString& folder) {
            ASSERT_TRUE(QFile::remove(folder + file));
            ASSERT_TRUE(QFile::rename(folder + file + ".good", folder + file));
        };
    };
    const Change nothing = [](const QString&) {};
    struct Case
    {
        const char* what;
        QString structure;
        Change before;        // before the first load
        Change between;       // on the loaded tree, before the save (none: nothing)
        Change after;         // before the second load
        QStringList loaded;   // the tree after the first load
        QStringList reloaded; // the tree after save and second load
        QStringList problems; // in the report of the second load; none: it succeeds
        QStringList dropped;  // in the report of the first load only
    };
    auto remove = [](const QStringList& files) -> Change {
        return [files](const QString& folder) {
            for (const QString& file : files)
                ASSERT_TRUE(QFile::remove(folder + file)) << file.toStdString();
        };
    };
    const QString head = QStringLiteral("[Controller]\nController=%1\n").arg(C);
    const QString all =
        head +
        QStringLiteral("Bus_1=%1\nBus_2=%2\n[Bus_1]\n1=%3\n2=%4\n3=%5\n").arg(B1, B2, D1, D2, IO);
    const QStringList whole = {"TController Пост 1",  "  TBusUnit БУШ 1",
                               "    TDetector Холл",  "    TDetector ИП-Тепл 6",
                               "    TIOUnit МВВ 130", "  TBusUnit БУШ 2"};
    std::function<void()> moveB2First;
    const Case cases[] = {
        {"an unreadable detector file",
         all,
         damage(D2),
         nullptr,
         repair(D2),
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл", "    TIOUnit МВВ 130",
          "  TBusUnit БУШ 2"},
         // Back at the end of its bus unit's children.
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл", "    TIOUnit МВВ 130",
          "    TDetector ИП-Тепл 6", "  TBusUnit БУШ 2"},
         {},
         {}},
        {"an unreadable bus unit file with the children hanging on it",
         all,
         damage(B1),
         nullptr,
         repair(B1),
         {"TController Пост 1", "  TBusUnit БУШ 2"},
         {"TController Пост 1", "  TBusUnit БУШ 2", "  TBusUnit БУШ 1", "    TDetector Холл",
          "    TDetector ИП-Тепл 6", "    TIOUnit МВВ 130"},
         {},
         {}},
        {"entries that are skipped again the same way",
         head + QStringLiteral("Bus_1=%1\nBus_2=other.ini\nBus_3=..\n[Bus_1]\n1=%2\n"
                               "2=/etc/passwd\n3=\n4=%3\n[Bus_2]\n1=%4\n")
                    .arg(B1, D1, D2, IO),
         nothing,
         nullptr,
         nothing,
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл",
          "    TDetector ИП-Тепл 6"},
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл",
          "    TDetector ИП-Тепл 6"},
         {"[Controller] Bus_2", "TController", "[Bus_2] 1"},
         {"[Controller] Bus_3", "/etc/passwd", "[Bus_1] 3:"}},
        {"a detector deleted since the last save",
         all,
         remove({D2}),
         nullptr,
         nothing,
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл", "    TIOUnit МВВ 130",
          "  TBusUnit БУШ 2"},
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл", "    TIOUnit МВВ 130",
          "  TBusUnit БУШ 2"},
         {},
         {"[Bus_1] 2:", D2}},
        {"a bus unit deleted with its detectors since the last save",
         all,
         remove({B1, D1, D2, IO}),
         nullptr,
         nothing,
         {"TController Пост 1", "  TBusUnit БУШ 2"},
         {"TController Пост 1", "  TBusUnit БУШ 2"},
         {},
         {"[Controller] Bus_1:", "[Bus_1] 1:", "[Bus_1] 2:", "[Bus_1] 3:"}},
        {"a kept bus unit whose detector was deleted",
         all,
         [&](const QString& folder) {
             damage(B1)(folder);
             remove({D2})(folder);
         },
         nullptr,
         nothing,
         {"TController Пост 1", "  TBusUnit БУШ 2"},
         {"TController Пост 1", "  TBusUnit БУШ 2"},
         {"[Controller] Bus_2:", "[Bus_2] 1:", "[Bus_2] 2:"},
         {D2}},
        {"a repeated name that a reorder would have put first",
         head + QStringLiteral("Bus_1=%1\nBus_2=%2\n[Bus_1]\n1=%3\n2=%4\n[Bus_2]\n1=%5\n2=%3\n")
                    .arg(B1, B2, D1, D2, IO),
         nothing,
         [&](const QString&) { moveB2First(); },
         nothing,
         {"TController Пост 1", "  TBusUnit БУШ 1", "    TDetector Холл", "    TDetector ИП-Тепл 6",
          "  TBusUnit БУШ 2", "    TIOUnit МВВ 130"},
         {"TController Пост 1", "  TBusUnit БУШ 2", "    TIOUnit МВВ 130", "  TBusUnit БУШ 1",
          "    TDetector Холл", "    TDetector ИП-Тепл 6"},
         {},
         {"[Bus_2] 2:", D1}},
    };
    moveB2First = [&] {
        TAddrNode* controller = network->Item(0);
        TAddrNodeContainer* buses = children(controller);
        QString moveError;
        ASSERT_TRUE(MoveNodeTo(buses->Item(1), buses, buses->Item(0), &moveError))
            << moveError.toStdString();
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = path(QStringLiteral("case %1/").arg(++n));
        const QString folder = first + QStringLiteral("tmpprjct/") + branch.chopped(1) + '/';
        ASSERT_TRUE(testsupport::copyTree(pristine, folder));
        ASSERT_TRUE(writeCp1251(folder + StructureName, c.structure));
        c.before(folder);
        useProgramFolder(first);
        network = std::make_unique<TNetwork>();
        error.clear();
        EXPECT_FALSE(network->LoadController(branch, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("structure.ini"))) << error.toStdString();
        for (const QString& p : c.dropped)
            EXPECT_TRUE(error.contains(p)) << p.toStdString() << " in " << error.toStdString();
        EXPECT_EQ(tree(), c.loaded);
        if (c.between)
            c.between(folder);
        ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();

        // The saved project, opened again with its files repaired.
        const QString second = path(QStringLiteral("case %1 again/").arg(n));
        ASSERT_TRUE(testsupport::copyTree(first + QStringLiteral("tmpprjct"),
                                          second + QStringLiteral("tmpprjct")));
        network.reset();
        const QString again = second + QStringLiteral("tmpprjct/") + branch.chopped(1) + '/';
        c.after(again);
        useProgramFolder(second);
        network = std::make_unique<TNetwork>();
        error.clear();
        EXPECT_EQ(network->LoadController(branch, &error), c.problems.isEmpty())
            << error.toStdString();
        for (const QString& p : c.problems)
            EXPECT_TRUE(error.contains(p)) << p.toStdString() << " in " << error.toStdString();
        // Nothing is reported twice.
        for (const QString& p : c.dropped)
            EXPECT_FALSE(error.contains(p)) << p.toStdString() << " in " << error.toStdString();
        EXPECT_EQ(tree(), c.reloaded);
        EXPECT_FALSE(describe(*network).contains(QLatin1Char('!')))
            << describe(*network).toStdString();
        // What is still skipped is written back as it was read.
        const QByteArray saved = readFile(again + StructureName);
        ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
        if (!c.problems.isEmpty()) {
            EXPECT_EQ(readFile(again + StructureName), saved);
        }
        network.reset();
    }
}

// The skipped entries go with their branch: a branch loaded again in its place, or another
// branch, never writes them.
TEST_F(Network, SkippedEntriesGoWithTheirBranch)
{
    QString error;
    const QString branch = c1->FolderName();
    const QString folder = branchOf(c1);
    const QString C = fileName(c1), B2 = fileName(b2);
    // Files that are there but hold no node that loads: their entries are kept.
    for (const char* file : {"gone.ini", "lost.ini"})
        ASSERT_TRUE(writeCp1251(folder + file, "[3000sub4]\nParameterValue=TSiren\n"));
    ASSERT_TRUE(writeCp1251(folder + StructureName,
                            QStringLiteral("[Controller]\nController=%1\nBus_1=gone.ini\n"
                                           "Bus_2=%2\n[Bus_2]\n1=lost.ini\n")
                                .arg(C, B2)));
    const QString second = path("second/");
    ASSERT_TRUE(testsupport::copyTree(work(), second + QStringLiteral("tmpprjct")));
    network.reset();
    useProgramFolder(second);
    network = std::make_unique<TNetwork>();
    const QString again = second + QStringLiteral("tmpprjct/") + branch.chopped(1) + '/';
    EXPECT_FALSE(network->LoadController(branch, &error));
    ASSERT_EQ(network->Count(), 1);
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    const IniFile kept(again + StructureName);
    EXPECT_EQ(kept.readString("Controller", "Bus_1"), B2);
    EXPECT_EQ(kept.readString("Bus_1", "1"), QStringLiteral("lost.ini"));
    EXPECT_EQ(kept.readString("Controller", "Bus_2"), QStringLiteral("gone.ini"));

    // The bus unit that held the skipped child goes: so does the child's entry.
    TAddrNodeContainer* buses = children(network->Item(0));
    buses->Remove(buses->Item(0));
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    EXPECT_EQ(IniFile(again + StructureName).sectionKeys("Controller"),
              (QStringList{"Controller", "Bus_1"}));
    EXPECT_EQ(IniFile(again + StructureName).readString("Controller", "Bus_1"),
              QStringLiteral("gone.ini"));
    EXPECT_FALSE(IniFile(again + StructureName).sectionExists("Bus_1"));

    // The branch goes with its controller: loaded anew without skipped entries, it has none.
    ASSERT_TRUE(testsupport::copyTree(again, path("kept")));
    network->Clear();
    ASSERT_FALSE(QFileInfo::exists(again));
    ASSERT_TRUE(testsupport::copyTree(path("kept"), again));
    ASSERT_TRUE(
        writeCp1251(again + StructureName, QStringLiteral("[Controller]\nController=%1\n").arg(C)));
    ASSERT_TRUE(network->LoadController(branch, &error)) << error.toStdString();
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    EXPECT_EQ(IniFile(again + StructureName).sectionKeys("Controller"),
              (QStringList{"Controller"}));
}

TEST_F(Network, LoadRefusesBranchFoldersThatAreNotPlainNamesOrAlreadyLoaded)
{
    // A folder beside the working folder that an unsafe name could reach.
    const QString outside = path("outside/");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::copy(c1->NodeFilePath(), outside + QStringLiteral("c.ini")));
    ASSERT_TRUE(writeCp1251(outside + QStringLiteral("structure.ini"),
                            QStringLiteral("[Controller]\nController=c.ini\n")));
    const QString cases[] = {QStringLiteral("..\\outside\\"),
                             QStringLiteral("../outside"),
                             outside,
                             QStringLiteral(".."),
                             QStringLiteral("\\"),
                             QString()};
    for (const QString& folder : cases) {
        QString error;
        EXPECT_FALSE(network->LoadController(folder, &error)) << folder.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(network->Count(), 2);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("c.ini")));

    // A branch already in the network is not loaded a second time: two controllers on one
    // folder would delete it under each other.
    QString error;
    ASSERT_TRUE(network->SaveStructure(0, &error)) << error.toStdString();
    EXPECT_FALSE(network->LoadController(c1->FolderName(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(network->Count(), 2);
}

TEST_F(Network, RootControllerIsTheTopmostAncestor)
{
    const std::pair<TAddrNode*, TAddrNode*> cases[] = {
        {c1, c1}, {b1, c1}, {io1, c1}, {d3[2], c2}, {nullptr, nullptr}};
    for (auto [node, root] : cases)
        EXPECT_EQ(RootController(node), root);
}

TEST_F(Network, ClosingTheNetworkDeletesEveryBranchFolder)
{
    const QString folders[] = {branchOf(c1), branchOf(c2)};
    network->Clear();
    for (const QString& f : folders)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work() + QStringLiteral("Templates/templates.ini")));
}
