/*
 * Tests the pointer lists TmplVector and TmplVectorContainer and the keyed lists TmplMapVector and
 * TmplMapVectorContainer: their order, navigation, and which items each form deletes. Every item
 * is a Counted whose destructor appends its id to the shared deletedIds, so a test reads back
 * which items were deleted and in what order. Keys are CountedKey objects that track liveKeys, so
 * tests also see when pairs are freed. Navigation, insertion and map edits are table-driven, and
 * each case builds a fresh list.
 */
#include "untTmplVector.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records the order in which items are deleted.
std::vector<int> deletedIds;

// An item whose deletion can be seen: its destructor appends its id to deletedIds.
struct Counted
{
    explicit Counted(int id) : id(id) {}
    // May raise, so that a derived item can show the lists' handling of failing destructors.
    virtual ~Counted() noexcept(false) { deletedIds.push_back(id); }
    // The value the navigation tests compare and the one recorded on deletion.
    int id;
};

// An item whose destructor raises a failure after recording its deletion.
struct Throwing : Counted
{
    explicit Throwing(int id) : Counted(id) {}
    // The throw leaves this body, but the Counted base is still destroyed during unwinding, so the
    // id is recorded too. That is why the failure test expects 1 and 3 in deletedIds.
    ~Throwing() noexcept(false) override { throw std::runtime_error("destructor failed"); }
};

class Containers : public ::testing::Test
{
protected:
    // deletedIds is global, so without this clear, deletions from an earlier test would show up
    // here.
    void SetUp() override { deletedIds.clear(); }
};

// Item index 0..2 in a list a, b, c; 3 is an item outside the list; -1 is none.
constexpr int None = -1;
// The items array has four entries, so index 3 is a valid item, but it is never inserted because
// listSize is at most 3.
constexpr int Outsider = 3;

// op names the method called, listSize is how many of items 0.. are inserted, arg is an item index
// or None, and expected is the resulting item's id or None.
struct NavCase
{
    const char* op;
    int listSize;
    int arg;
    int expected;
};

} // namespace

TEST_F(Containers, NavigationAndCyclicNavigation)
{
    // Cyclic steps wrap: PrevCyclic of 0 in a, b, c gives 2. From null they start at an end
    // (NextCyclic gives First, PrevCyclic gives Last), while an outsider gives none instead of
    // wrapping.
    const NavCase cases[] = {
        // empty list
        {"First", 0, None, None},
        {"Last", 0, None, None},
        {"NextCyclic", 0, None, None},
        {"PrevCyclic", 0, None, None},
        {"NextCyclic", 0, Outsider, None},
        // one item
        {"Next", 1, 0, None},
        {"Prev", 1, 0, None},
        {"NextCyclic", 1, 0, 0},
        {"PrevCyclic", 1, 0, 0},
        {"NextCyclic", 1, None, 0},
        // a, b, c
        {"First", 3, None, 0},
        {"Last", 3, None, 2},
        {"Next", 3, 0, 1},
        {"Next", 3, 1, 2},
        {"Next", 3, 2, None},
        {"Prev", 3, 2, 1},
        {"Prev", 3, 0, None},
        {"NextCyclic", 3, 1, 2},
        {"NextCyclic", 3, 2, 0},
        {"NextCyclic", 3, None, 0},
        {"PrevCyclic", 3, 1, 0},
        {"PrevCyclic", 3, 0, 2},
        {"PrevCyclic", 3, None, 2},
        // not in a non-empty list
        {"Next", 3, Outsider, None},
        {"Prev", 3, Outsider, None},
        {"NextCyclic", 3, Outsider, None},
        {"PrevCyclic", 3, Outsider, None},
        {"Next", 3, None, None},
        {"Prev", 3, None, None},
    };
    // One array serves every case; the lists only hold pointers into it, so item 3 can be passed
    // without being in a list.
    std::array<Counted, 4> items{Counted(0), Counted(1), Counted(2), Counted(3)};
    for (const NavCase& c : cases) {
        TmplVector<Counted> list;
        for (int i = 0; i < c.listSize; ++i)
            list.Insert(&items[size_t(i)]);
        Counted* arg = c.arg == None ? nullptr : &items[size_t(c.arg)];
        const std::string op = c.op;
        // Any op not matched by name falls through to PrevCyclic.
        Counted* got = op == "First"        ? list.First()
                       : op == "Last"       ? list.Last()
                       : op == "Next"       ? list.Next(arg)
                       : op == "Prev"       ? list.Prev(arg)
                       : op == "NextCyclic" ? list.NextCyclic(arg)
                                            : list.PrevCyclic(arg);
        // Ids are compared instead of pointers so a failure prints indices.
        const int gotIndex = got ? got->id : None;
        EXPECT_EQ(gotIndex, c.expected) << c.op << " of " << c.arg << " in " << c.listSize;
    }
    deletedIds.clear();
}

