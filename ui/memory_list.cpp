/*
 * Holds the entries in a vector beside a cursor, current_, where 0 stands for no current entry.
 * Whatever adds, deletes or reorders entries settles the cursor in the same call, so it stays 0 or
 * within the entry count. That lets current() be a plain at() of the cursor. Pointers from either
 * one lead into the vector and last only until the list changes.
 */
#include "ui/memory_list.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "data/record_manager.h"

namespace inv::ui {

void MemoryList::empty() {
  entries_.clear();
  current_ = 0;
}

int MemoryList::append(ListEntry entry) {
  try {
    // The cursor moves only after this succeeds, so a failed append leaves the old entry current.
    entries_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return kInsufficientMemory;
  } catch (const std::length_error&) {
    return kInsufficientMemory;
  }
  current_ = entries_.size();
  return kOk;
}

bool MemoryList::read(size_t pos) {
  current_ = pos >= 1 && pos <= entries_.size() ? pos : 0;
  return current_ != 0;
}

const ListEntry* MemoryList::current() const { return at(current_); }

const ListEntry* MemoryList::at(size_t pos) const {
  return pos >= 1 && pos <= entries_.size() ? &entries_[pos - 1] : nullptr;
}

bool MemoryList::remove_current() {
  if (current_ == 0) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(current_ - 1));
  // Deleting position 2 of 3 puts the follower at position 2, so the cursor can stay. Only
  // deleting the last entry leaves it past the end.
  if (current_ > entries_.size()) current_ = 0;
  return true;
}

void MemoryList::sort(size_t field) {
  // The current entry is marked through its place in a vector of indexes.
  std::vector<size_t> order(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto value = [&](size_t i) -> const ListKey* {
    const auto& keys = entries_[i].keys;
    return field < keys.size() ? &keys[field] : nullptr;
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const ListKey* x = value(a);
    const ListKey* y = value(b);
    if (x == nullptr || y == nullptr) return x == nullptr && y != nullptr;
    return *x < *y;  // variant order: numbers before texts, then by value
  });
  std::vector<ListEntry> sorted;
  sorted.reserve(entries_.size());
  size_t new_current = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // order[i] is the old index of the entry now going to place i. With position 1 current and
    // order 2 1 0, the match comes at i = 2 and the new position is 3.
    if (current_ != 0 && order[i] == current_ - 1) new_current = i + 1;
    sorted.push_back(std::move(entries_[order[i]]));
  }
  entries_ = std::move(sorted);
  current_ = new_current;
}

size_t MemoryList::find(const std::vector<ListKey>& keys) {
  current_ = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& have = entries_[i].keys;
    // std::equal reads as many fields from the entry as keys has, so shorter entries must be
    // passed over first.
    if (have.size() < keys.size()) continue;
    if (std::equal(keys.begin(), keys.end(), have.begin())) {
      current_ = i + 1;
      break;
    }
  }
  return current_;
}

size_t MemoryList::find_record(int64_t recno) {
  current_ = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].recno == recno) {
      current_ = i + 1;
      break;
    }
  }
  return current_;
}

}  // namespace inv::ui
