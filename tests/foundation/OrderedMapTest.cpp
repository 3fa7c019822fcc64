/*
 * Checks OrderedMap, a height-balanced binary tree whose entries are also linked into a ring
 * through next and prev, with first, a cursor and a sentinel whose value lookups return for
 * missing keys. A sorted map keeps its ring in key order. An unsorted map places each new entry
 * next to the cursor, after it by default. The tests reach into the map's fields, and
 * ExpectConsistent checks every structural rule after each mutation. RingModel mirrors the
 * unsorted ring with a std::list so that random inserts and erases can be compared step by step.
 * Key orders for floats, pointers, raw bytes, text and shared pointers are checked separately.
 */
#include "foundation/OrderedMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

using IntMap = OrderedMap<int, int>;

// Checks every structural invariant of a map: tree links, key order, exact heights and balance, the ring,
// the count, cursor and first, and the empty state.
template <typename K, typename V, typename O>
void ExpectConsistent(const OrderedMap<K, V, O>& map)
{
    using Node = typename OrderedMap<K, V, O>::Node;
    // An empty map has no tree, and both cursor and first point at the sentinel.
    if (map.count == 0)
    {
        EXPECT_EQ(map.root, nullptr);
        EXPECT_EQ(map.cursor, &map.sentinel);
        EXPECT_EQ(map.first, &map.sentinel);
        return;
    }
    ASSERT_NE(map.root, nullptr);
    EXPECT_EQ(map.root->parent, nullptr);

    // In-order walk without recursion, checking links, order and heights bottom-up afterwards.
    std::vector<const Node*> inOrder;
    std::vector<const Node*> stack;
    const Node* entry = map.root;
    // Iterative in-order walk: push the left spine, pop the top node, then continue into its right
    // subtree.
    while (entry != nullptr || !stack.empty())
    {
        while (entry != nullptr)
        {
            stack.push_back(entry);
            entry = entry->left;
        }
        entry = stack.back();
        stack.pop_back();
        inOrder.push_back(entry);
        entry = entry->right;
    }
    // The tree size must equal count, so no entry is lost from the tree or counted twice.
    ASSERT_EQ(static_cast<int>(inOrder.size()), map.count);
    // Strictly less, so a duplicate key in the tree also fails.
    for (size_t i = 1; i < inOrder.size(); ++i)
        EXPECT_LT(O::Compare(inOrder[i - 1]->key, inOrder[i]->key), 0) << "tree out of key order at " << i;
    for (const Node* node : inOrder)
    {
        if (node->left != nullptr)
        {
            EXPECT_EQ(node->left->parent, node);
        }
        if (node->right != nullptr)
        {
            EXPECT_EQ(node->right->parent, node);
        }
    }
    // Heights: children come before parents in a post-order, so compute from the leaves up.
    std::map<const Node*, int> height;
    std::vector<const Node*> order(inOrder);
    // Sorting deepest first places every child before its parent. A leaf at depth 2 therefore gets
    // its height before its parent at depth 1 needs it.
    std::sort(order.begin(), order.end(),
              [](const Node* a, const Node* b)
              {
                  int da = 0, db = 0;
                  for (const Node* n = a; n->parent != nullptr; n = n->parent)
                      ++da;
                  for (const Node* n = b; n->parent != nullptr; n = n->parent)
                      ++db;
                  return da > db;
              });
    for (const Node* node : order)
    {
        // A missing child counts as height 0, so a leaf gets height 1.
        const int hl = node->left != nullptr ? height[node->left] : 0;
        const int hr = node->right != nullptr ? height[node->right] : 0;
        height[node] = 1 + std::max(hl, hr);
        EXPECT_EQ(node->height, height[node]);
        EXPECT_LE(std::abs(hl - hr), 1) << "unbalanced entry";
    }

    // The ring: count steps from first come back to first, visiting every entry once.
    std::vector<const Node*> ring;
    const Node* walk = map.first;
    bool cursorSeen = false;
    // Exactly count steps must lead back to first. A shorter cycle or a longer chain fails the
    // check that follows.
    for (int i = 0; i < map.count; ++i)
    {
        EXPECT_EQ(walk->next->prev, walk);
        cursorSeen |= walk == map.cursor;
        ring.push_back(walk);
        walk = walk->next;
    }
    EXPECT_EQ(walk, map.first);
    EXPECT_TRUE(cursorSeen);
    // Sorting by address compares the ring and the tree as sets of the same nodes.
    std::vector<const Node*> sortedRing(ring), sortedTree(inOrder);
    std::sort(sortedRing.begin(), sortedRing.end());
    std::sort(sortedTree.begin(), sortedTree.end());
    EXPECT_EQ(sortedRing, sortedTree);
    if (map.sorted)
    {
        EXPECT_EQ(ring, inOrder);
    }
}