TEST_F(Containers, NavigationTakesTheFirstOccurrence)
{
    // The list holds a, b, a, c. Navigation starts from a's first occurrence at index 0, so
    // PrevCyclic wraps to c, while Prev(c) steps from index 3 to index 2, which is a. Count
    // includes the duplicate.
    Counted a(0), b(1), c(2);
    TmplVector<Counted> list;
    for (Counted* p : {&a, &b, &a, &c})
        list.Insert(p);
    EXPECT_EQ(list.Next(&a), &b);
    EXPECT_EQ(list.Prev(&a), nullptr); // a is First
    EXPECT_EQ(list.PrevCyclic(&a), &c);
    EXPECT_EQ(list.Prev(&c), &a);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Item(2), &a);
}

TEST_F(Containers, InsertBefore)
{
    struct Case
    {
        const char* name;
        std::vector<int> start; // ids in the list; 9 stands for a null pointer
        int item;
        int before; // None: no before item; Outsider: one not in the list
        std::vector<int> expected;
    };
    // The item goes before the first occurrence of the before item. A missing before item appends,
    // and a null item is stored like any other.
    const Case cases[] = {
        {"into empty", {}, 0, None, {0}},
        {"append without before", {0, 1}, 2, None, {0, 1, 2}},
        {"before the first", {0, 1}, 2, 0, {2, 0, 1}},
        {"before the last", {0, 1}, 2, 1, {0, 2, 1}},
        {"before one not in the list appends", {0, 1}, 2, Outsider, {0, 1, 2}},
        {"before the first of two occurrences", {0, 1, 0}, 2, 0, {2, 0, 1, 0}},
        {"the same item twice", {0, 1}, 1, 0, {1, 0, 1}},
        {"a null item", {0, 1}, 9, 1, {0, 9, 1}},
    };
    std::array<Counted, 10> items{Counted(0), Counted(1), Counted(2), Counted(3), Counted(4),
                                  Counted(5), Counted(6), Counted(7), Counted(8), Counted(9)};
    // Id 9 maps to a null pointer, so items[9] itself is never inserted.
    auto ptr = [&](int id) { return id == 9 ? nullptr : &items[size_t(id)]; };
    for (const Case& c : cases) {
        TmplVector<Counted> list;
        for (int id : c.start)
            list.Insert(ptr(id));
        // None passes a null before item, which is the append form.
        list.Insert(ptr(c.item), c.before == None ? nullptr : ptr(c.before));
        std::vector<int> got;
        for (int i = 0; i < list.Count(); ++i)
            got.push_back(list.Item(i) ? list.Item(i)->id : 9);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    deletedIds.clear();
}

// Remove returns true on a hit and false on a miss, and Clear returns true. An empty deletedIds at
// the end shows that neither these calls nor destruction deleted anything.
TEST_F(Containers, PlainListNeverDeletes)
{
    Counted a(1), b(2), c(3);
    {
        TmplVector<Counted> list;
        list.Insert(&a);
        list.Insert(&b);
        list.Insert(&c);
        EXPECT_TRUE(list.Remove(&b));
        EXPECT_FALSE(list.Remove(&b)); // no longer there
        EXPECT_EQ(list.Count(), 2);
        EXPECT_TRUE(list.Clear());
        EXPECT_EQ(list.Count(), 0);
        // Inserted again so the list is destroyed while non-empty.
        list.Insert(&a);
    }
    // A non-owning list derived from the plain form stays non-owning.
    struct Derived : TmplVector<Counted>
    {
    };
    {
        Derived list;
        list.Insert(&c);
    }
    EXPECT_TRUE(deletedIds.empty());
}

TEST_F(Containers, OwningListDeletesWhatLeavesIt)
{
    auto* a = new Counted(1);
    auto* b = new Counted(2);
    auto* c = new Counted(3);
    Counted outsider(9);
    {
        TmplVectorContainer<Counted> list;
        list.Insert(a);
        // The unique_ptr item goes before a, so the order is 4, 1, 2, 3, null.
        list.Insert(std::make_unique<Counted>(4), a);
        list.Insert(b);
        list.Insert(c);
        list.Insert(nullptr);

        // A miss deletes nothing and leaves the list as it was.
        EXPECT_FALSE(list.Remove(&outsider));
        EXPECT_EQ(list.Count(), 5);
        EXPECT_TRUE(deletedIds.empty());

        EXPECT_TRUE(list.Remove(b));
        EXPECT_EQ(deletedIds, std::vector<int>({2}));
        EXPECT_EQ(list.Count(), 4);
        EXPECT_EQ(list.Next(a), c);
    }
    // Destruction deletes the rest front to back and skips the null item.
    EXPECT_EQ(deletedIds, std::vector<int>({2, 4, 1, 3}));
}

TEST_F(Containers, OwningListDeletesAnItemHeldTwiceOnce)
{
    auto* a = new Counted(1);
    auto* b = new Counted(2);
    TmplVectorContainer<Counted> list;
    list.Insert(a);
    list.Insert(b);
    // The list holds a, b, a.
    list.Insert(a);
    // The first occurrence leaves; the item stays alive while the list still holds it.
    EXPECT_TRUE(list.Remove(a));
    EXPECT_TRUE(deletedIds.empty());
    EXPECT_EQ(list.First(), b);
    // After the Remove the list is b, a; this makes it b, a, b. Clear deletes 2 once although it
    // is held twice, then 1.
    list.Insert(b);
    EXPECT_TRUE(list.Clear());
    EXPECT_EQ(deletedIds, std::vector<int>({2, 1}));
    EXPECT_EQ(list.Count(), 0);
    // Clear on an empty list still reports success.
    EXPECT_TRUE(list.Clear()); // empty
}

TEST_F(Containers, DerivedOwningListStillDeletesOnDestruction)
{
    // A model class that overrides Clear, as the model's lists do.
    struct Derived : TmplVectorContainer<Counted>
    {
        int clears = 0;
        // Calls the base Clear, so the items are still deleted; destruction deletes them in
        // insertion order, 1 then 2.
        bool Clear() override
        {
            ++clears;
            return TmplVectorContainer<Counted>::Clear();
        }
    };
    {
        Derived list;
        list.Insert(new Counted(1));
        list.Insert(new Counted(2));
    }
    EXPECT_EQ(deletedIds, std::vector<int>({1, 2}));
}

TEST_F(Containers, FailuresWhileDeletingAreReported)
{
    TmplVectorContainer<Counted> list;
    auto* bad = new Throwing(1);
    list.Insert(bad);
    list.Insert(new Counted(2));
    // Remove reports false when the item's destructor raises. The item still leaves the list
    // (Count drops to 1) and its id is recorded.
    EXPECT_FALSE(list.Remove(bad));
    EXPECT_EQ(list.Count(), 1);
    // Placed before the Counted(2) item, so Clear meets the failing item first and must still
    // delete 2 after it.
    list.Insert(new Throwing(3), list.First());
    // Clear goes on past the failure and empties the list.
    EXPECT_FALSE(list.Clear());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(deletedIds, std::vector<int>({1, 3, 2}));
}

namespace {

// A key that counts its live copies, so tests see when pairs are deleted.
int liveKeys = 0;
// Every constructor raises liveKeys and the destructor lowers it. Temporaries built from string
// literals die by the end of each statement, so later checks count only the keys the map holds.
struct CountedKey
{
    CountedKey(const char* s) : text(QString::fromUtf8(s)) { ++liveKeys; }
    CountedKey(const CountedKey& o) : text(o.text) { ++liveKeys; }
    CountedKey(CountedKey&& o) noexcept : text(std::move(o.text)) { ++liveKeys; }
    ~CountedKey() { --liveKeys; }
    // QString equality is case-sensitive, so "Zone" and "zone" are different keys.
    bool operator==(const CountedKey& o) const { return text == o.text; }
    QString text;
};

// Collects the keys in list order through Item(i)->Key. The if constexpr handles both QString keys
// and CountedKey keys.
template <typename Map> std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    for (int i = 0; i < map.Count(); ++i) {
        const auto& key = map.Item(i)->Key;
        if constexpr (std::is_same_v<std::decay_t<decltype(key)>, QString>)
            keys.push_back(key.toStdString());
        else
            keys.push_back(key.text.toStdString());
    }
    return keys;
}

} // namespace

