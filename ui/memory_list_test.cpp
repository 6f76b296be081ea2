// The in-memory list: append, read, delete the current entry, the stable
// sort on one field and the finds.
#include "ui/memory_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inv::ui {
namespace {

// Record numbers of the entries, in list order.
std::vector<int64_t> Recnos(const MemoryList& l) {
  std::vector<int64_t> v;
  for (size_t i = 1; i <= l.count(); ++i) v.push_back(l.at(i)->recno);
  return v;
}

ListEntry E(std::string code, int64_t no, int64_t recno) { return {{std::move(code), no}, recno}; }

TEST(MemoryListTest, AppendReadAndRemoveKeepTheCurrentEntry) {
  MemoryList l;
  EXPECT_EQ(l.count(), 0u);
  EXPECT_EQ(l.current(), nullptr);
  EXPECT_FALSE(l.remove_current());
  for (int64_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(l.append(E("C", i, 10 * i)), 0);
    EXPECT_EQ(l.position(), static_cast<size_t>(i));  // the appended entry is current
  }
  EXPECT_FALSE(l.read(0));
  EXPECT_FALSE(l.read(5));
  EXPECT_EQ(l.current(), nullptr);
  EXPECT_EQ(l.at(5), nullptr);

  ASSERT_TRUE(l.read(2));
  EXPECT_EQ(l.current()->recno, 20);
  EXPECT_TRUE(l.remove_current());
  EXPECT_EQ(Recnos(l), (std::vector<int64_t>{10, 30, 40}));
  EXPECT_EQ(l.current()->recno, 30);  // the follower takes the place
  ASSERT_TRUE(l.read(3));
  EXPECT_TRUE(l.remove_current());  // the last one: nothing current after it
  EXPECT_EQ(l.current(), nullptr);
  EXPECT_FALSE(l.remove_current());
  EXPECT_EQ(Recnos(l), (std::vector<int64_t>{10, 30}));
  l.empty();
  EXPECT_EQ(l.count(), 0u);
  EXPECT_EQ(l.position(), 0u);
}

TEST(MemoryListTest, SortIsStableOnOneFieldAndKeepsTheCurrentEntry) {
  MemoryList l;
  // Invoice numbers 5 3 5 1 3 of customers B A A C B, as the picker reads
  // them along the customer key.
  l.append(E("B", 5, 1));
  l.append(E("A", 3, 2));
  l.append(E("A", 5, 3));
  l.append(E("C", 1, 4));
  l.append(E("B", 3, 5));
  l.read(3);
  l.sort(1);
  EXPECT_EQ(Recnos(l), (std::vector<int64_t>{4, 2, 5, 1, 3}));
  EXPECT_EQ(l.current()->recno, 3);
  EXPECT_EQ(l.position(), 5u);
  l.sort(0);  // equal codes keep the invoice-number order just made
  EXPECT_EQ(Recnos(l), (std::vector<int64_t>{2, 3, 5, 1, 4}));
  EXPECT_EQ(l.position(), 2u);

  // Texts compare byte by byte; a field an entry lacks sorts first.
  MemoryList m;
  m.append({{std::string("b")}, 1});
  m.append({{std::string("B")}, 2});
  m.append({{}, 3});
  m.append({{std::string("a")}, 4});
  m.sort(0);
  EXPECT_EQ(Recnos(m), (std::vector<int64_t>{3, 2, 4, 1}));
}

TEST(MemoryListTest, FindByLeadingKeysOrByRecordNumber) {
  MemoryList l;
  l.append(E("A", 7, 11));
  l.append(E("B", 7, 12));
  l.append(E("B", 8, 13));
  l.append(E("B", 8, 14));
  struct Case {
    std::vector<ListKey> keys;
    size_t pos;
  } cases[] = {
      {{std::string("B")}, 2},
      {{std::string("B"), int64_t{8}}, 3},  // the first of two equal entries
      {{std::string("A"), int64_t{8}}, 0},
      {{std::string("b")}, 0},                          // no letter case folding
      {{int64_t{7}}, 0},                                // a number is not a text
      {{std::string("A"), int64_t{7}, int64_t{0}}, 0},  // more fields than the entry has
      {{}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(l.find(c.keys), c.pos) << c.keys.size();
    EXPECT_EQ(l.position(), c.pos);
  }
  EXPECT_EQ(l.find_record(14), 4u);
  EXPECT_EQ(l.current()->recno, 14);
  EXPECT_EQ(l.find_record(99), 0u);
  EXPECT_EQ(l.current(), nullptr);
}

}  // namespace
}  // namespace inv::ui
