/*
 * Pins down how CItemList behaves as a chain in which each node is itself a list: the head is a
 * real node, and calls made on a later node see the chain from there on. The tests build chains
 * through Add, then check counting, lookup, splitting and who frees what. Plain destruction leaves
 * the items alone, while DeleteAll also deletes them.
 */
#include "common/item_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A node without an item shows up as -1, so the test data must not use that value.
std::vector<int> Items(CItemList<int>& list) {
    std::vector<int> out;
    for (CItemList<int>* node = &list; node; node = node->GetNext()) {
        out.push_back(node->GetItem() ? *node->GetItem() : -1);
    }
    return out;
}

TEST(ItemListTest, AnEmptyHeadCountsOneAndHasNoFirstNode) {
    CItemList<int> list;
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_TRUE(list.Contains(nullptr));  // the empty head holds null
}

TEST(ItemListTest, AddKeepsOrderAndCountsNodes) {
    int v[4] = {10, 20, 30, 40};
    CItemList<int> list;
    EXPECT_EQ(list.Add(&v[0]), &list);  // the empty head takes the first item
    CItemList<int>* second = list.Add(&v[1]);
    ASSERT_NE(second, &list);
    EXPECT_EQ(second->GetItem(), &v[1]);
    EXPECT_EQ(second->GetPrev(), &list);
    list.Add(&v[2]);
    second->Add(&v[3]);  // adding through any node appends at the end
    EXPECT_EQ(Items(list), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(list.Count(), 4);
    // Counting starts at the node asked: second sees 20, 30 and 40.
    EXPECT_EQ(second->Count(), 3);
    struct Case {
        int n;
        int* item;
    };
    // Positions start at 1, and anything outside 1 to 4 gives null.
    const Case cases[] = {{1, &v[0]}, {2, &v[1]}, {3, &v[2]}, {4, &v[3]}, {5, nullptr}, {0, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CItemList<int>* node = list.GetAt(c.n);
        EXPECT_EQ(node ? node->GetItem() : nullptr, c.item);
    }
    EXPECT_TRUE(list.Contains(&v[3]));
    EXPECT_FALSE(second->Contains(&v[0]));  // only this node and later ones
    int other = 5;
    EXPECT_FALSE(list.Contains(&other));
}

TEST(ItemListTest, AHeadWhoseItemWasClearedTakesTheNextItem) {
    int a = 1, b = 2, c = 3;
    CItemList<int> list(&a);
    list.Add(&b);
    list.SetItem(nullptr);
    // The cleared head is refilled in place even though a node follows it, so the new item comes
    // before b.
    EXPECT_EQ(list.Add(&c), &list);
    EXPECT_EQ(Items(list), (std::vector<int>{3, 2}));
    // A node without an item ends GetAt's walk.
    list.SetItem(nullptr);
    EXPECT_EQ(list.GetAt(2), nullptr);
}

TEST(ItemListTest, DestroyingAHeadFreesLongChainsButNotTheItems) {
    // The chain is long enough that a destructor recursing once per node could exhaust the stack.
    std::vector<int> items(200000, 7);
    {
        CItemList<int> list;
        CItemList<int>* last = &list;
        for (int& i : items) last = last->Add(&i);  // adding at the last node keeps this linear
        EXPECT_EQ(list.Count(), 200000);
    }
    EXPECT_EQ(items.back(), 7);
}

TEST(ItemListTest, DetachNextSplitsTheChain) {
    int v[3] = {1, 2, 3};
    CItemList<int> list;
    for (int& i : v) list.Add(&i);
    CItemList<int>* rest = list.DetachNext();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetPrev(), nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(rest->Count(), 2);
    // The detached part belongs to the caller, while list frees only its own node.
    delete rest;
}

// Counts live instances, so a leaked record leaves alive above zero.
struct Record {
    static int alive;
    int value;
    explicit Record(int v) : value(v) { ++alive; }
    ~Record() { --alive; }
};
int Record::alive = 0;

TEST(ItemListTest, DeleteAllFreesRecordsNodesAndTheHead) {
    // The head must be on the heap because DeleteAll deletes it too; list dangles afterwards.
    auto* list = new CItemList<Record>;
    for (int i = 0; i < 5; ++i) list->Add(new Record(i));
    EXPECT_EQ(Record::alive, 5);
    EXPECT_EQ(list->GetAt(3)->GetItem()->value, 2);
    list->DeleteAll();
    EXPECT_EQ(Record::alive, 0);
    (new CItemList<Record>)->DeleteAll();  // an empty head goes too
}

}  // namespace