TEST_F(Containers, MapOrderWithKeyedInsertAndRemoval)
{
    struct Step
    {
        char op; // 'A' Add, 'I' Insert, 'R' Remove, 'D' Delete
        const char* key;
        const char* before; // Insert: before-key; Delete: index as text
        bool result;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // Case-sensitivity trace: Zone and zone are added; removing ZONE misses; removing zone leaves
    // Zone; inserting before zONE finds nothing and appends x. Delete trace: from a, b, c, index 1
    // removes b; index 2 is then past the end of two pairs, and -1 also misses.
    const std::vector<Case> cases = {
        {"add keeps order, duplicates allowed",
         {{'A', "b", "", true}, {'A', "a", "", true}, {'A', "b", "", true}},
         {"b", "a", "b"}},
        {"insert before the first of two equal keys",
         {{'A', "x", "", true},
          {'A', "k", "", true},
          {'A', "k", "", true},
          {'I', "new", "k", true}},
         {"x", "new", "k", "k"}},
        {"insert before a missing key appends",
         {{'A', "x", "", true}, {'I', "new", "missing", true}},
         {"x", "new"}},
        {"remove takes only the first of equal keys",
         {{'A', "k", "", true}, {'A', "m", "", true}, {'A', "k", "", true}, {'R', "k", "", true}},
         {"m", "k"}},
        {"keys differing in case are different keys",
         {{'A', "Zone", "", true},
          {'A', "zone", "", true},
          {'R', "ZONE", "", false},
          {'R', "zone", "", true},
          {'I', "x", "zONE", true}},
         {"Zone", "x"}},
        {"remove of a missing key changes nothing",
         {{'A', "a", "", true}, {'R', "b", "", false}},
         {"a"}},
        {"delete by index, misses outside the list",
         {{'A', "a", "", true},
          {'A', "b", "", true},
          {'A', "c", "", true},
          {'D', "", "1", true},
          {'D', "", "2", false},
          {'D', "", "-1", false}},
         {"a", "c"}},
    };
    Counted value(0);
    for (const Case& c : cases) {
        TmplMapVector<QString, Counted> map;
        for (const Step& s : c.steps) {
            const QString key = QString::fromUtf8(s.key);
            switch (s.op) {
            case 'A':
                map.Add(key, &value);
                break;
            case 'I':
                map.Insert(key, &value, QString::fromUtf8(s.before));
                break;
            case 'R':
                EXPECT_EQ(map.Remove(key), s.result) << c.name << ": remove " << s.key;
                break;
            case 'D':
                // The Delete step carries its index as text in the before field.
                EXPECT_EQ(map.Delete(std::stoi(s.before)), s.result)
                    << c.name << ": delete " << s.before;
                break;
            }
        }
        EXPECT_EQ(keysOf(map), c.expected) << c.name;
    }
    EXPECT_TRUE(deletedIds.empty()); // the plain map deletes no value
}

TEST_F(Containers, MapsOwnTheirPairsAndTheOwningFormItsValues)
{
    Counted a(1), b(2);
    {
        TmplMapVector<CountedKey, Counted> map;
        map.Add("a", &a);
        map.Add("b", &b);
        map.Add("n", nullptr);
        // Three keys, one per stored pair, because the temporaries from the literals are already
        // gone.
        EXPECT_EQ(liveKeys, 3);
        EXPECT_TRUE(map.Remove("a"));
        EXPECT_EQ(liveKeys, 2);
    }
    EXPECT_EQ(liveKeys, 0);
    EXPECT_TRUE(deletedIds.empty());

    {
        TmplMapVectorContainer<CountedKey, Counted> map;
        map.Add("a", new Counted(1));
        map.Add("b", std::make_unique<Counted>(2));
        map.Add("n", nullptr);
        // Goes before "a", giving c, a, b, n, d, e.
        map.Insert("c", std::make_unique<Counted>(3), "a");
        map.Add("d", new Counted(4));
        map.Add("e", new Counted(5));
        EXPECT_EQ(keysOf(map), std::vector<std::string>({"c", "a", "b", "n", "d", "e"}));

        EXPECT_FALSE(map.Remove("missing"));
        // Six pairs occupy indexes 0 to 5, so index 6 misses.
        EXPECT_FALSE(map.Delete(6));
        EXPECT_TRUE(deletedIds.empty());

        EXPECT_TRUE(map.Remove("a"));
        EXPECT_EQ(deletedIds, std::vector<int>({1}));
        // After "a" left, the pairs are c, b, n, d, e, so index 3 is d, whose value is 4.
        EXPECT_TRUE(map.Delete(3)); // "d"
        EXPECT_EQ(deletedIds, std::vector<int>({1, 4}));
        EXPECT_EQ(liveKeys, 4);
    }
    // Destruction deletes the remaining values front to back, and every pair.
    EXPECT_EQ(deletedIds, std::vector<int>({1, 4, 3, 2, 5}));
    EXPECT_EQ(liveKeys, 0);
}

TEST_F(Containers, OwningMapDeletesAValueUnderTwoKeysOnce)
{
    TmplMapVectorContainer<QString, Counted> map;
    auto* shared = new Counted(7);
    map.Add(QStringLiteral("a"), shared);
    map.Add(QStringLiteral("b"), shared);
    map.Add(QStringLiteral("c"), new Counted(8));
    EXPECT_TRUE(map.Remove(QStringLiteral("a")));
    // After "a" is removed the pairs are b, c; adding "d" gives b, c, d, where b and d share 7.
    // Clear deletes 7 once, then 8.
    EXPECT_TRUE(deletedIds.empty()); // still held under "b"
    map.Add(QStringLiteral("d"), shared);
    EXPECT_TRUE(map.Clear());
    EXPECT_EQ(deletedIds, std::vector<int>({7, 8}));
    EXPECT_EQ(map.Count(), 0);
    EXPECT_TRUE(map.Clear());

    map.Add(QStringLiteral("t"), new Throwing(9));
    // A raising destructor makes Clear report false, yet the map is still emptied.
    EXPECT_FALSE(map.Clear());
    EXPECT_EQ(map.Count(), 0);
}
