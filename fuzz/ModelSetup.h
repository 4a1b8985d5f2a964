#pragma once

// A program folder of the run's own with the test node catalogue, and one saved branch (a
// controller with two bus units, the first holding two detectors and an input/output unit)
// copied aside as it was saved, so that a target can load it again and again.

#include "Clock.h"
#include "FuzzSupport.h"
#include "Paths.h"
#include "untAddrNode.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"

#include <QDirIterator>

#include <memory>

namespace fuzz {

struct SavedBranch
{
    QString folderName;   // the branch folder's name as the structure and plans name it
    QString folder;       // the branch folder in the working folder, with '/'
    QString pristine;     // its copy, with '/'
    QByteArray structure; // its "structure.ini" as saved
    QStringList nodeFiles;
};

inline void copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        abort();
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + QLatin1Char('/') + name);
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            abort();
    }
}

inline const SavedBranch& savedBranch()
{
    static const SavedBranch saved = [] {
        using namespace nodiplan;
        static FixedClock clock(QDateTime(QDate(2024, 12, 11), QTime(10, 30)));
        Clock::setInstance(&clock);
        const QString program = scratch() + QStringLiteral("program/");
        Paths::setProgramFolder(program);
        copyFolder(testData() + QStringLiteral("nodes/templates"),
                   program + QStringLiteral("tmpprjct/Templates"));
        TNodesClasses catalogue;
        QString error;
        if (!catalogue.LoadTemplates(&error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            abort();
        }
        auto network = std::make_unique<TNetwork>();
        auto add = [&](int cls, quint8 address, TAddrNode* parent, const QString& name = {}) {
            auto* owner = dynamic_cast<TParentAddrNode*>(parent);
            TAddrNodeContainer* siblings = owner ? owner->Children() : network.get();
            std::unique_ptr<TAddrNode> node = catalogue.ClassTypes(cls)->Item(0)->CreateNode(
                address, parent, name, siblings, &error);
            if (!node) {
                fprintf(stderr, "%s\n", qPrintable(error));
                abort();
            }
            TAddrNode* raw = node.get();
            siblings->Insert(std::move(node));
            return raw;
        };
        TAddrNode* c = add(0, 1, nullptr, QStringLiteral("Пост 1"));
        TAddrNode* b1 = add(1, 1, c);
        add(2, 5, b1, QStringLiteral("Холл"));
        add(2, 6, b1);
        add(3, 130, b1);
        add(1, 2, c);
        if (!network->SaveStructure(0, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            abort();
        }
        SavedBranch s;
        s.folderName = c->FolderName();
        s.pristine = scratch() + QStringLiteral("pristine/");
        const QString folder = QFileInfo(c->NodeFilePath()).absolutePath();
        s.folder = folder + QLatin1Char('/');
        copyFolder(folder, s.pristine);
        QFile f(folder + QStringLiteral("/structure.ini"));
        if (!f.open(QIODevice::ReadOnly))
            abort();
        s.structure = f.readAll();
        s.nodeFiles = QDir(folder).entryList(QDir::Files);
        s.nodeFiles.removeAll(QStringLiteral("structure.ini"));
        network.reset();
        return s;
    }();
    return saved;
}

// Puts the saved branch back into the working folder (a network deletes its branch folders when
// it goes) and returns its folder there, with '/'.
inline QString restoreBranch()
{
    const SavedBranch& s = savedBranch();
    copyFolder(s.pristine, s.folder);
    return s.folder;
}

} // namespace fuzz
