/*
 * Tests the state tables built on TStateContainer. Each table class creates a fixed, ordered set
 * of TStateItem rows keyed by state name and tied to one node. Each row carries a state class, set
 * and restore texts, and a source name. The helpers namedNode, factory and keys let a single case
 * array drive every class. The tests cover row order, each row's class and texts, case-sensitive
 * lookup by key and by class, the table's own valid flag, and how the source name is fixed at
 * creation.
 */
#include "untStateContainer.h"

#include "NodeTestKinds.h"

#include <functional>
#include <memory>

using namespace nodiplan;

namespace {

// Restore text for rows that have one, with %1 replaced by the row's set text, e.g.
// Restore.arg("Пожар") for the Fire rows.
const QString Restore = QStringLiteral("Восстановление из состояния \"%1\"");

// A node with a name and no file.
std::unique_ptr<TTestNode> namedNode(const QString& name)
{
    // An empty TNodeFileArgs gives a node without a file; the name is set inside BeginUpdate and
    // the node is returned as is.
    auto node = std::make_unique<TTestNode>(TNodeFileArgs{});
    node->BeginUpdate();
    node->SetName(name);
    return node;
}

using Factory = std::function<std::unique_ptr<TStateContainer>(TAddrNode*, const QString&)>;
// Wraps a table class's constructor in a Factory so one case array can hold different classes;
// Table must be constructible from a node pointer and a name.
template <typename Table> Factory factory()
{
    return [](TAddrNode* node, const QString& name) { return std::make_unique<Table>(node, name); };
}

// Row keys in index order, so that order is checked as well as content.
QStringList keys(const TStateContainer& table)
{
    QStringList r;
    for (int i = 0; i < table.Count(); ++i)
        r << table.Item(i)->Key;
    return r;
}

} // namespace