// Keys in ring order starting at first, stopping after count entries because the ring has no end.
template <typename K, typename V, typename O>
std::vector<K> RingKeys(const OrderedMap<K, V, O>& map)
{
    std::vector<K> keys;
    auto* entry = map.first;
    for (int i = 0; i < map.count; ++i, entry = entry->next)
        keys.push_back(entry->key);
    return keys;
}

// Missing keys give the sentinel's value, which is 0 here. A new map is unsorted unless
// constructed with true.
TEST(OrderedMapTest, EmptyMapHasSentinelCursorAndDefaultLookups)
{
    IntMap map;
    ExpectConsistent(map);
    EXPECT_FALSE(map.sorted);
    EXPECT_EQ(map.Find(3), nullptr);
    EXPECT_FALSE(map.Contains(3));
    EXPECT_EQ(map.Get(3), 0);
    EXPECT_EQ(map.Erase(3), 0);
    EXPECT_EQ(map.TakeCurrent(), 0);
    EXPECT_EQ(map.CurrentKey(), 0);
    map.Clear();
    ExpectConsistent(map);
}

// Replacing a value keeps the same node, the count, the cursor and the ring order.
TEST(OrderedMapTest, InsertingAnExistingKeyReplacesTheValueOnly)
{
    IntMap map;
    map.Insert(5, 50);
    IntMap::Node* existing = map.Insert(2, 20);
    map.Insert(9, 90);
    const std::vector<int> ringBefore = RingKeys(map);
    IntMap::Node* cursorBefore = map.cursor;

    EXPECT_EQ(map.Insert(2, 21), existing);
    EXPECT_EQ(map.Get(2), 21);
    EXPECT_EQ(map.count, 3);
    EXPECT_EQ(map.cursor, cursorBefore);
    EXPECT_EQ(RingKeys(map), ringBefore);
    ExpectConsistent(map);
}

