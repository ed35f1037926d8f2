/*
 * Exercises the doubly linked list template and its iterator with three small element types.
 * Matching goes through a g_listMatch overload for each type, where 0 means equal. The list's own
 * find hands out a shared copy, while the iterator works on the stored elements and keeps a cursor
 * with a 1-based index and flags for running off either end. Misses yield an empty element and not
 * a null pointer, so the tests check for zeroed fields or for that element's address.
 */
#include "container/double_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Item {
  std::uint16_t id;
  std::uint16_t payload;
};
// The overloads share a namespace with their element types because the template, included before
// them, can find them only through argument-dependent lookup. This one gives 1 for any two
// different ids, so it can tell items apart but cannot order them.
int g_listMatch(const Item& element, const Item& key) { return element.id == key.id ? 0 : 1; }

struct Label {
  char text[8];
};
// The sign of strcmp gives a real order, which a sorted list needs to find the first greater
// element.
int g_listMatch(const Label& element, const Label& key) {
  return std::strcmp(element.text, key.text);
}

// Like the address list: every element matches.
struct Anything {
  std::uint16_t value;
};
int g_listMatch(const Anything&, const Anything&) { return 0; }

std::vector<std::uint16_t> ids(g_DoubleList<Item>& list) {
  std::vector<std::uint16_t> out;
  // postNext returns the element it leaves. On the tail it returns that element once more and ends
  // validity, so the loop takes the last item exactly once.
  g_DoubleListIterator<Item> it(list);
  while (it.isValid() != 0) out.push_back(it.postNext()->id);
  return out;
}

// Walks backwards through the prev links so broken links show up.
std::vector<std::uint16_t> idsBackwards(g_DoubleList<Item>& list) {
  std::vector<std::uint16_t> out;
  for (auto* node = list.tail; node != nullptr; node = node->prev)
    out.insert(out.begin(), node->value.id);
  return out;
}

bool isZero(const Item* item) { return item->id == 0 && item->payload == 0; }

TEST(DoubleList, AddAppendsAndAddAtHeadPrepends) {
  g_DoubleList<Item> list;
  EXPECT_EQ(list.addAtHead({1, 0}), 1);
  EXPECT_EQ(list.add({2, 0}), 1);
  EXPECT_EQ(list.addAtHead({3, 0}), 1);
  EXPECT_EQ(list.count, 3u);
  EXPECT_EQ(ids(list), (std::vector<std::uint16_t>{3, 1, 2}));
  // Reading the chain from both ends catches a prev link that does not mirror its next link.
  EXPECT_EQ(idsBackwards(list), ids(list));
}

TEST(DoubleList, FindMissReturnsTheSharedEmptyElement) {
  g_DoubleList<Item> list;
  Item* empty = list.find({5, 0});
  EXPECT_EQ(empty, g_DoubleList<Item>::emptyElement());
  EXPECT_TRUE(isZero(empty));
  list.add({1, 10});
  EXPECT_EQ(list.find({5, 0}), empty);
  EXPECT_EQ(list.remove({5, 0}), 0);
  EXPECT_EQ(list.replace({5, 0}, {5, 5}), 0);
  EXPECT_EQ(list.count, 1u);
}

TEST(DoubleList, FindCopyIsSharedAcrossListsOfOneType) {
  g_DoubleList<Item> a;
  g_DoubleList<Item> b;
  a.add({1, 11});
  b.add({1, 22});
  Item* first = a.find({1, 0});
  EXPECT_EQ(first->payload, 11);
  first->payload = 99;  // a copy: the stored element is untouched
  // This second find overwrites what first points at, even though it runs on another list. A
  // caller that needs a result beyond the next find must copy it.
  Item* second = b.find({1, 0});
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->payload, 22);
  EXPECT_EQ(a.find({1, 0})->payload, 11);
}

TEST(DoubleList, ReplaceAndReplaceAt) {
  g_DoubleList<Item> list;
  for (std::uint16_t id = 1; id <= 3; ++id) list.add({id, 0});
  EXPECT_EQ(list.replace({2, 0}, {7, 70}), 1);  // the key field is overwritten too
  EXPECT_EQ(ids(list), (std::vector<std::uint16_t>{1, 7, 3}));
  // Positions count from 1, so 3 is the last valid one here; 0 and 4 are refused with 0 and change
  // nothing.
  EXPECT_EQ(list.replaceAt(3, {8, 80}), 1);
  EXPECT_EQ(list.replaceAt(0, {9, 0}), 0);
  EXPECT_EQ(list.replaceAt(4, {9, 0}), 0);
  EXPECT_EQ(ids(list), (std::vector<std::uint16_t>{1, 7, 8}));
  EXPECT_EQ(list.find({8, 0})->payload, 80);
}