TEST(StateTables, EachTableClassHoldsItsRowsInOrder)
{
    auto node = namedNode(QStringLiteral("Узел"));
    // Shared by TDetectorState and TIOUnitState, which hold the same rows.
    const QStringList unitKeys = {"Attention", "Fire",   "Failure", "Disconnect",
                                  "Lost",      "Absent", "Test",    "NotResponse"};
    const struct
    {
        const char* table;
        Factory make;
        QStringList keys;
    } cases[] = {
        {"TControllerState",
         factory<TControllerState>(),
         {"Attention", "Fire", "Failure", "Disconnect", "Test", "Addressing", "NotResponse"}},
        {"TBusUnitState",
         factory<TBusUnitState>(),
         {"Communication_Flr", "Power_Flr", "Ground3_Flr", "Ground4_Flr", "Measurement_Flr",
          "System_Flr", "External_Flr", "ResPwr_Flr", "Disconnect", "Lost", "Absent",
          "NotResponse"}},
        {"TBusUnitBusState",
         factory<TBusUnitBusState>(),
         {"Attention", "Fire", "FireLoop_Flr", "DoubleAdr_Flr", "Addressing", "Test", "Disconnect",
          "NotResponse"}},
        {"TDetectorState", factory<TDetectorState>(), unitKeys},
        {"TIOUnitState", factory<TIOUnitState>(), unitKeys},
        {"TIOChannelState", factory<TIOChannelState>(), {"Fire", "Failure", "Disconnect", "OnOff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        auto table = c.make(node.get(), QStringLiteral("Имя"));
        EXPECT_EQ(keys(*table), c.keys);
        EXPECT_EQ(table->Node(), node.get());
        EXPECT_EQ(table->Name(), QStringLiteral("Имя"));
        // A new table starts invalid, and every row starts inactive, named by its key and tied to
        // the table's node.
        EXPECT_FALSE(table->Valid());
        for (int i = 0; i < table->Count(); ++i) {
            const TStateItem* item = table->Item(i)->Value;
            EXPECT_EQ(item->StateName, table->Item(i)->Key);
            EXPECT_EQ(item->Node, node.get());
            EXPECT_FALSE(item->Active);
        }
    }
}

// Row keys and state classes can differ, e.g. Absent belongs to class Lost and ResPwr_Flr to
// Failure, and rows without a restore message have an empty restore text.
TEST(StateTables, ClassesAndTextsOfTheRows)
{
    auto node = namedNode(QStringLiteral("Узел"));
    const struct
    {
        Factory make;
        const char* key;
        const char* stateClass;
        QString setText;
        QString restoreText;
    } cases[] = {
        {factory<TControllerState>(), "Fire", "Fire", "Пожар", Restore.arg("Пожар")},
        {factory<TControllerState>(), "Disconnect", "Disconnect", "Отключено", ""},
        {factory<TControllerState>(), "Attention", "Attention", "Внимание", ""},
        {factory<TBusUnitState>(), "ResPwr_Flr", "Failure", "Неисправность резервного питания",
         Restore.arg("Неисправность резервного питания")},
        {factory<TBusUnitState>(), "Absent", "Lost", "Отсутствует", ""},
        {factory<TBusUnitState>(), "Disconnect", "Disconnect", "Отключен", ""},
        {factory<TBusUnitBusState>(), "DoubleAdr_Flr", "Failure", "Двойной адрес",
         Restore.arg("Двойной адрес")},
        {factory<TBusUnitBusState>(), "Disconnect", "Disconnect", "Отключено", ""},
        {factory<TDetectorState>(), "Failure", "Failure", "Неисправность",
         Restore.arg("Неисправность")},
        {factory<TDetectorState>(), "Absent", "Lost", "Отсутствует", ""},
        {factory<TIOUnitState>(), "NotResponse", "NotResponse", "Не отвечает", ""},
        {factory<TIOChannelState>(), "OnOff", "OnOff", "Включен", "Выключен"},
        {factory<TIOChannelState>(), "Fire", "Fire", "Пожар", Restore.arg("Пожар")},
    };
    for (const auto& c : cases) {
        auto table = c.make(node.get(), QString());
        const TStateItem* item = table->Find(QString::fromLatin1(c.key));
        ASSERT_NE(item, nullptr) << c.key;
        EXPECT_EQ(item->StateClass, QString::fromLatin1(c.stateClass)) << c.key;
        EXPECT_EQ(item->SetText, c.setText) << c.key;
        EXPECT_EQ(item->RestoreText, c.restoreText) << c.key;
    }

    // The text follows the active flag.
    TIOChannelState channel(node.get(), QStringLiteral("Ключ 1"));
    // Text() gives SetText while Active and RestoreText otherwise, so an inactive row without
    // restore text, such as detector Attention, yields an empty string.
    TStateItem* onOff = channel.Find("OnOff");
    EXPECT_EQ(onOff->Text(), QStringLiteral("Выключен"));
    onOff->Active = true;
    EXPECT_EQ(onOff->Text(), QStringLiteral("Включен"));
    TDetectorState detector(node.get(), QString());
    EXPECT_EQ(detector.Find("Attention")->Text(), QString());
}

TEST(StateTables, LookupsByKeyAndByClass)
{
    auto node = namedNode(QStringLiteral("Узел"));

    TBusUnitState bus(node.get(), QString());
    // TBusUnitState has no Fire row, so Find gives null and IsActive is false.
    EXPECT_EQ(bus.Find("Fire"), nullptr);
    EXPECT_FALSE(bus.IsActive("Fire"));
    bus.Find("Power_Flr")->Active = true;
    EXPECT_TRUE(bus.AnyActiveOfClass("Failure"));
    // IsActive matches keys only and AnyActiveOfClass matches classes only: Power_Flr being active
    // makes class Failure active, yet no row is keyed Failure.
    EXPECT_FALSE(bus.IsActive("Failure"));
    EXPECT_TRUE(bus.IsActive("Power_Flr"));
    EXPECT_FALSE(bus.AnyActiveOfClass("Lost"));

    TDetectorState detector(node.get(), QString());
    EXPECT_FALSE(detector.AnyActiveOfClass("Lost"));
    detector.Find("Absent")->Active = true;
    EXPECT_TRUE(detector.AnyActiveOfClass("Lost"));
    // Same split for detectors: Absent is active, so class Lost is active, but Lost is not a key.
    EXPECT_FALSE(detector.IsActive("Lost"));

    // Keys and classes compare with their letter case.
    detector.Find("Fire")->Active = true;
    EXPECT_TRUE(detector.IsActive("Fire"));
    EXPECT_FALSE(detector.IsActive("fire"));
    EXPECT_EQ(detector.Find("FIRE"), nullptr);
    EXPECT_FALSE(detector.AnyActiveOfClass("fire"));

    // The valid flag is the table's own.
    EXPECT_FALSE(detector.Valid());
    detector.SetValid(true);
    EXPECT_TRUE(detector.Valid());
}

// The source name is the node name alone when the table name is empty, otherwise "node - table".
// TBusUnitState, TControllerState, TDetectorState and TIOUnitState were given only an empty table
// name here, and TDetectorState ignores a non-empty one.
TEST(StateTables, SourceNamesAreTakenFromTheNodeAtCreation)
{
    auto node = namedNode(QStringLiteral("X"));
    const struct
    {
        Factory make;
        const char* table;
        const char* source;
    } cases[] = {
        {factory<TBusUnitState>(), "", "X"},
        {factory<TBusUnitBusState>(), "Шлейф", "X - Шлейф"},
        {factory<TIOChannelState>(), "Ключ 1", "X - Ключ 1"},
        {factory<TIOChannelState>(), "Ключ 4", "X - Ключ 4"},
        {factory<TIOChannelState>(), "", "X"},
        {factory<TControllerState>(), "", "X"},
        {factory<TDetectorState>(), "", "X"},
        {factory<TIOUnitState>(), "", "X"},
        // Own tables take the node's name even when given a table name.
        {factory<TDetectorState>(), "Имя", "X"},
    };
    for (const auto& c : cases) {
        auto table = c.make(node.get(), QString::fromUtf8(c.table));
        for (int i = 0; i < table->Count(); ++i)
            EXPECT_EQ(table->Item(i)->Value->SourceName, QString::fromUtf8(c.source))
                << c.table << " " << table->Item(i)->Key.toStdString();
    }

    // The source name is copied when the table is created: renaming the node to Y afterwards
    // leaves the table's rows reading "X - Ключ 2".
    TIOChannelState key(node.get(), QStringLiteral("Ключ 2"));
    node->SetName(QStringLiteral("Y"));
    EXPECT_EQ(key.Find("Fire")->SourceName, QStringLiteral("X - Ключ 2"));
    // A sixth constructor argument sets the source name outright; without it the row takes the
    // node's current name, now Y.
    EXPECT_EQ(TStateItem(node.get(), "Fire", "Fire", "Пожар", "", "Z").SourceName,
              QStringLiteral("Z"));
    EXPECT_EQ(TStateItem(node.get(), "Fire", "Fire", "Пожар", "").SourceName, QStringLiteral("Y"));
}