TEST(OrderedMapTest, SortedMapRingIsInKeyOrderAndFirstIsSmallest)
{
    IntMap map(true);
    for (int key : {50, 20, 80, 10, 30, 70, 90, 60, 40})
    {
        IntMap::Node* entry = map.Insert(key, key * 10);
        EXPECT_EQ(map.cursor, entry) << "a new entry becomes the cursor";
    }
    // The keys went in shuffled, but the ring lists them in key order.
    EXPECT_EQ(RingKeys(map), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    map.Insert(5, 0);
    EXPECT_EQ(map.first->key, 5);
    // The ring closes: the smallest key's prev is the largest.
    EXPECT_EQ(map.first->prev->key, 90);
    ExpectConsistent(map);
}

TEST(OrderedMapTest, UnsortedMapKeepsPlacementOrderAroundTheCursor)
{
    IntMap map;
    for (int key : {7, 3, 9, 1})
        map.Insert(key, 0);
    // Each default insert goes after the cursor and then becomes the cursor, so the ring keeps
    // arrival order.
    EXPECT_EQ(RingKeys(map), (std::vector<int>{7, 3, 9, 1}));

    // where != 1 places before the cursor; with the cursor on first the new entry becomes first.
    map.cursor = map.first;
    map.Insert(4, 0, 0);
    EXPECT_EQ(map.first->key, 4);
    EXPECT_EQ(map.cursor->key, 4);
    EXPECT_EQ(RingKeys(map), (std::vector<int>{4, 7, 3, 9, 1}));

    // Cursor in the middle: before it, first unchanged.
    map.cursor = map.Find(9);
    map.Insert(8, 0, 0);
    EXPECT_EQ(RingKeys(map), (std::vector<int>{4, 7, 3, 8, 9, 1}));
    // where = 1 after the cursor (now 8).
    map.Insert(2, 0);
    EXPECT_EQ(RingKeys(map), (std::vector<int>{4, 7, 3, 8, 2, 9, 1}));
    ExpectConsistent(map);
}

// Erasing the cursor's entry moves the cursor to the previous entry, and erasing first moves first
// to the next one.
TEST(OrderedMapTest, EraseMovesCursorBackAndFirstForward)
{
    IntMap map;
    for (int key : {1, 2, 3, 4})
        map.Insert(key, key * 10);

    EXPECT_EQ(map.cursor->key, 4);
    EXPECT_EQ(map.Erase(4), 40);
    EXPECT_EQ(map.cursor->key, 3);

    EXPECT_EQ(map.Erase(1), 10);
    EXPECT_EQ(map.first->key, 2);
    EXPECT_EQ(map.cursor->key, 3);
    EXPECT_EQ(RingKeys(map), (std::vector<int>{2, 3}));

    // Erasing a missing key changes nothing.
    EXPECT_EQ(map.Erase(99), 0);
    EXPECT_EQ(map.count, 2);
    ExpectConsistent(map);
}

TEST(OrderedMapTest, ErasingTheOnlyEntryEmptiesTheMapAndItRefillsLikeNew)
{
    IntMap map(true);
    map.Insert(1, 10);
    EXPECT_EQ(map.Erase(1), 10);
    ExpectConsistent(map);
    EXPECT_TRUE(map.sorted);
    map.Insert(2, 20);
    map.Insert(1, 10);
    EXPECT_EQ(RingKeys(map), (std::vector<int>{1, 2}));
    ExpectConsistent(map);
}

// Root 2 has children 1 and 3, both of height 1. On erase, the right child takes its place and
// adopts 1 as its left child.
TEST(OrderedMapTest, EntryWithEquallyTallChildrenIsReplacedByItsRightChild)
{
    IntMap map;
    map.Insert(2, 0);
    map.Insert(1, 0);
    map.Insert(3, 0);
    ASSERT_EQ(map.root->key, 2);
    map.Erase(2);
    EXPECT_EQ(map.root->key, 3);
    EXPECT_EQ(map.root->left->key, 1);
    ExpectConsistent(map);
}

// Each take removes the cursor's entry and steps the cursor back. Ring 4,8,2,6 with the cursor on
// 6 yields 6, then 2, 8 and 4.
TEST(OrderedMapTest, TakeCurrentDrainsBackwardsThroughTheRing)
{
    IntMap map;
    for (int key : {4, 8, 2, 6})
        map.Insert(key, key);
    std::vector<int> taken;
    while (map.count > 0)
        taken.push_back(map.TakeCurrent());
    EXPECT_EQ(taken, (std::vector<int>{6, 2, 8, 4}));
    ExpectConsistent(map);
    EXPECT_EQ(map.TakeCurrent(), 0);
}

// Floor is the largest key at or below the probe, and ceiling is the smallest at or above it. An
// exact hit returns the same entry for both, and a probe outside the range leaves one side null.
TEST(OrderedMapTest, FindBoundsGivesFloorAndCeiling)
{
    IntMap empty;
    IntMap::Node* floor = nullptr;
    IntMap::Node* ceiling = nullptr;
    empty.FindBounds(5, floor, ceiling);
    EXPECT_EQ(floor, nullptr);
    EXPECT_EQ(ceiling, nullptr);

    IntMap map(true);
    for (int key = 10; key <= 100; key += 10)
        map.Insert(key, 0);
    struct Case
    {
        int key;
        int floor;  // -1: null
        int ceiling;
    };
    const Case cases[] = {{5, -1, 10},  {10, 10, 10},  {15, 10, 20},    {55, 50, 60},
                          {70, 70, 70}, {99, 90, 100}, {100, 100, 100}, {101, 100, -1}};
    for (const Case& c : cases)
    {
        map.FindBounds(c.key, floor, ceiling);
        EXPECT_EQ(floor != nullptr ? floor->key : -1, c.floor) << c.key;
        EXPECT_EQ(ceiling != nullptr ? ceiling->key : -1, c.ceiling) << c.key;
    }
}

// 0.0f and -0.0f compare neither less nor greater, so the second insert only replaces the value.
TEST(OrderedMapTest, FloatKeysThatAreNeitherLessNorGreaterAreOneKey)
{
    OrderedMap<float, int> map(true);
    map.Insert(0.0f, 1);
    map.Insert(-0.0f, 2);
    EXPECT_EQ(map.count, 1);
    EXPECT_EQ(map.Get(0.0f), 2);
    map.Insert(1.5f, 3);
    map.Insert(-1.5f, 4);
    EXPECT_EQ(RingKeys(map), (std::vector<float>{-1.5f, 0.0f, 1.5f}));
}

TEST(OrderedMapTest, PointerAndBytewiseKeysUseUnsignedOrders)
{
    int objects[3];
    // A duplicate pointer is ignored, and the ring follows address order.
    OrderedMap<int*, NoValue> set(true);
    set.Insert(&objects[2]);
    set.Insert(&objects[0]);
    set.Insert(&objects[1]);
    set.Insert(&objects[0]);
    EXPECT_EQ(RingKeys(set), (std::vector<int*>{&objects[0], &objects[1], &objects[2]}));

    struct Pair
    {
        std::uint32_t a, b;
    };
    OrderedMap<Pair, int, BytewiseKeyOrder<Pair>> pairs;
    pairs.Insert({1, 2}, 12);
    // Bytewise order accepts any bit pattern. Looking up {2,1}, which is absent, returns the
    // default 0.
    pairs.Insert({0xFFFFFFFFu, 0}, 99);
    EXPECT_EQ(pairs.Get({1, 2}), 12);
    EXPECT_EQ(pairs.Get({0xFFFFFFFFu, 0}), 99);
    EXPECT_EQ(pairs.Get({2, 1}), 0);
}

TEST(OrderedMapTest, ClearKeepsSortedFlagAndSentinel)
{
    OrderedMap<int, std::string> map(true);
    // The sentinel's value survives Clear, so lookups of missing keys still return it afterwards.
    map.sentinel.value = "missing";
    map.Clear();
    EXPECT_TRUE(map.sorted);
    for (int key : {3, 1, 2})
        map.Insert(key, std::string(40, 'x'));
    map.Clear();
    ExpectConsistent(map);
    EXPECT_TRUE(map.sorted);
    EXPECT_EQ(map.Get(1), "missing");
    map.Insert(7, "seven");
    EXPECT_EQ(map.Get(7), "seven");
}

struct Counted
{
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};

TEST(OrderedMapTest, DeletingClearsDeleteOwnedObjectsAndPlainClearDoesNot)
{
    int deaths = 0;
    OrderedMap<int, Counted*> values;
    values.Insert(1, new Counted(&deaths));
    values.Insert(2, nullptr);
    values.Insert(3, new Counted(&deaths));
    // Each non-null value is deleted once, and the null value is skipped, giving 2 deaths.
    values.ClearDeletingValues();
    EXPECT_EQ(deaths, 2);
    ExpectConsistent(values);

    OrderedMap<Counted*, int> keys;
    Counted kept(&deaths);
    keys.Insert(new Counted(&deaths), 1);
    keys.ClearDeletingKeys();
    EXPECT_EQ(deaths, 3);

    keys.Insert(&kept, 1);
    // A plain Clear deletes nothing, which matters here because kept lives on the stack.
    keys.Clear();
    EXPECT_EQ(deaths, 3);
}

TEST(OrderedMapTest, AssignCopiesRingOrderFirstSortedFlagAndSentinel)
{
    IntMap source;
    for (int key : {5, 1, 9, 3})
        source.Insert(key, key * 2);
    source.sentinel.value = -1;
    // With the cursor on 9 in ring 5,1,9,3, the copy's cursor is expected on 1.
    source.cursor = source.Find(9);

    IntMap copy;
    copy.Insert(100, 100);
    copy.Assign(source);
    EXPECT_EQ(RingKeys(copy), RingKeys(source));
    EXPECT_EQ(copy.cursor->key, 1) << "the copy's cursor is the entry before the source's cursor";
    // Key 100 is gone after Assign, and the copied sentinel answers -1.
    EXPECT_EQ(copy.Get(100), -1);
    EXPECT_EQ(copy.Get(3), 6);
    EXPECT_FALSE(copy.sorted);
    ExpectConsistent(copy);

    IntMap sortedSource(true);
    sortedSource.Insert(2, 0);
    sortedSource.Insert(1, 0);
    IntMap sortedCopy(sortedSource);
    EXPECT_TRUE(sortedCopy.sorted);
    EXPECT_EQ(RingKeys(sortedCopy), (std::vector<int>{1, 2}));

    IntMap* alias = &copy;
    // Assigning a map from itself leaves its entries intact.
    copy.Assign(*alias);
    EXPECT_EQ(RingKeys(copy), RingKeys(source));
    ExpectConsistent(copy);
}

TEST(OrderedMapTest, InsertIfAbsentAndProxy)
{
    OrderedMap<int, std::string> map;
    // InsertIfAbsent returns the existing node on the second call, so the count stays at 1.
    map.InsertIfAbsent(4)->value = "four";
    EXPECT_EQ(map.InsertIfAbsent(4)->value, "four");
    EXPECT_EQ(map.count, 1);
    EXPECT_EQ(map[4].Get(), "four");
    EXPECT_EQ(map[5].Get(), "");
    std::string out = "untouched";
    // Find with an out parameter writes it only when the key exists.
    EXPECT_FALSE(map.Find(5, out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(map.Find(4, out));
    EXPECT_EQ(out, "four");
}

TEST(OrderedMapTest, TextKeysInBothOrders)
{
    OrderedMap<String, String, NoCaseKeyOrder> names;
    names.Insert("Tris", "1");
    names.Insert("alpha", "2");
    // A case-folded match replaces the value but keeps the key spelled as first inserted.
    EXPECT_EQ(names.Insert("TRIS", "3")->key, String("Tris")) << "the first spelling stays";
    EXPECT_EQ(names.count, 2);
    EXPECT_EQ(names.Get("tris"), String("3"));
    EXPECT_TRUE(names.Contains("ALPHA"));
    EXPECT_TRUE(names.Get("missing").IsEmpty());
    EXPECT_EQ(names.Erase("tRiS"), String("3"));

    OrderedMap<String, int> exact(true);
    for (const char* key : {"b", "B", "_", "a", "", "\xe9"})
        exact.Insert(key, 1);
    EXPECT_EQ(exact.count, 6);
    EXPECT_EQ(RingKeys(exact),
              (std::vector<String>{"", "B", "_", "a", "b", "\xe9"}));  // unsigned bytes, upper before lower

    OrderedMap<String, NoValue, NoCaseKeyOrder> folded(true);
    for (const char* key : {"b", "B", "_", "a"})
        folded.Insert(key);
    EXPECT_EQ(RingKeys(folded), (std::vector<String>{"_", "a", "b"}))
        << "'_' sorts before letters folded to lower case";
}

TEST(OrderedMapTest, WideTextKeysOrderByUnsignedUnits)
{
    OrderedMap<WideString, int> words(true);
    words.Insert(u"\uFFFF", 1);
    words.Insert(u"b", 2);
    words.Insert(u"B", 3);
    words.Insert(u"", 4);
    // UTF-16 units compare as unsigned, so U+FFFF sorts last.
    EXPECT_EQ(RingKeys(words), (std::vector<WideString>{u"", u"B", u"b", u"\uFFFF"}));
    EXPECT_EQ(words.Get(u"b"), 2);
    EXPECT_EQ(words.Get(u"c"), 0);
}

TEST(OrderedMapTest, SharedPtrKeysAndValuesAreSharedAndReleased)
{
    SharedPtr<int> a(new int(1));
    SharedPtr<int> b(new int(2));
    OrderedMap<SharedPtr<int>, SharedPtr<int>> map(true);
    map.Insert(a, b);
    map.Insert(b, a);
    // a is held by the test, by the key of one entry and by the value of the other, giving 3.
    EXPECT_EQ(a.UseCount(), 3);
    EXPECT_EQ(map.first->key.Get(), std::min(a.Get(), b.Get()));
    {
        SharedPtr<int> current = map.CurrentKey();
        // The cursor is on the last insert, keyed b, so the copy raises b's count to 4.
        EXPECT_EQ(current.UseCount(), 4);
    }
    SharedPtr<int> value = map.Erase(a);
    EXPECT_EQ(value.Get(), b.Get());
    // Erasing the entry keyed a drops a's count to 2, and the returned value keeps b alive.
    EXPECT_EQ(a.UseCount(), 2);
    map.Clear();
    EXPECT_EQ(a.UseCount(), 1);
    EXPECT_EQ(b.UseCount(), 2);
}

// Model of the unsorted ring: a list in ring order with the cursor and first as positions in it.
struct RingModel
{
    std::list<int> ring;
    std::list<int>::iterator cursor = ring.end();
    std::list<int>::iterator first = ring.end();

    // An insert with where == 1 goes after the cursor. Any other where goes before it, and the new
    // entry becomes first when the cursor was on first.
    void Insert(int key, int where)
    {
        if (ring.empty())
        {
            cursor = first = ring.insert(ring.end(), key);
            return;
        }
        if (where == 1)
        {
            cursor = ring.insert(std::next(cursor), key);
            return;
        }
        const bool wasFirst = cursor == first;
        cursor = ring.insert(cursor, key);
        if (wasFirst)
            first = cursor;
    }

    // The cursor moves back and first moves forward, both wrapping around the list's ends as the
    // ring does.
    void Erase(int key)
    {
        auto it = std::find(ring.begin(), ring.end(), key);
        const auto prev = it == ring.begin() ? std::prev(ring.end()) : std::prev(it);
        const auto next = std::next(it) == ring.end() ? ring.begin() : std::next(it);
        if (cursor == it)
            cursor = prev;
        if (first == it)
            first = next;
        ring.erase(it);
        if (ring.empty())
            cursor = first = ring.end();
    }

    // Reads the list from first, wrapping at end, for exactly size() keys.
    std::vector<int> FromFirst() const
    {
        std::vector<int> keys;
        if (ring.empty())
            return keys;
        std::list<int>::const_iterator it = first;
        for (size_t i = 0; i < ring.size(); ++i)
        {
            keys.push_back(*it);
            if (++it == ring.end())
                it = ring.begin();
        }
        return keys;
    }
};

class OrderedMapMixTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(OrderedMapMixTest, RandomInsertsAndErasesMatchAModel)
{
    const bool sorted = GetParam();
    // Fixed seeds make every run repeat the same sequence.
    std::mt19937 random(sorted ? 7 : 11);
    IntMap map(sorted);
    std::map<int, int> reference;
    RingModel ring;
    for (int step = 0; step < 6000; ++step)
    {
        // Keys fall in 0 to 499, and about two thirds of the steps insert.
        const int key = static_cast<int>(random() % 500);
        if (random() % 3 != 0)
        {
            // One insert in four places the entry before the cursor.
            const int where = random() % 4 == 0 ? 0 : 1;
            const bool isNew = reference.count(key) == 0;
            map.Insert(key, step, where);
            reference[key] = step;
            // Replacing an existing key keeps its position, so only new keys move the model.
            if (isNew)
                ring.Insert(key, where);
        }
        else
        {
            const auto it = reference.find(key);
            // Erasing an absent key must return 0.
            EXPECT_EQ(map.Erase(key), it != reference.end() ? it->second : 0);
            if (it != reference.end())
            {
                reference.erase(it);
                ring.Erase(key);
            }
        }
        if (step % 500 == 0)
            ExpectConsistent(map);
    }
    ExpectConsistent(map);
    ASSERT_EQ(map.count, static_cast<int>(reference.size()));
    for (const auto& [key, value] : reference)
        EXPECT_EQ(map.Get(key), value);
    if (sorted)
    {
        std::vector<int> keys;
        for (const auto& entry : reference)
            keys.push_back(entry.first);
        EXPECT_EQ(RingKeys(map), keys);
    }
    else
    {
        EXPECT_EQ(RingKeys(map), ring.FromFirst());
        EXPECT_EQ(map.cursor->key, *ring.cursor);
    }
}

INSTANTIATE_TEST_SUITE_P(SortedAndUnsorted, OrderedMapMixTest, ::testing::Bool());

TEST(OrderedMapTest, OrderedInsertsAndErasesKeepTheTreeShallow)
{
    IntMap map(true);
    // 65536 ascending keys form a worst case for an unbalanced tree. A perfect tree of this size
    // has height 17, and a balanced tree stays within 18.
    const int entries = 1 << 16;
    for (int key = 0; key < entries; ++key)
        map.Insert(key, key);
    EXPECT_LE(map.root->height, 18);
    // Erase from one end: a tree that is not repaired after erases degenerates here.
    for (int key = 0; key < entries - 1000; ++key)
        map.Erase(key);
    // About 1000 entries remain after the erases, and a balanced tree of that size stays at height
    // 12 or less.
    EXPECT_LE(map.root->height, 12);
    ExpectConsistent(map);
    map.Clear();
}

}  // namespace