TEST(DoubleList, RemoveRelinksHeadMiddleTailAndOnly) {
  struct Case {
    std::uint16_t removed;
    std::vector<std::uint16_t> left;
  };
  for (const Case& c : {Case{1, {2, 3}}, Case{2, {1, 3}}, Case{3, {1, 2}}}) {
    g_DoubleList<Item> list;
    for (std::uint16_t id = 1; id <= 3; ++id) list.add({id, 0});
    EXPECT_EQ(list.remove({c.removed, 0}), 1);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(ids(list), c.left) << "removed " << c.removed;
    EXPECT_EQ(idsBackwards(list), c.left) << "removed " << c.removed;
    // Appending after the removal shows that tail was moved correctly. With item 3 removed, the
    // new node must hang behind item 2.
    list.add({9, 0});
    EXPECT_EQ(list.tail->value.id, 9);
  }
  g_DoubleList<Item> single;
  single.add({1, 0});
  EXPECT_EQ(single.remove({1, 0}), 1);
  EXPECT_EQ(single.head, nullptr);
  EXPECT_EQ(single.tail, nullptr);
  EXPECT_EQ(single.count, 0u);
}

TEST(DoubleList, ClearKeepsFlagsAndListIsReusable) {
  // Item's match gives no usable order, so the sorted flag is checked for survival only, and the
  // order after clear is read with a single element.
  g_DoubleList<Item> list(g_DoubleList<Item>::sortedList);
  list.add({1, 0});
  list.add({2, 0});
  list.clear();
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.flags, g_DoubleList<Item>::sortedList);
  list.add({4, 0});
  EXPECT_EQ(ids(list), (std::vector<std::uint16_t>{4}));
}

TEST(DoubleList, SortedListInsertsBeforeFirstGreaterAndKeepsArrivalOrder) {
  g_DoubleList<Label> list(g_DoubleList<Label>::sortedList);
  for (const char* text : {"m", "c", "x", "c", "a"}) {
    Label label{};
    std::strcpy(label.text, text);
    list.add(label);
  }
  std::vector<std::string> order;
  for (auto* node = list.head; node != nullptr; node = node->next)
    order.emplace_back(node->value.text);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "c", "m", "x"}));
  EXPECT_EQ(list.head->prev, nullptr);
  EXPECT_EQ(std::string(list.tail->value.text), "x");
}

TEST(DoubleList, EveryElementMatchesOnAnAlwaysEqualType) {
  g_DoubleList<Anything> list;
  list.add({1});
  list.add({2});
  list.add({3});
  // The key's value plays no part when everything matches: asking for 3 gives the first element,
  // 1, and replace and remove act on the head as well.
  EXPECT_EQ(list.find({3})->value, 1);
  EXPECT_EQ(list.replace({3}, {9}), 1);
  EXPECT_EQ(list.head->value.value, 9);
  EXPECT_EQ(list.remove({3}), 1);
  EXPECT_EQ(list.head->value.value, 2);
  g_DoubleListIterator<Anything> it(list);
  it.last();
  // The cursor stood on the last element, yet the result is the first, so the iterator's find
  // searches from the head and not from its position.
  EXPECT_EQ(it.find({3})->value, 2);
  EXPECT_EQ(it.index, 1u);
}

class IteratorTest : public ::testing::Test {
 protected:
  // A new fixture is built for each test, so each starts with ids 1 to 3 and payloads 10 to 30,
  // whatever another test did to its list.
  void SetUp() override {
    for (std::uint16_t id = 1; id <= 3; ++id) list.add({id, static_cast<std::uint16_t>(id * 10)});
  }
  g_DoubleList<Item> list;
};

TEST_F(IteratorTest, PostNextStaysOnTailUntilMovedButNextSeesAppended) {
  g_DoubleListIterator<Item> it(list);
  EXPECT_EQ(it.index, 1u);
  EXPECT_EQ(it.postNext()->id, 1);
  EXPECT_EQ(it.postNext()->id, 2);
  EXPECT_EQ(it.isValid(), 1);
  EXPECT_EQ(it.postNext()->id, 3);
  EXPECT_EQ(it.isValid(), 0);
  list.add({4, 0});
  // Once the end flag is set, postNext stays on the old tail even though a node now follows it.
  // next moves before it returns, so it reaches the appended 4.
  EXPECT_EQ(it.postNext()->id, 3);
  EXPECT_EQ(it.index, 3u);
  EXPECT_EQ(it.next()->id, 4);
  EXPECT_EQ(it.index, 4u);
  EXPECT_EQ(it.next()->id, 4);
  EXPECT_EQ(it.atEnd, 1);
}

