#pragma once

// Node kinds for the tests of the node, its container and its state tables: the real kinds are
// built on the node and add drawing and state tables, which these tests do not need. They also
// stand in for a kind chain (a kind deriving from an intermediate kind) and the working folder
// with its templates.

#include "Clock.h"
#include "IniFile.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untAddrNode.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

using namespace nodiplan;

// A leaf kind that records the class name it is given ("TDetector" unless told otherwise).
class TTestNode : public TAddrNode
{
public:
    explicit TTestNode(const TNodeTypeArgs& args, const QString& kind = QStringLiteral("TDetector"))
        : TAddrNode({kind}, args)
    {
    }
    explicit TTestNode(const TNodeFileArgs& args, const QString& kind = QStringLiteral("TDetector"))
        : TAddrNode({kind}, args)
    {
    }
    void Draw(QPainter& canvas, const QImage& picture, const QList<QImage>*, quint8,
              const QRect& rect) override
    {
        canvas.drawImage(rect, picture);
    }
    bool HasState(const QString&) const override { return false; }
    QString StateText() const override { return QString(); }
};

// An intermediate kind and a kind below it, as the node kinds with children are built.
class TTestMiddle : public TAddrNode
{
public:
    void Draw(QPainter&, const QImage&, const QList<QImage>*, quint8, const QRect&) override {}
    bool HasState(const QString&) const override { return false; }
    QString StateText() const override { return QString(); }

protected:
    TTestMiddle(QStringList chain, const TNodeTypeArgs& args)
        : TAddrNode(chain << QStringLiteral("TTestMiddle"), args)
    {
    }
};

class TTestLeaf : public TTestMiddle
{
public:
    explicit TTestLeaf(const TNodeTypeArgs& args) : TTestMiddle({QStringLiteral("TTestLeaf")}, args)
    {
    }
};

// A test in a temporary program folder whose working folder holds the test templates, with a
// fixed clock for the time stamps.
class NodeTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Paths::setProgramFolder(dir());
        ASSERT_TRUE(QDir().mkpath(templates()));
        const QDir source(testsupport::dataFile(QStringLiteral("nodes/templates")));
        for (const QString& name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), templates() + name));
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2024, 12, 11), QTime(10, 30)));
        Clock::setInstance(m_clock.get());
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        Paths::setProgramFolder(QString());
    }

    QString work() const { return dir() + QStringLiteral("tmpprjct/"); }
    QString templates() const { return work() + QStringLiteral("Templates/"); }
    FixedClock& clock() { return *m_clock; }

    // A new node of a catalogue type; the test fails when it cannot be made.
    template <typename Kind = TTestNode>
    std::unique_ptr<Kind> fromType(const QString& section, quint8 address,
                                   TAddrNode* parent = nullptr, const QString& name = QString(),
                                   quint8 typeNumber = 1)
    {
        auto node = std::make_unique<Kind>(
            TNodeTypeArgs{address, name, section, nullptr, parent, typeNumber});
        QString error;
        EXPECT_TRUE(node->Constructed(&error)) << error.toStdString();
        return node;
    }

    // A branch folder holding a copy of a test node file; gives the copy's path.
    QString placeNodeFile(const QString& fixture, const QString& branch = "System_1",
                          const QString& name = "20241211103000123.ini")
    {
        const QString folder = work() + branch + QLatin1Char('/');
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(
            QFile::copy(testsupport::dataFile(QStringLiteral("nodes/") + fixture), folder + name));
        QFile::setPermissions(folder + name, QFile::ReadOwner | QFile::WriteOwner);
        return folder + name;
    }

    static QString value(const QString& file, const QString& section,
                         const QString& key = QStringLiteral("ParameterValue"))
    {
        return IniFile(file).readString(section, key, QStringLiteral("<none>"));
    }

private:
    std::unique_ptr<FixedClock> m_clock;
};