TEST_F(IteratorTest, BackwardStepClearsEndAndMirrorsForward) {
  g_DoubleListIterator<Item> it(list);
  it.last();
  EXPECT_EQ(it.index, 3u);
  it.postNext();
  EXPECT_EQ(it.isValid(), 0);
  // Stepping back from the end state returns the tail first and then moves to 2, clearing atEnd on
  // the way.
  EXPECT_EQ(it.postPrevious()->id, 3);
  EXPECT_EQ(it.atEnd, 0);
  EXPECT_EQ(it.index, 2u);
  EXPECT_EQ(it.previous()->id, 1);
  EXPECT_EQ(it.previous()->id, 1);
  EXPECT_EQ(it.atStart, 1);
  // Either flag makes the cursor invalid, even though it still rests on a real element, here id 1.
  EXPECT_EQ(it.isValid(), 0);
  EXPECT_EQ(it.postPrevious()->id, 1);
  EXPECT_EQ(it.index, 1u);
  EXPECT_EQ(it.next()->id, 2);
  EXPECT_EQ(it.atStart, 0);
}

TEST_F(IteratorTest, GoToRangeCheck) {
  g_DoubleListIterator<Item> it(list);
  it.goTo(2);
  struct Case {
    std::uint32_t target;
    bool hit;
  };
  for (const Case& c :
       {Case{0, false}, Case{4, false}, Case{0xFFFFFFFFu, false}, Case{1, true}, Case{3, true}}) {
    // The cursor is put back on 2 before each target, so a refused target can be seen to leave
    // both the element and the index alone.
    it.goTo(2);
    Item* got = it.goTo(c.target);
    if (c.hit) {
      EXPECT_EQ(got->id, c.target);
      EXPECT_EQ(it.index, c.target);
      EXPECT_EQ(it.position(), c.target);
    } else {
      EXPECT_EQ(got, g_DoubleList<Item>::emptyElement()) << c.target;
      EXPECT_EQ(it.current()->id, 2) << c.target;
      EXPECT_EQ(it.index, 2u) << c.target;
    }
  }
  it.postNext();
  it.postNext();
  EXPECT_EQ(it.isValid(), 0);
  // The cursor already rests on 3, but going there again clears the end flag, so the iterator
  // becomes valid once more.
  EXPECT_EQ(it.goTo(3)->id, 3);
  EXPECT_EQ(it.isValid(), 1);
}

TEST_F(IteratorTest, FindPositionsCursorOrLeavesIt) {
  g_DoubleListIterator<Item> it(list);
  EXPECT_EQ(it.find({3, 0})->payload, 30);
  EXPECT_EQ(it.index, 3u);
  // Unlike the copy from the list's find, current gives the stored element, so the new payload
  // shows up in a later search.
  it.current()->payload = 33;  // writes through go into the list
  EXPECT_EQ(list.find({3, 0})->payload, 33);
  EXPECT_TRUE(isZero(it.find({7, 0})));
  EXPECT_EQ(it.current()->id, 3);
}

TEST_F(IteratorTest, RestartReturnsToStartAndRecounts) {
  g_DoubleListIterator<Item> it(list);
  it.goTo(3);
  list.addAtHead({9, 0});  // the start node is now second
  // position counts from the present head, so id 3 is now fourth. restart goes back to the node
  // the iterator began on, id 1, and returns its new place, 2.
  EXPECT_EQ(it.position(), 4u);
  EXPECT_EQ(it.restart(), 2u);
  EXPECT_EQ(it.current()->id, 1);
}

TEST(DoubleListIterator, EmptyListHasNoCurrentUntilPlaced) {
  g_DoubleList<Item> list;
  g_DoubleListIterator<Item> it(list);
  EXPECT_EQ(it.index, 0u);
  EXPECT_EQ(it.isValid(), 0);
  EXPECT_TRUE(isZero(it.current()));
  EXPECT_TRUE(isZero(it.next()));
  EXPECT_TRUE(isZero(it.postNext()));
  EXPECT_TRUE(isZero(it.previous()));
  EXPECT_TRUE(isZero(it.first()));
  EXPECT_EQ(it.index, 0u);
  EXPECT_TRUE(isZero(it.last()));
  EXPECT_TRUE(isZero(it.goTo(1)));
  list.add({1, 0});
  list.add({2, 0});
  // This iterator was made on an empty list and has no start node to return to. restart gives 3,
  // one more than the two elements, and the cursor stays unplaced until first or goTo sets it.
  EXPECT_EQ(it.restart(), 3u);
  EXPECT_TRUE(isZero(it.current()));
  EXPECT_EQ(it.first()->id, 1);
  EXPECT_EQ(it.goTo(2)->id, 2);
  EXPECT_EQ(it.index, 2u);
}

TEST(DoubleListIterator, CountLoopVisitsEveryElementOnce) {
  g_DoubleList<Item> list;
  for (std::uint16_t id = 1; id <= 5; ++id) list.add({id, 0});
  g_DoubleListIterator<Item> it(list);
  std::vector<std::uint16_t> seen;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    seen.push_back(it.current()->id);
    // The fifth call finds no next node and stays on the tail, which does no harm because the
    // count ends the loop.
    it.postNext();
  }
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
}

}  // namespace
